#!/usr/bin/env bash
# The headless demonstration: what quvdiag-cli shows of the example installation.
set -euo pipefail
cd "$(dirname "$0")/.."
cli="${BUILD_DIR:-build}/apps/cli/quvdiag-cli"
conf=examples/sim/quvdiag.conf
echo "# platform settings found"
"$cli" --config "$conf" platform
for lang in en de; do
  echo "# texts ($lang)"
  for key in QuvDiagNodeReady QuvDiagEStopX "QuvDiagLabel|1"; do
    printf '%s = ' "$key"
    "$cli" --config "$conf" --lang "$lang" text "$key"
  done
done
echo "# the simulated circuit, polled twice"
"$cli" --config "$conf" poll --sim --count 2
echo "# a headless control started on the simulated circuit, ticked twice and asked for its state"
printf 'InitQuv -1\ntick 2\nmodel\nerrors\ndump Timer1\n' | "$cli" --config "$conf" script -
