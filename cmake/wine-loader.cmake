# The Wine loader that runs a goboard.exe for WINE_PROCESSOR (x86_64 or i686), as WINE. Each program
# runs under the loader of its own width, which passes on its exit status, and its death by a
# signal as a status that is not 0. Debian's wine script starts every program with the 32-bit
# loader (wine32:i386) when it is there, and a 64-bit program killed by a signal then exits 0.
# Debian keeps both loaders in /usr/lib/wine.
#
# Included by mingw-w64.cmake. As a script it prints the loader's path, or nothing where there is
# none: cmake -D WINE_PROCESSOR=x86_64 -P wine-loader.cmake
if(WINE_PROCESSOR STREQUAL x86_64)
  set(wine_loader wine64)
else()
  set(wine_loader wine)
endif()
find_program(WINE ${wine_loader} HINTS /usr/lib/wine)
if(CMAKE_SCRIPT_MODE_FILE AND WINE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${WINE})
endif()
