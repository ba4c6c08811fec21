#!/bin/bash
# A script that starts the simulated instrument with sim_start
# (scripts/sim-lib.sh) and is killed before its clean-up can run leaves no
# simulator behind.
#
#   sim_lib_test.sh SCRIPTS_DIR VIST_SIM
set -u
SCRIPTS=$1
SIM_EXE=$2
TMP=$(mktemp -d /tmp/vist_simlib.XXXXXX) || exit 1
SIM=""
cleanup() {
    [ -z "$SIM" ] || kill -9 "$SIM" 2>/dev/null
    rm -rf "$TMP"
}
trap cleanup EXIT

# The script: starts the simulator, writes its pid, then is killed (no trap
# runs on SIGKILL).
bash -c 'source "$1/sim-lib.sh" &&
         sim_start "$2/sim.out" "$2/sim.err" "$3" --no-pace &&
         echo "$SIM_PID" >"$2/pid" &&
         kill -9 $$' script "$SCRIPTS" "$TMP" "$SIM_EXE"
SIM=$(cat "$TMP/pid" 2>/dev/null)
[ -n "$SIM" ] || { echo "FAIL: the simulator did not start: $(cat "$TMP/sim.err" 2>/dev/null)" >&2; exit 1; }

# Gone, or a zombie waiting for whoever adopted it to reap it.
running() {
    local stat state
    stat=$(cat "/proc/$SIM/stat" 2>/dev/null) || return 1
    state=${stat##*) }
    [ "${state%% *}" != Z ]
}
for _ in $(seq 300); do
    running || break
    sleep 0.01
done
if running; then
    echo "FAIL: vist_sim $SIM outlived the script that started it" >&2
    exit 1
fi
SIM=""
echo "ok: the simulator ended with its script"
