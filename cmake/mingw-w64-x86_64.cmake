# Cross-compiling for 64-bit Windows on Debian with g++-mingw-w64-x86-64:
#   cmake -S . -B build-windows/x64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_FIND_ROOT_PATH=<folder with SDL2, libpng and zlib built for Windows>
# tools/windows-build.sh does all of it, libraries included.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(laia_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${laia_mingw}-gcc)
set(CMAKE_CXX_COMPILER ${laia_mingw}-g++)
set(CMAKE_RC_COMPILER ${laia_mingw}-windres)

# Libraries and headers come from the cross folders only; programs (picgen, cmake's helpers)
# from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${laia_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs run under Wine when a build step or test needs to start one.
find_program(laia_wine NAMES wine64 wine)
if(laia_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${laia_wine})
endif()
