# Files whose text names installed paths, made when they are installed: their paths are those
# of the prefix the tree is installed to (cmake --install --prefix, CPack's /usr), not of the
# prefix configured.
#
#   quvdiag_install_configured(TEMPLATE NAME DESTINATION COMPONENT)
#
# configures TEMPLATE (@ONLY) with the variables in scope, except @QUVDIAG_INSTALLED_PREFIX@,
# which becomes the prefix of the install, and installs it as DESTINATION/NAME.
function(quvdiag_install_configured template name destination component)
  set(staged "${PROJECT_BINARY_DIR}/install-configured/${name}.in")
  set(made "${PROJECT_BINARY_DIR}/install-configured/${name}")
  # The first pass leaves the install-time name standing for the second.
  set(QUVDIAG_INSTALLED_PREFIX "@QUVDIAG_INSTALLED_PREFIX@")
  configure_file("${template}" "${staged}" @ONLY)
  install(CODE "
    set(QUVDIAG_INSTALLED_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${staged}\" \"${made}\" @ONLY)
    " COMPONENT ${component})
  install(FILES "${made}" DESTINATION ${destination} COMPONENT ${component})
endfunction()
