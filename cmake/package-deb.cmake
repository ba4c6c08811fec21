# The Debian package (Linux builds only): `cpack -G DEB` in the build tree
# makes <name>_<version>_<arch>.deb holding the console programs, the
# window with its desktop entry, icon and AppStream metadata, the udev rule
# for the instrument's bridge, the ports file /etc/vistemar/ports (a
# conffile: an upgrade keeps the user's edits, a purge removes it), the
# manual pages, the copyright file, the changelog and the user's guide
# (docs/guide/, into /usr/share/doc/vistemar/guide with a doc-base entry).  The maintainer
# scripts (packaging/udev-reload.sh, as postinst and postrm) make a running
# udev reload the rule.  Dependencies are worked out from the binaries by
# dpkg-shlibdeps (package dpkg-dev).  scripts/package-deb.sh builds,
# checks, installs and upgrades the package.
#
# Included from the top-level CMakeLists.txt for non-Windows builds; it sets
# the DEB generator only, so a Windows build may configure CPack its own way.

include(GNUInstallDirs)

set(VIST_DEB_NAME vistemar)
# The package's version is the project's; a test build may raise it
# (scripts/package-deb.sh builds a newer package to upgrade to).
set(VIST_DEB_VERSION "" CACHE STRING "Version of the Debian package (empty: the project's)")
if(VIST_DEB_VERSION)
  set(vist_deb_version ${VIST_DEB_VERSION})
else()
  set(vist_deb_version ${PROJECT_VERSION})
endif()
set(VIST_DEB_MAINTAINER "Vistemar PC tools developers <support@vistemar.example>"
    CACHE STRING "Maintainer named in the Debian package")

# Programs.
set(vist_deb_programs Vist_COM vist_diff vist_sim vist_ports)
if(TARGET Vist_Link)
  list(APPEND vist_deb_programs Vist_Link)
endif()
install(TARGETS ${vist_deb_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Compressed manual pages and changelog, as Debian wants them (gzip -9n:
# no name, no time stamp, so the package is reproducible).
set(vist_deb_dir ${CMAKE_CURRENT_BINARY_DIR}/deb)
set(vist_pack_src ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(vist_deb_gz)
set(vist_deb_pages Vist_COM vist_diff vist_sim vist_ports)
if(TARGET Vist_Link)
  list(APPEND vist_deb_pages Vist_Link)
endif()
foreach(page ${vist_deb_pages})
  set(out ${vist_deb_dir}/${page}.1.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${vist_pack_src}/man/${page}.1 ${vist_deb_dir}/${page}.1
    COMMAND gzip -9nf ${vist_deb_dir}/${page}.1
    DEPENDS ${vist_pack_src}/man/${page}.1 VERBATIM)
  list(APPEND vist_deb_gz ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(CPACK_PACKAGE_NAME ${VIST_DEB_NAME})
set(CPACK_PACKAGE_VERSION ${vist_deb_version})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VIST_DEB_MAINTAINER})
configure_file(${vist_pack_src}/changelog.in ${vist_deb_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${vist_deb_dir}/changelog.gz
  COMMAND gzip -9nkf ${vist_deb_dir}/changelog
  DEPENDS ${vist_deb_dir}/changelog VERBATIM)
list(APPEND vist_deb_gz ${vist_deb_dir}/changelog.gz)
add_custom_target(vist_deb_files ALL DEPENDS ${vist_deb_gz})

# The udev rule for the instrument's bridge (access for the logged-in user,
# ModemManager kept away).  udev reads /usr/lib/udev/rules.d whatever the
# architecture, so the path is not CMAKE_INSTALL_LIBDIR.
install(FILES ${vist_pack_src}/70-vistemar.rules DESTINATION lib/udev/rules.d)
# The ports file, all comments as shipped (see docs/linux.md), and the
# maintainer scripts that reload the rule.
install(FILES ${vist_pack_src}/ports DESTINATION /etc/vistemar)
file(WRITE ${vist_deb_dir}/conffiles "/etc/vistemar/ports\n")
foreach(script postinst postrm)
  configure_file(${vist_pack_src}/udev-reload.sh ${vist_deb_dir}/${script} COPYONLY)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${vist_deb_dir}/conffiles ${vist_deb_dir}/postinst ${vist_deb_dir}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(vist_deb_doc ${CMAKE_INSTALL_DATADIR}/doc/${VIST_DEB_NAME})
install(FILES ${vist_deb_dir}/changelog.gz ${vist_pack_src}/copyright DESTINATION ${vist_deb_doc})
# The user's guide where the programs look for it (text/guide.h), and its
# doc-base entry, which registers it with the system's documentation.
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/docs/guide/ DESTINATION ${vist_deb_doc}/guide
        FILES_MATCHING PATTERN "*.html" PATTERN "*.css" PATTERN "*.png")
install(FILES ${vist_pack_src}/vistemar-guide.doc-base DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base
        RENAME vistemar-guide)
if(TARGET Vist_Link)
  install(FILES ${vist_pack_src}/vist_link.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${vist_pack_src}/vist_link.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${vist_pack_src}/example.vistemar.vist_link.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PC programs for the Vistemar cable measuring instrument")
# The body under the summary line; CPack indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Move the catalogue of cable types between the Vistemar instrument (over
its USB serial bridge) and a tab-separated CP1251 text file.
.
 - Vist_COM: console program for unattended reads and writes;
 - Vist_Link: window for reading, editing, saving and sending;
 - vist_diff: compares two catalogue files record by record;
 - vist_ports: lists the serial ports as the programs number them;
 - vist_sim: a simulated instrument on a pseudo-terminal.
.
The programs speak Russian.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's fonts; udev's hardware database names USB bridges.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-liberation, udev")
include(CPack)
