#!/usr/bin/env bash
# The pictures of the user's guide, made by the build: tests/guide_shots.sh
# drives Vist_Link on a virtual X server to each state the guide shows; the
# Windows drivers under Wine picture the installer's pages.
#
#   guide-pictures.sh BUILD_DIR            writes docs/guide/img/*.png and
#                                          docs/vist_link_preview.png
#   guide-pictures.sh --check BUILD_DIR    makes them afresh under
#                                          BUILD_DIR/guide-pictures/ and fails
#                                          when a committed one differs
#   guide-pictures.sh --windows [--check] SHOTS_DIR
#                                          the same for docs/guide/img/windows/,
#                                          from the screenshots the Wine
#                                          drivers left in SHOTS_DIR
#                                          (scripts/wine-tests.sh runs the
#                                          check after them)
#
# How this works: the window is driven on a screen of its own (xvfb-run,
# 1024x768, 24 bits) with the clock, fonts, look, settings and instrument
# pinned (see tests/guide_shots.sh), so that two runs on one machine draw
# the same pixels.  The Windows pictures are the installer's windows under
# Wine (tests/wine_install.sh, tests/wine_upgrade.sh), which show nothing
# that changes from run to run (no disk space, the version of the build).
# The comparison is ImageMagick's `compare -metric AE` with a fuzz of 1 %:
# it counts the pixels whose colour differs by more than 1 % of the range,
# and any such pixel fails (a changed letter, a moved line, another colour
# are hundreds of pixels; the fuzz only forgives rounding in a colour
# channel).  The set of pictures must be the same as well: a picture the
# guide gained or lost fails until the committed set is made again with
# the form without --check.  The docs' own screenshot of the preview
# (README.md, docs/window.md) is the guide's preview.png.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0 windows=0
while [[ ${1:-} == --* ]]; do
  case $1 in
    --check) check=1 ;;
    --windows) windows=1 ;;
    *) break ;;
  esac
  shift
done
[[ $# -eq 1 ]] || { echo "usage: $0 [--check] BUILD_DIR | $0 --windows [--check] SHOTS_DIR" >&2; exit 2; }
FUZZ=1%
# The Windows pictures: the guide's name of each, and the screenshot of the
# Wine drivers it is.  (The installer's question whether to try again is
# not among them: Wine, in no Russian locale here, labels its buttons in
# English.)
WINDOWS_PICTURES=(
  setup_folder.png:wine_setup_folder_page.png
  setup_finish.png:wine_setup_finish_page.png
  setup_upgrade_folder.png:wine_upgrade_folder_page.png
)

if ((windows)); then
  shots=$(realpath "$1")
  committed=docs/guide/img/windows
  out=$shots/guide-windows
  rm -rf "$out"
  mkdir -p "$out"
  for pair in "${WINDOWS_PICTURES[@]}"; do
    [[ -f $shots/${pair#*:} ]] || { echo "guide-pictures: no $shots/${pair#*:} (run scripts/wine-tests.sh)" >&2; exit 1; }
    cp "$shots/${pair#*:}" "$out/${pair%%:*}"
  done
  remake="scripts/guide-pictures.sh --windows $1"
  extra=()
else
  build=$(realpath "$1")
  committed=docs/guide/img
  out=$build/guide-pictures
  rm -rf "$out"
  mkdir -p "$out"
  xvfb-run -a -s "-screen 0 1024x768x24" \
    bash tests/guide_shots.sh "$build/Vist_Link" "$build/vist_sim" "$out"
  remake="scripts/guide-pictures.sh $1"
  extra=("docs/vist_link_preview.png:$out/preview.png")
fi

if ((!check)); then
  mkdir -p "$committed"
  rm -f "$committed"/*.png
  cp "$out"/*.png "$committed"/
  ((windows)) || cp "$out/preview.png" docs/vist_link_preview.png
  echo "guide-pictures: $(find "$committed" -maxdepth 1 -name '*.png' | wc -l) pictures in $committed${extra:+, and docs/vist_link_preview.png}"
  exit 0
fi

faults=0
# names FOLDER: the pictures' names, one a line.
names() { (cd "$1" && ls -1 -- *.png 2>/dev/null); }
if ! diff <(names "$committed") <(names "$out") >"$out/names.diff"; then
  echo "guide-pictures: the set of pictures changed (< committed, > made now):" >&2
  cat "$out/names.diff" >&2
  faults=1
fi
pairs=()
while IFS= read -r name; do pairs+=("$committed/$name:$out/$name"); done < <(names "$committed")
pairs+=("${extra[@]}")
for pair in "${pairs[@]}"; do
  old=${pair%%:*} new=${pair#*:}
  [[ -f $new ]] || continue
  if [[ $(identify -format '%wx%h' "$old") != $(identify -format '%wx%h' "$new") ]]; then
    echo "guide-pictures: $old is $(identify -format '%wx%h' "$old"), the build draws $(identify -format '%wx%h' "$new")" >&2
    faults=1
    continue
  fi
  differ=$(compare -metric AE -fuzz "$FUZZ" "$old" "$new" "$out/diff_$(basename "$old")" 2>&1 >/dev/null || true)
  if [[ $differ != 0 ]]; then
    echo "guide-pictures: $old differs from what the build draws in $differ pixels (see $out/diff_$(basename "$old"))" >&2
    faults=1
  else
    rm -f "$out/diff_$(basename "$old")"
  fi
done
if ((faults)); then
  echo "FAIL: the guide's pictures are not what the build draws; make them again: $remake" >&2
  exit 1
fi
echo "ok: ${#pairs[@]} pictures are what the build draws"
