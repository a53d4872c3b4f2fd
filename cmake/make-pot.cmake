# cmake -DMSGFILTER=... -DSOURCE=en.po -DOUTPUT=quvdiag.pot -DVERSION=... -P make-pot.cmake
#
# The template of the catalogues: every key of the English catalogue, the reference every other
# catalogue follows, with its translator comments and an empty text; the header is a template's
# (no language, no translator).
# The filter reads every text (one that stops reading early breaks msgfilter's pipe) and writes none.
execute_process(COMMAND ${MSGFILTER} --keep-header -i ${SOURCE} -o - sed -e d
                OUTPUT_VARIABLE pot RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "msgfilter ${SOURCE}: ${err}")
endif()
string(FIND "${pot}" "msgid \"\"" header)
string(SUBSTRING "${pot}" ${header} -1 pot)
string(REGEX REPLACE "\"Project-Id-Version: [^\"]*\"" "\"Project-Id-Version: QuvDiag ${VERSION}\\\\n\"" pot "${pot}")
string(REGEX REPLACE "\"PO-Revision-Date: [^\"]*\"" "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\\\n\"" pot "${pot}")
string(REGEX REPLACE "\"Last-Translator: [^\"]*\"" "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\\\n\"" pot "${pot}")
string(REGEX REPLACE "\"Language-Team: [^\"]*\"" "\"Language-Team: LANGUAGE <LL@li.org>\\\\n\"" pot "${pot}")
string(REGEX REPLACE "\"Language: [^\"]*\"" "\"Language: \\\\n\"" pot "${pot}")
file(WRITE ${OUTPUT} "# Template of QuvDiag's texts: copy it to <language>.po, fill in Language: and every
# msgstr (docs/translator-guide.md). msgid is the key the program looks up; %1 stands for the
# parameters text of a lookup.
#, fuzzy
${pot}")
