#!/usr/bin/env bash
# Paired benchmark: alternates two builds' Vist_COM on one paced simulator,
# so that both meet the same machine load, and prints each run's elapsed
# time, then for each build the mean and median and their ratio to the line
# time, and the mean of the paired differences (second minus first) with
# its standard error.  Use it to tell a change in a transfer's time from
# the run-to-run spread, which on a pseudo-terminal is about a second on a
# write of 999 records.  The simulator is the second build's.  Before the
# runs, the records are read once, and a write writes them back.
# This is a benchmark, not a test: run it on a quiet machine.
# Usage: scripts/bench-pair.sh BUILD-A BUILD-B MODE [PAIRS]
#   e.g. scripts/bench-pair.sh ../base/build build W:1:999 15
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/sim-lib.sh
a=$(cd "$1" && pwd)
b=$(cd "$2" && pwd)
mode=$3
pairs=${4:-5}
count=${mode##*:}
case $mode in
  R:* | W:*) bytes=$(line_bytes "${mode:0:1}" "$count") ;;
  *) echo "bench-pair: MODE is R:first:count or W:first:count" >&2; exit 2 ;;
esac
work=$(mktemp -d)
SIM_PID=""
trap '[[ -z $SIM_PID ]] || kill "$SIM_PID" 2>/dev/null || true; rm -rf "$work"' EXIT
sim_start "$work/sim.out" "$work/sim.err" "$b/vist_sim"
port=$SIM_PORT
(cd "$work" && "$b/Vist_COM" "$port" "R:1:$count" </dev/null >/dev/null 2>&1)
cp "$work/From_Vistemar.txt" "$work/To_Vistemar.txt"

for ((i = 1; i <= pairs; i++)); do
  for which in A B; do
    build=$a
    [[ $which == B ]] && build=$b
    start=$(date +%s.%N)
    (cd "$work" && "$build/Vist_COM" "$port" "$mode" </dev/null >"$work/out.txt" 2>&1) ||
      { echo "bench-pair: $build/Vist_COM $mode failed:" >&2; tail -5 "$work/out.txt" >&2; exit 1; }
    end=$(date +%s.%N)
    echo "$which $build $start $end"
  done
done | awk -v line="$(echo "$bytes * 10 / 115200" | bc -l)" '
  function median(v, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  {
    el = $4 - $3; k = $1
    printf "%s %s %.3f s\n", k, $2, el
    t[k, ++n[k]] = el; s[k] += el
    if (k == "B") { d = el - last; ds += d; dq += d * d }
    last = el
  }
  END {
    printf "line time %.3f s\n", line
    for (k = 0; k < 2; k++) {
      key = k ? "B" : "A"
      for (i = 1; i <= n[key]; i++) v[i] = t[key, i]
      m = s[key] / n[key]; md = median(v, n[key])
      printf "%s: %d runs, mean %.3f s (ratio %.3f), median %.3f s (ratio %.3f)\n", key, n[key], m, m / line, md, md / line
    }
    p = n["B"]; dm = ds / p
    se = p > 1 ? sqrt((dq - p * dm * dm) / (p - 1) / p) : 0
    printf "B - A: mean %+.3f s, standard error %.3f s\n", dm, se
  }'
