# systemd units of the services, below the prefix (lib/systemd/system), with the paths of the
# installed tree (cmake/installconfigured.cmake).
#
#   quvdiag_systemd_unit(NAME COMPONENT)
#
# installs data/systemd/NAME.in as NAME. In it, @QUVDIAG_UNIT_BINDIR@ is the installed program
# folder, @QUVDIAG_UNIT_SETTINGS@ the installed default settings file and the line
# @QUVDIAG_SERVICE_HARDENING@ the confinement every service shares (data/systemd/hardening.conf
# without its first paragraph, which is about the file itself).
include(${CMAKE_CURRENT_LIST_DIR}/installconfigured.cmake)
set(QUVDIAG_INSTALL_SYSTEMDUNITDIR lib/systemd/system)

function(quvdiag_systemd_unit name component)
  set(QUVDIAG_UNIT_BINDIR "@QUVDIAG_INSTALLED_PREFIX@/${CMAKE_INSTALL_BINDIR}")
  # The default settings lie in the prefix unless the layout puts them elsewhere (/etc for /usr).
  if(IS_ABSOLUTE "${QUVDIAG_INSTALL_SYSCONFDIR}")
    set(QUVDIAG_UNIT_SETTINGS "${QUVDIAG_INSTALL_SYSCONFDIR}/quvdiag.conf")
  else()
    set(QUVDIAG_UNIT_SETTINGS "@QUVDIAG_INSTALLED_PREFIX@/${QUVDIAG_INSTALL_SYSCONFDIR}/quvdiag.conf")
  endif()
  file(READ "${PROJECT_SOURCE_DIR}/data/systemd/hardening.conf" hardening)
  string(FIND "${hardening}" "\n\n" cut)
  math(EXPR cut "${cut} + 2")
  string(SUBSTRING "${hardening}" ${cut} -1 hardening)
  string(REGEX REPLACE "\n$" "" QUVDIAG_SERVICE_HARDENING "${hardening}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${PROJECT_SOURCE_DIR}/data/systemd/hardening.conf" "${PROJECT_SOURCE_DIR}/data/systemd/${name}.in")
  quvdiag_install_configured("${PROJECT_SOURCE_DIR}/data/systemd/${name}.in" ${name} ${QUVDIAG_INSTALL_SYSTEMDUNITDIR} ${component})
endfunction()
