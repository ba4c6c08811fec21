# shellcheck shell=bash
# Driving Vist_Link on Linux (source this file after tests/xdo-lib.sh and
# scripts/sim-lib.sh): tests/gui_e2e.sh checks the window with it, and
# scripts/guide-pictures.sh takes the user's guide's pictures with it.
#
# How this works: the driver sets LINK_EXE and SIM_EXE (the programs), TMP
# (its scratch folder), SHOTS (where screenshots go), SCRIPTS (the
# scripts/ folder), WAIT and WAIT_LONG (seconds for what should happen at
# once and for a transfer), WRAPPER (an array put in front of Vist_Link,
# may be empty) and defines fail; the functions below set LINK_PID, MAIN
# (the main window's id), SIM_PID and PTY.  Widget positions are "x y"
# pairs in the main window's coordinates, split into two arguments on
# purpose (click $SEARCH).
# shellcheck disable=SC2086,SC2154

TITLE="Vistemar <-> ПК (версия 2.0 от 9.11.2026)"

# ---------------------------------------------------------------------------
# Windows.  FLTK 1.3 puts the UTF-8 title into WM_NAME typed as a Latin-1
# STRING; xdotool converts that to the locale's encoding before it matches
# a --name pattern, so a Cyrillic title never matches as written.  Windows
# are found instead among the visible windows of our process by comparing
# the name that getwindowname prints (the raw bytes) with the exact title.

# The visible windows of the running Vist_Link.
window_ids() { xdo search --onlyvisible --pid "$LINK_PID" 2>/dev/null; }

# Waits up to $2 seconds for the window named $1 and prints its id.  A box
# "ОШИБКА" that comes up instead ends the run (unless that is the awaited one).
wait_window() {
    local title=$1 limit=$2 w end=$((SECONDS + $2))
    while [ $SECONDS -lt $end ]; do
        kill -0 "$LINK_PID" 2>/dev/null || {
            echo "Vist_Link exited while waiting for \"$title\"" >"$TMP/exited"
            return 1
        }
        if w=$(find_window "$title"); then
            echo "$w"
            return 0
        fi
        if [ "$title" != "ОШИБКА" ] && find_window "ОШИБКА" >/dev/null; then
            fail "an \"ОШИБКА\" box came up while waiting for \"$title\" (see the screenshot)"
        fi
        sleep 0.1
    done
    fail "no window \"$title\" within $limit s"
}

# Closes the message box titled $1 with key $2 (Return by default) and
# checks that it has gone.  $3 names a screenshot to take of it first.
close_box() {
    local title=$1 key=${2:-Return} shot=${3:-} limit=${4:-$WAIT} b
    b=$(wait_window "$title" "$limit") || check_exited
    sleep 0.2   # let the box draw its text before the picture
    [ -n "$shot" ] && screenshot "$shot"
    xdo windowfocus --sync "$b" key "$key" || fail "could not press $key in the \"$title\" box"
    wait_gone "$b" "the \"$title\" box"
}

# Reports the end of a Vist_Link that went away while a window was awaited.
check_exited() {
    local rc
    [ -f "$TMP/exited" ] || exit 1
    wait "$LINK_PID"
    rc=$?
    fail "$(cat "$TMP/exited") (exit status $rc)"
}

# The main window: waits for it, and gives it the keyboard.
wait_main() {
    MAIN=$(wait_window "$TITLE" "$WAIT") || check_exited
}
focus_main() {
    xdo windowfocus --sync "$MAIN" || fail "could not focus the main window"
}

# A left click at window coordinates of the main window.
click() {
    xdo mousemove --window "$MAIN" "$1" "$2" click 1 || fail "click at $1,$2 failed"
    sleep 0.2
}

# Replaces the text of the input field at $1,$2 with $3 and leaves it with
# Tab, which stores the value.
type_field() {
    focus_main
    click "$1" "$2"
    xdo key ctrl+a || fail "ctrl+a failed"
    xdo type --delay 30 "$3" || fail "typing \"$3\" failed"
    xdo key Tab || fail "Tab failed"
    sleep 0.2
}

# Gives each keysym named in the arguments a keycode of its own, from the
# keycodes that the server leaves empty.  xdotool otherwise maps a letter
# that the keyboard lacks (Cyrillic) onto a spare keycode while it types, and
# a program slow to notice the changed keymap (under Valgrind) loses it.
map_keysyms() {
    local free keysym
    read -r -a free <<<"$(xmodmap -pke | awk 'NF == 3 { print $2 }' | tr '\n' ' ')"
    for keysym in "$@"; do
        ((${#free[@]})) || fail "no free keycode for $keysym"
        xmodmap -e "keycode ${free[0]} = $keysym" || fail "xmodmap could not map $keysym"
        free=("${free[@]:1}")
    done
}

# The screen area of the main window (message boxes are centred on it).
screenshot() {
    # shellcheck disable=SC2034  # all set by the eval of the geometry
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdo getwindowgeometry --shell "$MAIN")" || fail "no geometry of the main window"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SHOTS/$1" ||
        fail "screenshot $1 failed"
}

# Fails unless window $1 (a message box named $2) is no wider than the main
# window and centred on it (within a few pixels).
check_centred() {
    # shellcheck disable=SC2034  # all set by the eval of the geometry
    local X Y WIDTH HEIGHT SCREEN WINDOW mx my mw mh
    eval "$(xdo getwindowgeometry --shell "$MAIN")" || fail "no geometry of the main window"
    mx=$X; my=$Y; mw=$WIDTH; mh=$HEIGHT
    eval "$(xdo getwindowgeometry --shell "$1")" || fail "no geometry of the $2 box"
    [ "$WIDTH" -le "$mw" ] || fail "the $2 box is $WIDTH px wide, wider than the $mw px window"
    local dx=$(((X + WIDTH / 2) - (mx + mw / 2))) dy=$(((Y + HEIGHT / 2) - (my + mh / 2)))
    if [ "${dx#-}" -gt 4 ] || [ "${dy#-}" -gt 4 ]; then
        fail "the $2 box is not centred on the window (off by $dx,$dy px)"
    fi
}

# Is the area "x y width height" of the main window all of one colour?
is_plain() {
    # shellcheck disable=SC2034  # all set by the eval of the geometry
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdo getwindowgeometry --shell "$MAIN")" || return 1
    [ "$(import -window root -crop "${3}x${4}+$((X + $1))+$((Y + $2))" +repage png:- |
        convert - -format '%k' info:)" = 1 ]
}

# The colour of one pixel of the main window, as "r,g,b" (8 bits each).
pixel() {
    # shellcheck disable=SC2034  # all set by the eval of the geometry
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdo getwindowgeometry --shell "$MAIN")" || return 1
    import -window root -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 txt:- 2>/dev/null |
        sed -n '2s/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}
is_white() { [ "$(pixel "$1" "$2")" = "255,255,255" ]; }
# The focus ring's colour (keyboard.cpp).
is_amber() { [ "$(pixel "$1" "$2")" = "255,190,0" ]; }
not_white() { ! is_white "$@"; }
# Runs the check "$@" until it holds, for up to $WAIT seconds.
eventually() {
    local end=$((SECONDS + WAIT))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}
is_dark() {
    local c r
    c=$(pixel "$1" "$2") || return 1
    r=${c%%,*}
    [ -n "$r" ] && [ "$r" -lt 160 ]
}

# Widgets, in window coordinates.
TAB_CONNECTION="52 16"; TAB_LOG="141 16"; TAB_SETTINGS="225 16"; TAB_HELP="304 16"
SEARCH="71 104"; END_SESSION="393 104"
FIRST_CABLE="100 185"; SECOND_CABLE="100 202"; DIAMETER="403 221"; METAL="370 388"
NAME="200 162"; RENAME="339 186"
# The middle of the first line of the cable list (11, 176, 209, 239), clear
# of the focus frame drawn round the line: "x y width height".
FIRST_LINE_MIDDLE="20 182 140 7"
RECEIVE_PAGE="92 442"; SEND_PAGE="260 442"
RECEIVE="116 501"; SAVE="337 501"; LOAD="79 501"; SEND="228 501"; UNDO="379 501"
RECORD_COUNT="394 111"; PORT_MODE_BUTTON="430 141"; PORT_NUMBER="394 171"
# The send's options on "Настройки": the preview, the check, the copy.
PREVIEW_OPTION="24 197"
# The progress bar (14, 466, 432, 10): a point a quarter along, one near its
# end, and a point of the page below it, right of the line under the bar.
PROGRESS_LEFT="120 471"; PROGRESS_RIGHT="440 471"; PAGE_BELOW_BAR="443 483"
# Just outside the left edge of "Поиск..." (21, 93, 100, 22): the focus ring.
SEARCH_RING="19 104"

# ---------------------------------------------------------------------------
# The simulated instrument and the machine around it.

# Starts vist_sim with extra arguments; sets SIM_PID and PTY.
start_sim() {
    local run=$1
    shift
    SIM_WAIT=$WAIT sim_start "$TMP/sim$run.out" "$TMP/sim$run.err" \
        "$SIM_EXE" --serial 1234 --fw 2.015 "$@" 2>"$TMP/sim_start.err" ||
        fail "$(cat "$TMP/sim_start.err")"
    PTY=$SIM_PORT
}

# A sysfs tree under $1 in which ttyUSB0 is a CP210x bridge whose device
# node is a link to the simulator's pseudo-terminal.
make_sysfs() {
    bash "$SCRIPTS/fake-bridge.sh" "$1" "$PTY" || fail "cannot build $1"
}

# Starts Vist_Link in directory $1 with the environment assignments that
# follow; sets LINK_PID and waits for the main window.  Each start keeps its
# remembered settings in $1/home (HOME for FLTK 1.3, XDG_CONFIG_HOME for
# 1.4), so it starts as designed; a restart that is to find an earlier run's
# settings names that run's folder in its own HOME and XDG_CONFIG_HOME.
start_link() {
    local dir=$1
    shift
    mkdir -p "$dir"
    (cd "$dir" && exec env -u VIST_PORTS -u VIST_SYSFS_ROOT VIST_PORTS_FILE=/nonexistent \
        HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" \
        "$@" "${WRAPPER[@]}" "$LINK_EXE") >"$TMP/link$(basename "$dir").out" 2>&1 &
    LINK_PID=$!
    wait_main
}

# The preview box before a send: waits for it, takes screenshot $1 of it
# (when named), and presses "Передать", the button left of its default
# "Отмена" at the bottom right.
confirm_preview() {
    # shellcheck disable=SC2034  # all set by the eval of the geometry
    local b X Y WIDTH HEIGHT SCREEN WINDOW
    b=$(wait_window "ВОПРОС" "$WAIT_LONG") || check_exited
    sleep 0.3   # let the box draw its text before the picture
    [ -n "${1:-}" ] && screenshot "$1"
    eval "$(xdo getwindowgeometry --shell "$b")" || fail "no geometry of the preview box"
    xdo mousemove --window "$b" $((WIDTH - 170)) $((HEIGHT - 22)) click 1 ||
        fail "could not click \"Передать\" in the preview box"
    wait_gone "$b" "the preview box"
}

# Escape in the main window; waits for the program to end, writing its log.
close_link() {
    focus_main
    xdo key Escape || fail "Escape failed"
    wait_link_end Escape
}

# Escape in the main window with unsaved edits: the question comes, is
# answered "Да" with Return, and the program ends.
close_link_confirming() {
    focus_main
    xdo key Escape || fail "Escape failed"
    close_box "ВОПРОС" Return question_close.png
    wait_link_end '"Да"'
}

stop_sim() {
    stop_pid "$SIM_PID"
    SIM_PID=""
}

# Does Vist_Link hold the pseudo-terminal $1 open?
holds_port() {
    local fd
    for fd in /proc/"$LINK_PID"/fd/*; do
        [ "$(readlink "$fd" 2>/dev/null)" = "$1" ] && return 0
    done
    return 1
}

# The log without its CR LF line ends.
log_lines() { sed 's/\r$//' "$1/LogFile.txt"; }
log_has() { log_lines "$1" | grep -Fx -- "$2" >/dev/null || fail "LogFile.txt has no line \"$2\""; }

# Record lines with the blanks at the end of their name field taken away.
unpadded() { LC_ALL=C sed 's/^\([^\t]*[^ \t]\) *\t/\1\t/'; }

# Field $3 (tab-separated) of line $2 of the CP1251 file $1, in UTF-8.
field() { sed -n "${2}p" "$1" | iconv -f CP1251 -t UTF-8 | cut -f "$3"; }

# Presses the keys named in the arguments in the main window.
keys() {
    focus_main
    xdo key --delay 60 "$@" || fail "pressing $* failed"
    sleep 0.2
}

# The box titled $1: waits for it, takes screenshot $2 of it (when named)
# and presses the keys that follow in it, then waits for it to go.
answer_box() {
    local title=$1 shot=$2 b
    shift 2
    b=$(wait_window "$title" "$WAIT_LONG") || check_exited
    sleep 0.3
    [ -n "$shot" ] && screenshot "$shot"
    xdo windowfocus --sync "$b" key --delay 100 "$@" || fail "could not press $* in the \"$title\" box"
    wait_gone "$b" "the \"$title\" box"
}
