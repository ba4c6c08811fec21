#!/usr/bin/env bash
# Builds the Debian package into build-deb/, checks it and tries it out:
#   1. the contents (dpkg-deb --contents) hold every expected file, and the
#      dependencies worked out from the binaries name the libraries;
#   2. lintian reports no error (its warnings are listed);
#   3. dpkg installs it into a scratch root (dpkg --root; without root,
#      dpkg-deb -x unpacks it there); the udev rule installed there is the
#      one in packaging/ and passes scripts/check-udev-rule.sh (its syntax,
#      and its effect under udevadm test on a mocked bridge); the programs
#      installed there run against the installed simulated instrument: a
#      read, a write, a read back and vist_diff of what was written and
#      what came back;
#   4. as root, when the package is not installed yet, apt installs it
#      into this machine, the rule is checked again where udev reads it,
#      the same run is repeated with the programs on the PATH, and the
#      package is purged again.  VIST_DEB_APT=0 skips this.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/sim-lib.sh
src=$(pwd)
out=$src/build-deb
jobs=${JOBS:-$(nproc)}
name=vistemar

fail() { echo "package-deb: $*" >&2; exit 1; }

echo "-- building the package"
# Debian's build flags, hardening included.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# The preset "deb" of CMakePresets.json builds into build-deb/ ($out).
cmake --preset deb -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build --preset deb -j"$jobs"
rm -f "$out"/*.deb
(cd "$out" && cpack -G DEB >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; fail "cpack failed"; }
debs=("$out"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one .deb in $out"
deb=${debs[0]}
echo "$deb"

echo "-- contents"
dpkg-deb --contents "$deb" >"$out/contents.txt"
programs=(Vist_COM Vist_Link vist_sim vist_ports vist_diff)
rule=./usr/lib/udev/rules.d/70-vistemar.rules
expected=("$rule"
          ./usr/share/applications/vist_link.desktop
          ./usr/share/icons/hicolor/scalable/apps/vist_link.svg
          ./usr/share/doc/$name/copyright ./usr/share/doc/$name/changelog.gz)
for p in "${programs[@]}"; do
  expected+=("./usr/bin/$p" "./usr/share/man/man1/$p.1.gz")
done
for f in "${expected[@]}"; do
  grep -Eq "^-[rwx-]{9} root/root +[0-9]+ [0-9-]+ [0-9:]+ ${f//./\\.}\$" "$out/contents.txt" ||
    fail "$f missing from the package (or not a root-owned file)"
done
for p in "${programs[@]}"; do
  grep -Eq "^-rwxr-xr-x root/root .* \./usr/bin/$p\$" "$out/contents.txt" || fail "/usr/bin/$p is not executable"
done
grep -Eq "^-rw-r--r-- root/root .* ${rule//./\\.}\$" "$out/contents.txt" || fail "$rule is not mode 644"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6 libudev1; do
  [[ $depends == *"$lib"* ]] || fail "Depends does not name $lib"
done
# The window links FLTK 1.4 statically (then it needs the X library itself)
# or, in the fallback build, Debian's shared FLTK 1.3.
[[ $depends == *libx11-6* || $depends == *libfltk1.3* ]] ||
  fail "Depends names neither libx11-6 nor libfltk1.3"
echo "${#expected[@]} expected files present"

echo "-- lintian"
lintian_status=0
lintian --fail-on error --display-info "$deb" >"$out/lintian.txt" 2>&1 || lintian_status=$?
cat "$out/lintian.txt"
errors=$(grep -c '^E:' "$out/lintian.txt" || true)
warnings=$(grep -c '^W:' "$out/lintian.txt" || true)
echo "lintian: $errors errors, $warnings warnings"
[[ $lintian_status -eq 0 && $errors -eq 0 ]] || fail "lintian reports errors"

# try_out BIN_DIR: the installed simulated instrument on a pseudo-terminal,
# and the installed Vist_COM and vist_diff against it.
try_out() {
  local bin=$1 work port=""
  work=$(mktemp -d)
  if sim_start "$work/sim.out" "$work/sim.err" "$bin/vist_sim" --no-pace; then port=$SIM_PORT; fi
  local status=0
  ( set -e
    cd "$work"
    [[ -n $port ]] || exit 1
    "$bin/Vist_COM" "$port" R:1:5 </dev/null >read1.out
    [[ $(wc -l <From_Vistemar.txt) -eq 6 ]] || { echo "read: expected 6 lines"; exit 1; }
    # New diameters, and the metal as the number the write session reads.
    awk 'BEGIN { FS = OFS = "\t" } NR > 1 { $2 = NR ".25"; $8 = "0" } { print }' \
      From_Vistemar.txt >To_Vistemar.txt
    cp From_Vistemar.txt before.txt
    "$bin/Vist_COM" "$port" W:1:5 </dev/null >write.out
    "$bin/Vist_COM" "$port" R:1:5 </dev/null >read2.out
    "$bin/vist_diff" To_Vistemar.txt From_Vistemar.txt
    diff_status=0
    "$bin/vist_diff" before.txt From_Vistemar.txt >changed.out || diff_status=$?
    [[ $diff_status -eq 1 ]] || { echo "vist_diff of the old and new records: status $diff_status"; exit 1; }
    "$bin/vist_ports" >/dev/null
  ) || status=$?
  kill "$SIM_PID" 2>/dev/null || true
  wait "$SIM_PID" 2>/dev/null || true
  rm -rf "$work"
  [[ $status -eq 0 ]] || fail "the programs in $bin failed against the simulated instrument"
  echo "read, write, read back, vist_diff: ok ($bin)"
}

echo "-- dpkg into a scratch root"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [[ $(id -u) -eq 0 ]]; then
  mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates"
  touch "$scratch/var/lib/dpkg/status" "$scratch/var/lib/dpkg/available"
  # The libraries it depends on are this machine's, not the scratch root's.
  dpkg --root="$scratch" --force-depends --force-script-chrootless \
    -i "$deb" >"$out/dpkg-root.log" 2>&1 || { cat "$out/dpkg-root.log"; fail "dpkg --root failed"; }
  dpkg --root="$scratch" -L "$name" | grep -x /usr/bin/vist_diff >/dev/null || fail "dpkg does not list /usr/bin/vist_diff"
else
  echo "(not root: unpacked with dpkg-deb -x)"
  dpkg-deb -x "$deb" "$scratch"
fi
for p in "${programs[@]}"; do
  if ldd "$scratch/usr/bin/$p" | grep "not found" >/dev/null; then
    ldd "$scratch/usr/bin/$p"
    fail "$p: a library is missing"
  fi
done
cmp "$scratch/$rule" packaging/70-vistemar.rules || fail "the installed udev rule differs from packaging/"
scripts/check-udev-rule.sh "$scratch/$rule"
try_out "$scratch/usr/bin"

echo "-- apt into this machine"
if [[ ${VIST_DEB_APT:-1} == 0 ]]; then
  echo "skipped (VIST_DEB_APT=0)"
elif [[ $(id -u) -ne 0 ]]; then
  echo "skipped (not root)"
elif dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep installed >/dev/null; then
  echo "skipped ($name is installed on this machine already; it is left alone)"
else
  trap 'apt-get purge -y -qq "$name" >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" \
    >"$out/apt.log" 2>&1 || { cat "$out/apt.log"; fail "apt-get install failed"; }
  [[ $(command -v vist_diff) == /usr/bin/vist_diff ]] || fail "vist_diff is not on the PATH"
  man -w Vist_COM >/dev/null || fail "man does not find Vist_COM(1)"
  scripts/check-udev-rule.sh "${rule#.}"
  try_out /usr/bin
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "$name" >/dev/null
  [[ ! -e /usr/bin/vist_diff ]] || fail "purge left /usr/bin/vist_diff"
  [[ ! -e ${rule#.} ]] || fail "purge left ${rule#.}"
  echo "installed, tried out and purged"
fi
echo "-- package ok: $deb"
