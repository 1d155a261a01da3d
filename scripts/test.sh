#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, runs every
# test, then makes the Debian package and checks it unpacked, and builds, installs,
# tests and checks the R package against the tools just built.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRAVEX_WERROR=ON
cmake --build build -j"$(nproc)"
scripts/run-tests.sh build -j"$(nproc)" --timeout 900
scripts/test-package.sh build
scripts/test-r.sh build
