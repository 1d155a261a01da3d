#!/usr/bin/env bash
# Builds the R package's source tarball, installs it into a temporary
# library, runs its tests there against the tools in BUILD (default build/),
# and runs R CMD check on the tarball without the network.
# Usage: scripts/test-r.sh [BUILD] [--no-check]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=build
check=1
for argument in "$@"; do
  case "$argument" in
    --no-check) check=0 ;;
    *) build_dir=$argument ;;
  esac
done
root=$(pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pravex-r.XXXXXX")
trap 'rm -rf "$work"' EXIT
export PRAVEX_BIN="$root/$build_dir"
export MAKEFLAGS="-j$(nproc)"
# No network: nothing asks CRAN, and R's own files stay out of HOME.
export HOME="$work/home" R_LIBS_USER="$work/home/library"
export _R_CHECK_CRAN_INCOMING_=false _R_CHECK_CRAN_INCOMING_REMOTE_=false
export _R_CHECK_FORCE_SUGGESTS_=false _R_CHECK_SYSTEM_CLOCK_=false
mkdir -p "$HOME" "$work/library"

cd "$work"
R CMD build --no-build-vignettes "$root/r/pravex"
tarball=$(ls pravex_*.tar.gz)
R CMD INSTALL --library="$work/library" "$tarball"
tar xzf "$tarball"
R_LIBS="$work/library" Rscript -e 'library(testthat); library(pravex);
  result <- as.data.frame(test_dir("pravex/tests/testthat", package = "pravex",
                                   load_package = "installed", reporter = "summary", stop_on_failure = TRUE))
  cat(sprintf("testthat: %d passed, %d failed, %d skipped\n", sum(result$passed), sum(result$failed),
              sum(result$skipped)))'
if [ "$check" -eq 1 ]; then
  R CMD check --no-manual --no-build-vignettes "$tarball" | tee check.log
  if grep -qE "^Status: .*(ERROR|WARNING)" check.log; then
    echo "R CMD check reports an error or a warning" >&2
    exit 1
  fi
fi
