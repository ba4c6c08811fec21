# shellcheck shell=bash
# What the two window drivers share (source this file): tests/gui_e2e.sh
# drives Vist_Link on Linux, tests/wine_gui.sh drives Vist_Link.exe under
# Wine, both with xdotool on a virtual X server; the installer's drivers
# under Wine (tests/wine_install.sh, tests/wine_upgrade.sh) use it too.
#
# How this works: the driver defines fail (its own report of a failed
# check) and window_ids, which lists the ids of the program's visible
# windows (by process on Linux; under Wine, where the server shows nothing
# else and the windows belong to Wine's own processes, all visible ones),
# and sets WAIT (seconds for what should happen at once), T0 (SECONDS at
# the start), LINK_PID (the running program) and LINK_NAME (how failures
# name it; default Vist_Link).  Windows are found by comparing the name that getwindowname
# prints (the raw bytes) with the exact title, since xdotool converts a
# Latin-1 typed UTF-8 title before it matches a --name pattern.
#
# Before its run, every driver checks what it was given with the need_*
# functions below (a failed check ends it with status 1 and a line "FAIL:
# ...", a wrong number of arguments with status 2 and the usage), and
# calls clean_up_at_exit, so that whatever the run started ends with it.

# need_args COUNT USAGE "$@": the driver was given COUNT arguments.
need_args() {
    local count=$1 usage=$2
    shift 2
    [ $# -eq "$count" ] || { echo "usage: $0 $usage" >&2; exit 2; }
}

# Ends the driver before its run: something it needs is missing.
setup_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

need_file() { [ -f "$1" ] || setup_fail "no $1"; }
need_executable() { [ -x "$1" ] || setup_fail "$1 is not an executable"; }
need_display() { [ -n "${DISPLAY:-}" ] || setup_fail "DISPLAY is not set (run under xvfb-run)"; }

# need_tools COMMAND...: each is on the PATH.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || setup_fail "$tool is not installed"
    done
}

# WINEPREFIX names an existing Wine prefix; Wine's debug output is off.
need_wine_prefix() {
    [ -f "${WINEPREFIX:-}/system.reg" ] || setup_fail "WINEPREFIX names no Wine prefix"
    export WINEDEBUG=-all
}

# The prefix holds a profile of the user USER.
need_wine_user() {
    [ -d "${WINEPREFIX}/drive_c/users/${USER:-}" ] ||
        setup_fail "no profile of the user \"${USER:-}\" in the prefix"
}

# Makes the screenshot folder $1 and prints its full name.
shots_dir() {
    mkdir -p "$1" && realpath "$1"
}

# The driver's start: its scratch folder /tmp/$1.XXXXXX in TMP, no
# program, instrument or step yet, the clean-up set for its end.
driver_start() {
    TMP=$(mktemp -d "/tmp/$1.XXXXXX") || exit 1
    SIM_PID=""
    LINK_PID=""
    KEEPER_PID=""
    MAIN=""
    STEP="start"
    T0=$SECONDS
    clean_up_at_exit
}

# Ends the run as failed: the step and the words $2..., the screen kept as
# $SHOTS/$1, and the end of each log the run wrote in TMP.
fail_with_screen() {
    local shot=$SHOTS/$1 f
    shift
    echo "FAIL [$STEP]: $*" >&2
    import -window root "$shot" 2>/dev/null && echo "  screen at the failure: $shot" >&2
    for f in "$TMP"/*.out "$TMP"/*.err; do
        [ -s "$f" ] && { echo "--- $(basename "$f"):" >&2; tail -n 20 "$f" >&2; }
    done
    exit 1
}

# When the driver ends, however it ends (an interrupt ends it with status
# 130): its own function cleanup_first, when it defines one, then the
# program, the simulated instrument and the display keeper, those of
# LINK_PID, SIM_PID and KEEPER_PID that are set, then the scratch folder
# TMP.
clean_up_at_exit() {
    trap clean_up EXIT
    trap 'exit 130' INT TERM
}

# shellcheck disable=SC2317  # runs from a trap
clean_up() {
    if declare -F cleanup_first >/dev/null; then cleanup_first; fi
    stop_pid "${LINK_PID:-}"
    stop_pid "${SIM_PID:-}"
    stop_pid "${KEEPER_PID:-}"
    [ -z "${TMP:-}" ] || rm -rf "$TMP"
}

# Ends process $1 (TERM, then KILL after 5 s) and reaps it.
stop_pid() {
    local pid=$1
    [ -n "$pid" ] || return 0
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
    return 0
}

# Runs the uninstaller of the installed folder $1 (a Windows path) silently
# and where it is, and returns its exit status.  "_?=folder" keeps it from
# handing over to a copy of itself that would go on after this returns and
# whose status would not be seen; it must come last and without quotes,
# which wine adds to an argument with a blank, so cmd runs the command line
# from a batch file in TMP.
wine_uninstall_in_place() {
    printf '@"%s\\uninstall.exe" /S _?=%s\r\n@exit /b %%errorlevel%%\r\n' "$1" "$1" >"$TMP/uninstall.bat"
    timeout 60 wine cmd /c "Z:${TMP//\//\\}\\uninstall.bat" >"$TMP/uninstall.out" 2>&1
}

# The stand-in browser under Wine: open_probe.exe ($1, a Unix path) becomes
# the prefix's program for .html files (the class of ".html" in
# HKEY_CLASSES_ROOT, where Wine's shell looks; Wine merges no per-user
# classes into it), started as `open_probe NOTES FILE`, so that each file
# the shell opens as a page is noted in $2 (a Unix path) instead of shown.
# forget_probe_browser gives ".html" back to Wine's own class, "htmlfile"
# (its browser hands pages to the desktop's).
PROBE_CLASS=VistOpenProbe
use_probe_browser() {
    local exe notes
    exe=$(winepath -w "$1" 2>/dev/null) || setup_fail "winepath cannot name $1"
    notes=$(winepath -w "$2" 2>/dev/null) || setup_fail "winepath cannot name $2"
    wine reg add "HKCR\\$PROBE_CLASS\\shell\\open\\command" /ve /d "\"$exe\" \"$notes\" \"%1\"" /f \
        >/dev/null 2>&1 || setup_fail "cannot register the stand-in browser"
    wine reg add 'HKCR\.html' /ve /d "$PROBE_CLASS" /f >/dev/null 2>&1 ||
        setup_fail "cannot make the stand-in browser open .html files"
}
forget_probe_browser() {
    wine reg add 'HKCR\.html' /ve /d htmlfile /f >/dev/null 2>&1
    wine reg delete "HKCR\\$PROBE_CLASS" /f >/dev/null 2>&1
}

# Waits up to WAIT seconds for the stand-in browser to note one file in $1
# and fails unless the notes are that file alone, the Windows path $2; $3
# names what opened it.  The notes are emptied for the next.
want_opened() {
    local end=$((SECONDS + WAIT))
    until grep -qx -- -- "$1" 2>/dev/null; do
        [ $SECONDS -lt $end ] || fail "$3 opened nothing within $WAIT s"
        sleep 0.2
    done
    [ "$(tr -d '\r' <"$1")" = "$2"$'\n--' ] ||
        fail "$3 opened:"$'\n'"$(cat "$1")"$'\n'"instead of $2 alone"
    rm -f "$1"
}

# Names the step that runs now (failures name it) and prints it with the
# seconds since the start.
step() {
    STEP=$1
    echo "[$((SECONDS - T0))s] $STEP"
}

# Makes the window started with HOME=$1 use the toolkit's own file chooser
# (not the GTK one), whose name field takes a typed path.  FLTK 1.4 reads
# the option under .config, FLTK 1.3 under .fltk.
toolkit_file_chooser() {
    local prefs
    for prefs in "$1/.config/fltk.org" "$1/.fltk/fltk.org"; do
        mkdir -p "$prefs"
        printf '; FLTK preferences file format 1.0\n; vendor: fltk.org\n; application: fltk\n\n[.]\n\n[./options]\nFNFCUsesGTK:0\n' \
            >"$prefs/fltk.prefs"
    done
}

# xdotool bounded by a timeout, so that no call can hang the run.
xdo() { timeout 10 xdotool "$@"; }

# Prints the id of the program's visible window named exactly $1.
find_window() {
    local w
    for w in $(window_ids); do
        if [ "$(xdo getwindowname "$w" 2>/dev/null)" = "$1" ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

# Is window $1 still shown?
window_shown() {
    window_ids | grep -x "$1" >/dev/null
}

# Waits up to WAIT seconds for window $1 ($2 names it) to go away.
wait_gone() {
    local w=$1 what=$2 end=$((SECONDS + WAIT))
    while window_shown "$w"; do
        [ $SECONDS -lt $end ] || fail "$what is still shown $WAIT s after it was closed"
        sleep 0.1
    done
}

# Waits up to WAIT seconds for the menu that a click of the program's has
# opened ($1 names it): its untitled window other than MAIN, left in MENU.
wait_menu() {
    local end=$((SECONDS + WAIT)) w
    MENU=""
    while [ -z "$MENU" ]; do
        [ $SECONDS -lt $end ] || fail "$1 did not open"
        for w in $(window_ids); do
            [ "$w" != "$MAIN" ] && [ -z "$(xdo getwindowname "$w" 2>/dev/null)" ] && MENU=$w
        done
        [ -n "$MENU" ] || sleep 0.1
    done
}

# Chooses the lower entry of the two-entry menu MENU (РУЧН under АВТО in
# the port mode menu; $1 names the menu) and waits until it is gone.
choose_lower_entry() {
    # shellcheck disable=SC2034  # all set by the eval of the geometry
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdo getwindowgeometry --shell "$MENU")"
    xdo mousemove --window "$MENU" $((WIDTH / 2)) $((HEIGHT * 3 / 4)) click 1 || fail "click in $1 failed"
    wait_gone "$MENU" "$1"
}

# Waits up to WAIT seconds for process $1, the program named $2, to end
# after $3, and fails unless it ended with status $4.
wait_exit() {
    local end=$((SECONDS + WAIT)) rc
    while kill -0 "$1" 2>/dev/null; do
        [ $SECONDS -lt $end ] || fail "$2 still runs $WAIT s after $3"
        sleep 0.1
    done
    wait "$1"
    rc=$?
    [ "$rc" -eq "$4" ] || fail "$2 ended with status $rc after $3, not $4"
}

# Waits up to WAIT seconds for the program (LINK_PID), told to close by $1,
# to end, and fails unless it ended with status 0.
wait_link_end() {
    wait_exit "$LINK_PID" "${LINK_NAME:-Vist_Link}" "$1" 0
    LINK_PID=""
    # shellcheck disable=SC2034  # the drivers read MAIN
    MAIN=""
}
