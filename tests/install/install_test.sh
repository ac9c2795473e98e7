#!/usr/bin/env bash
# Installs a built tree into a scratch root with DESTDIR, then builds the
# Debian package as `make deb` does and unpacks it into another; checks that
# both hold the program, a valid menu entry and software-centre entry, the
# icons, a man page that renders, the licence and change log, that the
# package's fields are right and that lintian finds nothing to object to. As
# root, also that `make install` installs a built tree without building.
#   install_test.sh BUILD_DIR PROJECT_VERSION SCRATCH_PARENT SOURCE_DIR
set -euo pipefail

build_dir=$1
version=$2
scratch=$(mktemp -d "$3/install-test.XXXXXX")
source_dir=$4
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for tool in desktop-file-validate man mandoc appstreamcli dpkg-deb dpkg-parsechangelog cpack; do
  command -v "$tool" >/dev/null || { echo "install_test: $tool is missing (scripts/install-deps test)" >&2; exit 1; }
done

icon_sizes=(16 32 48 64 128 256)
metainfo_id=invalid.tolvane.Tolvane

# The files below PREFIX, nothing more; the package adds lintian's overrides.
expected_files() {
  local prefix=$1 what=$2 size
  printf '%s\n' \
    "$prefix/bin/tolvane" \
    "$prefix/libexec/tolvane/tolvane-header-reader" \
    "$prefix/share/applications/tolvane.desktop" \
    "$prefix/share/metainfo/$metainfo_id.metainfo.xml" \
    "$prefix/share/icons/hicolor/scalable/apps/tolvane.svg" \
    "$prefix/share/man/man1/tolvane.1.gz" \
    "$prefix/share/doc/tolvane/copyright" \
    "$prefix/share/doc/tolvane/changelog.gz"
  for size in "${icon_sizes[@]}"; do
    echo "$prefix/share/icons/hicolor/${size}x$size/apps/tolvane.png"
  done
  [[ "$what" != package ]] || echo "$prefix/share/lintian/overrides/tolvane"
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
  want=$(expected_files "$prefix" "$what" | sort)
  [[ "$got" == "$want" ]] || fail "$what: installed files differ:"$'\n'"$(diff <(echo "$want") <(echo "$got") || true)"

  local bin=$base/bin/tolvane program
  for program in "$bin" "$base/libexec/tolvane/tolvane-header-reader"; do
    [[ -x "$program" ]] || fail "$what: $program is not executable"
    [[ "$(head -c 4 "$program" | od -An -c | tr -d ' ')" == '177ELF' ]] || fail "$what: $program is not an ELF file"
  done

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

  # Icons: an SVG document and a PNG of each size (width and height are the
  # first two big-endian words of the IHDR chunk, at byte 16).
  local svg=$base/share/icons/hicolor/scalable/apps/tolvane.svg
  if ! grep -q '<svg[[:space:]]' "$svg" || ! grep -q '</svg>' "$svg"; then
    fail "$what: $svg is no SVG document"
  fi
  local size png
  for size in "${icon_sizes[@]}"; do
    png=$base/share/icons/hicolor/${size}x$size/apps/tolvane.png
    [[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] || { fail "$what: $png is no PNG"; continue; }
    [[ "$(od -An -tu4 --endian=big -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //;s/ $//')" == "$size $size" ]] \
      || fail "$what: $png is not ${size}x$size"
  done

  # Software-centre entry: valid, naming the menu entry, and of this version.
  local metainfo=$base/share/metainfo/$metainfo_id.metainfo.xml
  if ! out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
    fail "$what: appstreamcli validate:"$'\n'"$out"
  fi
  grep -q '<launchable type="desktop-id">tolvane.desktop</launchable>' "$metainfo" \
    || fail "$what: the metainfo does not launch tolvane.desktop"
  [[ "$(grep -m1 -o '<release version="[^"]*"' "$metainfo")" == "<release version=\"$version\"" ]] \
    || fail "$what: the newest release in the metainfo is not $version"

  # Licence and change log: the licence as in LICENSE, the change log's
  # newest entry of this version.
  local doc=$base/share/doc/tolvane
  grep -qx 'Copyright: 2026 The Tolvane authors' "$doc/copyright" || fail "$what: copyright lacks its holder"
  [[ "$(sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 | sed 's/^ //;s/^\.$//')" \
     == "$(tail -n +5 "$source_dir/LICENSE")" ]] || fail "$what: the licence text in copyright differs from LICENSE"
  [[ "$(gzip -dc "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)" == "$version" ]] \
    || fail "$what: the change log's newest entry is not $version"

  # Man page: renders without a warning in both formatters (mandoc parses
  # the date, too) and tells what the user needs to know.
  local man=$base/share/man/man1/tolvane.1.gz page err
  page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" 2>"$scratch/man.err") || fail "$what: man -l failed"
  err=$(cat "$scratch/man.err")
  [[ -z "$err" ]] || fail "$what: man -l warned: $err"
  if ! err=$(mandoc -T lint "$man" 2>&1) || [[ -n "$err" ]]; then
    fail "$what: mandoc -T lint: $err"
  fi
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

# 2. The Debian package as `make deb` builds it (Debian's flags, a tree of
# its own), beside the scratch roots, never in the source tree.
deb_build=$scratch/deb-build
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$source_dir" deb DEB_BUILD="$deb_build" JOBS=2 \
  >"$scratch/deb.log" 2>&1 || { cat "$scratch/deb.log" >&2; fail "make deb failed"; exit 1; }
debs=("$deb_build"/*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { fail "make deb made ${#debs[@]} packages"; exit 1; }
deb=${debs[0]}

[[ "$(dpkg-deb -f "$deb" Package)" == tolvane ]] || fail "Package is not tolvane"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "Version is not $version"
[[ "$(dpkg-deb -f "$deb" Architecture)" == "$(dpkg --print-architecture)" ]] || fail "Architecture is wrong"
# Package names of Depends, without version constraints.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n' | sed 's/(.*//;s/[[:space:]]//g' | sort -u)
for pkg in libgtk2.0-0 binutils libclang1-14 libclang-common-14-dev; do
  grep -qx "$pkg" <<<"$depends" || fail "Depends lacks $pkg: $(dpkg-deb -f "$deb" Depends)"
done
if owners=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"') && [[ -n "$owners" ]]; then
  fail "files not owned by root:"$'\n'"$owners"
fi

[[ "$(dpkg-deb -f "$deb" Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] \
  || fail "Maintainer has no e-mail address: $(dpkg-deb -f "$deb" Maintainer)"

dpkg -x "$deb" "$scratch/debroot"
check_tree "$scratch/debroot" /usr "package"

# lintian: no error, no warning, and none of the notes about hardening or
# stripping. Its two overrides are in data/tolvane.lintian-overrides.
if command -v lintian >/dev/null; then
  tags=$(lintian --display-info --tag-display-limit 0 "$deb" 2>/dev/null) || true
  bad=$(grep -E '^[EW]: |^I: [^ ]+ (hardening-|binary-has-unneeded-section|unstripped-)' <<<"$tags" || true)
  [[ -z "$bad" ]] || fail "lintian:"$'\n'"$bad"
  echo "lintian: ${tags:-no tags}"
else
  echo "install_test: lintian is not installed; the package went unchecked by it"
fi

# 3. `sudo make install`: as root the Makefile installs what `make build`
# made, and neither fetches packages nor builds (which would leave files of
# root's in the user's tree). With nothing built it says so and stops.
if [[ $(id -u) -eq 0 ]]; then
  make_here=(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -C "$source_dir")
  plan=$("${make_here[@]}" -n install BUILD="$build_dir" DESTDIR="$scratch/sudo-root")
  if grep -q -e install-deps -e '--build' <<<"$plan"; then
    fail "make install as root would fetch packages or build:"$'\n'"$plan"
  fi
  "${make_here[@]}" install BUILD="$build_dir" DESTDIR="$scratch/sudo-root" PREFIX=/usr/local \
    >"$scratch/sudo.log" 2>&1 || { cat "$scratch/sudo.log" >&2; fail "make install as root failed"; }
  check_tree "$scratch/sudo-root" /usr/local "make install as root"

  if "${make_here[@]}" install BUILD="$scratch/never-built" DESTDIR="$scratch/nothing-root" \
       >"$scratch/unbuilt.log" 2>&1; then
    fail "make install as root with nothing built succeeded"
  fi
  grep -q "run 'make build' first" "$scratch/unbuilt.log" || fail "make install did not say what to do: $(cat "$scratch/unbuilt.log")"
  [[ ! -e "$scratch/never-built" && ! -e "$scratch/nothing-root" ]] || fail "make install with nothing built created files"
else
  echo "install_test: not root, so the checks of 'sudo make install' are skipped"
fi

if [[ $failures -ne 0 ]]; then
  echo "install_test: $failures check(s) failed" >&2
  exit 1
fi
echo "install_test: all checks passed"
