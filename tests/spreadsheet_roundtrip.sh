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
#    (decimal commas), as UTF-16 text and as semicolon CSV in UTF-8 without
#    a byte-order mark; then, with the second record's name typed on two
#    lines, as tab-separated text again (tests/spreadsheet_save.py).
# 3. Each saved file is written with Vist_COM into an instrument that held
#    other records, read back with Vist_COM and compared with vist_diff
#    against the first read; and the window's loader takes it to the same
#    records as the first read (build/tests/load_compare).
# 4. The sheet with the name on two lines is written: that one row is
#    refused, naming its line and record, and leaves its record as it was;
#    every other record is written where it belongs (nothing moves).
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

echo "== one spreadsheet run saves five files"
start=$SECONDS
/usr/bin/python3 "$HERE/spreadsheet_save.py" "$ORIGINAL" "$TMP/sheet" "$TMP/profile" 2>"$TMP/office.err" ||
    { cat "$TMP/office.err" >&2; fail "the spreadsheet program did not save the file"; }
echo "   saved in $((SECONDS - start)) s"
grep -q ';' "$TMP/sheet/semicolon.csv" || fail "semicolon.csv holds no semicolon"
grep -q '1,767146' "$TMP/sheet/semicolon.csv" || fail "semicolon.csv has no decimal comma"
[ "$(head -c 2 "$TMP/sheet/utf16.txt" | od -An -tx1 | tr -d ' ')" = "fffe" ] ||
    fail "utf16.txt does not start with the UTF-16 LE byte-order mark"
[ "$(head -c 3 "$TMP/sheet/utf8.csv" | od -An -tx1 | tr -d ' ')" != "efbbbf" ] ||
    fail "utf8.csv starts with a byte-order mark: the case without one is not tested"
if ! iconv -f utf-8 -t utf-8 "$TMP/sheet/utf8.csv" >/dev/null || ! LC_ALL=C grep -q $'[\x80-\xff]' "$TMP/sheet/utf8.csv"; then
    fail "utf8.csv is not UTF-8 with letters"
fi

for shape in tab.txt semicolon.csv utf16.txt utf8.csv; do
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
echo "== multiline.txt: a name typed on two lines"
work=$TMP/write-multiline
mkdir -p "$work"
cp "$TMP/sheet/multiline.txt" "$work/To_Vistemar.txt"
sim_start "$TMP/sim.out" "$TMP/sim.err" "$BUILD/vist_sim" --no-pace --records "$TMP/before.txt" ||
    fail "the simulator did not start"
status=0
(cd "$work" && "$BUILD/Vist_COM" "$SIM_PORT" "W:1:$COUNT" </dev/null >write.txt) || status=$?
[ $status -eq 7 ] || { iconv -f cp1251 -t utf-8 "$work/write.txt" >&2; fail "multiline.txt: Vist_COM W ended with status $status, not 7"; }
# The console writes UTF-8 or CP1251, as its locale asks.
{ cat "$work/write.txt"; iconv -f cp1251 -t utf-8 "$work/write.txt" 2>/dev/null || true; } |
    grep -q 'Строка 3: в названии перевод строки (ячейка из нескольких строк) - не передана, запись 2 не изменена' ||
    { iconv -f cp1251 -t utf-8 "$work/write.txt" >&2; fail "multiline.txt: the row was not refused as its own line 3, record 2"; }
status=0
(cd "$work" && "$BUILD/Vist_COM" "$SIM_PORT" "R:1:$COUNT" </dev/null >read.txt) || status=$?
[ $status -eq 0 ] || fail "multiline.txt: Vist_COM R ended with status $status"
stop_sim
# What the instrument must hold: the first read, but record 2 as it was before.
awk 'FNR == NR { if (FNR == 3) kept = $0; next } FNR == 3 { print kept; next } { print }' \
    "$TMP/before.txt" "$ORIGINAL" >"$work/expected.txt"
status=0
"$BUILD/vist_diff" "$work/expected.txt" "$work/From_Vistemar.txt" >"$work/diff.txt" 2>&1 || status=$?
[ $status -eq 0 ] || { iconv -f cp1251 -t utf-8 "$work/diff.txt" >&2; fail "multiline.txt: a record moved or changed"; }
echo "   refused as one row, nothing moved: $(cat "$work/diff.txt")"
echo "spreadsheet round trip: all shapes came back"
