#!/usr/bin/env bash
# Polls an installed driver emulator through every driver channel with an installed CLI, then
# takes the isolated channel's helper away and checks that the poll fails and says why:
#
#   scripts/channel-check.sh CLI HELPER WORK
#
# CLI is the installed quvdiag-cli, HELPER the installed quvdiag-driverhost (put back
# afterwards, whatever happens), WORK a folder for the settings. The settings name no driver,
# so the CLI takes its installation's emulator; the emulator plays examples/emu. Used by
# install-check.sh and package-check.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
cli="$1" helper="$2" work="$3"
fail() { echo "channel-check: $1" >&2; exit 1; }

mkdir -p "$work/emu" && cp examples/emu/scenario.ini examples/emu/image.dat "$work/emu/"
settings() {
  printf '[Platform]\nRegistry=%s\nDriveC=%s\nLanguage=en\nDriverChannel=%s\n\n[Emulator]\nScenario=%s\n' \
    "$PWD/examples/sim/registry.reg" "$PWD/examples/sim/c" "$1" "$work/emu/scenario.ini" >"$work/emu/$1.conf"
  echo "$work/emu/$1.conf"
}
for channel in direct worker isolated; do
  # The emulator inside the program finds its scenario through the settings file's variable.
  out="$(QUVDIAG_CONFIG="$(settings "$channel")" "$cli" poll --count 2)" || fail "poll through the $channel channel"
  grep -q '^{"rc":6,"iInitOk":0,"iExistNode":10,' <<<"$out" || fail "the $channel channel read no circuit: $out"
  echo "$channel: $(wc -l <<<"$out") reads of $(grep -o '"NodeNo"' <<<"${out%%$'\n'*}" | wc -l) nodes"
done

[ -x "$helper" ] || fail "no driver helper installed at $helper"
away="$work/driverhost.away"
mv "$helper" "$away"
trap 'mv "$away" "$helper"' EXIT
rc=0
QUVDIAG_CONFIG="$work/emu/isolated.conf" "$cli" poll >"$work/nohelper.out" 2>"$work/nohelper.err" || rc=$?
echo "without $helper: exit status $rc"
cat "$work/nohelper.err"
[ "$rc" -eq 1 ] || fail "poll without its helper exited with $rc"
[ ! -s "$work/nohelper.out" ] || fail "poll without its helper printed a circuit"
grep -qF "$helper could not be started" "$work/nohelper.err" || fail "the failure does not name the helper"
