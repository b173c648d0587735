# The notices of the libraries whose code is linked into the program, which its package carries
# beside LICENSE, and its bill of materials. After each link, cmake/linked-code.cmake reads the
# link map member by member against cmake/linked-code.tsv, which names each member's library,
# licence and notices, and writes NOTICE from the notices that those rows name (cmake/notices/),
# and what cmake/bom.cmake needs for the bill of materials, goboard.cdx.json, which CPack adds to
# the package as it packs it, once the program inside is stripped and signed. A member that the
# table does not list stops the build. tests/check-notices.sh holds each package to the map, and
# tests/check-licences.py the table, NOTICE and the bill to the linked libraries' own sources.
#
# tools/release reads linked-libraries.cmake in each build tree for the C library's Debian source
# package and its version, whose exact source it puts into the release folder.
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
# The preset that builds this package, for the notice's relinking steps.
if(GOBOARD_PACKAGE STREQUAL "deb")
  set(notice_preset debian)
elseif(GOBOARD_PACKAGE STREQUAL "rpm")
  set(notice_preset rpm)
else()
  set(notice_preset static)
endif()
if(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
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
  OUTPUT NOTICE linked-libraries.cmake
  COMMAND ${CMAKE_COMMAND} -D MAP=${PROJECT_BINARY_DIR}/goboard.map
          -D TABLE=${CMAKE_CURRENT_LIST_DIR}/linked-code.tsv -D NOTICES=${CMAKE_CURRENT_LIST_DIR}/notices
          -D FACTS=${PROJECT_BINARY_DIR}/notice-facts.cmake -D COMPILER=${CMAKE_CXX_COMPILER}
          -D OUTPUT_DIR=${PROJECT_BINARY_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/linked-code.cmake
  DEPENDS goboard ${CMAKE_CURRENT_LIST_DIR}/linked-code.tsv ${CMAKE_CURRENT_LIST_DIR}/linked-code.cmake
          ${notice_templates} ${PROJECT_BINARY_DIR}/notice-facts.cmake
  COMMENT "Reading the link map against cmake/linked-code.tsv: NOTICE" VERBATIM)
add_custom_target(notices ALL DEPENDS NOTICE)

set(notice_files ${PROJECT_BINARY_DIR}/NOTICE)
if(GOBOARD_PACKAGE STREQUAL "tarball")
  list(APPEND notice_files /usr/share/common-licenses/LGPL-2.1)
endif()

# The bill of materials, written into the package as CPack packs it and beside the package after.
set(CPACK_GOBOARD_LINKED_LIBRARIES ${PROJECT_BINARY_DIR}/linked-libraries.cmake)
set(CPACK_GOBOARD_PROGRAM ${notice_program})
set(CPACK_GOBOARD_LICENSE ${license_name})
# What reads the program's needs at run time (its DLLs, its symbol versions) for the bill.
set(CPACK_GOBOARD_OBJDUMP ${CMAKE_OBJDUMP})
