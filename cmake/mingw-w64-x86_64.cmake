# Cross-building the Windows executable on Linux with MinGW-w64 (64-bit):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELVANE_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX-threads flavour of the compiler where it exists (the default one elsewhere).
find_program(KELVANE_MINGW_CXX NAMES ${KELVANE_MINGW_PREFIX}-g++-posix ${KELVANE_MINGW_PREFIX}-g++ REQUIRED)
find_program(KELVANE_MINGW_CC NAMES ${KELVANE_MINGW_PREFIX}-gcc-posix ${KELVANE_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${KELVANE_MINGW_CXX})
if(KELVANE_MINGW_CC)
  set(CMAKE_C_COMPILER ${KELVANE_MINGW_CC})
endif()
set(CMAKE_RC_COMPILER ${KELVANE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The game is one executable that needs nothing beside it: zlib, too, is linked in.
set(ZLIB_USE_STATIC_LIBS ON)
