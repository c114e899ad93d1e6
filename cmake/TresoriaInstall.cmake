# Install rules: the programs, their manual pages and, with the windowed
# program, the desktop integration (desktop entry, the MIME type of key files
# with its icon, the application icons in the hicolor theme, the AppStream
# metainfo). Everything follows the prefix given at install time
# (cmake --install <build> --prefix <dir>), also the desktop entry's Exec line.
include(GNUInstallDirs)

# The version as the program shows it: major, two-digit minor, the release
# number when it is not 0 (4.10.0.0 -> 4.10).
set(_minor "${PROJECT_VERSION_MINOR}")
if(_minor LESS 10)
  set(_minor "0${_minor}")
endif()
set(TRESORIA_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${_minor}")
if(PROJECT_VERSION_PATCH GREATER 0)
  string(APPEND TRESORIA_VERSION_TEXT ".${PROJECT_VERSION_PATCH}")
endif()
set(TRESORIA_RELEASE_DATE "2026-12-15")
file(WRITE ${CMAKE_BINARY_DIR}/install/version.txt "${TRESORIA_VERSION_TEXT}")
set(TRESORIA_APPSTREAM_ID "org.example.tresoria.tresafe")

set(_gen ${CMAKE_BINARY_DIR}/install)

# Manual pages, compressed as Debian keeps them.
set(_pages tresinfo)
if(TARGET tresafe)
  list(APPEND _pages tresafe)
endif()
set(_page_files)
foreach(page ${_pages})
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${_gen}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${_gen}/man/${page}.1.gz
    COMMAND gzip -9 -n -c ${page}.1 > ${page}.1.gz
    DEPENDS ${_gen}/man/${page}.1
    WORKING_DIRECTORY ${_gen}/man VERBATIM)
  list(APPEND _page_files ${_gen}/man/${page}.1.gz)
endforeach()
add_custom_target(tresoria_manpages ALL DEPENDS ${_page_files})

install(TARGETS tresinfo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_page_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(NOT TARGET tresafe)
  return()
endif()

install(TARGETS tresafe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Icons: the SVG sources as "scalable", PNGs rendered from them in the sizes
# desktops look for. The key file type uses the icon named after it.
find_package(Qt6 REQUIRED COMPONENTS Svg)
add_executable(tr_render_icon ${PROJECT_SOURCE_DIR}/resources/install/render_icon.cpp)
set_target_properties(tr_render_icon PROPERTIES AUTOMOC OFF AUTORCC OFF)
target_link_libraries(tr_render_icon PRIVATE Qt6::Gui Qt6::Svg)

set(TRESORIA_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_icons "tresafe|apps|tresafe" "keyfile|mimetypes|application-x-tresoria")
set(_icon_files)
foreach(icon ${_icons})
  string(REPLACE "|" ";" icon "${icon}")
  list(GET icon 0 source)
  list(GET icon 1 context)
  list(GET icon 2 name)
  set(svg ${PROJECT_SOURCE_DIR}/resources/icons/${source}.svg)
  install(FILES ${svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/${context} RENAME ${name}.svg)
  foreach(size ${TRESORIA_ICON_SIZES})
    set(png ${_gen}/icons/${size}x${size}/${context}/${name}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen}/icons/${size}x${size}/${context}
      COMMAND tr_render_icon ${svg} ${png} ${size}
      DEPENDS tr_render_icon ${svg} VERBATIM)
    list(APPEND _icon_files ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/${context})
  endforeach()
endforeach()
add_custom_target(tresoria_icons ALL DEPENDS ${_icon_files})

# The MIME type as the per-user registration writes it, with the type's own icon.
set(ICON application-x-tresoria)
configure_file(${PROJECT_SOURCE_DIR}/resources/x-tresoria.xml ${_gen}/x-tresoria.xml @ONLY)
install(FILES ${_gen}/x-tresoria.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

configure_file(${PROJECT_SOURCE_DIR}/resources/install/tresafe.metainfo.xml.in
  ${_gen}/${TRESORIA_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${_gen}/${TRESORIA_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The desktop entry is written at install time: its Exec line names the
# program under the prefix actually installed to.
install(CODE "
  set(TR_TEMPLATE \"${PROJECT_SOURCE_DIR}/resources/tresafe.desktop\")
  set(TR_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(TR_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(TR_WORKDIR \"${_gen}/desktop\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/TresoriaInstallDesktop.cmake\")
")
