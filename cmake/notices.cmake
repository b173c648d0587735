# The notices of the libraries whose code is linked into the program, which its package carries
# beside LICENSE, and its bill of materials. After each link, cmake/linked-code.cmake reads the
# link map member by member against cmake/linked-code.tsv, which names each member's library,
# licence and notices, into linked-members.tsv and linked-libraries.json; this file, run as a
# script, then writes NOTICE from the notices that the members' rows name (cmake/notices/), and
# CPack runs cmake/bom.cmake, which writes the bill of materials, goboard.cdx.json, from
# linked-libraries.json into the package as it packs it, once the program inside is stripped and
# signed. A member that the table does not list stops the build. tests/check-notices.sh holds each
# package to the map, and tests/check-licences.py the table, NOTICE and the bill to the linked
# libraries' own sources.
#
# tools/release reads linked-members.tsv in each build tree for the C library's Debian source
# package and its version, whose exact source it puts into the release folder.
#
#   cmake -D LISTING=linked-members.tsv -D TABLE=linked-code.tsv -D NOTICES=DIR -D FACTS=FILE
#         -D OUTPUT=NOTICE -P notices.cmake
# FACTS sets what the notices name besides the libraries: the version, the releases' address, the
# program's path in the package, the preset to relink with, where the LGPL's text is.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  include(${FACTS})
  # Each notice that a member's row names: the library of its first such member, and the sorted
  # sources of all; and each library's count of members, as the bill of materials counts them.
  file(STRINGS ${LISTING} members REGEX "^[^#]")
  set(notices)
  foreach(line IN LISTS members)
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 1 source)
    list(GET fields 3 row_notices)
    list(GET fields 4 library)
    if(NOT DEFINED ${library}_count)
      set(${library}_count 0)
      list(GET fields 5 ${library}_source_version)
      list(GET fields 6 ${library}_package)
      list(GET fields 7 ${library}_version)
    endif()
    math(EXPR ${library}_count "${${library}_count} + 1")
    if(NOT row_notices STREQUAL "-")
      string(REPLACE "," ";" row_notices "${row_notices}")
      foreach(notice IN LISTS row_notices)
        if(NOT notice IN_LIST notices)
          list(APPEND notices ${notice})
          set(notice_${notice}_library ${library})
          set(notice_${notice}_sources)
        endif()
        if(NOT source IN_LIST notice_${notice}_sources)
          list(APPEND notice_${notice}_sources "${source}")
        endif()
      endforeach()
    endif()
  endforeach()
  # A heading, then each notice in the table's order, its library's facts filled in.
  file(STRINGS ${TABLE} table_lines REGEX "^[^#]")
  set(notice_text "goboard ${PROJECT_VERSION} for ${system}: the libraries linked into ${program}\n")
  set(written)
  foreach(line IN LISTS table_lines)
    string(REGEX REPLACE ".*\t" "" row_notices "${line}")
    string(REPLACE "," ";" row_notices "${row_notices}")
    foreach(notice IN LISTS row_notices)
      if(notice IN_LIST notices AND NOT notice IN_LIST written)
        list(APPEND written ${notice})
        set(source_package ${notice_${notice}_library})
        set(package ${${source_package}_package})
        set(package_version ${${source_package}_version})
        set(source_version ${${source_package}_source_version})
        set(count ${${source_package}_count})
        list(SORT notice_${notice}_sources)
        list(JOIN notice_${notice}_sources "\n  " sources)
        set(sources "  ${sources}") # one to a line, indented
        file(READ ${NOTICES}/${notice}.in template)
        string(CONFIGURE "${template}" paragraph @ONLY)
        string(APPEND notice_text "\n${paragraph}")
      endif()
    endforeach()
  endforeach()
  file(WRITE ${OUTPUT} "${notice_text}")
  return()
endif()

if(WIN32)
  set(notice_system Windows)
  set(notice_program goboard.exe)
else()
  set(notice_system "Linux on ${CMAKE_SYSTEM_PROCESSOR}")
  if(GOBOARD_PACKAGE STREQUAL "deb")
    set(notice_program /usr/games/goboard)
  elseif(GOBOARD_PACKAGE STREQUAL "rpm")
    set(notice_program /usr/bin/goboard)
  else()
    set(notice_program bin/goboard)
  endif()
endif()
# The preset that builds this package, for the notice's relinking steps. The Debian package has none
# (dpkg-buildpackage builds it): its program is relinked by a plain build for its processor, which
# the arm64 tarball's preset is with GOBOARD_PACKAGE=OFF.
if(GOBOARD_PACKAGE STREQUAL "deb")
  set(notice_preset default)
elseif(GOBOARD_PACKAGE STREQUAL "rpm")
  set(notice_preset rpm)
else()
  set(notice_preset static)
endif()
if(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64 AND GOBOARD_PACKAGE STREQUAL "deb")
  set(notice_preset static-arm64)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
  string(APPEND notice_preset -arm64)
endif()
# Where the LGPL's text is: every Debian system has it; the other packages carry it, an RPM as a
# licence file, beside its own.
if(GOBOARD_PACKAGE STREQUAL "deb")
  set(lgpl_text "in /usr/share/common-licenses/LGPL-2.1 on a Debian system")
elseif(GOBOARD_PACKAGE STREQUAL "rpm")
  set(lgpl_text "in /usr/share/licenses/goboard/LGPL-2.1")
else()
  set(lgpl_text "in the file LGPL-2.1 beside this one")
endif()
file(CONFIGURE OUTPUT notice-facts.cmake CONTENT [[
set(PROJECT_VERSION "@PROJECT_VERSION@")
set(GOBOARD_RELEASES_URL "@GOBOARD_RELEASES_URL@")
set(system "@notice_system@")
set(program "@notice_program@")
set(preset "@notice_preset@")
set(lgpl_text "@lgpl_text@")
]] @ONLY)
# The link writes its map in the C locale, whatever the builder's: ld translates the map's headings,
# which linked-code.cmake and the checks read.
set_property(TARGET goboard PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env LC_ALL=C")
file(GLOB notice_templates CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/notices/*.in)
add_custom_command(
  OUTPUT linked-members.tsv linked-libraries.json
  COMMAND ${CMAKE_COMMAND} -D MAP=${PROJECT_BINARY_DIR}/goboard.map
          -D TABLE=${CMAKE_CURRENT_LIST_DIR}/linked-code.tsv -D COMPILER=${CMAKE_CXX_COMPILER}
          -D OUTPUT_DIR=${PROJECT_BINARY_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/linked-code.cmake
  DEPENDS goboard ${CMAKE_CURRENT_LIST_DIR}/linked-code.tsv ${CMAKE_CURRENT_LIST_DIR}/linked-code.cmake
  COMMENT "Reading the link map against cmake/linked-code.tsv" VERBATIM)
add_custom_command(
  OUTPUT NOTICE
  COMMAND ${CMAKE_COMMAND} -D LISTING=${PROJECT_BINARY_DIR}/linked-members.tsv
          -D TABLE=${CMAKE_CURRENT_LIST_DIR}/linked-code.tsv -D NOTICES=${CMAKE_CURRENT_LIST_DIR}/notices
          -D FACTS=${PROJECT_BINARY_DIR}/notice-facts.cmake -D OUTPUT=${PROJECT_BINARY_DIR}/NOTICE
          -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${PROJECT_BINARY_DIR}/linked-members.tsv ${CMAKE_CURRENT_LIST_FILE} ${notice_templates}
          ${PROJECT_BINARY_DIR}/notice-facts.cmake
  COMMENT "Writing NOTICE from the libraries linked in" VERBATIM)
add_custom_target(notices ALL DEPENDS NOTICE linked-libraries.json)

set(notice_files ${PROJECT_BINARY_DIR}/NOTICE)
if(GOBOARD_PACKAGE STREQUAL "tarball")
  list(APPEND notice_files /usr/share/common-licenses/LGPL-2.1)
endif()

# The bill of materials, written into the package as CPack packs it and beside the package after.
set(CPACK_GOBOARD_LINKED_LIBRARIES ${PROJECT_BINARY_DIR}/linked-libraries.json)
set(CPACK_GOBOARD_PROGRAM ${notice_program})
set(CPACK_GOBOARD_LICENSE ${license_name})
# What reads the program's needs at run time (its DLLs, its symbol versions) for the bill.
set(CPACK_GOBOARD_OBJDUMP ${CMAKE_OBJDUMP})
