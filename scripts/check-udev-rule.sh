#!/usr/bin/env bash
# Checks the udev rule for the instrument's bridge:
#   scripts/check-udev-rule.sh FILE      (packaging/70-vistemar.rules, or the
#                                         copy a package installed)
#   1. every line parses: comma-separated items KEY[{name}] OP "value", match
#      keys compared (== or !=), assigned keys assigned (=, +=, -=, :=), at
#      least one assignment per rule;
#   2. where udevadm has `verify` (systemd 254 and later), it checks the file;
#   3. as root, with umockdev and unshare, udevadm test runs the file among
#      the system's rules on a mocked machine, in a private mount namespace
#      (the file in a private /run/udev/rules.d; the mocked devices have no
#      device numbers, so udevadm makes no /dev links): the bridge's tty gets
#      the uaccess tag and ID_MM_DEVICE_IGNORE=1, its USB device
#      ID_MM_DEVICE_IGNORE=1, another USB serial adapter neither, and udevadm
#      has nothing to say about a line of the file.  Without them this step
#      is skipped, and says so.
# Exit status 0 when every check that ran passed.
set -euo pipefail
rule=${1:?usage: check-udev-rule.sh FILE}
[[ -f $rule ]] || { echo "check-udev-rule: $rule: no such file" >&2; exit 1; }
rule=$(realpath "$rule")
fail() { echo "check-udev-rule: $*" >&2; exit 1; }

echo "-- udev rule $rule: parse"
item='[A-Z_]+(\{[^}]*\})?(==|!=|\+=|-=|:=|=)"[^"]*"'
n=0 rules=0
while IFS= read -r line || [[ -n $line ]]; do
  n=$((n + 1))
  [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
  [[ $line =~ ^$item(,[[:space:]]*$item)*$ ]] || fail "line $n: not a list of KEY OP \"value\" items: $line"
  assigned=0
  rest=$line
  while [[ $rest =~ ^[[:space:],]*($item)(.*)$ ]]; do
    one=${BASH_REMATCH[1]}
    rest=${BASH_REMATCH[${#BASH_REMATCH[@]}-1]}
    [[ $one =~ ^([A-Z_]+)(\{[^}]*\})?(==|!=|\+=|-=|:=|=) ]]
    key=${BASH_REMATCH[1]} op=${BASH_REMATCH[3]}
    case $key in
      ACTION|DEVPATH|KERNEL|KERNELS|SUBSYSTEM|SUBSYSTEMS|DRIVER|DRIVERS|ATTRS|TAGS|TEST|PROGRAM|RESULT)
        [[ $op == "==" || $op == "!=" ]] || fail "line $n: $key takes == or !=, not $op" ;;
      TAG|MODE|OWNER|GROUP|SYMLINK|RUN|NAME|OPTIONS|LABEL|GOTO|IMPORT)
        [[ $op != "==" && $op != "!=" ]] || fail "line $n: $key is assigned, not compared"
        assigned=1 ;;
      ENV|ATTR)
        [[ $op == "==" || $op == "!=" ]] || assigned=1 ;;
      *) fail "line $n: unknown key $key" ;;
    esac
  done
  [[ $assigned -eq 1 ]] || fail "line $n: the rule assigns nothing"
  rules=$((rules + 1))
done <"$rule"
[[ $rules -gt 0 ]] || fail "no rule in the file"
echo "$rules rules parse"

echo "-- udevadm verify"
if udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$rule" || fail "udevadm verify refuses the file"
  echo "ok"
else
  echo "skipped (udevadm $(udevadm --version) has no verify)"
fi

echo "-- udevadm test on a mocked bridge"
if [[ $(id -u) -ne 0 ]] || ! command -v umockdev-run >/dev/null || ! command -v unshare >/dev/null; then
  echo "skipped (needs root, umockdev-run and unshare)"
  exit 0
fi
# The mocked machine's /run is mounted in a private mount namespace.  A
# chroot whose root is no mount point cannot make one (unshare cannot change
# the root's propagation there): the step is skipped, never run against the
# system's own /run.
if ! unshare -m true 2>/dev/null; then
  echo "skipped (no private mount namespace here, as in a chroot)"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
usb=/sys/devices/pci0000:00/0000:00:14.0/usb1
# USB serial adapter: the USB device, its interface, the usb-serial port and
# the tty.
adapter() {  # adapter BUSPORT VID PID TTY
  cat <<EOF
P: /devices/pci0000:00/0000:00:14.0/usb1/$1
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=$2
A: idProduct=$3

P: /devices/pci0000:00/0000:00:14.0/usb1/$1/$1:1.0
E: SUBSYSTEM=usb
E: DEVTYPE=usb_interface

P: /devices/pci0000:00/0000:00:14.0/usb1/$1/$1:1.0/$4
E: SUBSYSTEM=usb-serial

P: /devices/pci0000:00/0000:00:14.0/usb1/$1/$1:1.0/$4/tty/$4
N: $4
L: device=../../../$4
E: SUBSYSTEM=tty
E: DEVNAME=/dev/$4

EOF
}
{ adapter 1-3 10c4 ea60 ttyUSB0; adapter 1-4 0403 6001 ttyUSB1; } >"$work/machine.umockdev"
cp "$rule" "$work/70-vistemar.rules"
# shellcheck disable=SC2016
unshare -m sh -c '
  set -e
  mount -t tmpfs none /run
  mkdir -p /run/udev/rules.d
  cp "$1/70-vistemar.rules" /run/udev/rules.d/
  umockdev-run -d "$1/machine.umockdev" -- sh -c "
    udevadm test --action=add $2/1-3/1-3:1.0/ttyUSB0/tty/ttyUSB0 >$1/bridge-tty.txt 2>&1
    udevadm test --action=add $2/1-3 >$1/bridge-usb.txt 2>&1
    udevadm test --action=add $2/1-4/1-4:1.0/ttyUSB1/tty/ttyUSB1 >$1/other-tty.txt 2>&1"
' sh "$work" "$usb" || { cat "$work"/*.txt 2>/dev/null; fail "udevadm test did not run"; }
for out in bridge-tty bridge-usb other-tty; do
  grep -qx "Reading rules file: /run/udev/rules.d/70-vistemar.rules" "$work/$out.txt" ||
    { cat "$work/$out.txt"; fail "$out: udevadm did not read the rule"; }
  if grep "^/run/udev/rules.d/70-vistemar.rules:" "$work/$out.txt"; then
    fail "$out: udevadm complains about the rule"
  fi
done
has() { grep -Eq "$2" "$work/$1.txt"; }
has bridge-tty '^ID_MM_DEVICE_IGNORE=1$' || fail "the bridge's tty lacks ID_MM_DEVICE_IGNORE=1"
has bridge-tty '^TAGS=.*:uaccess:' || fail "the bridge's tty lacks the uaccess tag"
has bridge-usb '^ID_MM_DEVICE_IGNORE=1$' || fail "the bridge's USB device lacks ID_MM_DEVICE_IGNORE=1"
! has other-tty '^ID_MM_DEVICE_IGNORE=' || fail "another adapter's tty got ID_MM_DEVICE_IGNORE"
! has other-tty '^TAGS=.*:uaccess:' || fail "another adapter's tty got the uaccess tag"
echo "the bridge's tty: uaccess, ID_MM_DEVICE_IGNORE=1; its USB device: ID_MM_DEVICE_IGNORE=1; another adapter: neither"
