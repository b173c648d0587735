# The Debian package's build: the program made with the flags of a Debian package build
# (hardening.cmake) and installed where Debian puts its games, with its copyright file and change
# log in Debian's formats, all made from the files of the source tree.

include(${CMAKE_CURRENT_LIST_DIR}/hardening.cmake)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})

# copyright: the licence's holder and terms in the machine-readable format, whose continuation
# lines begin with a space and in which an empty line is written " .". Blanks at the ends of the
# lines go, so that no line holds only white space, which would end the paragraph.
string(STRIP "${license_terms}" debian_terms)
string(REGEX REPLACE "[ \t\r]+\n" "\n" debian_terms "${debian_terms}")
string(REPLACE "\n" "\n " debian_terms " ${debian_terms}")
# Empty lines can follow each other, and a replacement does not see a match that overlaps the last.
while(debian_terms MATCHES "\n \n")
  string(REPLACE "\n \n" "\n .\n" debian_terms "${debian_terms}")
endwhile()
# The licence by its name in Debian's copyright format, which calls SPDX's MIT Expat.
set(debian_license ${license_name})
if(license_name STREQUAL MIT)
  set(debian_license Expat)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in debian/copyright @ONLY)

# changelog.gz: this version's entry of CHANGELOG.md (read by packaging.cmake), its items as the
# entry's changes, signed on the entry's day whatever time the build gives the files.
string(REPLACE "\n  " "\n    " changes "${release_items}")
string(REGEX REPLACE "(^|\n)- " "\\1  * " changes "${changes}")
time_at(release_time ${release_epoch} "%a, %d %b %Y %H:%M:%S +0000")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in debian/changelog @ONLY)

# Debian's packages hold compressed change logs, without a name or time in them.
add_custom_command(OUTPUT debian/changelog.gz
                   COMMAND gzip -9nkf changelog
                   WORKING_DIRECTORY debian
                   DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
                   VERBATIM)
add_custom_target(debian-files ALL DEPENDS debian/changelog.gz)

install(TARGETS goboard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (as CPack makes) strips as Debian's dh_strip does, which also takes out the
# compilers' version notes.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note
                            \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/goboard
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
