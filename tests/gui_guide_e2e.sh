#!/bin/bash
# F1 in the installed window opens the installed guide: Vist_Link installed
# from the build tree (cmake --install into a scratch root, as the package
# installs it), started on a virtual X server (run under xvfb-run) with a
# stand-in xdg-open first on its PATH that writes down the arguments it was
# started with.
#
#   gui_guide_e2e.sh BUILD_DIR SCREENSHOT_DIR
#
# 1. F1: the stand-in is started with one argument, the installed
#    PREFIX/share/doc/vistemar/guide/index.html, which exists; no box comes;
#    LogFile.txt names the file opened;
# 2. the guide taken away: F1 brings the box "ОШИБКА" naming the missing
#    file, the stand-in is not started;
# 3. the guide back, but no xdg-open on the PATH: F1 brings the box
#    "ОШИБКА" saying the guide did not open and why.
# Screenshots of the boxes go to SCREENSHOT_DIR (guide_*.png).  Any failed
# check ends the script with status 1 and a message naming the step.

# shellcheck disable=SC2317  # cleanup runs from a trap

set -u
SCRIPTS=$(dirname "$0")/../scripts
# shellcheck source=scripts/sim-lib.sh
. "$SCRIPTS/sim-lib.sh"
# shellcheck source=tests/xdo-lib.sh
. "$(dirname "$0")/xdo-lib.sh"

need_args 2 "BUILD_DIR SCREENSHOT_DIR" "$@"
BUILD=$(realpath "$1")
need_file "$BUILD/CMakeCache.txt"
need_display
need_tools xdotool import cmake
SHOTS=$(shots_dir "$2") || exit 1
rm -f "$SHOTS"/guide_*.png

WAIT=20
WAIT_LONG=20
WRAPPER=()
driver_start vist_guide_e2e

fail() { fail_with_screen guide_FAILED.png "$@"; }

# shellcheck source=tests/link-driver.sh
. "$(dirname "$0")/link-driver.sh"

# The stand-in opener: each start appends its arguments to OPENED, one
# line each, and a line "--" after them.
OPENER=$TMP/opener
OPENED=$TMP/opened.txt
mkdir -p "$OPENER"
cat >"$OPENER/xdg-open" <<EOF
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done >>"$OPENED"
echo -- >>"$OPENED"
EOF
chmod 755 "$OPENER/xdg-open"
NO_OPENER=$TMP/no-opener
mkdir -p "$NO_OPENER"

press_f1() { keys F1; }

xdotool sleep 86400 &
KEEPER_PID=$!

step "install into a scratch root"
ROOT=$TMP/root
DESTDIR=$ROOT cmake --install "$BUILD" --prefix /usr >"$TMP/install.out" 2>&1 || fail "cmake --install failed"
LINK_EXE=$ROOT/usr/bin/Vist_Link
need_executable "$LINK_EXE"
GUIDE=$ROOT/usr/share/doc/vistemar/guide/index.html
[ -f "$GUIDE" ] || fail "the install put no guide at $GUIDE"

step "F1 opens the installed guide"
start_link "$TMP/run1" PATH="$OPENER:$PATH"
press_f1
eventually grep -qx -- -- "$OPENED" || fail "the opener was not started within $WAIT s"
printf '%s\n--\n' "$GUIDE" >"$TMP/expected_opened.txt"
cmp -s "$TMP/expected_opened.txt" "$OPENED" ||
    fail "the opener was started with:"$'\n'"$(cat "$OPENED")"$'\n'"not with the installed guide $GUIDE alone"
if find_window "ОШИБКА" >/dev/null; then fail "a box \"ОШИБКА\" came up"; fi
close_link
log_has "$TMP/run1" "========== Руководство"
log_has "$TMP/run1" "$GUIDE"

step "no guide installed: F1 names the missing file"
mv "$ROOT/usr/share/doc/vistemar/guide" "$TMP/guide.away"
rm -f "$OPENED"
start_link "$TMP/run2" PATH="$OPENER:$PATH"
press_f1
close_box "ОШИБКА" Return guide_missing_box.png
close_link
log_has "$TMP/run2" "Руководство не найдено: '$GUIDE'"
log_has "$TMP/run2" "Установите программу заново: руководство ставится вместе с ней"
[ ! -e "$OPENED" ] || fail "the opener was started for a guide that is not there: $(cat "$OPENED")"
mv "$TMP/guide.away" "$ROOT/usr/share/doc/vistemar/guide"

step "no xdg-open: F1 says the guide did not open and why"
start_link "$TMP/run3" PATH="$NO_OPENER"
press_f1
close_box "ОШИБКА" Return guide_no_opener_box.png
close_link
log_has "$TMP/run3" "Руководство '$GUIDE' не открылось:"
# The system's reason follows in the locale's words.
log_lines "$TMP/run3" | grep -q '^xdg-open не запускается: .' || fail "LogFile.txt gives no reason why xdg-open did not start"

echo "[$((SECONDS - T0))s] all checks passed; screenshots in $SHOTS"
exit 0
