#!/usr/bin/env bash
# The pictures of the user's guide, made by the build: tests/guide_shots.sh
# drives Vist_Link on a virtual X server to each state the guide shows.
#
#   guide-pictures.sh BUILD_DIR            writes docs/guide/img/*.png and
#                                          docs/vist_link_preview.png
#   guide-pictures.sh --check BUILD_DIR    makes them afresh under
#                                          BUILD_DIR/guide-pictures/ and fails
#                                          when a committed one differs
#
# How this works: the window is driven on a screen of its own (xvfb-run,
# 1024x768, 24 bits) with the clock, fonts, look, settings and instrument
# pinned (see tests/guide_shots.sh), so that two runs on one machine draw
# the same pixels.  The comparison is ImageMagick's `compare -metric AE`
# with a fuzz of 1 %: it counts the pixels whose colour differs by more
# than 1 % of the range, and any such pixel fails (a changed letter, a moved
# line, another colour are hundreds of pixels; the fuzz only forgives
# rounding in a colour channel).  The set of pictures must be the same as
# well: a picture the guide gained or lost fails until the committed set
# is made again with the first form.  The docs' own screenshot of the
# preview (README.md, docs/window.md) is the guide's preview.png.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi
[[ $# -eq 1 ]] || { echo "usage: $0 [--check] BUILD_DIR" >&2; exit 2; }
build=$(realpath "$1")
committed=docs/guide/img
FUZZ=1%

out=$build/guide-pictures
rm -rf "$out"
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1024x768x24" \
  bash tests/guide_shots.sh "$build/Vist_Link" "$build/vist_sim" "$out"

if ((!check)); then
  rm -f "$committed"/*.png
  cp "$out"/*.png "$committed"/
  cp "$out/preview.png" docs/vist_link_preview.png
  echo "guide-pictures: $(ls "$committed" | wc -l) pictures in $committed, and docs/vist_link_preview.png"
  exit 0
fi

faults=0
# names FOLDER: the pictures' names, one a line.
names() { (cd "$1" && ls -1 -- *.png); }
if ! diff <(names "$committed") <(names "$out") >"$out/names.diff"; then
  echo "guide-pictures: the set of pictures changed (< committed, > made now):" >&2
  cat "$out/names.diff" >&2
  faults=1
fi
pairs=()
while IFS= read -r name; do pairs+=("$committed/$name:$out/$name"); done < <(names "$committed")
pairs+=("docs/vist_link_preview.png:$out/preview.png")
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
  echo "FAIL: the guide's pictures are not what the build draws; make them again: scripts/guide-pictures.sh $1" >&2
  exit 1
fi
echo "ok: ${#pairs[@]} pictures are what the build draws"
