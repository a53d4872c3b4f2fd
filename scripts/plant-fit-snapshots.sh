#!/usr/bin/env bash
# Pictures of the plant window and of the history panel on a small screen, in English and
# German, into docs/images/ (or the folder given): an X server of its own (Xvfb) of 640 x 480,
# once at scale 1 and once with QT_SCALE_FACTOR=2 (320 x 240 logical pixels), a broker of its
# own, four cells publishing (one with a long name), and the operator program of a simulated
# cell whose emergency stop opens and closes, with its history panel shown.
#   plant-640x480-en.png, plant-scale2-en.png, history-640x480-en.png, history-scale2-en.png, ... -de
# Needs mosquitto, Xvfb, xwininfo, ImageMagick's import and a build.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=picture-broker.sh
source scripts/picture-broker.sh "${1:-docs/images}"
cell() {  # NAME LANG: a copy of the example cell that publishes as NAME
  cp -r examples/cell "$work/$1"
  sed -i "s|../../data/lang|$PWD/data/lang|; s|Language=en|Language=$2|" "$work/$1/quvdiag.conf"
  printf '\n[MQTT]\nHost=127.0.0.1\nPort=%s\nCell=%s\n' "$port" "$1" >> "$work/$1/quvdiag.conf"
}
for c in hall1-cell3 hall1-cell4 hall2-cell7-paint-shop-line-4-robot-cell hall3-cell12; do
  cell "$c" en
  "$cli" --config "$work/$c/quvdiag.conf" publish --sim > /dev/null 2>&1 &
  pids+=($!)
done
wait_window() {  # DISPLAY PATTERN: until a window whose name matches is mapped (at most 10 s)
  for _ in $(seq 100); do
    DISPLAY="$1" xwininfo -root -tree 2> /dev/null | grep -q -E "$2" && return 0
    sleep 0.1
  done
  echo "no window matching $2" >&2
  return 1
}
n=0
for lang in en de; do
  cell "office-$lang" "$lang"
  for scale in 1 2; do
    n=$((n + 1))
    display=":$((200 + $$ % 50 + n))"
    name=$([ "$scale" = 1 ] && echo 640x480 || echo scale2)
    Xvfb "$display" -screen 0 640x480x24 -nolisten tcp > /dev/null 2>&1 &
    x=$!
    pids+=($x)
    env -u QT_QPA_PLATFORM DISPLAY="$display" QT_SCALE_FACTOR="$scale" XDG_CONFIG_HOME="$work/xdg-$n" \
      "$host" --config "$work/office-$lang/quvdiag.conf" --watch --lang "$lang" > /dev/null 2>&1 &
    w=$!
    # The title names the worst cells once their states have come.
    wait_window "$display" '(Not ready|Nicht bereit).*\+1'
    sleep 0.5
    DISPLAY="$display" import -window root "$out/plant-$name-$lang.png" && echo "$out/plant-$name-$lang.png"
    kill "$w"
    wait "$w" 2> /dev/null || true

    sim="$work/office-$lang/c/DOV/util/data.dat"
    env -u QT_QPA_PLATFORM DISPLAY="$display" QT_SCALE_FACTOR="$scale" XDG_CONFIG_HOME="$work/xdg-$n" \
      "$host" --config "$work/office-$lang/quvdiag.conf" --sim --panel history --lang "$lang" > /dev/null 2>&1 &
    h=$!
    wait_window "$display" 'QuvDiag - '
    sleep 1
    # Node 4's emergency stop opens and closes twice: four events in the list.
    for image in open ready open ready; do
      if [ "$image" = open ]; then sed 's/^3,255,1,247,255,6/3,253,1,245,253,6/' "$sim" > "$sim.new"
      else sed 's/^3,253,1,245,253,6/3,255,1,247,255,6/' "$sim" > "$sim.new"; fi
      mv "$sim.new" "$sim"
      sleep 0.5
    done
    DISPLAY="$display" import -window root "$out/history-$name-$lang.png" && echo "$out/history-$name-$lang.png"
    kill "$h" "$x"
    wait "$h" "$x" 2> /dev/null || true
  done
done
