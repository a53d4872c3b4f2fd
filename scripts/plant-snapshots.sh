#!/usr/bin/env bash
# Renders the plant view into docs/images/ (or the folder given): a broker of its own on
# 127.0.0.1, four cells publishing (one not ready, one ready, one with an error protocol, one
# killed), and the watching host's plant view and two of its remote cells, in English and German
# (plant-en.png, plant-cell-en.png, plant-offline-en.png, ... -de). Needs mosquitto and a build.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=picture-broker.sh
source scripts/picture-broker.sh "${1:-docs/images}"
cell() {  # NAME: a copy of the example cell that publishes as NAME
  cp -r examples/cell "$work/$1"
  sed -i "s|../../data/lang|$PWD/data/lang|" "$work/$1/quvdiag.conf"
  printf '\n[MQTT]\nHost=127.0.0.1\nPort=%s\nCell=%s\n' "$port" "$1" >> "$work/$1/quvdiag.conf"
}
image() {  # NAME ready|protocol: change the cell's simulation file
  python3 - "$work/$1/c/DOV/util/data.dat" "$2" << 'PY'
import sys
path, what = sys.argv[1], sys.argv[2]
lines = open(path, encoding="latin-1").read().splitlines()
if what == "ready":  # every node's input bytes as a ready node has them
    for i, line in enumerate(lines):
        parts = line.split(",")
        if len(parts) == 6 and line[:1].isdigit() and parts[1:5] != ["0", "0", "0", "0"]:
            lines[i] = ",".join([parts[0], "255", "1", "247", "255", parts[5]])
else:  # error protocol 3
    lines[-1] = "3,1,0,0,0,0"
open(path, "w", encoding="latin-1").write("\n".join(lines) + "\n")
PY
}
cell hall1-cell3
cell hall1-cell4 && image hall1-cell4 ready
cell hall2-cell1 && image hall2-cell1 protocol
cell hall2-cell7 && image hall2-cell7 ready
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work"
"$host" --config "$work/hall1-cell3/quvdiag.conf" --sim --publish > /dev/null 2>&1 &
pids+=($!)
for c in hall1-cell4 hall2-cell1; do
  "$cli" --config "$work/$c/quvdiag.conf" publish --sim > /dev/null 2>&1 &
  pids+=($!)
done
"$cli" --config "$work/hall2-cell7/quvdiag.conf" publish --sim > /dev/null 2>&1 &
dead=$!
# Its first state is sent at once and retained at the broker; then it dies without a goodbye.
sleep 1.5
kill -9 "$dead"
wait "$dead" 2> /dev/null || true
for lang in en de; do
  watch=("$host" --config "$work/hall1-cell3/quvdiag.conf" --watch --lang "$lang")
  "${watch[@]}" --size 820x300 --snapshot "$out/plant-$lang.png" > /dev/null 2>&1 && echo "$out/plant-$lang.png"
  "${watch[@]}" --cell hall1-cell3 --size 900x700 --snapshot "$out/plant-cell-$lang.png" > /dev/null 2>&1 &&
    echo "$out/plant-cell-$lang.png"
  "${watch[@]}" --cell hall2-cell7 --size 900x700 --snapshot "$out/plant-offline-$lang.png" > /dev/null 2>&1 &&
    echo "$out/plant-offline-$lang.png"
done
