#!/usr/bin/env bash
# Installs the Debian packages Pravex needs to build, run and test.
# As root it installs what is missing; as another user it prints the line to run.
# With --bench it adds Google Benchmark, which only the benchmarks need
# (cmake -DPRAVEX_BENCH=ON); with --lengths the clang tools that
# scripts/function-lengths.py needs; with --fuzz clang and its libFuzzer
# (cmake -DPRAVEX_FUZZ=ON). It also generates the comma-decimal locale
# (de_DE.UTF-8) under which the tests run the windows and the reports once more.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl-dev libcli11-dev
  libgtest-dev libboost-dev libboost-math-dev
  fonts-liberation poppler-utils locales
  # The windows' default sans-serif face: without it fontconfig falls back on
  # Liberation Mono, whose wider captions run into their fields.
  fonts-dejavu-core
  xvfb xauth imagemagick xdotool
  # The R package (r/pravex): R's compilers and headers, Rcpp, its tests,
  # and epiR, whose values the tests compare with.
  r-base-dev r-cran-rcpp r-cran-testthat r-cran-epir
  # The Debian package: its manual pages made from --help, its dependencies
  # found, and its check (scripts/test-package.sh: man -l renders through
  # groff; readelf is binutils', which build-essential brings).
  help2man dpkg-dev desktop-file-utils man-db groff-base
)
for option in "$@"; do
  case "$option" in
    --bench) packages+=(libbenchmark-dev) ;;
    --lengths) packages+=(clang-tools-14) ;;
    --fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
    *) echo "setup.sh: unknown option $option" >&2; exit 2 ;;
  esac
done

test_locale="de_DE.UTF-8"

# Installs the packages that are missing (as root) or says which to install.
install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Pravex needs these Debian packages; install them as root, then run this again:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Generates the tests' comma-decimal locale unless it is there (locale -a names it de_DE.utf8).
generate_locale() {
  locale -a 2>/dev/null | grep -qix "de_DE.utf-\?8" && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "The tests need the locale $test_locale; generate it as root, then run this again:" >&2
    echo "  echo '$test_locale UTF-8' >> /etc/locale.gen && locale-gen" >&2
    exit 1
  fi
  if grep -q "^# *$test_locale UTF-8" /etc/locale.gen 2>/dev/null; then
    sed -i "s/^# *\($test_locale UTF-8\)/\1/" /etc/locale.gen
  elif ! grep -q "^$test_locale UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "$test_locale UTF-8" >> /etc/locale.gen
  fi
  locale-gen
}

install_packages
generate_locale
