# The installed layout (GNUInstallDirs), and the same layout as paths relative to the prefix and
# to the folders that hold the code, so that an installed program finds its files from where it
# lies instead of from a path compiled in.
include(GNUInstallDirs)

# The driver emulator lies in a folder of the project's own, where the settings look for the
# driver when they name none.
set(QUVDIAG_INSTALL_PRIVLIBDIR lib/quvdiag)
set(QUVDIAG_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/quvdiag)
set(QUVDIAG_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/quvdiag)
set(QUVDIAG_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QuvDiag)
# /etc/quvdiag for the prefix /usr, <prefix>/etc/quvdiag otherwise. Inside the prefix it is
# installed by a relative destination, so that an install to another prefix (--prefix, DESTDIR)
# stays inside it.
set(QUVDIAG_INSTALL_FULL_SYSCONFDIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/quvdiag)
cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${QUVDIAG_INSTALL_FULL_SYSCONFDIR}" NORMALIZE quvdiag_sysconf_inside)
if(quvdiag_sysconf_inside)
  file(RELATIVE_PATH QUVDIAG_INSTALL_SYSCONFDIR "${CMAKE_INSTALL_PREFIX}" "${QUVDIAG_INSTALL_FULL_SYSCONFDIR}")
else()
  set(QUVDIAG_INSTALL_SYSCONFDIR "${QUVDIAG_INSTALL_FULL_SYSCONFDIR}")
endif()

function(quvdiag_relative var from to)
  file(RELATIVE_PATH r "${from}" "${to}")
  if(r STREQUAL "")
    set(r ".")
  endif()
  set(${var} "${r}" PARENT_SCOPE)
endfunction()

set(quvdiag_prefix "${CMAKE_INSTALL_PREFIX}")
quvdiag_relative(QUVDIAG_PREFIX_FROM_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}" "${quvdiag_prefix}")
quvdiag_relative(QUVDIAG_PREFIX_FROM_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}" "${quvdiag_prefix}")
quvdiag_relative(QUVDIAG_PREFIX_FROM_PRIVLIBDIR "${quvdiag_prefix}/${QUVDIAG_INSTALL_PRIVLIBDIR}" "${quvdiag_prefix}")
quvdiag_relative(QUVDIAG_SETTINGS_FROM_PREFIX "${quvdiag_prefix}" "${QUVDIAG_INSTALL_FULL_SYSCONFDIR}/quvdiag.conf")

# Installed programs and libraries find the project's libraries relative to themselves ($ORIGIN),
# unless those lie in a folder the dynamic linker searches anyway (the prefix /usr): Debian's
# packages carry no run path there.
list(FIND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" quvdiag_libdir_implicit)
if(quvdiag_libdir_implicit EQUAL -1)
  file(RELATIVE_PATH quvdiag_bin_to_lib "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(QUVDIAG_RPATH_PROGRAM "$ORIGIN/${quvdiag_bin_to_lib}")
  set(QUVDIAG_RPATH_LIBRARY "$ORIGIN")
else()
  set(QUVDIAG_RPATH_PROGRAM "")
  set(QUVDIAG_RPATH_LIBRARY "")
endif()
