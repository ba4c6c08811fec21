#!/usr/bin/env bash
# Installs what building, the demo and the tests need (Debian 12, as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
# Installed without Recommends, so every package a build step needs is named
# here: libfltk1.3-dev's CMake config names the fluid program and the GL/GLU
# libraries, which that package only recommends.
packages=(build-essential cmake googletest libgtest-dev clang libclang-rt-14-dev
          g++-mingw-w64-x86-64 g++-mingw-w64-i686 file pkg-config
          libudev-dev udev umockdev libumockdev-dev
          libfltk1.3-dev fluid libgl-dev libglu1-mesa-dev fonts-dejavu-core fonts-liberation xvfb xauth xdotool imagemagick valgrind
          wine wine64
          dpkg-dev lintian)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == 'install ok installed' ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
