# The resources of the Windows programs: an icon, the application manifest
# and version information, compiled by windres into each .exe.
#
# How this works: the icon is made at build time from
# packaging/vist_link.svg: rsvg-convert draws it at the sizes Windows asks
# for (16 to 256 pixels) and icotool (icoutils) joins them into one .ico,
# the 256-pixel picture kept as PNG.  packaging/windows/resources.rc.in is
# configured once per program with its name and description; the version
# comes from the project's version, the manifest from
# packaging/windows/vistemar.manifest.  Included by the top-level
# CMakeLists.txt for Windows builds only.

set(VIST_PRODUCT "Vistemar")
set(VIST_COMPANY "Vistemar PC tools developers")
set(VIST_COPYRIGHT "© 2018-2026 Vistemar PC tools developers")
set(VIST_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(VIST_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")

set(vist_res_dir ${CMAKE_CURRENT_BINARY_DIR}/resources)
set(VIST_ICON ${vist_res_dir}/vist_link.ico)
find_program(VIST_RSVG_CONVERT rsvg-convert)
find_program(VIST_ICOTOOL icotool)
if(VIST_RSVG_CONVERT AND VIST_ICOTOOL)
  set(VIST_HAVE_ICON ON)
else()
  # A build on Windows itself usually lacks the two tools: the programs are
  # then built without the icon.  CI's cross-build has them, and its check
  # of the resources fails on a missing icon.
  message(WARNING "rsvg-convert or icotool not found (packages librsvg2-bin, icoutils): the programs get no icon")
  set(VIST_HAVE_ICON OFF)
endif()

if(VIST_HAVE_ICON)
  set(vist_icon_svg ${CMAKE_CURRENT_SOURCE_DIR}/packaging/vist_link.svg)
  set(vist_icon_pngs)
  set(vist_icon_args)
  foreach(size 16 24 32 48 64 256)
    set(png ${vist_res_dir}/vist_link_${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${VIST_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${vist_icon_svg}
      DEPENDS ${vist_icon_svg} VERBATIM)
    list(APPEND vist_icon_pngs ${png})
    if(size EQUAL 256)
      list(APPEND vist_icon_args -r ${png})
    else()
      list(APPEND vist_icon_args ${png})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${VIST_ICON}
    COMMAND ${VIST_ICOTOOL} -c -o ${VIST_ICON} ${vist_icon_args}
    DEPENDS ${vist_icon_pngs} VERBATIM)
  add_custom_target(vist_icon DEPENDS ${VIST_ICON})
endif()

set(vist_manifest ${vist_res_dir}/vistemar.manifest)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/vistemar.manifest ${vist_manifest} @ONLY)

# vist_windows_resources(<target> <description>): the icon, manifest and
# version information of the program <target>.exe.
function(vist_windows_resources target description)
  set(VIST_RC_NAME ${target})
  set(VIST_RC_DESCRIPTION ${description})
  set(VIST_RC_MANIFEST ${vist_manifest})
  set(depends ${vist_manifest})
  if(VIST_HAVE_ICON)
    set(VIST_RC_ICON_LINE "1 ICON \"${VIST_ICON}\"")
    list(APPEND depends ${VIST_ICON})
  else()
    set(VIST_RC_ICON_LINE "")
  endif()
  set(rc ${vist_res_dir}/${target}.rc)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/resources.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${depends}")
  target_sources(${target} PRIVATE ${rc})
  if(VIST_HAVE_ICON)
    add_dependencies(${target} vist_icon)
  endif()
endfunction()
