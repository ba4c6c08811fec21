#!/usr/bin/env bash
# Makes a small sysfs tree under ROOT in which a CP210x USB bridge (ttyUSB0,
# 10c4:ea60) sits on USB port 1-1 and whose device node ROOT/dev/ttyUSB0 is
# a link to LINE (the simulated instrument's pseudo-terminal).  With
# VIST_SYSFS_ROOT=ROOT the window's automatic search finds the simulated
# instrument as it finds a real one.
# Usage: scripts/fake-bridge.sh ROOT LINE
set -euo pipefail
root=$1 line=$2
usb=sys/devices/pci0000:00/0000:00:14.0/usb1/1-1
tty=$usb/1-1:1.0/ttyUSB0/tty/ttyUSB0
mkdir -p "$root/$tty" "$root/sys/class/tty" "$root/dev"
echo 10c4 >"$root/$usb/idVendor"
echo ea60 >"$root/$usb/idProduct"
echo "CP2102 USB to UART Bridge Controller" >"$root/$usb/product"
echo 188:0 >"$root/$tty/dev"
ln -sfn ../../../ttyUSB0 "$root/$tty/device"
ln -sfn "../../devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0" \
  "$root/sys/class/tty/ttyUSB0"
ln -sfn "$line" "$root/dev/ttyUSB0"
