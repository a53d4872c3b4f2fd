#!/usr/bin/env bash
# Renders a remote cell's window whose history panel the historian filled into docs/images/ (or
# the folder given): a broker of its own on 127.0.0.1, the example cell publishing while a
# scenario drops node 2, then node 4, brings both back and lets door 1 bounce, the historian
# keeping it in a SQLite file, and the watching host's window of the cell opened afterwards, its
# history loaded from that file (historian-cell-en.png, historian-cell-de.png). Needs mosquitto
# and a build.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=picture-broker.sh
source scripts/picture-broker.sh "${1:-docs/images}"
# The cell, and the office (the plant view and the historian, on the same broker and database),
# each on a copy of the example installation, whose configuration colours the remote cell's tiles.
for copy in cell office; do
  cp -r examples/cell "$work/$copy"
  sed -i "s|../../data/lang|$PWD/data/lang|" "$work/$copy/quvdiag.conf"
done
printf '\n[MQTT]\nHost=127.0.0.1\nPort=%s\nCell=hall1-cell3\n' "$port" >> "$work/cell/quvdiag.conf"
printf '\n[MQTT]\nHost=127.0.0.1\nPort=%s\nClientId=office\n[History]\nDatabase=sqlite:%s/history.db\n' "$port" "$work" \
  >> "$work/office/quvdiag.conf"
cat > "$work/drops.scn" << 'SCN'
# Node 2 breaks the circuit, node 4 follows 0.6 s later, both come back; then door 1 bounces.
at 1 node 2 a1 bit 1 off
at 1 node 2 b1 bit 1 off
at 1 node 2 b2 bit 1 off
at 1.6 node 4 a1 bit 1 off
at 1.6 node 4 b1 bit 1 off
at 1.6 node 4 b2 bit 1 off
at 2.6 node 2 a1 bit 1 on
at 2.6 node 2 b1 bit 1 on
at 2.6 node 2 b2 bit 1 on
at 2.6 node 4 a1 bit 1 on
at 2.6 node 4 b1 bit 1 on
at 2.6 node 4 b2 bit 1 on
at 4 node 4 a1 bit 1 off
at 4 node 4 b1 bit 1 off
at 4 node 4 b2 bit 1 off
at 4.4 node 4 a1 bit 1 on
at 4.4 node 4 b1 bit 1 on
at 4.4 node 4 b2 bit 1 on
at 5 end
SCN
"$cli" --config "$work/office/quvdiag.conf" historian > /dev/null 2> "$work/historian.log" &
historian=$!
pids+=($historian)
"$cli" --config "$work/cell/quvdiag.conf" publish --sim > /dev/null 2>&1 &
pids+=($!)
sleep 1.5
"$cli" --config "$work/cell/quvdiag.conf" play "$work/drops.scn" > /dev/null
sleep 1.5
# The historian writes what waits when it is stopped.
kill -TERM "$historian"
wait "$historian" 2> /dev/null || true
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work"
for lang in en de; do
  "$host" --config "$work/office/quvdiag.conf" --watch --lang "$lang" --cell hall1-cell3 --panel history --size 900x760 \
    --snapshot "$out/historian-cell-$lang.png" > /dev/null 2>&1 && echo "$out/historian-cell-$lang.png"
done
"$cli" --config "$work/office/quvdiag.conf" history --cell hall1-cell3
