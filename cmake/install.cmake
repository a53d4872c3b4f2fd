# The installed tree (GNUInstallDirs, layout in cmake/layout.cmake), split into the components
# the Debian packages are made of (cmake/packaging.cmake):
#   runtime      libquvdiag.so.N (N: the major version) and the isolated driver channel's helper
#   widgets      libquvdiag-widgets.so.N (Qt 6), apart so that a user of the core needs no Qt
#   development  headers, the libraries' development links (or the archives), the CMake package
#                (find_package(QuvDiag) with QuvDiag::Core and QuvDiag::Widgets), quvdiag.pc and
#                the Qt Designer plugin (installed by apps/designer, where Qt's folders are known)
#   host         quvdiag-host, its desktop entry, icon and man page
#   tools        quvdiag-cli, the driver emulator, the CLI's man page
#   data         catalogues, built-in icons, the example cell, the default settings file
include(CMakePackageConfigHelpers)

get_property(quvdiag_layers GLOBAL PROPERTY QUVDIAG_LAYERS)
set_target_properties(quvdiag_core_headers PROPERTIES EXPORT_NAME CoreHeaders)
set_target_properties(quvdiag_core_static PROPERTIES EXPORT_NAME CoreArchives)

# The libraries.
if(QUVDIAG_SHARED)
  set(quvdiag_core_targets quvdiag_core)
  set(quvdiag_widgets_targets quvdiag_widgets_shared)
else()
  set(quvdiag_core_targets ${quvdiag_layers} quvdiag_core_static quvdiag_core quvdiag_core_headers)
  set(quvdiag_widgets_targets quvdiag_widgets quvdiag_widgets_headers)
  set_target_properties(quvdiag_widgets_headers PROPERTIES EXPORT_NAME WidgetsHeaders)
endif()
install(TARGETS ${quvdiag_core_targets}
        EXPORT QuvDiagCoreTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
if(TARGET quvdiag_widgets)
  install(TARGETS ${quvdiag_widgets_targets}
          EXPORT QuvDiagWidgetsTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT widgets NAMELINK_COMPONENT development
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
endif()

# Public headers: every layer's and the widget's, without the private ones (*_p.h).
set(quvdiag_header_folders)
foreach(layer IN LISTS quvdiag_layers)
  string(REPLACE "quvdiag_" "" folder ${layer})
  list(APPEND quvdiag_header_folders ${folder})
endforeach()
if(TARGET quvdiag_widgets)
  list(APPEND quvdiag_header_folders qt)
endif()
foreach(folder IN LISTS quvdiag_header_folders)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder}/
          DESTINATION ${QUVDIAG_INSTALL_INCLUDEDIR}/${folder}
          COMPONENT development
          FILES_MATCHING PATTERN "*.h" PATTERN "*_p.h" EXCLUDE)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/include/quvfunc.h ${PROJECT_BINARY_DIR}/generated/quvdiag_version.h
        DESTINATION ${QUVDIAG_INSTALL_INCLUDEDIR} COMPONENT development)

# The CMake package.
install(EXPORT QuvDiagCoreTargets NAMESPACE QuvDiag:: DESTINATION ${QUVDIAG_INSTALL_CMAKEDIR} COMPONENT development)
if(TARGET quvdiag_widgets)
  install(EXPORT QuvDiagWidgetsTargets NAMESPACE QuvDiag:: DESTINATION ${QUVDIAG_INSTALL_CMAKEDIR} COMPONENT development)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuvDiagConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/QuvDiagConfig.cmake
                              INSTALL_DESTINATION ${QUVDIAG_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuvDiagConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuvDiagConfig.cmake ${PROJECT_BINARY_DIR}/QuvDiagConfigVersion.cmake
        DESTINATION ${QUVDIAG_INSTALL_CMAKEDIR} COMPONENT development)

# pkg-config, with the installed prefix (cmake/installconfigured.cmake): the paths it gives are
# the installation's as they are, without "../" (which pkg-config would hand on).
include(${PROJECT_SOURCE_DIR}/cmake/installconfigured.cmake)
if(QUVDIAG_SHARED)
  set(quvdiag_pc_libs "-lquvdiag")
  set(quvdiag_pc_libs_private "")
else()
  # The archives in link order: each layer before the layers it uses.
  set(quvdiag_pc_libs "")
  foreach(layer shell config views viewport graph control elements form diagnosis platform support)
    list(APPEND quvdiag_pc_libs "-lquvdiag_${layer}")
  endforeach()
  list(JOIN quvdiag_pc_libs " " quvdiag_pc_libs)
  set(quvdiag_pc_libs_private "")
  if(CMAKE_DL_LIBS)
    set(quvdiag_pc_libs_private "Libs.private: -l${CMAKE_DL_LIBS}\n")
  endif()
endif()
quvdiag_install_configured(${PROJECT_SOURCE_DIR}/cmake/quvdiag.pc.in quvdiag.pc ${CMAKE_INSTALL_LIBDIR}/pkgconfig development)

# The programs and the driver emulator.
set_target_properties(quvdiag-cli PROPERTIES INSTALL_RPATH "${QUVDIAG_RPATH_PROGRAM}")
if(TARGET quvdiag-host)
  set_target_properties(quvdiag-host PROPERTIES INSTALL_RPATH "${QUVDIAG_RPATH_PROGRAM}")
endif()
if(TARGET quvdiag_widgets_shared)
  set_target_properties(quvdiag_widgets_shared PROPERTIES INSTALL_RPATH "${QUVDIAG_RPATH_LIBRARY}")
endif()
install(TARGETS quvdiag-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(TARGETS quvfunc-emu LIBRARY DESTINATION ${QUVDIAG_INSTALL_PRIVLIBDIR} COMPONENT tools NAMELINK_SKIP)
# The isolated driver channel's helper belongs to the core library, whose channel starts it for
# every program that links it; it lies where the installation finds it (platform/installation.h).
install(TARGETS quvdiag-driverhost RUNTIME DESTINATION ${QUVDIAG_INSTALL_PRIVLIBDIR} COMPONENT runtime)
# The publisher as a service of its own, where the tool can publish.
include(${PROJECT_SOURCE_DIR}/cmake/systemd.cmake)
if(TARGET quvdiag_mqtt)
  quvdiag_systemd_unit(quvdiag-publish.service tools)
endif()
# And the historian beside it, where the tool can keep the plant's history.
if(TARGET quvdiag_historian)
  quvdiag_systemd_unit(quvdiag-historian.service tools)
endif()
if(TARGET quvdiag-host)
  install(TARGETS quvdiag-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT host)
  # Its modules (the MQTT side, loaded by --publish and --watch; the historian's reading, loaded
  # by a remote cell's window) lie with the project's private files, where the installed program
  # looks for them.
  foreach(module IN ITEMS quvdiag-host-mqtt quvdiag-host-historian)
    if(TARGET ${module})
      install(TARGETS ${module} LIBRARY DESTINATION ${QUVDIAG_INSTALL_PRIVLIBDIR} COMPONENT host)
    endif()
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/quvdiag-host.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT host)
  install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/quvdiag-host.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT host)
endif()
foreach(page IN ITEMS quvdiag-cli quvdiag-host)
  if(TARGET man_${page})
    set(component tools)
    if(page STREQUAL "quvdiag-host")
      set(component host)
    endif()
    install(FILES ${PROJECT_BINARY_DIR}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endif()
endforeach()

# Data: the catalogues, the built-in icons as files, the example cell, the default settings.
install(FILES ${quvdiag_catalogues} DESTINATION ${QUVDIAG_INSTALL_DATADIR}/lang COMPONENT data)
if(TARGET quvdiag_pot)
  install(FILES ${QUVDIAG_POT} DESTINATION ${QUVDIAG_INSTALL_DATADIR}/lang COMPONENT data)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/standard_sm.ico ${PROJECT_SOURCE_DIR}/data/icons/standard_bg.ico
        DESTINATION ${QUVDIAG_INSTALL_DATADIR}/icons COMPONENT data)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/cell/
        DESTINATION ${QUVDIAG_INSTALL_DATADIR}/examples/cell COMPONENT data
        PATTERN "quvdiag.conf" EXCLUDE)
# The installed cell takes the installation's catalogues: its settings file in the source tree
# names the tree's own folder, which an installation does not have.
file(READ ${PROJECT_SOURCE_DIR}/examples/cell/quvdiag.conf quvdiag_cell_conf)
string(REGEX REPLACE "\nCatalogues=[^\n]*" "\n; Catalogues= left out: the installation's catalogues" quvdiag_cell_conf "${quvdiag_cell_conf}")
file(WRITE ${PROJECT_BINARY_DIR}/installed-cell/quvdiag.conf "${quvdiag_cell_conf}")
install(FILES ${PROJECT_BINARY_DIR}/installed-cell/quvdiag.conf
        DESTINATION ${QUVDIAG_INSTALL_DATADIR}/examples/cell COMPONENT data)
install(FILES ${PROJECT_SOURCE_DIR}/data/quvdiag.conf DESTINATION ${QUVDIAG_INSTALL_SYSCONFDIR} COMPONENT data)
