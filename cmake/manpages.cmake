# Man pages made at build time from the programs' own --help, so that the page says what the
# program says (help2man). Without help2man the pages are left out.
find_program(HELP2MAN_EXECUTABLE help2man)
if(NOT HELP2MAN_EXECUTABLE)
  message(STATUS "help2man not found: no man pages")
endif()

# quvdiag_man_page(TARGET "what it is"): man/<target>.1 and, compressed as installed,
# man/<target>.1.gz in the build tree; target man_<target>. The sections --help does not tell
# (SYNOPSIS, OPTIONS beyond the list, FILES, ENVIRONMENT, EXIT STATUS) come from
# data/man/<target>.h2m, help2man's include file.
function(quvdiag_man_page target description)
  if(NOT HELP2MAN_EXECUTABLE)
    return()
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
  add_custom_command(OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    # A program that needs a display for --help would make a page of its complaint; none does,
    # but the offscreen platform keeps a Qt program from looking for one.
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${HELP2MAN_EXECUTABLE} --no-info --section=1 --version-string=${PROJECT_VERSION}
            --name=${description} --include=${PROJECT_SOURCE_DIR}/data/man/${target}.h2m
            --output=${page} $<TARGET_FILE:${target}>
    COMMAND gzip -9nkf ${page}
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/data/man/${target}.h2m
    COMMENT "Man page of ${target} from its --help"
    VERBATIM)
  add_custom_target(man_${target} ALL DEPENDS ${page}.gz)
endfunction()
