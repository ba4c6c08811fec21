#!/usr/bin/env bash
# Reads back the resources of the Windows programs and of the installer and
# checks them: what Explorer, the task bar and "Programs and Features" show,
# and what Windows reads from the manifest.
#
#   check-win-resources.sh VERSION ICON.ico PROGRAM.exe... [--installer SETUP.exe]
#
# Each program must carry the icon ICON.ico (the same pictures), version information (product "Vistemar",
# FileVersion and ProductVersion VERSION, its own OriginalFilename, a
# description and a copyright) and the application manifest: Windows 7, 8,
# 8.1 and 10/11 as supported systems, Common Controls 6, no elevation, and
# no DPI-awareness setting (the window's toolkit sets that itself).  The
# installer must carry the same icon and the product's version.  Tools: wrestool
# (icoutils) and x86_64-w64-mingw32-windres.  Exits 1 at the first failed
# check, naming it.
set -euo pipefail

if (($# < 3)); then
  echo "usage: $0 VERSION ICON.ico PROGRAM.exe... [--installer SETUP.exe]" >&2
  exit 2
fi
version=$1
icon=$2
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "check-win-resources: $exe: $*" >&2
  exit 1
}

# The resource types in $exe (wrestool's listing).
has_type() { wrestool -l "$exe" | grep -q -- "--type=$1 "; }

# The pictures of icon file $1 as PNG files in folder $2, named by their
# place and size.
icon_pictures() {
  rm -rf "$2"
  mkdir -p "$2"
  cp "$1" "$2/icon.ico"
  icotool -x -o "$2" "$2/icon.ico" && rm "$2/icon.ico"
}

# $exe carries the pictures of $icon.
check_icon() {
  has_type 14 || fail "no icon"
  wrestool -x -t 14 -o "$tmp/exe.ico" "$exe" || fail "the icon cannot be extracted"
  icon_pictures "$icon" "$tmp/want"
  icon_pictures "$tmp/exe.ico" "$tmp/have"
  diff -r "$tmp/want" "$tmp/have" >/dev/null || fail "the icon is not $icon"
}

# The version information of $exe, decompiled.
version_info() {
  x86_64-w64-mingw32-windres -J coff -i "$exe" -O rc 2>/dev/null |
    sed -n '/VERSIONINFO/,/^END/p'
}

# want_value KEY VALUE: the version information holds KEY with VALUE
# (a pattern; the value as windres prints it, in quotes).
want_value() {
  grep -Eq "VALUE \"$1\", L?\"$2\"" <<<"$info" || fail "no $1 matching \"$2\" in the version information"
}

check_version() {
  has_type 16 || fail "no version information"
  info=$(version_info)
  want_value ProductName Vistemar
  want_value ProductVersion "${version//./\\.}"
}

check_program() {
  check_icon
  check_version
  want_value FileVersion "${version//./\\.}"
  want_value OriginalFilename "$(basename "$exe")"
  want_value FileDescription '.+'
  want_value LegalCopyright '.+'
  has_type 24 || fail "no application manifest"
  local manifest
  manifest=$(wrestool -x --raw -t 24 -n 1 "$exe")
  local id
  for id in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
            1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    grep -q "<supportedOS Id=\"{$id}\"/>" <<<"$manifest" || fail "the manifest lacks supportedOS $id"
  done
  grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$manifest" ||
    fail "the manifest does not ask for Common Controls 6"
  grep -q '<requestedExecutionLevel level="asInvoker"' <<<"$manifest" || fail "the manifest asks for elevation"
  if grep -Eq '<(dpiAware|dpiAwareness)[ >]' <<<"$manifest"; then
    fail "the manifest sets DPI awareness, which the window's toolkit sets itself"
  fi
  echo "check-win-resources: $exe: icon, version $version, manifest"
}

installer=false
for exe in "$@"; do
  if [[ $exe == --installer ]]; then
    installer=true
    continue
  fi
  [[ -f $exe ]] || fail "no such file"
  if $installer; then
    check_icon
    check_version
    echo "check-win-resources: $exe: icon, version $version"
  else
    check_program
  fi
done
