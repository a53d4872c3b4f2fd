#!/usr/bin/env bash
# The main job: the operator program on the example cell, in simulation, with the cell's day
# playing into its simulation file. Runs on a copy of the cell (build/cell), so that the shipped
# image stays as it is. Extra arguments go to quvdiag-host (--zoom 2, --lang de, -platform ...).
# Without a display, quvdiag-host serves itself over VNC on 127.0.0.1 and says how to connect.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cell="$build/cell"
rm -rf "$cell"
cp -r examples/cell "$cell"
"$build/apps/cli/quvdiag-cli" --config "$cell/quvdiag.conf" play "$cell/scenarios/demo.scn" --loop > /dev/null &
player=$!
trap 'kill "$player" 2>/dev/null || true' EXIT
"$build/apps/host/quvdiag-host" --config "$cell/quvdiag.conf" --sim --zoom 1.5 --lamps "$@"
