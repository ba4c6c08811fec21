#!/usr/bin/env bash
# Benchmark: reads 999 records from, and writes 999 records to, the paced
# simulated instrument, with Vist_COM and then in the window (Vist_Link's
# own flows, under a virtual display, redrawing after every record), and
# compares the elapsed time with the time the bytes need on the line at
# 115200 baud (10 bits a byte).
#   read of n records:  (27 + 646 n) bytes: the handshake and request frames,
#                       then per record the 638-byte frame and its 8-byte
#                       acknowledgement
#   write of n records: (15 + 150 n) bytes: the handshake frames, then per
#                       record the 140-byte frame and the 10-byte reply
# Usage: scripts/bench.sh [build-dir] [records]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/sim-lib.sh
build=${1:-build}
n=${2:-999}
work=$(mktemp -d)
SIM_PID=""
trap '[[ -z $SIM_PID ]] || kill "$SIM_PID" 2>/dev/null || true; rm -rf "$work"' EXIT

sim_start "$work/sim.out" "$work/sim.err" "$build/vist_sim"
port=$SIM_PORT
cd "$work"

run() {   # run <mode> <line bytes>
  local start end status=0
  start=$(date +%s.%N)
  "$OLDPWD/$build/Vist_COM" "$port" "$1" </dev/null >"$work/out.txt" 2>&1 || status=$?
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v b="$2" -v m="$1" -v st="$status" 'BEGIN {
    line = b * 10 / 115200; el = e - s;
    printf "%-8s elapsed %.3f s  line time %.3f s  ratio %.3f  (exit %d)\n", m, el, line, el / line, st }'
}
run "R:1:$n" $((27 + 646 * n))
cp From_Vistemar.txt To_Vistemar.txt
run "W:1:$n" $((15 + 150 * n))
if command -v xvfb-run >/dev/null && [[ -x "$OLDPWD/$build/vist_link_bench" ]]; then
  xvfb-run -a -s "-screen 0 1024x768x24" "$OLDPWD/$build/vist_link_bench" "$port" "$n" | grep -E '^(receive|send) '
fi
