# Who publishes goboard, and where: settings for whoever publishes the packages, each a cache
# variable whose default is packaging/publisher.txt's, as cmake/facts.cmake read it. The maintainer
# (Name <address>) maintains the Debian packages and signs their change logs and the RPMs'.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${publisher_file})
foreach(name IN LISTS publisher_facts)
  set(value "${publisher_${name}}")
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
