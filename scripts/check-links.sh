#!/bin/bash
# Checks the links of the project's Markdown files: every link to a file or
# an image must name one that exists, and every link to a heading
# (file.md#heading, or #heading in the same file) must name a heading there.
#
# How this works: for each README.md and docs/*.md (and any other .md file
# outside build trees) every inline link `[text](target)` and image
# `![alt](target)` outside code blocks is taken; web and mail addresses are
# skipped.  The target is resolved against the file's folder.  A heading's
# anchor is made as the Markdown renderers of code hosts make it: lower
# case, everything but letters, digits, blanks, '-' and '_' dropped, blanks
# turned into '-'.  Prints each broken link with its file and line and
# exits 1 when there is any, else prints how many links it checked.
#
#   check-links.sh [REPOSITORY_ROOT]
set -u
export LC_ALL=C.UTF-8
ROOT=${1:-$(dirname "$0")/..}
cd "$ROOT" || exit 2

# The anchors of the headings of Markdown file $1, one a line.
anchors() {
    local line fence=0 h
    while IFS= read -r line; do
        if [[ $line == '```'* ]]; then fence=$((1 - fence)); continue; fi
        ((fence)) && continue
        [[ $line =~ ^#{1,6}\ +(.*)$ ]] || continue
        h=${BASH_REMATCH[1],,}
        h=$(sed -E 's/[^[:alnum:] _-]//g; s/ /-/g' <<<"$h")
        printf '%s\n' "$h"
    done <"$1"
}

# The links of Markdown file $1 outside code blocks: "LINE<tab>TARGET" lines.
links() {
    awk '/^```/ { fence = !fence; next }
         !fence {
             line = $0
             while (match(line, /\]\([^) ]+\)/)) {
                 print NR "\t" substr(line, RSTART + 2, RLENGTH - 3)
                 line = substr(line, RSTART + RLENGTH)
             }
         }' "$1"
}

broken=0
checked=0
while IFS= read -r -d '' md; do
    dir=$(dirname "$md")
    while IFS=$'\t' read -r n target; do
        case $target in http://* | https://* | mailto:*) continue ;; esac
        checked=$((checked + 1))
        file=${target%%#*}
        anchor=""
        [[ $target == *'#'* ]] && anchor=${target#*#}
        if [[ -z $file ]]; then
            path=$md
        else
            path=$dir/$file
        fi
        if [[ ! -e $path ]]; then
            echo "$md:$n: no file $file" >&2
            broken=$((broken + 1))
            continue
        fi
        if [[ -n $anchor ]] && ! anchors "$path" | grep -qxF -- "$anchor"; then
            echo "$md:$n: no heading #$anchor in $path" >&2
            broken=$((broken + 1))
        fi
    done < <(links "$md")
done < <(find . \( -path ./.git -o -name 'build*' -o -path ./tests/fuzz/corpus \) -prune -o -name '*.md' -print0)

if ((broken)); then
    echo "FAIL: $broken of $checked links lead nowhere" >&2
    exit 1
fi
echo "ok: $checked links checked"
