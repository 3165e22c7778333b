# The installed layout and the Debian package.
#   PREFIX/bin                 programs
#   PREFIX/lib/sondel          component libraries (found through RUNPATH)
#   PREFIX/share/sondel        templates, help pages, redist/sondel.ini
#   PREFIX/share/applications  the desktop entry; icons in the hicolor theme
#   /etc/xdg/autostart         start at login, off unless the user asks
# The machine store and the data live in /var/lib/sondel, the component
# registrations in /var/lib/sondel-components (root's alone), made by
# systemd-tmpfiles from lib/tmpfiles.d/sondel.conf.
include(GNUInstallDirs)

set(SONDEL_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/sondel)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(SONDEL_INSTALL_LIBDIR lib/sondel)
endif()

set(SONDEL_PROGRAMS
  sondel sondeldatalog sondelctl sondel-settings sondel-regsvr drc
  sondel-report sondel-export sondel-webalarm sondel-webalarm-service velquist-host sondel-archive sondel-web)
set(SONDEL_COMPONENTS velquistengine sondelutility SondelLoggerEngine)

set_target_properties(${SONDEL_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/../${SONDEL_INSTALL_LIBDIR}")
set_target_properties(${SONDEL_COMPONENTS} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${SONDEL_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${SONDEL_COMPONENTS}
  LIBRARY DESTINATION ${SONDEL_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${SONDEL_INSTALL_LIBDIR})

set(SONDEL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/sondel)
install(DIRECTORY templates help DESTINATION ${SONDEL_INSTALL_DATADIR})
install(FILES packaging/redist/sondel.ini DESTINATION ${SONDEL_INSTALL_DATADIR}/redist)
install(DIRECTORY desktop/ui/resources/icons DESTINATION ${SONDEL_INSTALL_DATADIR} FILES_MATCHING PATTERN "*.svg")
install(FILES packaging/sondel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The application icon: drawn square for small sizes (scripts/render-icons.sh).
install(DIRECTORY packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons FILES_MATCHING PATTERN "*.png")
install(FILES packaging/icons/sondel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/sondel-autostart.desktop DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg/autostart)
# The state folders (systemd-tmpfiles makes them, also at boot) and the PAM
# service of the desktop's local account check.
install(FILES packaging/sondel.tmpfiles DESTINATION lib/tmpfiles.d RENAME sondel.conf)
install(FILES packaging/pam.d/sondel DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/pam.d)
include(${CMAKE_CURRENT_LIST_DIR}/SondelManPages.cmake)
set(SONDEL_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/sondel)
install(FILES packaging/debian/copyright DESTINATION ${SONDEL_INSTALL_DOCDIR})
# The archive's scheduled pull: installed, enabled by the administrator.
set(SONDEL_INSTALL_UNITDIR lib/systemd/system)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(SONDEL_INSTALL_UNITDIR /lib/systemd/system)
endif()
install(FILES packaging/systemd/sondel-archive-pull.service packaging/systemd/sondel-archive-pull.timer
  DESTINATION ${SONDEL_INSTALL_UNITDIR})
install(FILES packaging/systemd/archive.conf.example DESTINATION ${SONDEL_INSTALL_DOCDIR})
# The web pages' service, enabled by the administrator once a user exists.
install(FILES packaging/sondel-web.service DESTINATION ${SONDEL_INSTALL_UNITDIR})

# The changelog of a native package, compressed as policy wants it.
set(SONDEL_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${SONDEL_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -n -9 -c ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${SONDEL_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
add_custom_target(sondel_changelog ALL DEPENDS ${SONDEL_CHANGELOG_GZ})
install(FILES ${SONDEL_CHANGELOG_GZ} DESTINATION ${SONDEL_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sondel)
set(CPACK_PACKAGE_VENDOR "Sondel developers")
set(CPACK_PACKAGE_CONTACT "Sondel developers <developers@sondel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "temperature and humidity monitoring suite")
set(CPACK_PACKAGE_DESCRIPTION
  "Sondel watches temperature and humidity (also pressure, voltage and RTD\nreadings) measured by battery radio transmitters: a logging service writes\nevery scan into checksummed data files, the desktop program shows live\nreadings, charts stored data, configures alarms and prints monthly reports.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://sondel.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, debconf (>= 0.5) | debconf-2.0, systemd-tmpfiles, libpam-runtime")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
  ${PROJECT_SOURCE_DIR}/packaging/debian/prerm
  ${PROJECT_SOURCE_DIR}/packaging/debian/postrm
  ${PROJECT_SOURCE_DIR}/packaging/debian/config
  ${PROJECT_SOURCE_DIR}/packaging/debian/templates
  ${PROJECT_SOURCE_DIR}/packaging/debian/conffiles)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
