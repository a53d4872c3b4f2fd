#!/usr/bin/env bash
# Renders the operator program on the example cell into docs/images/ (or the folder given): one
# PNG per view in English and in German (NAME.png, NAME-de.png), and the whole window at
# 640 x 480 and at twice the scale on a 1280 x 1024 screen. What the README shows. Needs a build
# (scripts/build.sh).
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
  # The virtual screen of every picture: 1280 x 1024 pixels.
  printf '{"screens":[{"name":"s","x":0,"y":0,"width":1280,"height":1024,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]}\n' \
    > "$cell/screen.json"
}
picture() {  # FILE "VAR=VALUE ..." "OPTIONS" SCRIPT-LINES...
  local file=$1 vars=$2 options=$3
  shift 3
  printf '%s\n' "$@" > "$cell/ops.txt"
  # shellcheck disable=SC2086 # the variables and options are lists of words
  env QT_QPA_PLATFORM="offscreen:configfile=$cell/screen.json" $vars \
    "$host" --config "$cell/quvdiag.conf" --sim --lamps $options --script "$cell/ops.txt" --snapshot "$out/$file" \
    > /dev/null 2>&1
  echo "$out/$file"
}
shot() {  # NAME SCRIPT-LINES...: the view at zoom 1.5, in English and in German
  local name=$1
  shift
  picture "$name.png" "" "--zoom 1.5 --lang en ${extra:-}" "$@"
  picture "$name-de.png" "" "--zoom 1.5 --lang de ${extra:-}" "$@"
}
fresh
shot circuit "tick 2" "SetNext"
shot large "tick 2" "Zoom" "SetNext" "SetNext"
shot states "tick 2" "SetBottom" "SetBottom" "ShowState"
shot configuration "tick 2" "ShowConf"
# The window as it fits itself: at 640 x 480 the display scales down; at twice the scale the
# window stays inside the screen.
picture window-640x480.png "" "--size 640x480 --lang en" "tick 2" "SetNext"
picture window-scale2.png "QT_SCALE_FACTOR=2" "--lang en" "tick 2" "SetNext"
# The same circuit with every state shown by a glyph as well as by its colour.
extra=--glyphs shot circuit-glyphs "tick 2" "SetNext"
extra=--glyphs shot large-glyphs "tick 2" "Zoom" "SetNext" "SetNext"
# The interface reports a communication error: the error view lists it.
printf 'at 0 errprot 5,4\n' > "$cell/errprot.scn"
"$cli" --config "$cell/quvdiag.conf" play "$cell/errprot.scn" > /dev/null
shot errors "tick 2" "ShowErr"
# The change history of a morning with a bouncing emergency stop at node 4: its events (made
# relative to now, so that the timeline's last ten minutes hold them) read back from the file.
fresh
for lang in en de; do
python3 - "$cell/history-$lang.csv" "$lang" <<'PY'
import datetime, sys
# The names as the display of that language writes them into the file.
estop, live = {"en": ("External e-stop", "live"), "de": ("Externer Not-Halt", "aktuell")}[sys.argv[2]]
now = datetime.datetime.now(datetime.timezone.utc)
lines = ["time,node,input,old,new,state,input_no"]
def at(seconds):
    return (now - datetime.timedelta(seconds=seconds)).strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z"
drops = [(560, 0.04), (520, 0.3), (470, 0.12), (400, 0.05), (310, 0.26), (250, 0.09), (180, 0.3), (95, 0.07)]
for start, length in drops:
    lines.append(f"{at(start)},4,{estop},0,1,1,7")
    lines.append(f"{at(start - length)},4,{estop},1,0,0,7")
lines.append(f"{at(340)},0,{live},1,0,0,-2")
lines.append(f"{at(338.8)},0,{live},0,1,0,-2")
open(sys.argv[1], "w", newline="").write("\r\n".join(lines) + "\r\n")
PY
  suffix=$([ "$lang" = en ] && echo "" || echo "-$lang")
  picture "history$suffix.png" "" "--size 1100x1000 --lang $lang --history-file $cell/history-$lang.csv --panel history" "tick 2"
done
# A picture that is not live: the circuit reports an error protocol, so its node data are not
# the cell's.
fresh
printf 'at 0 errprot 5,4\n' > "$cell/errprot.scn"
"$cli" --config "$cell/quvdiag.conf" play "$cell/errprot.scn" > /dev/null
picture notlive.png "" "--zoom 1.5 --lang en" "tick 2"
picture notlive-de.png "" "--zoom 1.5 --lang de" "tick 2"
# A circuit in error with glyphs: the tiles in the error colour, each still telling its state.
extra=--glyphs shot error-glyphs "tick 2" "SetNext"
# First-out: cell door 1 (node 4) opens, in the next read the power unit and the extension
# board (nodes 2 and 3) drop too: node 4 keeps the first-out mark, in the circuit view, the large
# layout and the state view's line.
fresh
python3 - "$cell" <<'PY'
import sys
cell = sys.argv[1]
lines = open(cell + "/c/DOV/util/data.dat").read().split("\n")
def opened(nodes, name):
    image = list(lines)
    for n in nodes:  # node n's line follows the title, the node count and the header
        f = image[2 + n].split(",")
        for i in (1, 3, 4):  # bit 1 of A1, B1 and B2: the emergency stop chain
            f[i] = str(int(f[i]) & ~2)
        image[2 + n] = ",".join(f)
    open(cell + "/" + name, "w").write("\n".join(image))
opened([], "firstout-0.dat")
opened([4], "firstout-1.dat")
opened([4, 2, 3], "firstout-2.dat")
PY
# Each picture begins from the cell's own image: the one before left the file changed.
drops=("tick 2" "simfile $cell/firstout-0.dat" "tick" "simfile $cell/firstout-1.dat" "tick" "simfile $cell/firstout-2.dat" "tick 2")
shot firstout "${drops[@]}"
shot firstout-large "${drops[@]}" "Zoom" "SetNext" "SetNext" "SetNext"
shot firstout-states "${drops[@]}" "SetNext" "SetNext" "SetNext" "ShowState"
# The first-out mark stays sharp while the picture is not live (polling stopped).
picture firstout-stale.png "" "--zoom 1.5 --lang en" "${drops[@]}" "ResetQuv"
