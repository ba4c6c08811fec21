#!/usr/bin/env bash
# Builds the Debian package into build-deb/, checks it and tries it out:
#   1. the contents (dpkg-deb --contents) hold every expected file, and the
#      dependencies worked out from the binaries name the libraries;
#   2. lintian reports no error (its warnings are listed);
#   3. the maintainer scripts (packaging/udev-reload.sh) run against a
#      stand-in udevadm: a running udev reloads the rule and replays the
#      devices, a missing or failing one stops nothing;
#   4. dpkg installs it into a scratch root (dpkg --root; without root,
#      dpkg-deb -x unpacks it there); the udev rule installed there is the
#      one in packaging/ and passes scripts/check-udev-rule.sh (its syntax,
#      and its effect under udevadm test on a mocked bridge); the user's
#      guide has every link and picture it names (scripts/check-guide.py); the desktop
#      entry passes desktop-file-validate and the AppStream metadata
#      appstreamcli validate-tree; the programs installed there run against
#      the installed simulated instrument: a read, a write, a read back and
#      vist_diff of what was written and what came back;
#   5. as root, the upgrade in that scratch root: a newer package (the same
#      build, its version raised) installed over the older one after the
#      user edited /etc/vistemar/ports keeps the edit, puts every file of
#      its own in place (dpkg --verify) and replaces the udev rule; a purge
#      then leaves nothing of the package, the ports file included;
#   6. as root, when the package is not installed yet, apt installs it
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
# VIST_DEB_VERSION empty: the project's version (step 5 raises it for a while).
cmake --preset deb -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DVIST_DEB_VERSION= >/dev/null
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
conffile=./etc/vistemar/ports
desktop=./usr/share/applications/vist_link.desktop
expected=("$rule" "$conffile" "$desktop"
          ./usr/share/icons/hicolor/scalable/apps/vist_link.svg
          ./usr/share/metainfo/example.vistemar.vist_link.metainfo.xml
          ./usr/share/doc/$name/copyright ./usr/share/doc/$name/changelog.gz
          ./usr/share/doc/$name/guide/index.html ./usr/share/doc/$name/guide/guide.css
          ./usr/share/doc/$name/guide/img/preview.png ./usr/share/doc-base/vistemar-guide)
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
for f in "$rule" "$conffile"; do
  grep -Eq "^-rw-r--r-- root/root .* ${f//./\\.}\$" "$out/contents.txt" || fail "$f is not mode 644"
done
[[ $(dpkg-deb --info "$deb" conffiles) == "${conffile#.}" ]] || fail "the conffiles are not just ${conffile#.}"
# changelog_version DEB: the version the package's changelog names first.
changelog_version() {
  dpkg-deb --fsys-tarfile "$1" | tar -xOf - "./usr/share/doc/$name/changelog.gz" | zcat |
    sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p'
}
version=$(dpkg-deb --field "$deb" Version)
[[ $(changelog_version "$deb") == "$version" ]] || fail "the changelog does not name version $version first"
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

echo "-- maintainer scripts"
# Each case: the script and its arguments, the stand-in udevadm's state
# (up: answers; down: no daemon; broken: answers the ping, fails the
# rest), DPKG_ROOT, and the udevadm calls expected (";" between them).
check_maintainer_scripts() {
  local control fake
  control=$(mktemp -d)
  fake=$control/bin
  dpkg-deb --control "$deb" "$control/DEBIAN"
  for script in postinst postrm; do
    cmp "$control/DEBIAN/$script" packaging/udev-reload.sh || fail "$script is not packaging/udev-reload.sh"
  done
  mkdir "$fake"
  cat >"$fake/udevadm" <<'FAKE'
#!/bin/sh
echo "$*" >>"$UDEVADM_LOG"
case $UDEVADM_STATE in
  up) exit 0 ;;
  broken) [ "$*" = "control --ping" ] ;;
  *) exit 1 ;;
esac
FAKE
  chmod 755 "$fake/udevadm"
  local reload="control --ping;control --reload-rules;trigger --action=change --subsystem-match=tty --subsystem-match=usb"
  local cases=(
    "postinst configure 2.0.0|up||$reload"
    "postinst configure|broken||$reload"
    "postinst configure|down||control --ping"
    "postinst configure|up|/srv/root|"
    "postrm remove|up||$reload"
    "postrm upgrade 2.0.0|up||"
    "postrm purge|up||"
  )
  local c args state root want got status
  for c in "${cases[@]}"; do
    IFS='|' read -r args state root want <<<"$c"
    : >"$control/log"
    status=0
    # shellcheck disable=SC2086  # the script's name and its arguments
    (cd "$control/DEBIAN" && env PATH="$fake:$PATH" UDEVADM_LOG="$control/log" UDEVADM_STATE="$state" \
       DPKG_ROOT="$root" sh ./$args) || status=$?
    got=$(paste -sd';' "$control/log")
    [[ $status -eq 0 && $got == "$want" ]] ||
      fail "$args (udev $state${root:+, DPKG_ROOT $root}): status $status, udevadm calls '$got', expected '$want'"
  done
  rm -rf "$control"
  echo "${#cases[@]} cases: udev reloaded where it runs, nothing stopped where it does not"
}
check_maintainer_scripts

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
# dpkg_root ARGS...: dpkg on the scratch root, its output in the log.  The
# libraries the package depends on are this machine's, not the scratch
# root's; the maintainer scripts run here, told the root by DPKG_ROOT.
dpkg_root() {
  dpkg --root="$scratch" --force-depends --force-script-chrootless "$@" </dev/null \
    >>"$out/dpkg-root.log" 2>&1 || { cat "$out/dpkg-root.log"; fail "dpkg --root $* failed"; }
}
if [[ $(id -u) -eq 0 ]]; then
  mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates"
  touch "$scratch/var/lib/dpkg/status" "$scratch/var/lib/dpkg/available"
  : >"$out/dpkg-root.log"
  dpkg_root -i "$deb"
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
cmp "$scratch/$conffile" packaging/ports || fail "the installed ports file differs from packaging/"
scripts/check-udev-rule.sh "$scratch/$rule"
# The user's guide where the programs look for it, every link and picture
# of it installed with it.
python3 scripts/check-guide.py --links "$scratch/usr/share/doc/$name/guide" || fail "the installed guide is incomplete"
# Not even a hint (such as two main categories, which lists the entry twice).
if ! report=$(desktop-file-validate "$scratch/$desktop" 2>&1) || [[ -n $report ]]; then
  fail "desktop-file-validate on ${desktop#.}: $report"
fi
echo "desktop-file-validate: ${desktop#.} clean"
# The strictest offline check; the one hint kept a hint: the validator
# knows no top-level domain "example" (the homepage's).
appstreamcli validate-tree --no-net --strict --override=cid-maybe-not-rdns=pedantic "$scratch" ||
  fail "appstreamcli rejects the AppStream metadata (or the desktop entry it names)"
try_out "$scratch/usr/bin"

echo "-- upgrade and purge in the scratch root"
# newer_package VERSION: the same build packaged as VERSION into
# $out/upgrade/; the build tree is given the project's version back.  Only
# the changelog depends on the version (target vist_deb_files).
newer_package() {
  rm -rf "$out/upgrade"
  cmake "$out" -DVIST_DEB_VERSION="$1" >/dev/null
  cmake --build "$out" --target vist_deb_files >/dev/null
  (cd "$out" && cpack -G DEB -B "$out/upgrade" >"$out/cpack-upgrade.log" 2>&1) ||
    { cat "$out/cpack-upgrade.log"; fail "cpack of version $1 failed"; }
  cmake "$out" -DVIST_DEB_VERSION= >/dev/null
  cmake --build "$out" --target vist_deb_files >/dev/null
}
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped (not root)"
else
  older=$version
  newer=$older+up1
  newer_package "$newer"
  newer_deb=("$out"/upgrade/*.deb)
  [[ ${#newer_deb[@]} -eq 1 && $(dpkg-deb --field "${newer_deb[0]}" Version) == "$newer" ]] ||
    fail "expected one package of version $newer in $out/upgrade"
  owned=$(dpkg --root="$scratch" -L "$name")
  # The user pins a port; the older release's rule differed; a file of the
  # package went missing.
  edited=$'COM7=/dev/serial/by-id/usb-Silicon_Labs_CP2102-if00-port0   # the bench bridge\n'
  printf '%s' "$edited" >>"$scratch/$conffile"
  cp "$scratch/$conffile" "$out/ports.edited"
  echo '# the older release'"'"'s rule' >"$scratch/$rule"
  rm "$scratch/usr/share/metainfo/example.vistemar.vist_link.metainfo.xml"
  dpkg_root -i "${newer_deb[0]}"
  [[ $(dpkg-query --admindir="$scratch/var/lib/dpkg" -W -f='${Status} ${Version}' "$name") == \
     "install ok installed $newer" ]] || fail "version $newer is not the one installed"
  cmp "$scratch/$conffile" "$out/ports.edited" || fail "the upgrade did not keep the edited ports file"
  leftovers=$(find "$scratch/etc/vistemar" -name 'ports.dpkg-*')
  [[ -z $leftovers ]] || fail "the upgrade left $leftovers"
  [[ $(dpkg-query --admindir="$scratch/var/lib/dpkg" -W -f='${Conffiles}' "$name") == \
     " ${conffile#.} $(md5sum <packaging/ports | cut -d' ' -f1)" ]] || fail "${conffile#.} is not registered as a conffile"
  # Every file as the newer package has it, but for the edited conffile.
  verify=$(dpkg --root="$scratch" --verify "$name" || true)
  [[ $verify =~ ^\?\?5\?\?\?\?\?\?\ c\ ${conffile#.}$ ]] || fail "dpkg --verify after the upgrade: $verify"
  cmp "$scratch/$rule" packaging/70-vistemar.rules || fail "the upgrade did not replace the udev rule"
  [[ $(changelog_version "${newer_deb[0]}") == "$newer" ]] || fail "the newer package's changelog does not name $newer"
  dpkg_root --purge "$name"
  left=()
  while IFS= read -r f; do
    [[ $f == /. || ! -e $scratch$f ]] || left+=("$f")
  done <<<"$owned"
  [[ ${#left[@]} -eq 0 ]] || fail "the purge left ${left[*]}"
  [[ ! -e $scratch/etc/vistemar ]] || fail "the purge left /etc/vistemar"
  [[ -z $(dpkg-query --admindir="$scratch/var/lib/dpkg" -W "$name" 2>/dev/null) ]] ||
    fail "dpkg still knows $name after the purge"
  echo "$older -> $newer: the edited ports file kept, every file replaced; the purge left nothing"
fi

echo "-- apt into this machine"
if [[ ${VIST_DEB_APT:-1} == 0 ]]; then
  echo "skipped (VIST_DEB_APT=0)"
elif [[ $(id -u) -ne 0 ]]; then
  echo "skipped (not root)"
elif dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep installed >/dev/null; then
  echo "skipped ($name is installed on this machine already; it is left alone)"
elif [[ -e /etc/vistemar ]]; then
  echo "skipped (/etc/vistemar exists on this machine; it is left alone)"
else
  trap 'apt-get purge -y -qq "$name" >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" \
    >"$out/apt.log" 2>&1 || { cat "$out/apt.log"; fail "apt-get install failed"; }
  [[ $(command -v vist_diff) == /usr/bin/vist_diff ]] || fail "vist_diff is not on the PATH"
  man -w Vist_COM >/dev/null || fail "man does not find Vist_COM(1)"
  scripts/check-udev-rule.sh "${rule#.}"
  cmp "${conffile#.}" packaging/ports || fail "${conffile#.} is not the shipped one"
  try_out /usr/bin
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "$name" >/dev/null
  [[ ! -e /usr/bin/vist_diff ]] || fail "purge left /usr/bin/vist_diff"
  [[ ! -e ${rule#.} ]] || fail "purge left ${rule#.}"
  [[ ! -e /etc/vistemar ]] || fail "purge left /etc/vistemar"
  echo "installed, tried out and purged"
fi
echo "-- package ok: $deb"
