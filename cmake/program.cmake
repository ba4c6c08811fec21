# vist_program(<name> [WINDOW] [LOCALE <ON|OFF>] [DESCRIPTION <text>]
#              SOURCES <file>... [LINK <library>...])
#
# A program of this build, every one made the same way: <name> from
# SOURCES, linked with the LINK libraries.  With mingw-w64 it is linked
# statically, so that the .exe needs no mingw DLLs.  WINDOW makes it a
# window program (no console window on Windows).  DESCRIPTION gives the
# Windows program its resources: icon, manifest and version information
# with that description (cmake/windows-resources.cmake).  LOCALE is for a
# console program that chooses its decimal separator and console set-up
# when it starts: VIST_RUSSIAN_LOCALE is 1 where it reproduces the
# Russian-locale behaviour of the 32-bit console build (decimal comma; the
# "rus" locale on Windows), else 0.
function(vist_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WINDOW" "LOCALE;DESCRIPTION" "SOURCES;LINK")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "vist_program(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS} or no SOURCES")
  endif()
  if(arg_WINDOW)
    add_executable(${name} WIN32 ${arg_SOURCES})
  else()
    add_executable(${name} ${arg_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${arg_LINK})
  if(MINGW)
    target_link_options(${name} PRIVATE -static)
  endif()
  if(WIN32 AND DEFINED arg_DESCRIPTION)
    vist_windows_resources(${name} "${arg_DESCRIPTION}")
  endif()
  if(DEFINED arg_LOCALE)
    if(arg_LOCALE)
      target_compile_definitions(${name} PRIVATE VIST_RUSSIAN_LOCALE=1)
    else()
      target_compile_definitions(${name} PRIVATE VIST_RUSSIAN_LOCALE=0)
    endif()
  endif()
endfunction()
