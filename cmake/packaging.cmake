# Debian packages of the installed components (cmake/install.cmake), made by CPack:
#   cpack -G DEB   (in a build configured with -DCMAKE_INSTALL_PREFIX=/usr; scripts/package-check.sh)
# Dependencies on other packages are the ones dpkg-shlibdeps computes from the binaries, plus
# the packages' dependencies on each other.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quvdiag)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Diagnosis display of a robot controller's safety circuit")
set(CPACK_PACKAGE_CONTACT "QuvDiag developers <quvdiag@localhost>" CACHE STRING "Maintainer of the Debian packages")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The default settings file lies in /etc, outside the prefix: staged through DESTDIR, so that
# making the packages never writes to the machine's own /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development host tools data)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs link the project's own libraries, which are not installed while the packages
# are made: dpkg-shlibdeps finds them in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src ${PROJECT_BINARY_DIR}/src/qt)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libquvdiag1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# A shlibs file: packages built against the libraries depend on this package.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "QuvDiag libraries: the diagnosis core and its Qt widget\n The shared libraries libquvdiag (the core, without Qt) and libquvdiag-widgets\n (QuvDiagWidget, the display as a Qt 6 widget).")
set(CPACK_COMPONENT_RUNTIME_DEPENDS data)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libquvdiag-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "QuvDiag development files\n Headers, the CMake package (find_package(QuvDiag): QuvDiag::Core,\n QuvDiag::Widgets), the pkg-config file quvdiag.pc and the Qt Designer\n plugin of QuvDiagWidget.")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev")

set(CPACK_DEBIAN_HOST_PACKAGE_NAME quvdiag-host)
set(CPACK_DEBIAN_HOST_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_HOST_DESCRIPTION "QuvDiag operator program\n quvdiag-host shows the safety circuit of a robot controller: the nodes in\n their state colours, input states, pending errors and the display\n configuration, from the driver library or a simulation file.")
set(CPACK_COMPONENT_HOST_DEPENDS runtime data)

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME quvdiag-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "QuvDiag headless tools and driver emulator\n quvdiag-cli reads and evaluates the circuit, looks up texts, edits INI\n values and runs scripts of host operations without a display; the driver\n emulator answers the driver calls from a scenario file.")
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime data)

set(CPACK_DEBIAN_DATA_PACKAGE_NAME quvdiag-data)
set(CPACK_DEBIAN_DATA_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_DATA_DESCRIPTION "QuvDiag data: language catalogues, icons, example cell\n The German and English texts, the built-in node icons, an example\n installation of ten safety nodes and the default settings file.")
# The default settings file is the administrator's to change: an upgrade keeps the changes, a
# purge removes it.
file(WRITE ${PROJECT_BINARY_DIR}/debian-data/conffiles "${QUVDIAG_INSTALL_FULL_SYSCONFDIR}/quvdiag.conf\n")
set(CPACK_DEBIAN_DATA_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian-data/conffiles)

include(CPack)
