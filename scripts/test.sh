#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test,
# then builds, installs, tests and checks the R package against the tools just built.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRAVEX_WERROR=ON
cmake --build build -j"$(nproc)"
scripts/run-tests.sh build -j"$(nproc)" --timeout 900
scripts/test-r.sh build
