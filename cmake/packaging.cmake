# Install rules and packages (GOBOARD_PACKAGE): a ZIP for Windows, and for Linux an RPM or a
# tarball; and the Debian package's installation, which dpkg-buildpackage packs with
# packaging/debian. A package built twice from the same commit is the same bytes.

# The day of this version's entry of CHANGELOG.md (read by CMakeLists.txt) dates the packaged files
# and the archives unless the builder sets SOURCE_DATE_EPOCH, so that the same version gives the
# same bytes whenever it is built.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_date_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  set(source_date_epoch ${release_epoch})
endif()

# The maintainer's name, which the RPMs give as their vendor and the Windows manifests as the
# publisher.
string(REGEX REPLACE " *<.*" "" publisher "${CPACK_PACKAGE_CONTACT}")

# The long description, written once in the RPM recipe, which distributions take as it is, and
# given by every package and manifest; its lines are short enough for a Debian package's control
# file.
set(recipe ${PROJECT_SOURCE_DIR}/packaging/goboard.spec)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${recipe})
file(READ ${recipe} recipe_text)
if(NOT recipe_text MATCHES "\n%description\n([^%]+)\n\n%prep\n")
  message(FATAL_ERROR "${recipe}: no %description, a blank line and %prep")
endif()
set(CPACK_PACKAGE_DESCRIPTION "${CMAKE_MATCH_1}")

# The notices and the bill of materials of what is linked into the program, from the link map that
# a GNU link writes (cmake/notices.cmake).
if(GOBOARD_PACKAGE AND NOT MSVC)
  include(${CMAKE_CURRENT_LIST_DIR}/notices.cmake)
endif()

# A ZIP holds goboard.exe and the documents at the top of its folder, as Windows users expect; the
# Linux packages put them where the system looks for them.
if(WIN32)
  set(program_dir .)
  set(doc_dir .)
else()
  set(program_dir ${CMAKE_INSTALL_BINDIR})
  set(doc_dir ${CMAKE_INSTALL_DOCDIR})
endif()
# Every package holds the READMEs with their picture, where their links find it. They give the
# publisher's addresses of packaging/publisher.txt; a build given other settings (a fork's release)
# gives its own. Each default is first replaced by a mark, so that no setting is replaced again,
# and the home page last, since the other addresses begin with it.
set(readme_facts GOBOARD_RELEASES_URL GOBOARD_REPOSITORY GOBOARD_BUG_TRACKER GOBOARD_HOMEPAGE)
set(readmes)
foreach(readme IN ITEMS README.md README.zh-CN.md)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${readme})
  file(READ ${PROJECT_SOURCE_DIR}/${readme} text)
  foreach(fact IN LISTS readme_facts)
    string(REPLACE "${${fact}_DEFAULT}" "<<${fact}>>" text "${text}")
  endforeach()
  foreach(fact IN LISTS readme_facts)
    string(REPLACE "<<${fact}>>" "${${fact}}" text "${text}")
  endforeach()
  set(installed ${PROJECT_BINARY_DIR}/readmes/${readme})
  if(EXISTS ${installed})
    file(READ ${installed} written)
  endif()
  if(NOT EXISTS ${installed} OR NOT written STREQUAL text)
    file(WRITE ${installed} "${text}")
  endif()
  list(APPEND readmes ${installed})
endforeach()
install(FILES ${readmes} DESTINATION ${doc_dir})
# The README's sources, beside its picture, where its links find them.
install(FILES docs/board.png docs/terminals.md docs/terminals.zh-CN.md DESTINATION ${doc_dir}/docs)
# The RPMs hold the man page gzipped, without a name or time in it (dh_compress gzips the Debian
# package's); both hold the notices of the C library's start files linked in (cmake/notices.cmake).
if(GOBOARD_PACKAGE STREQUAL "rpm")
  add_custom_command(OUTPUT goboard.6.gz COMMAND gzip -9nkf goboard.6
                     DEPENDS ${PROJECT_BINARY_DIR}/goboard.6 VERBATIM)
  add_custom_target(man-page-gz ALL DEPENDS goboard.6.gz)
  install(FILES ${PROJECT_BINARY_DIR}/goboard.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()
if(GOBOARD_PACKAGE MATCHES "^(deb|rpm)$")
  install(FILES ${notice_files} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
if(GOBOARD_PACKAGE STREQUAL "deb")
  # dpkg-buildpackage gives the package's architecture, which names the .deb.
  if("$ENV{DEB_HOST_ARCH}" STREQUAL "")
    message(FATAL_ERROR "GOBOARD_PACKAGE=deb is the build of packaging/debian/rules, which "
                        "dpkg-buildpackage runs (docs/PACKAGING.md)")
  endif()
  install(TARGETS goboard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_BINARY_DIR}/goboard.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
elseif(GOBOARD_PACKAGE STREQUAL "rpm")
  include(${CMAKE_CURRENT_LIST_DIR}/rpm.cmake)
else()
  install(TARGETS goboard RUNTIME DESTINATION ${program_dir})
  install(FILES CHANGELOG.md DESTINATION ${doc_dir})
  # A distribution ships the licence its own way (debian/copyright, %license); the project's
  # tarballs and ZIPs carry it with the documents, and the notices of what is linked in.
  if(GOBOARD_PACKAGE)
    install(FILES LICENSE ${notice_files} DESTINATION ${doc_dir})
  endif()
  if(NOT WIN32)
    install(FILES ${PROJECT_BINARY_DIR}/goboard.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  endif()
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
elseif(GOBOARD_PACKAGE STREQUAL "rpm")
  set(CPACK_GENERATOR RPM)
else()
  set(CPACK_GENERATOR TGZ)
endif()

# What tools/make-manifests puts into the winget and Scoop manifests of the ZIPs, as JSON: the
# package's name, version, day, publisher, licence, descriptions, addresses, what a Windows user
# must know to run it, and what winget and Scoop call the ZIP's architecture.
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(winget_architecture x64)
    set(scoop_architecture 64bit)
  else()
    set(winget_architecture x86)
    set(scoop_architecture 32bit)
  endif()
  set(windows_console_note
      "goboard writes GBK: run chcp 936 in the console first. The board lines up only where the box-drawing glyphs are two columns wide, which today's Windows console and Windows Terminal do not do; see the README.")
  string(REGEX REPLACE "\n\n.*" "" summary_paragraph "${CPACK_PACKAGE_DESCRIPTION}")
  string(REPLACE "\n" " " summary_paragraph "${summary_paragraph}")
  set(facts "{}")
  foreach(fact IN ITEMS name:PROJECT_NAME version:PROJECT_VERSION description:PROJECT_DESCRIPTION
                        long_description:summary_paragraph console_note:windows_console_note
                        publisher:publisher homepage:GOBOARD_HOMEPAGE releases_url:GOBOARD_RELEASES_URL
                        license:license_name release_day:release_day
                        winget_architecture:winget_architecture scoop_architecture:scoop_architecture)
    string(REPLACE ":" ";" fact "${fact}")
    list(GET fact 0 key)
    list(GET fact 1 variable)
    # A JSON string: backslashes and quotes escaped.
    string(REPLACE "\\" "\\\\" value "${${variable}}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(JSON facts SET "${facts}" ${key} "\"${value}\"")
  endforeach()
  file(CONFIGURE OUTPUT manifest-facts.json CONTENT "${facts}\n")
endif()
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
# The same modes at any umask.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-modes.cmake)
if(WIN32)
  # goboard.exe signed as it is packed, when tools/release configures the build with a certificate
  # (cmake/authenticode.cmake); the signature names the home page.
  list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake)
  set(CPACK_GOBOARD_HOMEPAGE ${GOBOARD_HOMEPAGE})
  foreach(setting IN ITEMS PKCS12 PASSWORD_FILE TIMESTAMP_URL)
    set(CPACK_GOBOARD_AUTHENTICODE_${setting} "${GOBOARD_AUTHENTICODE_${setting}}")
  endforeach()
endif()
if(GOBOARD_PACKAGE AND NOT MSVC)
  # The bill of materials, of the program as packed (cmake/notices.cmake).
  list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/bom.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/bom.cmake)
  # A tarball's or a ZIP's members in the order of their names, before the bill sums the package.
  if(CPACK_GENERATOR MATCHES "^(TGZ|ZIP)$")
    list(PREPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/member-order.cmake)
  endif()
endif()
if(NOT WIN32)
  # The tarballs' names tell the processors apart: goboard-<version>-Linux-x86_64.tar.gz.
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()

# CPack dates the archives' entries from SOURCE_DATE_EPOCH, and the MinGW strip that it runs
# stamps goboard.exe with it. A ZIP entry's time is local time, so the time zone is fixed too.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-environment.cmake)
if(release_day STREQUAL "")
  set(cpack_environment "message(FATAL_ERROR \"CHANGELOG.md has no entry for ${PROJECT_VERSION}, \
which a package of it needs: a heading '## ${PROJECT_VERSION} (YYYY-MM-DD)' and its items\")\n")
else()
  set(cpack_environment "")
endif()
string(APPEND cpack_environment "set(ENV{SOURCE_DATE_EPOCH} ${source_date_epoch})\nset(ENV{TZ} UTC)\n")
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT "${cpack_environment}")
include(CPack)
# The source tarball is tools/release's, git archive's tree of the commit. CPack would pack the
# source folder as it is, with whatever lies in it, and gives the build a package_source target
# only when its source configuration is there.
file(REMOVE ${PROJECT_BINARY_DIR}/CPackSourceConfig.cmake)
