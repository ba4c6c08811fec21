#!/bin/bash
# A catalogue edited in a spreadsheet comes back exactly: the round trip
# through LibreOffice Calc (headless) that a technician makes.
#
#   spreadsheet_roundtrip.sh BUILD_DIR
#
# 1. The simulated instrument holds tests/data/spreadsheet_catalogue.txt
#    (names with commas, quotes, a semicolon, blanks, an empty name; every
#    metal); Vist_COM reads it into From_Vistemar.txt.
# 2. One run of the spreadsheet program opens that file and saves it as
#    tab-separated text, as semicolon CSV in CP1251 with the Russian locale
#    (decimal commas) and as UTF-16 text (tests/spreadsheet_save.py).
# 3. Each saved file is written with Vist_COM into an instrument that held
#    other records, read back with Vist_COM and compared with vist_diff
#    against the first read; and the window's loader takes it to the same
#    records as the first read (build/tests/load_compare).
#
# Any failed check ends the script with status 1 and says which.

set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/sim-lib.sh
. "$HERE/../scripts/sim-lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
BUILD=$(realpath "$1")
for exe in Vist_COM vist_sim vist_diff tests/load_compare; do
    [ -x "$BUILD/$exe" ] || { echo "FAIL: $BUILD/$exe is not built" >&2; exit 1; }
done
command -v soffice >/dev/null || { echo "FAIL: soffice is not installed (scripts/setup.sh)" >&2; exit 1; }

TMP=$(mktemp -d /tmp/vist_sheet.XXXXXX)
SIM_PID=""
stop_sim() {
    if [ -n "$SIM_PID" ]; then
        kill "$SIM_PID" 2>/dev/null || true
        wait "$SIM_PID" 2>/dev/null || true
        SIM_PID=""
    fi
}
cleanup() {
    stop_sim
    rm -rf "$TMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

COUNT=8
mkdir -p "$TMP/read" "$TMP/sheet"

echo "== read the catalogue from the instrument"
sim_start "$TMP/sim.out" "$TMP/sim.err" "$BUILD/vist_sim" --no-pace \
    --records "$HERE/data/spreadsheet_catalogue.txt" || fail "the simulator did not start"
(cd "$TMP/read" && "$BUILD/Vist_COM" "$SIM_PORT" "R:1:$COUNT" </dev/null >out.txt) ||
    fail "Vist_COM R ended with status $?"
stop_sim
ORIGINAL=$TMP/read/From_Vistemar.txt

# What the instruments written to hold before: the same lines under other
# names and with other diameters and twists.
awk -F '\t' 'BEGIN { OFS = "\t" } NR > 1 { $1 = "old " NR; $2 = "9.000000"; $9 = "1.900000" } { print }' \
    "$ORIGINAL" >"$TMP/before.txt"

echo "== one spreadsheet run saves three shapes"
start=$SECONDS
/usr/bin/python3 "$HERE/spreadsheet_save.py" "$ORIGINAL" "$TMP/sheet" "$TMP/profile" 2>"$TMP/office.err" ||
    { cat "$TMP/office.err" >&2; fail "the spreadsheet program did not save the file"; }
echo "   saved in $((SECONDS - start)) s"
grep -q ';' "$TMP/sheet/semicolon.csv" || fail "semicolon.csv holds no semicolon"
grep -q '1,767146' "$TMP/sheet/semicolon.csv" || fail "semicolon.csv has no decimal comma"
[ "$(head -c 2 "$TMP/sheet/utf16.txt" | od -An -tx1 | tr -d ' ')" = "fffe" ] ||
    fail "utf16.txt does not start with the UTF-16 LE byte-order mark"

for shape in tab.txt semicolon.csv utf16.txt; do
    echo "== $shape"
    work=$TMP/write-$shape
    mkdir -p "$work"
    cp "$TMP/sheet/$shape" "$work/To_Vistemar.txt"
    sim_start "$TMP/sim.out" "$TMP/sim.err" "$BUILD/vist_sim" --no-pace --records "$TMP/before.txt" ||
        fail "the simulator did not start"
    status=0
    (cd "$work" && "$BUILD/Vist_COM" "$SIM_PORT" "W:1:$COUNT" </dev/null >write.txt) || status=$?
    [ $status -eq 0 ] || { iconv -f cp1251 -t utf-8 "$work/write.txt" >&2; fail "$shape: Vist_COM W ended with status $status"; }
    status=0
    (cd "$work" && "$BUILD/Vist_COM" "$SIM_PORT" "R:1:$COUNT" </dev/null >read.txt) || status=$?
    [ $status -eq 0 ] || fail "$shape: Vist_COM R ended with status $status"
    stop_sim
    status=0
    "$BUILD/vist_diff" "$ORIGINAL" "$work/From_Vistemar.txt" >"$work/diff.txt" 2>&1 || status=$?
    [ $status -eq 0 ] || { iconv -f cp1251 -t utf-8 "$work/diff.txt" >&2; fail "$shape: the instrument holds other records"; }
    echo "   written and read back: $(cat "$work/diff.txt")"
    status=0
    "$BUILD/tests/load_compare" "$ORIGINAL" "$TMP/sheet/$shape" >"$work/load.txt" || status=$?
    [ $status -eq 0 ] || { cat "$work/load.txt" >&2; fail "$shape: the window's loader took other records"; }
    echo "   window's loader: $(cat "$work/load.txt")"
done
echo "spreadsheet round trip: all shapes came back"
