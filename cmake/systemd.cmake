# systemd units of the services, made when they are installed: their paths are those of the
# prefix the tree is installed to (cmake --install --prefix, CPack's /usr), not of the prefix
# configured, and they lie below it (lib/systemd/system).
#
#   quvdiag_systemd_unit(NAME COMPONENT)
#
# installs data/systemd/NAME.in as NAME. In it, @QUVDIAG_UNIT_BINDIR@ is the installed program
# folder, @QUVDIAG_UNIT_SETTINGS@ the installed default settings file and the line
# @QUVDIAG_SERVICE_HARDENING@ the confinement every service shares (data/systemd/hardening.conf,
# without its first paragraph, which is about the file itself).
set(QUVDIAG_INSTALL_SYSTEMDUNITDIR lib/systemd/system)

function(quvdiag_systemd_unit name component)
  set(made "${PROJECT_BINARY_DIR}/systemd/${name}")
  # The default settings lie in the prefix unless the layout puts them elsewhere (/etc for /usr).
  if(IS_ABSOLUTE "${QUVDIAG_INSTALL_SYSCONFDIR}")
    set(settings "${QUVDIAG_INSTALL_SYSCONFDIR}/quvdiag.conf")
  else()
    set(settings "\${CMAKE_INSTALL_PREFIX}/${QUVDIAG_INSTALL_SYSCONFDIR}/quvdiag.conf")
  endif()
  install(CODE "
    set(QUVDIAG_UNIT_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    set(QUVDIAG_UNIT_SETTINGS \"${settings}\")
    file(READ \"${PROJECT_SOURCE_DIR}/data/systemd/hardening.conf\" hardening)
    string(FIND \"\${hardening}\" \"\\n\\n\" cut)
    math(EXPR cut \"\${cut} + 2\")
    string(SUBSTRING \"\${hardening}\" \${cut} -1 hardening)
    string(REGEX REPLACE \"\\n$\" \"\" QUVDIAG_SERVICE_HARDENING \"\${hardening}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/data/systemd/${name}.in\" \"${made}\" @ONLY)
    " COMPONENT ${component})
  install(FILES "${made}" DESTINATION ${QUVDIAG_INSTALL_SYSTEMDUNITDIR} COMPONENT ${component})
endfunction()
