#!/usr/bin/env bash
# Benchmark: reads 999 records from, and writes 999 records to, the paced
# simulated instrument with Vist_COM, then receives and sends them in the
# window (Vist_Link's own flows, under a virtual display, redrawing after
# every record), and compares each elapsed time with the time the bytes need
# on the line at 115200 baud (10 bits a byte; the bytes a read or write
# moves are counted by line_bytes in sim-lib.sh).  The simulator keeps to
# the line rate itself: each reply starts when the request would have
# arrived and each byte is handed over no earlier than the line could
# carry it.
# Two more reads: one from an instrument whose every reply announces 5
# bytes more than it has (the ratio must stay close to the plain read's),
# and one of 100 records from an instrument that pauses up to 100 ms inside
# one 64-byte packet in four (seeded, so every run meets the same pauses);
# that one has no line-time ratio, only its exit status, which is 0 only
# when no record was damaged and no stray byte came.
# This is a benchmark, not a test: run it on a quiet machine.
# Usage: scripts/bench.sh [build-dir] [records]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/sim-lib.sh
build=$(cd "${1:-build}" && pwd)
n=${2:-999}
work=$(mktemp -d)
SIM_PID=""
trap '[[ -z $SIM_PID ]] || kill "$SIM_PID" 2>/dev/null || true; rm -rf "$work"' EXIT

start_sim() {   # start_sim [options]: a fresh simulator; its line in $port
  if [[ -n $SIM_PID ]]; then kill "$SIM_PID"; wait "$SIM_PID" 2>/dev/null || true; fi
  sim_start "$work/sim.out" "$work/sim.err" "$build/vist_sim" "$@"
  port=$SIM_PORT
}

run() {   # run <label> <mode> <line bytes, 0: no ratio>
  local start end status=0
  start=$(date +%s.%N)
  (cd "$work" && "$build/Vist_COM" "$port" "$2" </dev/null >"$work/out.txt" 2>&1) || status=$?
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v b="$3" -v m="$1" -v st="$status" 'BEGIN {
    el = e - s
    if (b > 0) { line = b * 10 / 115200
      printf "%-16s elapsed %.3f s  line time %.3f s  ratio %.3f  (exit %d)\n", m, el, line, el / line, st }
    else printf "%-16s elapsed %.3f s  (exit %d)\n", m, el, st }'
}

start_sim
run "read $n" "R:1:$n" "$(line_bytes R "$n")"
cp "$work/From_Vistemar.txt" "$work/To_Vistemar.txt"
run "write $n" "W:1:$n" "$(line_bytes W "$n")"
start_sim --length-off 5
run "read $n, lying" "R:1:$n" "$(line_bytes R "$n")"
start_sim --jitter 100 --seed 1
run "read 100, jitter" "R:1:100" 0
if command -v xvfb-run >/dev/null && [[ -x "$build/vist_link_bench" ]]; then
  start_sim
  (cd "$work" && xvfb-run -a -s "-screen 0 1024x768x24" "$build/vist_link_bench" "$port" "$n") |
    grep -E '^(receive|send|write 2|preview) '
fi
