#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer on every library) and runs each for SECONDS
# (default 30) from its seeds in fuzz/corpus. Every run has a TMPDIR of its
# own that must be empty when the run ends, and one run is ended by SIGTERM
# as `timeout` ends it, which must leave nothing behind either. A failed
# check leaves its input as crash-... in the current folder.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
scripts/setup.sh --fuzz
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DPRAVEX_FUZZ=ON -DPRAVEX_WERROR=ON \
  -DPRAVEX_BUILD_UI=OFF -DPRAVEX_BUILD_TESTS=OFF
targets=(fuzz_scenariofile fuzz_command fuzz_design_options fuzz_interpret_options fuzz_survey_options
         fuzz_roundsfile fuzz_registerfile)
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# run TARGET [FLAGS...]: the target on its corpus and seeds with a TMPDIR of
# its own (the words of `wrap` before it, if any), then the check that the
# TMPDIR is empty. Its status is the target's.
wrap=()
run() {
  local target="$1"; shift
  local tmp="$work/tmp-$target" corpus="$work/corpus-$target" seeds=() status=0
  mkdir -p "$tmp" "$corpus"
  [ -d "fuzz/corpus/${target#fuzz_}" ] && seeds=("fuzz/corpus/${target#fuzz_}")
  TMPDIR="$tmp" "${wrap[@]}" "build-fuzz/fuzz/$target" "$@" "$corpus" "${seeds[@]}" >"$work/$target.log" 2>&1 ||
    status=$?
  tail -n 3 "$work/$target.log"
  if [ -n "$(ls -A "$tmp")" ]; then
    echo "fuzz.sh: $target left files in its TMPDIR: $(ls -A "$tmp")" >&2
    exit 1
  fi
  return "$status"
}

for target in "${targets[@]}"; do
  echo "== $target, $seconds s"
  extra=()
  [ "$target" = fuzz_scenariofile ] && extra=(-max_len=96)
  if ! run "$target" -max_total_time="$seconds" "${extra[@]}"; then
    echo "fuzz.sh: $target failed; its log:" >&2
    tail -n 60 "$work/$target.log" >&2
    exit 1
  fi
done

# Ended by a signal (libFuzzer then ends with _Exit): still no folder left.
echo "== fuzz_command ended by SIGTERM"
wrap=(timeout -s TERM 5)
status=0
run fuzz_command || status=$?
[ "$status" -eq 124 ] || { echo "fuzz.sh: fuzz_command under timeout ended with $status" >&2; exit 1; }
echo "fuzz.sh: every target ran; no temporary folder left"
