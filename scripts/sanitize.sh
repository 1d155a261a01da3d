#!/usr/bin/env bash
# Builds everything into build-asan with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test once under them: the first
# memory error, leak or undefined behaviour ends its test with a failure.
# CI runs it after scripts/test.sh (which installs what is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRAVEX_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"
cmake --build build-asan -j"$(nproc)"
# Leaks are errors too: Qt and the libraries below it leave none that
# LeakSanitizer reports in these tests, so no leak is suppressed.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
scripts/run-tests.sh build-asan -j"$(nproc)" --timeout 1800
