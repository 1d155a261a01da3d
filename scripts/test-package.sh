#!/usr/bin/env bash
# Makes the Debian package from the build folder $1 (default: build) and checks
# it unpacked with dpkg-deb -x into a temporary folder, never installed: every
# file under /usr, the Depends that dpkg-shlibdeps found, each tool's --version
# and the examples on its manual page run from the unpacked tree, each manual
# page rendered by man without a warning and with the exit statuses the tool's
# --help gives, and the desktop entry valid, its program and icon in the package.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
tools=(pravex-report pravex-design pravex-interpret pravex-survey)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
failures=0

fail() {
  echo "test-package: $*" >&2
  failures=$((failures + 1))
}

# Makes the package into $work/out and prints its path.
make_package() {
  if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "test-package: cpack failed" >&2
    exit 1
  fi
  local debs=("$work"/out/*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "test-package: expected one package, found: ${debs[*]}" >&2
    exit 1
  fi
  echo "${debs[0]}"
}

# Everything under /usr, and the files the package promises.
check_contents() {
  local deb=$1 path
  local outside
  outside=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '^\./usr/' || true)
  [ -z "$outside" ] || fail "files outside /usr: $outside"
  for path in usr/bin/pravex usr/share/applications/pravex.desktop \
      usr/share/icons/hicolor/64x64/apps/pravex.png usr/share/icons/hicolor/scalable/apps/pravex.svg \
      usr/share/doc/pravex/README.md usr/share/doc/pravex/LICENSE; do
    [ -f "$root/$path" ] || fail "not in the package: /$path"
  done
  for path in "${tools[@]}"; do
    [ -x "$root/usr/bin/$path" ] || fail "not in the package: /usr/bin/$path"
    [ -f "$root/usr/share/man/man1/$path.1.gz" ] || fail "not in the package: /usr/share/man/man1/$path.1.gz"
  done
  # A path into the build would let the programs run here and nowhere else.
  for path in "$root"/usr/bin/*; do
    if readelf -d "$path" | grep -qE 'RPATH|RUNPATH'; then fail "$path has a library search path"; fi
  done
}

# dpkg-shlibdeps writes each library with the version the programs need; the
# platform plugins are named by hand (no library links them).
check_depends() {
  local depends lib
  depends=$(dpkg-deb -f "$1" Depends)
  for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6charts6; do
    grep -qE "(^|, )${lib//+/[+]} \(>= [^)]+\)" <<< "$depends" || fail "Depends lacks $lib (>= version): $depends"
  done
  grep -qE '(^|, )qt6-qpa-plugins(,|$)' <<< "$depends" || fail "Depends lacks qt6-qpa-plugins: $depends"
}

# Runs an unpacked program in the run folder, with nothing of this shell's
# environment (no library path), standard output and error into $work/actual.
run_unpacked() {
  local program=$1
  shift
  (cd "$work/run" && env -i PATH=/usr/bin:/bin HOME="$work/home" LC_ALL=C.UTF-8 \
    "$root/usr/bin/$program" "$@" > "$work/actual" 2>&1) || true
}

check_version() {
  local tool=$1 version=$2
  run_unpacked "$tool" --version
  [ "$(cat "$work/actual")" = "$tool $version" ] || fail "$tool --version: $(cat "$work/actual")"
}

# A line of a manual page's no-fill block as it reads: the page's escapes for
# a minus, an apostrophe, a zero-width space and a backslash undone.
unescape() {
  local line=$1
  line=${line//\\-/-}
  line=${line//\\(aq/\'}
  line=${line//\\&/}
  line=${line//\\e/\\}
  printf '%s' "$line"
}

# One example: the command's words run from the unpacked tree, their output
# (the report's CR LF read as LF, as the page shows it) against the page's.
run_example() {
  local tool=$1 command=$2 expected=$3 words
  if [[ $command == *[\'\"\<\>\|\;\&\$\`]* ]]; then
    fail "$tool(1): an example command that is not plain words: $command"
    return
  fi
  read -ra words <<< "$command"
  case ${words[0]} in
    pravex-*) ;;
    *) fail "$tool(1): an example runs ${words[0]}, not a Pravex tool"; return ;;
  esac
  run_unpacked "${words[@]}"
  tr -d '\r' < "$work/actual" > "$work/actual.lf"
  printf '%s' "$expected" > "$work/expected"
  if ! diff -u "$work/expected" "$work/actual.lf" > "$work/diff"; then
    fail "$tool(1): the example \"$command\" writes otherwise than its page shows:"
    cat "$work/diff" >&2
  fi
}

# A use shown without its output names only options that the tool's --help
# lists, so that a renamed option cannot stay on the page.
check_options_named() {
  local tool=$1 line=$2 option
  run_unpacked "$tool" --help
  for option in $(grep -oE '(^| )--[a-z][a-z-]*' <<< "$line"); do
    grep -qE "(^|[ ,])$option( |$)" "$work/actual" || fail "$tool(1): an example's $option is not in $tool --help"
  done
}

# The examples of a page's EXAMPLES section: in its no-fill blocks a line
# "$ command" (a final backslash continues it) and the lines after it, up to
# the next command or the block's end, which are what the command writes; a
# block without a command shows uses.
check_examples() {
  local tool=$1 page=$2 section= nofill= line command= expected= continues= examples=0
  while IFS= read -r line; do
    case $line in
      .SH\ *) section=$line; continue ;;
    esac
    [ "$section" = ".SH EXAMPLES" ] || continue
    case $line in
      .nf) nofill=1; continue ;;
      .fi)
        [ -z "$command" ] || { run_example "$tool" "$command" "$expected"; examples=$((examples + 1)); }
        nofill= command=
        continue ;;
    esac
    [ -n "$nofill" ] || continue
    line=$(unescape "$line")
    if [ -n "$continues" ]; then
      command="${command% \\} ${line#"${line%%[! ]*}"}"
    elif [[ $line == '$ '* ]]; then
      [ -z "$command" ] || { run_example "$tool" "$command" "$expected"; examples=$((examples + 1)); }
      command=${line#'$ '} expected=
    elif [ -n "$command" ]; then
      expected+="$line"$'\n'
    else
      check_options_named "$tool" "$line"
    fi
    continues=
    [[ -z $command || $command != *' \' ]] || continues=1
  done < <(zcat "$page")
  [ "$examples" -gt 0 ] || fail "$tool(1): no example with its output"
}

# The exit statuses that the page's EXIT STATUS section lists (".TP" then
# ".B N"), against those in the sentence "Exit status: 0 ..., 2 ..." that
# ends the tool's --help.
check_exit_statuses() {
  local tool=$1 page=$2 listed given
  listed=$(zcat "$page" | awk '/^\.SH/ { inside = ($0 ~ /EXIT STATUS/); next }
                               inside && /^\.B [0-9]+$/ { print $2 }' | sort -n | tr '\n' ' ')
  run_unpacked "$tool" --help
  given=$(sed -n '/^Exit status:/,$p' "$work/actual" | tr '\n' ' ' |
    grep -oE '(:|,) [0-9]+ ' | tr -dc '0-9\n ' | tr -s ' ' '\n' | grep . | sort -n | tr '\n' ' ' || true)
  [ -n "$given" ] || fail "$tool --help gives no exit statuses"
  [ "$listed" = "$given" ] || fail "$tool(1) lists exit statuses '$listed', its --help '$given'"
}

# The page as man shows it, at a fixed width, with groff's warnings on.
check_rendering() {
  local tool=$1 page=$2 text=$work/$1.txt
  if ! MANWIDTH=80 MANPAGER=cat PAGER=cat LC_ALL=C HOME="$work/home" \
      man --warnings -l "$page" > "$text" 2> "$work/man.err"; then
    fail "man -l $page failed: $(cat "$work/man.err")"
  fi
  [ ! -s "$work/man.err" ] || fail "man -l $page warns: $(cat "$work/man.err")"
  grep -q "^${tool^^}(1) " "$text" || fail "$tool(1): no title line"
  grep -qE "^ +$tool +- +[a-z]" "$text" || fail "$tool(1): no NAME line"
  local heading
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "$heading" "$text" || fail "$tool(1): no $heading section"
  done
}

# The desktop entry valid, its program and its icon in the package.
check_desktop_entry() {
  local entry=$root/usr/share/applications/pravex.desktop program icon
  desktop-file-validate "$entry" > "$work/validate" 2>&1 || fail "desktop-file-validate: $(cat "$work/validate")"
  program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -n "$program" ] && [ -x "$root/usr/bin/$program" ] || fail "the entry's program '$program' is not in /usr/bin"
  compgen -G "$root/usr/share/icons/hicolor/*/apps/$icon.*" > /dev/null || fail "the entry's icon '$icon' is not in the package"
}

deb=$(make_package)
dpkg-deb -x "$deb" "$root"
mkdir -p "$work/run" "$work/home"
version=$(dpkg-deb -f "$deb" Version)
check_contents "$deb"
check_depends "$deb"
check_desktop_entry
for tool in "${tools[@]}"; do
  page=$root/usr/share/man/man1/$tool.1.gz
  check_version "$tool" "$version"
  check_rendering "$tool" "$page"
  check_exit_statuses "$tool" "$page"
  check_examples "$tool" "$page"
done
if [ "$failures" -ne 0 ]; then
  echo "test-package: $failures failures in $(basename "$deb")" >&2
  exit 1
fi
echo "test-package: $(basename "$deb") checked"
