# The RPM's build: the program made with the flags of a Debian package build (hardening.cmake) and
# laid out as Fedora ships a command: /usr/bin/goboard, the man page gzipped (by the build, since
# Debian's brp-compress, which rpmbuild runs, needs bash but starts with #!/bin/sh, and under dash
# fails without saying so), the READMEs with their picture and CHANGELOG.md as documentation,
# LICENSE as the licence. rpmbuild's own dependency generator gives its Requires, which are the C
# library's symbol versions alone.

include(${CMAKE_CURRENT_LIST_DIR}/hardening.cmake)
# CPack would name the build machine's processor, not the cross compiler's.
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_RPM_FILE_NAME RPM-DEFAULT) # goboard-<version>-1.<architecture>.rpm
# The program is goboard's code linked with the C library's start files, under the LGPL, whose text
# the package carries: the licence of both, as the recipe's License says it too.
set(CPACK_RPM_PACKAGE_LICENSE "${license_name} AND LGPL-2.1-or-later")
# rpmlint's settings, which name the licence (tests/rpmlint.toml.in).
configure_file(${PROJECT_SOURCE_DIR}/tests/rpmlint.toml.in rpmlint.toml @ONLY)
set(CPACK_RPM_PACKAGE_URL ${GOBOARD_HOMEPAGE})
set(CPACK_RPM_PACKAGE_GROUP Amusements/Games)
# Not relocatable: CPack gives the RPM a Prefix, the install prefix, unless told not to.
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_NO_INSTALL_PREFIX_RELOCATION ON)
set(CPACK_RPM_PACKAGE_VENDOR ${publisher})
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")

install(TARGETS goboard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/goboard)
set(rpm_doc /usr/${CMAKE_INSTALL_DOCDIR})
set(CPACK_RPM_USER_FILELIST "%license /usr/${CMAKE_INSTALL_DATAROOTDIR}/licenses/goboard/LICENSE"
    "%doc ${rpm_doc}/README.md" "%doc ${rpm_doc}/README.zh-CN.md" "%doc ${rpm_doc}/docs/board.png"
    "%doc ${rpm_doc}/docs/terminals.md" "%doc ${rpm_doc}/docs/terminals.zh-CN.md"
    "%doc ${rpm_doc}/CHANGELOG.md")
# The LGPL's text, for the C library's start files, is a licence as LICENSE is.
install(FILES /usr/share/common-licenses/LGPL-2.1
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/goboard)
list(APPEND CPACK_RPM_USER_FILELIST "%doc ${rpm_doc}/NOTICE" "%doc ${rpm_doc}/goboard.cdx.json"
     "%license /usr/${CMAKE_INSTALL_DATAROOTDIR}/licenses/goboard/LGPL-2.1")
# The directories that the package alone owns; the system's own (/usr/bin and the like) are left
# out by CPack's defaults.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man6
    /usr/share/licenses)

# %changelog: this version's entry of CHANGELOG.md, whose items are already in RPM's form ("- "
# and lines that go on indented), signed on the entry's day by the maintainer.
time_at(rpm_release_day ${release_epoch} "%a %b %d %Y")
file(CONFIGURE OUTPUT rpm/changelog CONTENT
     "* ${rpm_release_day} ${CPACK_PACKAGE_CONTACT} - ${PROJECT_VERSION}-1\n${release_items}\n")
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm/changelog)

# The maintainer as the packager. Two builds give the same bytes: the build time and the files'
# times from SOURCE_DATE_EPOCH, and no build host's name. The program is as CPack stripped it,
# whose SHA-256 the bill of materials gives: rpmbuild's own pass over the files
# (brp-strip-comment-note, which drops .comment) is left out.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_PACKAGE_CONTACT}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define __os_install_post %{nil}")
