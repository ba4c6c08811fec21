#!/usr/bin/env bash
# Runs the Windows builds under Wine: the package's contents, the console
# tool against the simulated instrument (build/tests/wine_tests), the
# Windows code-page and port-discovery checks, and the window program
# driven like a user on a virtual X server (tests/wine_gui.sh, screenshots
# into build/screenshots/), and the installer: installed, its shortcuts
# used and uninstalled (tests/wine_install.sh), then a newer one installed
# over it (tests/wine_upgrade.sh, which makes the newer with makensis).
# The two programs run are
# the x86-64 exes taken out of the package, as a user gets them.  Needs the
# Linux build (build/) and the cross-builds, package and installer of
# .ci/cross-build.  Creates a Wine prefix of its own.  Last, the installer's
# pictures that the drivers took are checked against the user's guide's
# (scripts/guide-pictures.sh --windows --check).
#
#   wine-tests.sh [PART...]
#
# runs all, or only the parts named: checks (the console tool, the
# code-page, port-discovery and file-name checks), window, install,
# upgrade, pictures (which needs the screenshots of install and upgrade).
# The package is always unpacked and its contents checked.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
PARTS=(checks window install upgrade pictures)
for p in "$@"; do
  [[ " ${PARTS[*]} " == *" $p "* ]] || { echo "usage: $0 [${PARTS[*]}]..." >&2; exit 2; }
done
WANTED=("$@")
# part NAME: is the part NAME to run?
part() { ((${#WANTED[@]} == 0)) || [[ " ${WANTED[*]} " == *" $1 "* ]]; }

export WINEPREFIX=${WINEPREFIX:-$root/build-wine/prefix}
export WINEDEBUG=-all
# The prefix's user is a Russian user with a Cyrillic name, so that the
# programs run under a Cyrillic profile folder (C:\users\Иван).  Wine takes
# the name from USER and maps Unix names with the locale's character set,
# which must therefore be UTF-8.  Wine's desktop integration stays off: it
# would write menu entries into the real home folder.
export USER=Иван LOGNAME=Иван LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
unset DISPLAY
profile=$WINEPREFIX/drive_c/users/$USER
mkdir -p "$(dirname "$WINEPREFIX")"
if [[ -f $WINEPREFIX/system.reg && ! -d $profile ]]; then
  echo "== the Wine prefix $WINEPREFIX has another user: made again"
  rm -rf "$WINEPREFIX"
fi
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "== creating the Wine prefix $WINEPREFIX"
  # The prefix must exist before any COM link is made in dosdevices.
  wine wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# Wine links the profile's Documents and Desktop to the Unix home folder;
# the tests' files (the installer's working folder) stay inside the prefix.
for d in Desktop Documents Downloads Music Pictures Videos; do
  if [[ -L $profile/$d ]]; then rm "$profile/$d" && mkdir "$profile/$d"; fi
done
# The prefix lasts from run to run; the window program's remembered
# settings (the toolkit's user preferences, in the prefix's application
# data) must not, so that every run starts with none stored.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/vistemar \
       "$WINEPREFIX"/drive_c/users/*/"Application Data"/vistemar
# One persistent server for all runs: each start then costs little.
wineserver -p 2>/dev/null
trap 'wineserver -k 2>/dev/null || true' EXIT

echo "== the Windows package"
package=build-win64/Vistemar-windows.zip
# The programs and notes, and the user's guide as docs/guide/ holds it.
want=$( (printf '%s\n' README_RU.txt Vist_COM.exe Vist_COM_32bit_comma.exe Vist_Link.exe
        cd docs && find guide -type f \( -name '*.html' -o -name '*.css' -o -name '*.png' \)) | LC_ALL=C sort)
have=$(unzip -Z1 "$package" | grep -v '/$' | LC_ALL=C sort)
if [[ $have != "$want" ]]; then
  echo "wine-tests: $package holds:"$'\n'"$have"$'\n'"instead of:"$'\n'"$want" >&2
  exit 1
fi
unpacked=$root/build-wine/package
rm -rf "$unpacked"
unzip -q "$package" -d "$unpacked"
file -b "$unpacked/Vist_COM_32bit_comma.exe" | grep '^PE32 executable .*Intel 80386' >/dev/null || {
  echo "wine-tests: Vist_COM_32bit_comma.exe is not a 32-bit exe" >&2; exit 1; }
grep -q 'Vist_Link.exe' "$unpacked/README_RU.txt" || {
  echo "wine-tests: README_RU.txt does not tell of Vist_Link.exe" >&2; exit 1; }
diff -r docs/guide "$unpacked/guide" >&2 || {
  echo "wine-tests: the package's guide is not docs/guide/" >&2; exit 1; }

if part checks; then
  echo "== code-page conversion (Windows)"
  wine build-win64/codepage_win_test.exe
  echo "== the console's stop requests (Windows): a closed window, a log-off, a shutdown"
  wine build-win64/console_win_test.exe
  echo "== port discovery (Windows)"
  wine build-win64/discovery_win_test.exe
  echo "== file names in UTF-8 (Windows), under the Cyrillic profile folder"
  rm -rf "$profile/Documents/Кабели"
  mkdir -p "$profile/Documents/Кабели"
  (cd "$profile/Documents" && VIST_FILES_CHECK='трасса Ω.txt' wine "$root/build-win64/files_check.exe" Кабели 'Кабели Ω')

  echo "== Vist_COM.exe against the simulated instrument"
  VIST_WIN_EXE=$unpacked/Vist_COM.exe \
  VIST_WIN_COMMA_EXE=$root/build-win64-comma/Vist_COM.exe \
    build/tests/wine_tests
fi

if part window; then
  echo "== Vist_Link.exe driven like a user"
  # A Wine session of its own, started with the display: the console runs
  # above had none.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  xvfb-run -a -s "-screen 0 1024x768x24" \
    bash tests/wine_gui.sh "$unpacked/Vist_Link.exe" build/vist_sim build/Vist_COM build-win64/open_probe.exe \
      build/screenshots
fi

if part install; then
  echo "== the installer: its pages, shortcuts, the guide and Vist_Link from their shortcuts, F1, silent uninstall"
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  xvfb-run -a -s "-screen 0 1024x768x24" \
    bash tests/wine_install.sh build-win64/Vistemar-setup-x64.exe "$unpacked" build-win64/lnk_info.exe \
      build-win64/open_probe.exe build/screenshots
fi

if part upgrade; then
  echo "== the installer over an installed version: the user's files kept, a running Vist_Link waited for"
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  xvfb-run -a -s "-screen 0 1024x768x24" \
    bash tests/wine_upgrade.sh build-win64/Vistemar-setup-x64.exe "$unpacked" build-win64/resources/vist_link.ico build/screenshots
fi

if part pictures; then
  echo "== the installer's pages in the user's guide are what the installer shows"
  scripts/guide-pictures.sh --windows --check build/screenshots
fi
