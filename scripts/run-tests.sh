#!/usr/bin/env bash
# Runs CTest in the build folder $1 (further arguments go to ctest) with HOME
# and the XDG folders at empty folders of its own, and fails when a test has
# left anything in them: the tests must touch nothing of the user's.
set -euo pipefail
build=$1
shift
outside=$(mktemp -d)
trap 'rm -rf "$outside"' EXIT
mkdir -p "$outside"/{home,config,cache,data,state,runtime}
chmod 700 "$outside/runtime"
HOME=$outside/home XDG_CONFIG_HOME=$outside/config XDG_CACHE_HOME=$outside/cache \
  XDG_DATA_HOME=$outside/data XDG_STATE_HOME=$outside/state XDG_RUNTIME_DIR=$outside/runtime \
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure "$@"
left=$(find "$outside" -mindepth 2 | head -20)
if [ -n "$left" ]; then
  echo "The tests wrote into the user's folders (HOME, XDG_*):" >&2
  echo "$left" >&2
  exit 1
fi
