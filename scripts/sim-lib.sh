# shellcheck shell=bash
# Starting the simulated instrument from a script, and the bytes a session
# moves on its line (source this file).
#
# How this works: vist_sim prints the path of its pseudo-terminal as the
# first line of its standard output once the line is ready.  sim_start
# starts it in the background, its standard output and standard error in
# files, and waits until that first line is there.  It sets SIM_PID and
# SIM_PORT and returns 0, or, when the simulator ends first, prints no line
# within SIM_WAIT seconds (default 20) or names a line that is not a
# terminal device, writes why to standard error and returns 1 (the
# simulator, if still running, is left to the caller's clean-up).  The
# simulator gets SIGTERM when the script that started it ends, however it
# ends (setpriv --pdeathsig), so a script killed before its clean-up runs
# leaves no simulator behind.
#
#   sim_start OUT ERR VIST_SIM [ARGUMENTS...]

sim_start() {
  local out=$1 err=$2 end
  shift 2
  end=$((SECONDS + ${SIM_WAIT:-20}))
  SIM_PORT=""
  local ends_with_us=()
  if command -v setpriv >/dev/null; then ends_with_us=(setpriv --pdeathsig TERM); fi
  "${ends_with_us[@]}" "$@" >"$out" 2>"$err" &
  SIM_PID=$!
  while [[ -z $SIM_PORT ]]; do
    SIM_PORT=$(head -n 1 "$out" 2>/dev/null || true)
    [[ -z $SIM_PORT ]] || break
    if ! kill -0 "$SIM_PID" 2>/dev/null; then
      echo "vist_sim exited at start: $(cat "$err" 2>/dev/null)" >&2
      return 1
    fi
    if ((SECONDS >= end)); then
      echo "vist_sim printed no line within ${SIM_WAIT:-20} s" >&2
      return 1
    fi
    sleep 0.05
  done
  if [[ ! -c $SIM_PORT ]]; then
    echo "vist_sim's line \"$SIM_PORT\" is not a terminal device" >&2
    return 1
  fi
}

# The bytes a session of Vist_COM moves on the line, both ways: line_bytes
# R|W COUNT.
#   read of n records:  53 + 646 n: the handshake (7 + 8, 8 + 18: both
#                       frames and both replies) and the 12-byte request,
#                       then per record the 638-byte frame and its 8-byte
#                       acknowledgement
#   write of n records: 41 + 150 n: the handshake, then per record the
#                       140-byte frame and the 10-byte reply
line_bytes() {
  case $1 in
    R) echo $((53 + 646 * $2)) ;;
    W) echo $((41 + 150 * $2)) ;;
  esac
}
