# Who publishes goboard, and where: settings for whoever publishes the packages, each a cache
# variable whose default is the line NAME=VALUE of packaging/publisher.txt, where the publisher's
# facts are written once. The maintainer (Name <address>) maintains the Debian packages and signs
# their change logs and the RPMs'.
set(publisher_file ${PROJECT_SOURCE_DIR}/packaging/publisher.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${publisher_file})
file(STRINGS ${publisher_file} publisher_facts REGEX "^GOBOARD_[A-Z_]+=")
foreach(fact IN LISTS publisher_facts)
  string(REGEX MATCH "^([A-Z_]+)=(.*)$" fact "${fact}")
  set(name ${CMAKE_MATCH_1})
  set(value "${CMAKE_MATCH_2}")
  # A setting still at the file's old value follows an edit of the file; one given by hand stays.
  if(DEFINED CACHE{${name}} AND "${${name}}" STREQUAL "${${name}_DEFAULT}")
    set_property(CACHE ${name} PROPERTY VALUE "${value}")
  endif()
  set(${name} "${value}" CACHE STRING "The publisher's ${name} (default: packaging/publisher.txt)")
  set(${name}_DEFAULT "${value}" CACHE INTERNAL "")
endforeach()
foreach(fact IN ITEMS GOBOARD_HOMEPAGE GOBOARD_RELEASES_URL GOBOARD_MAINTAINER)
  if("${${fact}}" STREQUAL "")
    message(FATAL_ERROR "${publisher_file} gives no ${fact}=VALUE")
  endif()
endforeach()
set(CPACK_PACKAGE_CONTACT "${GOBOARD_MAINTAINER}")
