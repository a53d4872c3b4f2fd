#!/usr/bin/env bash
# Configures and builds into ./build (or $BUILD_DIR). Extra arguments go to cmake at configure time.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUVDIAG_WERROR="$werror" "$@"
cmake --build "$build" -j "$(nproc)"
