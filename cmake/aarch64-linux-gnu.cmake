# goboard for Linux on 64-bit ARM, cross-compiled with Debian's g++-aarch64-linux-gnu (which brings
# the C library for aarch64, static one included, in /usr/aarch64-linux-gnu), and run by CTest
# under qemu-user, which finds that C library through -L.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

find_program(QEMU_AARCH64 qemu-aarch64)
if(NOT QEMU_AARCH64)
  message(FATAL_ERROR "The tests run the aarch64 program under qemu-aarch64, which is not here: "
                      "apt-get install qemu-user (docs/CONTRIBUTING.md, Packages)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
