# Debian packages of the installed components (cmake/install.cmake), made by CPack:
#   cpack -G DEB   (in a build configured with -DCMAKE_INSTALL_PREFIX=/usr; scripts/package-check.sh)
# Dependencies on other packages are the ones dpkg-shlibdeps computes from the binaries, plus
# the packages' dependencies on each other. After CPack, cmake/debian-finish.cmake gives the
# library packages an ldconfig trigger and a symbols file (CPack's own way is maintainer scripts
# that call ldconfig).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quvdiag)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description is its own (CPACK_DEBIAN_<COMPONENT>_DESCRIPTION, first line the
# synopsis): no summary of the project is set, which CPack would put before each.
set(QUVDIAG_DEBIAN_MAINTAINER "Seed bd65f7c3 maintainers <maintainers@users.noreply.c-seed-bd65f7c3.example>"
    CACHE STRING "Maintainer of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${QUVDIAG_DEBIAN_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The default settings file lies in /etc, outside the prefix: staged through DESTDIR, so that
# making the packages never writes to the machine's own /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime widgets development host tools data)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs link the project's own libraries, which are not installed while the packages
# are made: dpkg-shlibdeps finds them in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src ${PROJECT_BINARY_DIR}/src/qt)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# A shlibs file: packages built against the libraries depend on the package of each at least at
# this version (the libraries' ABI only grows within a SONAME, docs/abi.md).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libquvdiag${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "QuvDiag core library, without Qt\nThe shared library libquvdiag: the safety-circuit model, its driver\nchannels, the display's form and the host interface of the diagnosis\ndisplay, and quvdiag-driverhost, the helper process of the isolated driver\nchannel.")
set(CPACK_COMPONENT_RUNTIME_DEPENDS data)

set(CPACK_DEBIAN_WIDGETS_PACKAGE_NAME libquvdiag-widgets${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_WIDGETS_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_WIDGETS_DESCRIPTION "QuvDiag Qt widget library\nThe shared library libquvdiag-widgets: QuvDiagWidget, the diagnosis\ndisplay of a robot controller's safety circuit as a Qt 6 widget.")
set(CPACK_COMPONENT_WIDGETS_DEPENDS runtime)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libquvdiag-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "QuvDiag development files\nHeaders, the CMake package (find_package(QuvDiag): QuvDiag::Core,\nQuvDiag::Widgets), the pkg-config file quvdiag.pc and the Qt Designer\nplugin of QuvDiagWidget.")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime widgets)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev")

set(CPACK_DEBIAN_HOST_PACKAGE_NAME quvdiag-host)
set(CPACK_DEBIAN_HOST_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_HOST_DESCRIPTION "QuvDiag operator program\nquvdiag-host shows the safety circuit of a robot controller: the nodes in\ntheir state colours, input states, pending errors and the display\nconfiguration, from the driver library or a simulation file.")
set(CPACK_COMPONENT_HOST_DEPENDS runtime widgets data)
# Its texts are drawn in Liberation Sans where the machine has no font of its own; without a
# display it serves a virtual X server (Xvfb) over VNC (x11vnc), whose password file vncpasswd
# makes (docs/operator-guide.md).
set(CPACK_DEBIAN_HOST_PACKAGE_RECOMMENDS "fonts-liberation, xvfb, x11vnc, tigervnc-tools")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME quvdiag-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "QuvDiag headless tools and driver emulator\nquvdiag-cli reads and evaluates the circuit, looks up texts, edits INI\nvalues, runs scripts of host operations and publishes the state over\nMQTT without a display; the driver emulator answers the driver calls from a\nscenario file.")
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime data)

set(CPACK_DEBIAN_DATA_PACKAGE_NAME quvdiag-data)
set(CPACK_DEBIAN_DATA_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_DESCRIPTION "QuvDiag data: language catalogues, icons, example cell\nThe German and English texts and their template, the built-in node icons,\nan example installation of ten safety nodes and the default settings\nfile.")
# The default settings file is the administrator's to change: an upgrade keeps the changes, a
# purge removes it.
file(WRITE ${PROJECT_BINARY_DIR}/debian-data/conffiles "${QUVDIAG_INSTALL_FULL_SYSCONFDIR}/quvdiag.conf\n")
set(CPACK_DEBIAN_DATA_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian-data/conffiles)

# Every package carries the licence and the changelog in its documentation folder, as Debian
# asks. Only the packages install them: a plain cmake --install leaves them out.
set(quvdiag_debian_docs ${PROJECT_BINARY_DIR}/debian-docs)
file(MAKE_DIRECTORY ${quvdiag_debian_docs})
execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/debian/changelog
                OUTPUT_FILE ${quvdiag_debian_docs}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${quvdiag_debian_docs}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# The library packages: their ldconfig trigger and symbols file.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian-finish.cmake)
set(CPACK_QUVDIAG_LIBRARY_PACKAGES libquvdiag${PROJECT_VERSION_MAJOR} libquvdiag-widgets${PROJECT_VERSION_MAJOR})

include(CPack)
