# goboard.exe for 32-bit Windows (Debian g++-mingw-w64-i686-posix).
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
