# Run by CPack after it made the Debian packages (CPACK_POST_BUILD_SCRIPTS). CPack gives every
# package with a shared object below /usr/lib a postinst and a postrm that call ldconfig; each
# such package is unpacked and packed again without them, and a library package
# (CPACK_QUVDIAG_LIBRARY_PACKAGES) gets instead
#   - an ldconfig trigger (Debian runs ldconfig once for every package that installs libraries);
#   - a symbols file made by dpkg-gensymbols from its libraries, so that a package built
#     against them depends on the upstream version that brought the symbols it uses.
# Anything else in a maintainer script stops the run: it would be lost.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND dpkg-deb -f ${deb} Package OUTPUT_VARIABLE package OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --ctrl-tarfile ${deb} COMMAND tar -t OUTPUT_VARIABLE control_files COMMAND_ERROR_IS_FATAL ANY)
  set(library OFF)
  if(package IN_LIST CPACK_QUVDIAG_LIBRARY_PACKAGES)
    set(library ON)
  elseif(NOT control_files MATCHES "postinst|postrm")
    continue()
  endif()
  execute_process(COMMAND dpkg-deb -f ${deb} Version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "-[^-]*$" "" upstream "${version}")
  set(root "${CPACK_TOPLEVEL_DIRECTORY}/debian-finish/${package}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")
  execute_process(COMMAND dpkg-deb -R ${deb} ${root} COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst postrm)
    if(EXISTS "${root}/DEBIAN/${script}")
      file(STRINGS "${root}/DEBIAN/${script}" lines)
      foreach(line IN LISTS lines)
        if(NOT line MATCHES "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|[ \t]*ldconfig|fi|)$")
          message(FATAL_ERROR "${package}: ${script} does more than call ldconfig: ${line}")
        endif()
      endforeach()
      file(REMOVE "${root}/DEBIAN/${script}")
    endif()
  endforeach()
  if(NOT library)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${root} ${deb} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    message(STATUS "${package}: ldconfig calls left out (its libraries are not the linker's)")
    continue()
  endif()
  file(WRITE "${root}/DEBIAN/triggers" "activate-noawait ldconfig\n")
  # dpkg-gensymbols wants a source tree with debian/control; the package's own control file
  # names the package it describes.
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/debian-finish/${package}-tree")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${tree}/debian")
  file(READ "${root}/DEBIAN/control" control)
  string(REGEX MATCH "Architecture: [^\n]*" arch "${control}")
  file(WRITE "${tree}/debian/control" "Source: quvdiag\n\nPackage: ${package}\n${arch}\n")
  execute_process(COMMAND dpkg-gensymbols -p${package} -P${root} -v${upstream} -e${root}/usr/lib/*/lib*.so.*
                          -O${root}/DEBIAN/symbols -q
                  WORKING_DIRECTORY "${tree}" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${package}: dpkg-gensymbols failed: ${err}")
  endif()
  # The md5sums stay right: no file of the package changed.
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${root} ${deb} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "${package}: ldconfig trigger and symbols file added")
endforeach()
