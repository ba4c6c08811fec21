# shellcheck shell=bash
# What the two window drivers share (source this file): tests/gui_e2e.sh
# drives Vist_Link on Linux, tests/wine_gui.sh drives Vist_Link.exe under
# Wine, both with xdotool on a virtual X server.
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

# Names the step that runs now (failures name it) and prints it with the
# seconds since the start.
step() {
    STEP=$1
    echo "[$((SECONDS - T0))s] $STEP"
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

# Waits up to WAIT seconds for the program (LINK_PID), told to close by $1,
# to end, and fails unless it ended with status 0.
wait_link_end() {
    local end=$((SECONDS + WAIT)) rc
    while kill -0 "$LINK_PID" 2>/dev/null; do
        [ $SECONDS -lt $end ] || fail "${LINK_NAME:-Vist_Link} still runs $WAIT s after $1"
        sleep 0.1
    done
    wait "$LINK_PID"
    rc=$?
    LINK_PID=""
    # shellcheck disable=SC2034  # the drivers read MAIN
    MAIN=""
    [ "$rc" -eq 0 ] || fail "${LINK_NAME:-Vist_Link} ended with status $rc"
}
