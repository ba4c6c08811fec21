#!/usr/bin/env bash
# Builds into build/: the programs and the tests (the preset "tests"), or
# with --programs only the programs, the simulator and the tools (the preset
# "programs": what the demo needs; the tests' packages need not be
# installed then).  The presets are in CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=tests
if [[ ${1:-} == --programs ]]; then
  preset=programs
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
