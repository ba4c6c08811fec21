#!/usr/bin/env bash
# Demo: installs what the programs need and builds them (not the tests:
# scripts/test-all.sh sets those up), starts the simulated instrument on a
# pseudo-terminal and runs a read and a write with Vist_COM against it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/sim-lib.sh

scripts/setup.sh --programs
scripts/build.sh --programs

demo=$root/demo
rm -rf "$demo"
mkdir -p "$demo"
cd "$demo"

# The instrument: serial 1234, firmware 2.015, 999 built-in cable types.
SIM_PID=""
trap '[[ -z $SIM_PID ]] || kill "$SIM_PID" 2>/dev/null || true' EXIT
sim_start "$demo/sim.out" "$demo/sim.err" \
  "$root/build/vist_sim" --serial 1234 --fw 2.015 --save "$demo/instrument_catalogue.txt"
port=$SIM_PORT
echo "Simulated instrument on $port"
# Every stage reads its input to the end (no early-closing reader such as
# head), so a long file cannot end the script through SIGPIPE.
show() { iconv -f CP1251 -t UTF-8 "$1" | sed -E "s/ +\t/\t/" | cut -c1-"${2:-110}" | sed -n "1,${3:-6}p"; }

echo
echo "\$ Vist_COM $port R:1:20"
"$root/build/Vist_COM" "$port" R:1:20 </dev/null || echo "(exit status $?)"
echo
echo "From_Vistemar.txt (first columns, CP1251 shown as UTF-8):"
show From_Vistemar.txt

# Change the diameter of the first cable and write the first three back.
awk 'BEGIN{FS=OFS="\t"} NR==2{$2="2.500000"} {print}' From_Vistemar.txt >To_Vistemar.txt
echo
echo "\$ Vist_COM $port W:1:3   (first cable's diameter changed to 2.5)"
"$root/build/Vist_COM" "$port" W:1:3 </dev/null || echo "(exit status $?)"
echo
echo "The instrument now holds:"
show instrument_catalogue.txt 110 4
echo
echo "Files are in $demo"

# The window, when there is a display: its automatic search finds the
# simulated instrument as a CP210x bridge.
if [[ -n ${DISPLAY:-} ]]; then
  scripts_dir="$root/scripts"
  "$scripts_dir/fake-bridge.sh" "$demo/sysroot" "$port"
  echo
  echo "Starting Vist_Link: press \"Поиск...\", then \"Принять данные\"; close the window to end the demo."
  VIST_SYSFS_ROOT="$demo/sysroot" VIST_PORTS_FILE=/nonexistent "$root/build/Vist_Link"
  echo "Work log: $demo/LogFile.txt"
fi
