#!/usr/bin/env bash
# scripts/check-layers.sh on this tree, which keeps its layers, and on scratch copies of its src/
# with one fault planted in each: the check must fail, naming the file, the line and the rule.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
check="$root/scripts/check-layers.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/quvdiag-check-layers-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failed=0

pass() { echo "ok - $1"; }
fail() { echo "not ok - $1"; shift; printf '    %s\n' "$@"; failed=1; }

if out="$("$check" "$root" 2>&1)"; then
  pass "the tree keeps its layers: $out"
else
  fail "the tree keeps its layers" "$out"
fi

# A scratch copy of src/ for one case, in $copy.
fresh() {
  copy="$work/$1"
  mkdir -p "$copy"
  cp -R "$root/src" "$copy/src"
}

# include NAME FILE LINE EXPECTED: LINE added at the end of FILE (under src/) must fail the
# check with EXPECTED, in which @ stands for the planted line's number, as its only finding.
include() {
  local name="$1" file="$2" line="$3" expected="$4" number out rc=0
  fresh "$name"
  number=$(($(wc -l <"$copy/$file") + 1))
  printf '%s\n' "$line" >>"$copy/$file"
  expected="${expected//@/$number}"
  out="$("$check" "$copy" 2>&1)" || rc=$?
  local findings
  findings="$(grep -c '^src/' <<<"$out" || true)"
  if [ "$rc" -eq 1 ] && grep -qxF "$expected" <<<"$out" && [ "$findings" -eq 1 ]; then
    pass "$name"
  else
    fail "$name (exit status $rc, $findings findings; expected: $expected)" "$out"
  fi
}

include "a header of the shell included by the form" src/form/form.h '#include "shell/quvdiagdisplay.h"' \
  'src/form/form.h:@: includes shell/quvdiagdisplay.h, of shell, a higher layer than form'
include "a lower layer the node element does not link" src/elements/quvdiagnode.h '#include "diagnosis/nodestates.h"' \
  'src/elements/quvdiagnode.h:@: includes diagnosis/nodestates.h, of diagnosis, which elements does not link'
include "a sibling in angle brackets" src/views/errorview.cpp '#include <viewport/viewport.h>' \
  'src/views/errorview.cpp:@: includes viewport/viewport.h, of viewport, which views does not link'
include "a relative path up and into the shell" src/graph/nodegrid.cpp '#include "../shell/quvdiagdisplay.h"' \
  'src/graph/nodegrid.cpp:@: includes ../shell/quvdiagdisplay.h, of shell, a higher layer than graph'
include "blanks around the hash" src/support/text.cpp '  #  include "form/form.h"' \
  'src/support/text.cpp:@: includes form/form.h, of form, a higher layer than support'
include "a library outside the core that does not link the other" src/qt/qtuiloop.cpp '#include "mqtt/connection.h"' \
  'src/qt/qtuiloop.cpp:@: includes mqtt/connection.h, of mqtt, which qt does not link'

# Includes of no layer, or of the file's own, change nothing.
fresh "includes of no layer"
printf '%s\n' '#include <nlohmann/json.hpp>' '#include <QWidget>' '#include "painters/textfit.h"' \
  '#include "qt/qtuiloop.h"' '#include "./qtuiloop.h"' '#include <sys/types.h>' >>"$copy/src/qt/qtuiloop.cpp"
if out="$("$check" "$copy" 2>&1)"; then pass "includes of no layer"; else fail "includes of no layer" "$out"; fi

# link NAME FILE FROM TO EXPECTED: the line FROM of FILE (under src/) replaced by TO must fail the
# check with a line matching the extended regular expression EXPECTED.
link() {
  local name="$1" file="$2" from="$3" to="$4" expected="$5" out rc=0
  fresh "$name"
  sed -i "s|^$from\$|$to|" "$copy/$file"
  if ! grep -qxF "$to" "$copy/$file"; then
    fail "$name" "the fixture did not change $file"
    return
  fi
  out="$("$check" "$copy" 2>&1)" || rc=$?
  if [ "$rc" -eq 1 ] && grep -qE "^$expected\$" <<<"$out"; then
    pass "$name"
  else
    fail "$name (exit status $rc; expected: $expected)" "$out"
  fi
}

link "a layer that links a higher one" src/CMakeLists.txt \
  'quvdiag_layer(form QuvDiag::Support)' 'quvdiag_layer(form QuvDiag::Support QuvDiag::Shell)' \
  'src/form: links QuvDiag::Shell, of shell, a higher layer than form'
# A library that links the core's headers as a whole says nothing of its layers: its includes
# of them fail.
link "the core's headers as a whole" src/mqtt/CMakeLists.txt \
  '  PUBLIC quvdiag_history_headers' '  PUBLIC quvdiag_core_headers' \
  'src/mqtt/displaypublisher\.h:[0-9]+: includes history/pollobserver\.h, of history, which mqtt does not link'

rc=0
"$check" "$root" extra >/dev/null 2>&1 || rc=$?
if [ "$rc" -eq 2 ]; then pass "wrong use"; else fail "wrong use (exit status $rc)"; fi

exit "$failed"
