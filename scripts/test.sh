#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. Extra arguments go to cmake at configure
# time (CI passes -DQUVDIAG_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
