#!/usr/bin/env bash
# The user's guide as a browser shows it and prints it: Debian's Chromium,
# headless and without a network, renders docs/guide/index.html into
# BUILD_DIR/guide-render/guide.png (the first screen, 1000 px wide, kept to
# look at) and guide.pdf (the print stylesheet, A4), and checks that the
# screen shows the guide (not an empty or error page) and that the print
# has pages.
#
#   guide-render.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $# -eq 1 ]] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
out=$(realpath "$1")/guide-render
rm -rf "$out"
mkdir -p "$out/profile"
page="file://$(realpath docs/guide/index.html)"
# No network and no background traffic: the page must stand alone.
flags=(--headless --no-sandbox --disable-gpu --disable-quic --no-first-run
       --disable-background-networking --disable-component-update --disable-sync
       --user-data-dir="$out/profile" --hide-scrollbars --window-size=1000,1400)
chromium "${flags[@]}" --screenshot="$out/guide.png" "$page" >"$out/chromium.log" 2>&1
chromium "${flags[@]}" --no-pdf-header-footer --print-to-pdf="$out/guide.pdf" "$page" >>"$out/chromium.log" 2>&1
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -s $out/guide.png ]] || fail "chromium made no screenshot ($out/chromium.log)"
# The screen holds text and pictures: many colours, not a blank page.
colours=$(convert "$out/guide.png" -format '%k' info:)
((colours > 50)) || fail "the rendered guide has $colours colours: an empty or error page ($out/guide.png)"
# The page tree's /Count (the largest one: outlines count less).
pages=$(grep -ao '/Count [0-9]*' "$out/guide.pdf" | awk '$2 > n { n = $2 } END { print n + 0 }')
((pages >= 5)) || fail "the printed guide has $pages pages ($out/guide.pdf)"
echo "ok: $out/guide.png ($colours colours), $out/guide.pdf ($pages pages)"
