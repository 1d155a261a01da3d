#!/usr/bin/env bash
# Installs what is missing, builds Pravex and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target pravex pravex-report
exec build/pravex "$@"
