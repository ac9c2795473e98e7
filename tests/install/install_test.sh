#!/usr/bin/env bash
# Installs a built tree into a scratch root with DESTDIR, then builds the
# Debian package and unpacks it into another; checks that both hold the
# program, a valid menu entry, the icons and a man page that renders, and that
# the package's fields are right.
#   install_test.sh BUILD_DIR PROJECT_VERSION SCRATCH_PARENT
set -euo pipefail

build_dir=$1
version=$2
scratch=$(mktemp -d "$3/install-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for tool in desktop-file-validate man dpkg-deb cpack; do
  command -v "$tool" >/dev/null || { echo "install_test: $tool is missing (scripts/install-deps test)" >&2; exit 1; }
done

# The files below PREFIX, nothing more.
expected_files() {
  printf '%s\n' \
    "$1/bin/tolvane" \
    "$1/share/applications/tolvane.desktop" \
    "$1/share/icons/hicolor/48x48/apps/tolvane.png" \
    "$1/share/icons/hicolor/scalable/apps/tolvane.svg" \
    "$1/share/man/man1/tolvane.1"
}

# Value of KEY in the [Desktop Entry] group of FILE.
desktop_value() {
  sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$1"'=//p}' "$2"
}

# Checks everything installed under ROOT with the prefix PREFIX (absolute).
check_tree() {
  local root=$1 prefix=$2 what=$3
  local base=$root$prefix

  local got want
  got=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\.||' | sort)
  want=$(expected_files "$prefix" | sort)
  [[ "$got" == "$want" ]] || fail "$what: installed files differ:"$'\n'"$(diff <(echo "$want") <(echo "$got") || true)"

  local bin=$base/bin/tolvane
  [[ -x "$bin" ]] || fail "$what: $bin is not executable"
  [[ "$(head -c 4 "$bin" | od -An -c | tr -d ' ')" == '177ELF' ]] || fail "$what: $bin is not an ELF file"

  # Menu entry: valid, in Development, and naming the installed program and icon.
  local desktop=$base/share/applications/tolvane.desktop out
  if ! out=$(desktop-file-validate "$desktop" 2>&1) || [[ -n "$out" ]]; then
    fail "$what: desktop-file-validate: $out"
  fi
  [[ "$(desktop_value Type "$desktop")" == Application ]] || fail "$what: Type is not Application"
  [[ ";$(desktop_value Categories "$desktop")" == *";Development;"* ]] || fail "$what: Categories lacks Development"
  [[ "$(desktop_value Exec "$desktop" | cut -d' ' -f1)" == "$(basename "$bin")" ]] || fail "$what: Exec does not run tolvane"
  [[ "$(desktop_value Icon "$desktop")" == tolvane ]] || fail "$what: Icon is not tolvane"
  [[ "$(desktop_value Terminal "$desktop")" == false ]] || fail "$what: Terminal is not false"

  # Icons: an SVG document and a 48x48 PNG (width and height are the first
  # two big-endian words of the IHDR chunk, at byte 16).
  local svg=$base/share/icons/hicolor/scalable/apps/tolvane.svg
  if ! grep -q '<svg[[:space:]]' "$svg" || ! grep -q '</svg>' "$svg"; then
    fail "$what: $svg is no SVG document"
  fi
  local png=$base/share/icons/hicolor/48x48/apps/tolvane.png
  [[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] || fail "$what: $png is no PNG"
  [[ "$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //;s/ $//')" == "0 0 0 48 0 0 0 48" ]] \
    || fail "$what: $png is not 48x48"

  # Man page: renders without a warning and tells what the user needs to know.
  local man=$base/share/man/man1/tolvane.1 page err
  page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" 2>"$scratch/man.err") || fail "$what: man -l failed"
  err=$(cat "$scratch/man.err")
  [[ -z "$err" ]] || fail "$what: man -l warned: $err"
  local needle
  for needle in 'TOLVANE(1)' "Tolvane $version" NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT 'EXIT STATUS' \
                readelf PATH 'status 0' PureBasic .pbi; do
    [[ "$page" == *"$needle"* ]] || fail "$what: the rendered man page lacks '$needle'"
  done
}

# 1. `cmake --install` with a prefix of its own, staged by DESTDIR.
prefix=/opt/tolvane
DESTDIR=$scratch/root cmake --install "$build_dir" --prefix "$prefix" >"$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
check_tree "$scratch/root" "$prefix" "DESTDIR install"

# 2. The Debian package, built beside the scratch roots, never in the source tree.
cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; exit 1; }
debs=("$scratch"/pkg/*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { fail "cpack made ${#debs[@]} packages"; exit 1; }
deb=${debs[0]}

[[ "$(dpkg-deb -f "$deb" Package)" == tolvane ]] || fail "Package is not tolvane"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "Version is not $version"
[[ "$(dpkg-deb -f "$deb" Architecture)" == "$(dpkg --print-architecture)" ]] || fail "Architecture is wrong"
# Package names of Depends, without version constraints.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n' | sed 's/(.*//;s/[[:space:]]//g' | sort -u)
for pkg in libgtk2.0-0 binutils; do
  grep -qx "$pkg" <<<"$depends" || fail "Depends lacks $pkg: $(dpkg-deb -f "$deb" Depends)"
done
if owners=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"') && [[ -n "$owners" ]]; then
  fail "files not owned by root:"$'\n'"$owners"
fi

dpkg -x "$deb" "$scratch/debroot"
check_tree "$scratch/debroot" /usr "package"

if [[ $failures -ne 0 ]]; then
  echo "install_test: $failures check(s) failed" >&2
  exit 1
fi
echo "install_test: all checks passed"
