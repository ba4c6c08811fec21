#!/usr/bin/env bash
# Benchmark: a catalogue saved from a spreadsheet with a note far below its
# records (30 records, 20,000 blank rows, one note row) against the same 30
# records alone, written with Vist_COM into the simulated instrument
# (unpaced, so the time is the reader's and the session's) and loaded with
# the window's loader (build/tests/load_compare).  Blank rows should cost
# about nothing: each pair of times should be close.
# This is a benchmark, not a test: run it on a quiet machine.
# Usage: scripts/bench-blank-rows.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/sim-lib.sh
. scripts/sim-lib.sh
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
SIM_PID=""
trap '[[ -z $SIM_PID ]] || kill "$SIM_PID" 2>/dev/null || true; rm -rf "$work"' EXIT

stop_sim() { kill "$SIM_PID" 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true; SIM_PID=""; }
now() { date +%s.%N; }

# 30 records as the programs write them: a read from the simulator.
sim_start "$work/sim.out" "$work/sim.err" "$build/vist_sim" --no-pace --count 40
(cd "$work" && "$build/Vist_COM" "$SIM_PORT" R:1:30 </dev/null >/dev/null)
stop_sim
mkdir -p "$work/alone" "$work/blank"
cp "$work/From_Vistemar.txt" "$work/alone/To_Vistemar.txt"
{
    cat "$work/From_Vistemar.txt"
    for _ in $(seq 20000); do printf '\r\n'; done
    printf 'note far below\r\n'
} >"$work/blank/To_Vistemar.txt"

for file in alone blank; do
    sim_start "$work/sim.out" "$work/sim.err" "$build/vist_sim" --no-pace --count 40
    start=$(now)
    status=0
    (cd "$work/$file" && "$build/Vist_COM" "$SIM_PORT" W:1 </dev/null >write.txt) || status=$?
    end=$(now)
    stop_sim
    printf '%-6s Vist_COM W (status %d): %.3f s\n' "$file" "$status" "$(echo "$end - $start" | bc)"
    start=$(now)
    "$build/tests/load_compare" "$work/alone/To_Vistemar.txt" "$work/$file/To_Vistemar.txt" >/dev/null || true
    end=$(now)
    printf '%-6s window loader: %.3f s\n' "$file" "$(echo "$end - $start" | bc)"
done
