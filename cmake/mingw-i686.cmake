# Cross-building for Windows (i686) with mingw-w64 on Linux.
#
# How this works: CMake is told the target is Windows and given the
# mingw-w64 compilers; libraries and headers are searched for only under the
# cross root, programs only on the build machine.  Programs are linked
# statically (see the top CMakeLists), so the .exe needs no mingw DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VIST_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VIST_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VIST_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${VIST_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VIST_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
