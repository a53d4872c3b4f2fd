#!/usr/bin/env bash
# Renders the operator program on the example cell, one PNG per view, into docs/images/ (or the
# folder given): what the README shows. Needs a build (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
out="${1:-docs/images}"
cell="$build/snapshot-cell"
host="$build/apps/host/quvdiag-host"
cli="$build/apps/cli/quvdiag-cli"
mkdir -p "$out"
fresh() {
  rm -rf "$cell"
  cp -r examples/cell "$cell"
}
shot() {  # NAME SCRIPT-LINES...
  local name=$1
  shift
  printf '%s\n' "$@" > "$cell/ops.txt"
  QT_QPA_PLATFORM=offscreen "$host" --config "$cell/quvdiag.conf" --sim --zoom 1.5 --lamps ${extra:-} \
    --script "$cell/ops.txt" --snapshot "$out/$name.png" > /dev/null 2>&1
  echo "$out/$name.png"
}
fresh
shot circuit "tick 2" "SetNext"
shot large "tick 2" "Zoom" "SetNext" "SetNext"
shot states "tick 2" "SetBottom" "SetBottom" "ShowState"
shot configuration "tick 2" "ShowConf"
# The same circuit with every state shown by a glyph as well as by its colour.
extra=--glyphs shot circuit-glyphs "tick 2" "SetNext"
extra=--glyphs shot large-glyphs "tick 2" "Zoom" "SetNext" "SetNext"
# The interface reports a communication error: the error view lists it.
printf 'at 0 errprot 5,4\n' > "$cell/errprot.scn"
"$cli" --config "$cell/quvdiag.conf" play "$cell/errprot.scn" > /dev/null
shot errors "tick 2" "ShowErr"
extra=--glyphs shot error-glyphs "tick 2" "SetNext"
