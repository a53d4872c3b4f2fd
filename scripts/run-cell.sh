#!/usr/bin/env bash
# The main job: the operator program on the example cell, in simulation, with the cell's day
# playing into its simulation file. Runs on a copy of the cell (build/cell), so that the shipped
# image stays as it is. Extra arguments go to quvdiag-host (--zoom 2, --lang de, -platform ...).
# Without a display, quvdiag-host serves itself over VNC on 127.0.0.1 only, to viewers that know
# the password of its password file: unless one is given (--vnc-password-file FILE), this
# script makes one with a fresh random password for this run and prints the password.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cell="$build/cell"
rm -rf "$cell"
cp -r examples/cell "$cell"
extra=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] &&
   [[ " $* " != *" --vnc-password-file "* ]] && [[ " $* " != *" -platform "* ]]; then
  password=$(head -c 9 /dev/urandom | base64 | tr '+/' 'xy')
  # Through standard input: a password on a command line is in every user's process list.
  (umask 077 && printf '%s\n' "$password" | vncpasswd -f >"$cell/vnc.passwd")
  echo "run-cell: VNC password for this run: $password"
  extra=(--vnc-password-file "$cell/vnc.passwd")
fi
"$build/apps/cli/quvdiag-cli" --config "$cell/quvdiag.conf" play "$cell/scenarios/demo.scn" --loop > /dev/null &
player=$!
trap 'kill "$player" 2>/dev/null || true' EXIT
"$build/apps/host/quvdiag-host" --config "$cell/quvdiag.conf" --sim --lamps "${extra[@]}" "$@"
