#!/bin/sh
# The package's postinst and postrm (the same script): after the udev rule
# 70-vistemar.rules is installed, replaced or removed, udev reloads its
# rules and the serial and USB devices are replayed, so a bridge plugged in
# already gets the new rule at once.  Nothing is done where no udev daemon
# answers (a chroot, a container, a machine without udev) or when dpkg
# installs into another root (DPKG_ROOT): there the rules are read at the
# next start.
set -e

reload_udev() {
  [ -z "${DPKG_ROOT:-}" ] || return 0
  if command -v udevadm >/dev/null 2>&1 && udevadm control --ping >/dev/null 2>&1; then
    udevadm control --reload-rules || true
    udevadm trigger --action=change --subsystem-match=tty --subsystem-match=usb || true
  fi
}

case "$1" in
  configure | remove) reload_udev ;;
esac
exit 0
