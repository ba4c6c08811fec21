#!/usr/bin/env bash
# Builds into build/: the programs and the tests, or with --programs only
# the programs, the simulator and the tools (what the demo needs; the tests'
# packages need not be installed then).
set -euo pipefail
cd "$(dirname "$0")/.."
tests=ON
targets=()
if [[ ${1:-} == --programs ]]; then
  tests=OFF
  targets=(--target Vist_COM Vist_Link vist_sim vist_diff vist_ports)
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIST_TESTS=$tests >/dev/null
cmake --build build -j"$(nproc)" "${targets[@]}"
