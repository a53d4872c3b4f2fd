#!/usr/bin/env bash
# Pictures of the operator program's dialogs as they fit a small screen, taken at a real X
# display (an Xvfb of its own) over the window: the Help (Shift+F1) and the About, in English
# and in German, on a 640 x 480 screen and on a 1280 x 1024 screen at scale factor 2. Writes
# docs/images/ (or the folder given): help-640x480.png, help-640x480-de.png, about-640x480.png,
# ..., help-scale2.png ... (the window alone: scripts/snapshots.sh). Needs a build
# (scripts/build.sh), Xvfb, xdotool and ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
out="${1:-docs/images}"
host="$(pwd)/$build/apps/host/quvdiag-host"
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/quvdiag-window-shots.XXXXXX")
xvfb=""
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The screen once it has stopped changing (the window drawn), into FILE.
settled() {
  local file=$1 last="" now
  for _ in $(seq 40); do
    import -window root "$work/now.png"
    now=$(md5sum < "$work/now.png")
    [ "$now" = "$last" ] && break
    last=$now
  done
  mv "$work/now.png" "$file"
}

# NAME-SUFFIX SCREEN SCALE LANG HELP-TITLE ABOUT-TITLE
pictures() {
  local suffix=$1 screen=$2 scale=$3 lang=$4 help=$5 about=$6
  rm -rf "$work/cell"
  cp -r examples/cell "$work/cell"
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3> "$work/display" 2> /dev/null &
  xvfb=$!
  until [ -s "$work/display" ]; do kill -0 "$xvfb"; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
  # A settings folder of its own each time: no window remembers the last one's place.
  XDG_CONFIG_HOME="$work/config-$suffix" QT_SCALE_FACTOR=$scale "$host" --config "$work/cell/quvdiag.conf" --sim --lang "$lang" \
    > "$work/host.log" 2>&1 &
  program=$!
  local window
  window=$(xdotool search --sync --onlyvisible --pid "$program" | head -1)
  xdotool windowfocus --sync "$window"
  xdotool key shift+F1
  xdotool search --sync --onlyvisible --name "$help" > /dev/null
  settled "$out/help-$suffix.png"
  xdotool key Escape
  xdotool windowfocus --sync "$window"
  # The About is the last entry of the Help menu (Alt+H in both languages).
  xdotool key alt+h Up Return
  xdotool search --sync --onlyvisible --name "$about" > /dev/null
  settled "$out/about-$suffix.png"
  xdotool key Escape
  kill "$program"; wait "$program" 2>/dev/null || true; program=""
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; xvfb=""
  echo "$out/help-$suffix.png $out/about-$suffix.png"
}

pictures 640x480 640x480 1 en "Keys and gestures" "About QuvDiag"
pictures 640x480-de 640x480 1 de "Tasten und Gesten" "Über QuvDiag"
pictures scale2 1280x1024 2 en "Keys and gestures" "About QuvDiag"
pictures scale2-de 1280x1024 2 de "Tasten und Gesten" "Über QuvDiag"
