#!/usr/bin/env bash
# Sets up, builds and runs every test: unit, window and end-to-end tests,
# a catalogue's round trip through a real spreadsheet program,
# the window tests under Valgrind's memcheck (it sees reads of memory that
# was never written, which the sanitizers do not), the Debian package, the
# window tests again on Debian's FLTK 1.3 (the fallback), the same
# under AddressSanitizer and UndefinedBehaviorSanitizer, a short fuzzing
# run, the Windows cross-builds, and the Windows builds under Wine.  Each
# build is a preset of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# Runs the tests of ctest's preset $1: the window's tests (label "window")
# apart, and every one of them must have run.  ctest counts a test it did
# not run (a window test whose tool was missing when the build was
# configured) as no failure; here it fails the whole run.
run_ctest() {
  local log
  log=$(mktemp)
  ctest --preset "$1" -j"$jobs" -LE window
  ctest --preset "$1" -j"$jobs" -L window --no-tests=error | tee "$log"
  if grep -q "^The following tests did not run:" "$log"; then
    rm -f "$log"
    echo "== the window's tests of the preset $1 did not all run: install what the configure named" \
         "(scripts/setup.sh) and configure again" >&2
    return 1
  fi
  rm -f "$log"
}

scripts/setup.sh

echo "== build and test"
scripts/build.sh
run_ctest tests

echo "== a catalogue through a spreadsheet and back (LibreOffice Calc, headless; 7 to 12 s)"
tests/spreadsheet_roundtrip.sh build

echo "== window tests under Valgrind (memcheck, about two minutes)"
# Memory that the font library keeps for good is suppressed; everything
# else, in the program or the toolkit, fails the run.
memcheck=(valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite
          "--suppressions=$PWD/tests/valgrind.supp" --child-silent-after-fork=yes --num-callers=30)
xvfb-run -a -s "-screen 0 1024x768x24" "${memcheck[@]}" build/tests/gui_tests
VIST_LINK_WRAPPER="${memcheck[*]}" xvfb-run -a -s "-screen 0 1024x768x24" \
  bash tests/gui_e2e.sh build/Vist_Link build/vist_sim build/screenshots-memcheck

echo "== Debian package (build, contents, lintian, install, run against the simulator)"
scripts/package-deb.sh

echo "== the window on Debian's FLTK 1.3 (the fallback when FLTK 1.4 cannot be fetched)"
cmake --preset fltk13 >/dev/null
cmake --build --preset fltk13 -j"$jobs"
run_ctest fltk13

echo "== sanitizers (ASan + UBSan)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
run_ctest asan

echo "== fuzzing (bounded)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
for target in fuzz_record_frame fuzz_readers; do
  mkdir -p "build-fuzz/corpus-$target"
  "build-fuzz/tests/fuzz/$target" -max_total_time=30 -max_len=4096 "build-fuzz/corpus-$target" \
    2>"build-fuzz/$target.log" || { tail -40 "build-fuzz/$target.log"; exit 1; }
  tail -1 "build-fuzz/$target.log"
done

echo "== Windows cross-build"
.ci/cross-build

echo "== Windows builds under Wine"
scripts/wine-tests.sh

echo "== all tests passed"
