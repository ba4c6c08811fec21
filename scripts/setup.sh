#!/usr/bin/env bash
# Installs what building, the demo and the tests need (Debian 12, as root).
#   scripts/setup.sh              everything: the programs and the tests
#   scripts/setup.sh --programs   only what building and running the
#                                 programs and the simulator needs (the demo)
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
#
# The window program is built on FLTK 1.4, which Debian 12 lacks:
# scripts/fltk.sh fetches Debian's source package of it from the unstable
# suite and builds it for Linux once per machine (a few minutes; the
# Windows builds of it are made by .ci/cross-build).  When that source
# cannot be fetched, the window program is built on Debian 12's FLTK 1.3.
#
# Installed without Recommends, so every package a build step needs is named
# here: libfltk1.3-dev's CMake config names the fluid program and the GL/GLU
# libraries, which that package only recommends; fetching the FLTK 1.4
# source needs apt's source support (dpkg-dev, xz-utils, patch), and its X11
# build the X development packages.  The spreadsheet round trip
# (tests/spreadsheet_roundtrip.sh) needs LibreOffice Calc without its
# window toolkit and without Java (libreoffice-calc-nogui with
# libreoffice-core-nogui, named so that apt does not pick the full core)
# and its Python bridge (python3-uno), which drives one headless run.
# The Windows installer is made with NSIS, the icon with rsvg-convert and
# icotool (read back with wrestool).
#
# What building and running the programs needs (the demo installs only
# this): the compiler, CMake, libudev for the port search, FLTK 1.4's build
# (its source fetch and X11 libraries) or Debian's FLTK 1.3 as the
# fallback, and the window's fonts.
program_packages=(build-essential cmake pkg-config libudev-dev
          libfltk1.3-dev fluid libgl-dev libglu1-mesa-dev fonts-dejavu-core fonts-liberation
          dpkg-dev xz-utils patch ca-certificates
          libx11-dev libxext-dev libxft-dev libfontconfig-dev libxfixes-dev libxrender-dev libsm-dev libice-dev)
# What the tests add: GoogleTest, clang and its sanitizer runtime for the
# fuzzing, the Windows cross-compilers, Wine, the installer and icon tools,
# udev and umockdev, the virtual display and xdotool that drive the window,
# Valgrind, lintian, the validators of the package's desktop entry
# (desktop-file-utils) and AppStream metadata (appstream), LibreOffice Calc,
# the clock the guide's pictures are taken at (faketime) and the browser
# that renders the guide (chromium).
test_packages=(googletest libgtest-dev clang libclang-rt-14-dev
          g++-mingw-w64-x86-64 g++-mingw-w64-i686 file
          udev umockdev libumockdev-dev
          xvfb xauth xdotool x11-xserver-utils imagemagick valgrind lintian
          desktop-file-utils appstream
          wine wine64 unzip
          libreoffice-calc-nogui libreoffice-core-nogui python3-uno
          nsis icoutils librsvg2-bin
          faketime chromium)
packages=("${program_packages[@]}")
[[ ${1:-} == --programs ]] || packages+=("${test_packages[@]}")
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == 'install ok installed' ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# FLTK 1.4 for the Linux build (kept in a cache folder; see scripts/fltk.sh).
status=0
"$(dirname "$0")/fltk.sh" linux || status=$?
if ((status == 3)); then
  echo "setup: FLTK 1.4 could not be fetched: Vist_Link is built on Debian's FLTK 1.3 (fallback)" >&2
elif ((status != 0)); then
  exit "$status"
fi
