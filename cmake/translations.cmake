# The language catalogues: every data/lang/<language>.po is installed (a new language needs no
# change here), and the template quvdiag.pot is made from the English catalogue at build time
# and installed beside them. Without gettext's msgfilter the template is left out.
file(GLOB quvdiag_catalogues CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/lang/*.po)
set(QUVDIAG_POT ${PROJECT_BINARY_DIR}/lang/quvdiag.pot)
find_program(MSGFILTER_EXECUTABLE msgfilter)
if(MSGFILTER_EXECUTABLE)
  add_custom_command(OUTPUT ${QUVDIAG_POT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/lang
    COMMAND ${CMAKE_COMMAND} -DMSGFILTER=${MSGFILTER_EXECUTABLE} -DSOURCE=${PROJECT_SOURCE_DIR}/data/lang/en.po
            -DOUTPUT=${QUVDIAG_POT} -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/make-pot.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/data/lang/en.po ${PROJECT_SOURCE_DIR}/cmake/make-pot.cmake
    COMMENT "Template of the catalogues (quvdiag.pot)"
    VERBATIM)
  add_custom_target(quvdiag_pot ALL DEPENDS ${QUVDIAG_POT})
else()
  message(STATUS "msgfilter (gettext) not found: no catalogue template")
endif()
