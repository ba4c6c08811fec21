# Cross-building for Windows with mingw-w64 on Linux.
#
# How this works: VIST_MINGW_ARCH names the processor, x86_64 or i686
# (-DVIST_MINGW_ARCH=i686; CMakePresets.json sets it for each Windows
# build).  CMake is told the target is Windows and given that processor's
# mingw-w64 compilers; libraries and headers are searched for only under
# the cross root, programs only on the build machine.  Programs are linked
# statically (vist_program in the top CMakeLists), so the .exe needs no
# mingw DLLs.  scripts/fltk.sh builds FLTK for Windows with this file too.
set(VIST_MINGW_ARCH "" CACHE STRING "Windows processor of the mingw-w64 cross-build: x86_64 or i686")
if(NOT VIST_MINGW_ARCH MATCHES "^(x86_64|i686)$")
  message(FATAL_ERROR "cmake/mingw.cmake: set VIST_MINGW_ARCH to x86_64 or i686 (it is \"${VIST_MINGW_ARCH}\")")
endif()
# The compiler checks' own projects read this file again: they get the
# processor too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VIST_MINGW_ARCH)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VIST_MINGW_ARCH})

set(VIST_MINGW_TRIPLE ${VIST_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${VIST_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VIST_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${VIST_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VIST_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
