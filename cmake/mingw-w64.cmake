# Cross-compiles goboard.exe for Windows with Debian's MinGW-w64 (g++-mingw-w64-*-posix) and lets
# CTest run it under Wine. Included by the toolchain file of each processor, which sets
# CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)
set(mingw_triplet ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)

set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(WINE_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR})
include(${CMAKE_CURRENT_LIST_DIR}/wine-loader.cmake)
if(NOT WINE)
  message(FATAL_ERROR "The tests run goboard.exe under Wine's ${wine_loader} loader, which is not "
                      "here: apt-get install wine wine64, and wine32:i386 for 32-bit Windows "
                      "(docs/CONTRIBUTING.md, Cross-building on Debian)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE})
