#!/usr/bin/env bash
# Runs the Windows builds under Wine: the console tool against the
# simulated instrument (build/tests/wine_tests), and the Windows code-page
# and port-discovery checks.  Needs the Linux build (build/) and the
# cross-builds of .ci/cross-build.  Creates a Wine prefix of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

export WINEPREFIX=${WINEPREFIX:-$root/build-wine/prefix}
export WINEDEBUG=-all
unset DISPLAY
mkdir -p "$(dirname "$WINEPREFIX")"
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "== creating the Wine prefix $WINEPREFIX"
  # The prefix must exist before any COM link is made in dosdevices.
  wine wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# The prefix lasts from run to run; the window program's remembered
# settings (the toolkit's user preferences, in the prefix's application
# data) must not, so that every run starts with none stored.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/vistemar \
       "$WINEPREFIX"/drive_c/users/*/"Application Data"/vistemar
# One persistent server for all runs: each start then costs little.
wineserver -p 2>/dev/null
trap 'wineserver -k 2>/dev/null || true' EXIT

echo "== code-page conversion (Windows)"
wine build-win64/codepage_win_test.exe
echo "== port discovery (Windows)"
wine build-win64/discovery_win_test.exe

echo "== Vist_COM.exe against the simulated instrument"
VIST_WIN_EXE=$root/build-win64/Vist_COM.exe \
VIST_WIN_COMMA_EXE=$root/build-win64-comma/Vist_COM.exe \
  build/tests/wine_tests
