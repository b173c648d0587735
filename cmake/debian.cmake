# The Debian package's build: the program made with the flags of a Debian package build and
# installed where Debian puts its games, with its copyright file and change log in Debian's formats
# and its man page gzipped, all made from the files of the source tree.

# Every hardening feature: fortified functions, stack protector, full RELRO with immediate binding.
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  # dpkg-buildflags maps the directory it runs in out of the debug information.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(debian_${kind} UNIX_COMMAND "${flags}")
endforeach()
target_compile_options(goboard PRIVATE ${debian_CPPFLAGS} ${debian_CXXFLAGS})
target_link_options(goboard PRIVATE ${debian_LDFLAGS})

# copyright: the licence's holder and terms in the machine-readable format.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE has no copyright line followed by the terms")
endif()
set(copyright_holder ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" license_terms)
string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " license_terms " ${license_terms}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in debian/copyright @ONLY)

# changelog.gz: this version's entry of CHANGELOG.md, its items as the entry's changes.
file(READ ${PROJECT_SOURCE_DIR}/CHANGELOG.md changes)
string(FIND "${changes}" "\n## ${PROJECT_VERSION} " entry_start)
if(entry_start EQUAL -1)
  message(FATAL_ERROR "CHANGELOG.md has no entry for ${PROJECT_VERSION}")
endif()
string(SUBSTRING "${changes}" ${entry_start} -1 changes)
string(REGEX REPLACE "^\n## [^\n]*\n" "" changes "${changes}")
string(FIND "${changes}" "\n## " entry_end)
string(SUBSTRING "${changes}" 0 ${entry_end} changes)
string(STRIP "${changes}" changes)
string(REPLACE "\n  " "\n    " changes "${changes}")
string(REGEX REPLACE "(^|\n)- " "\\1  * " changes "${changes}")
set(ENV{SOURCE_DATE_EPOCH} ${source_date_epoch})
string(TIMESTAMP release_time "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in debian/changelog @ONLY)

# Debian's packages hold compressed man pages and change logs, without a name or time in them.
configure_file(docs/goboard.6 debian/goboard.6 COPYONLY)
add_custom_command(OUTPUT debian/changelog.gz debian/goboard.6.gz
                   COMMAND gzip -9nkf changelog goboard.6
                   WORKING_DIRECTORY debian
                   DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog ${PROJECT_BINARY_DIR}/debian/goboard.6
                   VERBATIM)
add_custom_target(debian-files ALL DEPENDS debian/changelog.gz debian/goboard.6.gz)

install(TARGETS goboard RUNTIME DESTINATION games)
install(FILES ${PROJECT_BINARY_DIR}/debian/goboard.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
