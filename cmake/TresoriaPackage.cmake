# The Debian package (scripts/package): name, version as the program shows it,
# maintainer, section, description, dependencies computed from the binaries
# by dpkg-shlibdeps, and maintainer scripts that refresh the desktop database
# and the MIME cache.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tresoria)
set(CPACK_PACKAGE_VERSION ${TRESORIA_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR "Die Tresoria-Entwickler")
set(CPACK_PACKAGE_CONTACT "Die Tresoria-Entwickler <support@tresoria.example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tresoria.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zugangsdaten und TAN-Listen verschlüsselt verwalten")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
Tresoria verwahrt die Zugangsdaten einer Person (Login, Passwort,
Referenznummer, Internetadresse, Daten, Anmerkungen, frühere Passwörter)
und ihre TAN-Listen in einer verschlüsselten Schlüsseldatei, die ein
Masterpasswort schützt.
.
Das Paket enthält das Fensterprogramm tresafe und das
Befehlszeilenprogramm tresinfo.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plugins, so no library link shows them: the SVG image format
# (the program's pictures are SVG) and the X11 platform come with these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, hicolor-icon-theme")
# Installed as for /usr; DESTDIR staging keeps the desktop entry's Exec line
# naming /usr/bin/tresafe rather than the staging folder.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)

set(TRESORIA_PACKAGE_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
foreach(script postinst postrm)
  configure_file(${PROJECT_SOURCE_DIR}/resources/install/${script}.in ${CMAKE_BINARY_DIR}/install/deb/${script} @ONLY)
  file(CHMOD ${CMAKE_BINARY_DIR}/install/deb/${script} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/install/deb/postinst ${CMAKE_BINARY_DIR}/install/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
