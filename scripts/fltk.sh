#!/usr/bin/env bash
# Fetches FLTK 1.4 from Debian's source package and builds it static for
# one or more targets: linux (X11 with Xft), mingw-x86_64, mingw-i686.
#
# How this works: the source package fltk1.4 is looked up in the unstable
# suite through a deb-src entry made from the archive address that the
# machine's own apt sources name, kept in a private apt lists folder so that
# the system's apt state is not touched.  apt checks the hashes.  Each build
# is installed into CACHE/<upstream version>/<target>, and CACHE/<target> is
# a link to the newest one: the window program's CMake configuration looks
# for FLTK there.  A finished build is never redone, so CI runs on the same
# machine reuse it.  When the source cannot be fetched, a build already in
# the cache is used; without one, the script says so and exits 3, and the
# window program is then built on Debian's FLTK 1.3.
#
# CACHE is $VIST_FLTK_CACHE, else /var/cache/vist-fltk.  JOBS (default: all
# processors) sets the build's parallelism.
set -euo pipefail

src_root=$(cd "$(dirname "$0")/.." && pwd)
cache=${VIST_FLTK_CACHE:-/var/cache/vist-fltk}
jobs=${JOBS:-$(nproc)}
package=fltk1.4

say() { echo "fltk: $*" >&2; }

if (($# == 0)); then
  echo "usage: $0 linux|mingw-x86_64|mingw-i686 ..." >&2
  exit 2
fi
for target in "$@"; do
  case $target in
    linux|mingw-x86_64|mingw-i686) ;;
    *) echo "fltk: unknown target $target" >&2; exit 2 ;;
  esac
done

mkdir -p "$cache"
# One run at a time per cache.
exec 9>"$cache/.lock"
flock 9

# The archive address of the machine's Debian sources (deb822 or one-line
# form), the first one that serves a Debian release suite.
archive_uri() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    awk '
      function take() { if (uri != "" && uri !~ /security/ && suites ~ release) print uri; uri = ""; suites = "" }
      BEGIN { release = "(^| )(bookworm|trixie|forky|sid|stable|testing|unstable)( |$)" }
      /^[[:space:]]*$/ { take(); next }
      /^URIs:/ { uri = $2 }
      /^Suites:/ { $1 = ""; suites = $0 }
      END { take() }
    ' "$f"
  done
  { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
    awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; break } }'
}

# Looks the package up and downloads its source into $cache/src/<version>;
# prints the upstream version.  Fails when either step fails.
fetch() {
  local uri apt_dir version upstream dest
  uri=$(archive_uri | awk 'NR == 1')
  if [[ -z $uri ]]; then
    say "no Debian archive address in the apt sources"
    return 1
  fi
  apt_dir=$cache/apt
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial"
  echo "deb-src $uri sid main" >"$apt_dir/sources/sid-src.list"
  # The archive a machine reaches may be a dated snapshot, whose unstable
  # Release file is past its "Valid-Until" date: that date is not checked
  # for this private list (signatures and file hashes still are).
  local apt=(apt-get -qq -o Dir::Etc::SourceList=/dev/null
             -o Dir::Etc::SourceParts="$apt_dir/sources"
             -o Dir::State::Lists="$apt_dir/lists"
             -o Acquire::Check-Valid-Until=false)
  if ! "${apt[@]}" --error-on=any update >"$apt_dir/update.log" 2>&1; then
    say "the package lists of the unstable suite could not be fetched:"
    sed 's/^/  /' "$apt_dir/update.log" >&2
    return 1
  fi
  version=$(apt-cache -o Dir::Etc::SourceList=/dev/null \
              -o Dir::Etc::SourceParts="$apt_dir/sources" \
              -o Dir::State::Lists="$apt_dir/lists" showsrc "$package" 2>/dev/null |
            awk '$1 == "Version:" && v == "" { v = $2 } END { print v }')
  if [[ -z $version ]]; then
    say "the unstable suite has no source package $package"
    return 1
  fi
  upstream=${version#*:}
  upstream=${upstream%-*}
  dest=$cache/src/$upstream
  if [[ ! -f $dest/.done ]]; then
    say "fetching $package $version"
    rm -rf "$dest" "$cache/src/download"
    mkdir -p "$cache/src/download"
    if ! (cd "$cache/src/download" && "${apt[@]}" source --download-only "$package" >/dev/null 2>&1); then
      say "the source package $package $version could not be downloaded"
      return 1
    fi
    (cd "$cache/src/download" && dpkg-source -x --no-check ./*.dsc "$dest" >/dev/null)
    echo "$version" >"$dest/debian-version"
    rm -rf "$cache/src/download"
    touch "$dest/.done"
  fi
  echo "$upstream"
}

# The newest version already built for every target asked for.
cached_version() {
  local v ok t
  for v in $(cd "$cache" && printf '%s\n' [0-9]*.[0-9]* | sort -rV); do
    ok=1
    for t in "$@"; do [[ -f $cache/$v/$t/.done ]] || ok=0; done
    if ((ok)); then echo "$v"; return 0; fi
  done
  return 1
}

# build <version> <target>
build() {
  local version=$1 target=$2 prefix work
  prefix=$cache/$version/$target
  [[ -f $prefix/.done ]] && return 0
  work=$cache/work-$target
  rm -rf "$prefix" "$work"
  say "building FLTK $version for $target"
  local opts=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
              -DFLTK_BUILD_SHARED_LIBS=OFF -DFLTK_BUILD_GL=OFF
              -DFLTK_BUILD_FORMS=OFF -DFLTK_BUILD_FLUID=OFF -DFLTK_BUILD_FLTK_OPTIONS=OFF
              -DFLTK_BUILD_TEST=OFF -DFLTK_BUILD_EXAMPLES=OFF
              -DFLTK_BUILD_HTML_DOCS=OFF -DFLTK_BUILD_PDF_DOCS=OFF)
  case $target in
    linux)
      opts+=(-DFLTK_BACKEND_WAYLAND=OFF -DFLTK_BACKEND_X11=ON -DFLTK_USE_XFT=ON
             -DFLTK_USE_PANGO=OFF -DFLTK_USE_SYSTEM_LIBPNG=OFF
             -DFLTK_USE_SYSTEM_LIBJPEG=OFF -DFLTK_USE_SYSTEM_ZLIB=OFF) ;;
    mingw-*)
      opts+=(-DCMAKE_TOOLCHAIN_FILE="$src_root/cmake/mingw.cmake" -DVIST_MINGW_ARCH="${target#mingw-}"
             -DFLTK_USE_SYSTEM_LIBPNG=OFF -DFLTK_USE_SYSTEM_LIBJPEG=OFF
             -DFLTK_USE_SYSTEM_ZLIB=OFF) ;;
  esac
  if ! cmake -S "$cache/src/$version" -B "$work" "${opts[@]}" >"$cache/build-$target.log" 2>&1 ||
     ! cmake --build "$work" --parallel "$jobs" >>"$cache/build-$target.log" 2>&1 ||
     ! cmake --install "$work" >>"$cache/build-$target.log" 2>&1; then
    say "the build for $target failed; its log is $cache/build-$target.log"
    tail -20 "$cache/build-$target.log" >&2
    return 1
  fi
  cp "$cache/src/$version/debian-version" "$prefix/"
  rm -rf "$work"
  touch "$prefix/.done"
}

if version=$(fetch); then
  :
elif version=$(cached_version "$@"); then
  say "using FLTK $version built earlier in $cache"
else
  say "FLTK 1.4 is not available; the window program will use Debian's FLTK 1.3"
  exit 3
fi
for target in "$@"; do
  build "$version" "$target"
  ln -sfn "$version/$target" "$cache/$target"
  say "FLTK $version for $target: $cache/$target (from $package $(cat "$cache/$target/debian-version"))"
done
