# The notices of the libraries whose code is linked into the program, which its package carries
# beside LICENSE, found from the Debian packages that the compiler links them from:
#   - a static Linux build carries the GNU C Library (libc.a): NOTICE names the library's exact
#     version and where its source is, and LGPL-2.1 is the licence's text;
#   - a MinGW-w64 build carries the MinGW-w64 runtime's start-up code and import stubs: NOTICE is
#     the copyright notice, conditions and disclaimer that the runtime's licence asks to reproduce.
# GCC's runtime (libgcc, libgcc_eh, its start files) is under the GCC Runtime Library Exception and
# asks for nothing; a dynamic Linux build links only the C library's start files, which carry an
# unlimited link permission. .ci/check-release.sh reads the link map and holds each package to
# this.
#
# c-library.txt in the build tree names the C library's Debian source package and its version, from
# which tools/release fetches the exact source into the release folder.

# debian_package_of(VARIABLE FILE): the Debian package that installed FILE, a library that the
# compiler links.
function(debian_package_of variable file)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${file}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  file(REAL_PATH "${path}" path)
  execute_process(COMMAND dpkg-query --search "${path}" OUTPUT_VARIABLE owner
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT owner MATCHES "^([^:, ]+)(:[a-z0-9]+)?: ")
    message(FATAL_ERROR "The package names the library ${file} that it links in by the Debian "
                        "package that holds it, and dpkg-query finds none for ${path}")
  endif()
  set(${variable} ${CMAKE_MATCH_1}${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()

# dpkg_field(VARIABLE PACKAGE FIELD): a field of an installed package, as dpkg-query shows it.
function(dpkg_field variable package field)
  execute_process(COMMAND dpkg-query --show "--showformat=\${${field}}" ${package}
                  OUTPUT_VARIABLE value COMMAND_ERROR_IS_FATAL ANY)
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

set(notice_files)
if(GOBOARD_STATIC AND NOT WIN32)
  # libc6-dev, or a cross compiler's libc6-dev-arm64-cross, which is built from another source
  # package and names the C library's source in its Built-Using field.
  debian_package_of(c_library_package libc.a)
  dpkg_field(c_library_version ${c_library_package} Version)
  dpkg_field(source_package ${c_library_package} source:Package)
  if(source_package STREQUAL glibc)
    dpkg_field(glibc_version ${c_library_package} source:Version)
  else()
    dpkg_field(built_using ${c_library_package} Built-Using)
    if(NOT built_using MATCHES "(^|, )glibc \\(= ([^)]+)\\)")
      message(FATAL_ERROR "${c_library_package} names no glibc source in its Built-Using field")
    endif()
    set(glibc_version ${CMAKE_MATCH_2})
  endif()
  string(REGEX REPLACE ":.*" "" c_library_package_name ${c_library_package})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/notice-glibc.in NOTICE @ONLY)
  file(CONFIGURE OUTPUT c-library.txt CONTENT "glibc ${glibc_version}\n")
  set(notice_files ${PROJECT_BINARY_DIR}/NOTICE /usr/share/common-licenses/LGPL-2.1)
elseif(MINGW)
  # The paragraph of Debian's copyright file for the runtime's files in general (Files: *), which
  # is its licence's notice; the start-up code's own paragraph puts it in the public domain.
  debian_package_of(runtime_package libmingw32.a)
  dpkg_field(runtime_version ${runtime_package} Version)
  string(REGEX REPLACE ":.*" "" runtime_package_name ${runtime_package})
  file(READ /usr/share/doc/${runtime_package_name}/copyright runtime_copyright)
  if(NOT runtime_copyright MATCHES "\n\n(Files: \\*\n[^\n]+\nLicense: ZPL-2.1\n([^\n]+\n)+)")
    message(FATAL_ERROR "/usr/share/doc/${runtime_package_name}/copyright: no paragraph "
                        "\"Files: *\" under ZPL-2.1")
  endif()
  string(STRIP "${CMAKE_MATCH_1}" runtime_notice)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/notice-mingw-w64.in NOTICE @ONLY)
  set(notice_files ${PROJECT_BINARY_DIR}/NOTICE)
endif()
