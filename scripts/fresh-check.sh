#!/usr/bin/env bash
# Fresh-root check: proves that the README's two commands work on a fresh
# Debian 12 machine.  Makes a minimal Debian 12 root with debootstrap
# (minbase), copies a clean clone of this repository's HEAD into it, and runs
# scripts/demo.sh and then scripts/test-all.sh there in a chroot, as root,
# with no display.  The root itself (bound onto itself), /proc, /dev,
# /dev/pts and /sys are mounted for the run and unmounted afterwards, on
# failure too.
#
#   scripts/fresh-check.sh [--demo-only] [WORKDIR]
#                                        (default /var/tmp/vist-fresh-root)
#
# --demo-only runs the demo alone: how long a newcomer's first demo takes.
#
# The archive address is taken from this machine's own apt sources.  Needs
# root and the package debootstrap (installed here when missing).  Exits 0
# only when both commands exited 0 and the demo printed "Files are in".
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
demo_only=no
if [[ ${1:-} == --demo-only ]]; then
  demo_only=yes
  shift
fi
work=${1:-/var/tmp/vist-fresh-root}
root=$work/root

if ! command -v debootstrap >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

# The first Debian archive named in this machine's apt sources (one-line or
# deb822 format).
mirror() {
  local files=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  local f uri=''
  for f in "${files[@]}"; do
    [[ -r $f ]] || continue
    uri=$(awk '
      /^[[:space:]]*#/ { next }
      $1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { if ($i ~ /debian\/?$/ && !found) { print $i; found = 1 } break } }
      $1 == "URIs:" && $2 ~ /debian\/?$/ && !found { print $2; found = 1 }
    ' "$f")
    [[ -n $uri ]] && break
  done
  [[ -n $uri ]] || { echo "fresh-check: no Debian archive found in the apt sources" >&2; return 1; }
  echo "$uri"
}

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
}
trap unmount_all EXIT INT TERM

# A run that was killed outright (SIGKILL, a machine stopped) leaves its
# mounts behind, and the root's /dev is then this machine's own /dev:
# removing the old root before they are gone would delete this machine's
# device nodes.  So whatever is still mounted under the root is unmounted
# first, deepest first, and the removal never crosses into another file
# system.
unmount_leftovers() {
  local m
  awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts |
    sort -r | while read -r m; do
      umount -l "$m" || { echo "fresh-check: cannot unmount $m left from an earlier run" >&2; exit 1; }
    done
  if awk -v r="$root" '$2 == r || index($2, r "/") == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
    echo "fresh-check: $root still has mounts from an earlier run; not removing it" >&2
    exit 1
  fi
}

# The root is bound onto itself first, so that inside the chroot "/" is a
# mount point and a test can make a private mount namespace there.
mount_for_run() {
  mount --bind "$root" "$root";           mounted+=("$root")
  mount -t proc proc "$root/proc";        mounted+=("$root/proc")
  mount --bind /dev "$root/dev";          mounted+=("$root/dev")
  mount --bind /dev/pts "$root/dev/pts";  mounted+=("$root/dev/pts")
  mount -t sysfs sysfs "$root/sys";       mounted+=("$root/sys")
}

start=$(date +%s)
stamp() { echo "[$(($(date +%s) - start)) s] $*"; }

archive=$(mirror)
stamp "making a minimal Debian 12 root in $root from $archive"
unmount_leftovers
rm -rf --one-file-system "$root"
mkdir -p "$work"
debootstrap --variant=minbase bookworm "$root" "$archive" >"$work/debootstrap.log" 2>&1 ||
  { tail -20 "$work/debootstrap.log"; exit 1; }
cp /etc/resolv.conf "$root/etc/resolv.conf"

stamp "copying a clean clone of HEAD ($(git rev-parse --short HEAD))"
git clone -q --no-hardlinks "$repo" "$root/root/project"

mount_for_run
run_in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/project && $1"
}

stamp "scripts/demo.sh"
demo_rc=0
run_in_root scripts/demo.sh >"$work/demo.log" 2>&1 || demo_rc=$?
stamp "demo exit status $demo_rc"
demo_files=no
grep -q '^Files are in ' "$work/demo.log" && demo_files=yes
stamp "demo printed \"Files are in\": $demo_files"

test_rc=0
if [[ $demo_only == no ]]; then
  stamp "scripts/test-all.sh"
  run_in_root scripts/test-all.sh >"$work/test-all.log" 2>&1 || test_rc=$?
  stamp "test-all exit status $test_rc"
fi

unmount_all
if ((demo_rc != 0)); then tail -30 "$work/demo.log"; fi
if ((test_rc != 0)); then tail -60 "$work/test-all.log"; fi
if ((demo_rc == 0 && test_rc == 0)) && [[ $demo_files == yes ]]; then
  stamp "fresh-root check passed (logs in $work)"
  exit 0
fi
stamp "fresh-root check FAILED (logs in $work)"
exit 1
