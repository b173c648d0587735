# goboard for Linux on 64-bit ARM, cross-compiled with Debian's g++-aarch64-linux-gnu against
# Debian's own C library for arm64, libc6-dev:arm64 (multiarch, beside the amd64 one), which has
# the amd64 library's version and source. The cross compiler brings an older copy of that library,
# libc6-dev-arm64-cross, in /usr/aarch64-linux-gnu, and searches it first: its headers, start files
# and libraries are left out here. CTest runs the program under qemu-user, whose arm64 programs
# load libc6:arm64 from /lib/aarch64-linux-gnu as a native one would.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(multiarch_lib /usr/lib/aarch64-linux-gnu)
if(NOT EXISTS ${multiarch_lib}/libc.a)
  message(FATAL_ERROR "The aarch64 build links Debian's C library for arm64, which is not here: "
                      "dpkg --add-architecture arm64, apt-get update, "
                      "apt-get install libc6-dev:arm64 (docs/CONTRIBUTING.md, Packages)")
endif()
# The compiler's own header search list, in its order, with the cross C library's headers left
# out: libstdc++'s headers, which include the C library's with #include_next, stay ahead of
# /usr/include/aarch64-linux-gnu and /usr/include, which the list already ends with.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -x c++ -E -v /dev/null
                OUTPUT_QUIET ERROR_VARIABLE search COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE ".*#include <...> search starts here:\n(.*)End of search list.*" "\\1"
                     search "${search}")
string(REPLACE "\n" ";" search "${search}")
set(header_flags -nostdinc)
foreach(dir IN LISTS search)
  string(STRIP "${dir}" dir)
  if(dir STREQUAL "")
    continue()
  endif()
  file(REAL_PATH "${dir}" dir)
  if(NOT dir STREQUAL "/usr/aarch64-linux-gnu/include")
    string(APPEND header_flags " -isystem ${dir}")
  endif()
endforeach()
if(NOT header_flags MATCHES " -isystem /usr/include/aarch64-linux-gnu -isystem /usr/include$")
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not end its header search with "
                      "/usr/include/aarch64-linux-gnu and /usr/include: ${header_flags}")
endif()
set(CMAKE_CXX_FLAGS_INIT "${header_flags}")
# The start files (crt1.o, Scrt1.o, crti.o, crtn.o) through -B, the libraries through -L, both
# searched before the cross library's. They go at the end of every link line, with the libraries
# that each link takes, and not into CMAKE_EXE_LINKER_FLAGS, which a user's -D would replace: the
# driver and the linker search -B and -L folders in the order given, so a user's own folders in
# CMAKE_EXE_LINKER_FLAGS (a changed C library, relinked) come first and this one after them.
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-B${multiarch_lib}/ -L${multiarch_lib}")

find_program(QEMU_AARCH64 qemu-aarch64)
if(NOT QEMU_AARCH64)
  message(FATAL_ERROR "The tests run the aarch64 program under qemu-aarch64, which is not here: "
                      "apt-get install qemu-user (docs/CONTRIBUTING.md, Packages)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64})
