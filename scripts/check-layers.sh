#!/bin/bash
# Checks that every #include of the sources keeps to the layers of the
# README's map: a file may include headers of its own folder and of the
# layers below its own, never of a layer above it or of another folder of
# its own layer.
#
# How this works: the layers are read from the README's line that starts
# "Layers, lowest first:" (folders in backquotes; "→" steps up a layer, so
# `cli`, `gui`, `sim` between two arrows are one layer).  Every .h and .cpp
# file under each of those folders is read, and each `#include "x/..."` or
# `#include <x/...>` whose first part x is a folder of the map is checked
# against the file's own folder.  An include without a folder is the file's
# own folder's.  A top-level folder holding sources that the map does not
# name (other than tests/ and build trees) is an error too, so the map
# stays whole.  Within each folder no two parts may include each other,
# however far round: a part is a file's name without its ending (x.h and
# x.cpp are one part), and tsort finds any loop among the includes from
# one part to another.  Prints each wrong include with its file and line,
# and each loop, and exits 1 when there is any, else prints how many
# includes it checked.
#
#   check-layers.sh [REPOSITORY_ROOT]
set -u
export LC_ALL=C.UTF-8
ROOT=${1:-$(dirname "$0")/..}
cd "$ROOT" || exit 2

line=$(grep -m1 '^Layers, lowest first:' README.md) || {
    echo "check-layers: README.md has no line \"Layers, lowest first: ...\"" >&2
    exit 2
}
declare -A rank=()
level=0
IFS='→' read -r -a steps <<<"${line#*:}"
for step in "${steps[@]}"; do
    # shellcheck disable=SC2016  # the backquotes are the README's
    names=$(grep -o '`[^`]*`' <<<"$step" | tr -d '`')
    [ -n "$names" ] || continue
    for name in $names; do
        name=${name%/}
        [ -d "$name" ] || { echo "check-layers: README.md names a layer $name/ that does not exist" >&2; exit 2; }
        rank[$name]=$level
    done
    level=$((level + 1))
done
[ "${#rank[@]}" -gt 1 ] || { echo "check-layers: no layers read from: $line" >&2; exit 2; }

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*)[">]'
bad=0
checked=0
for dir in */; do
    dir=${dir%/}
    [[ -v rank[$dir] || $dir == tests || $dir == build* ]] && continue
    if [ -n "$(find "$dir" -name '*.cpp' -o -name '*.h' | head -n1)" ]; then
        echo "$dir/: holds sources but is on no layer of the README's map"
        bad=$((bad + 1))
    fi
done

# The part of a source file: its name without folder and ending.
part() {
    local name=${1##*/}
    echo "${name%.*}"
}

for dir in "${!rank[@]}"; do
    edges=""
    while IFS= read -r -d '' file; do
        n=0
        while IFS= read -r text; do
            n=$((n + 1))
            [[ $text =~ $include ]] || continue
            target=${BASH_REMATCH[1]}
            if [[ $target != */* || ${target%%/*} == "$dir" ]]; then
                from=$(part "$file")
                to=$(part "$target")
                [[ $from != "$to" ]] && edges+="$from $to"$'\n'
            fi
            [[ $target == */* ]] || continue
            top=${target%%/*}
            [[ -v rank[$top] ]] || continue
            checked=$((checked + 1))
            if [[ $top != "$dir" ]] && ((rank[$top] >= rank[$dir])); then
                if ((rank[$top] == rank[$dir])); then
                    why="$top/ is beside $dir/, not below it"
                else
                    why="$top/ is above $dir/"
                fi
                echo "$file:$n: includes $target: $why"
                bad=$((bad + 1))
            fi
        done <"$file"
    done < <(find "$dir" \( -name '*.h' -o -name '*.cpp' \) -print0)
    if ! loop=$(tsort 2>&1 >/dev/null <<<"$edges"); then
        echo "$dir/: its parts include each other in a loop:"
        grep -v 'input contains a loop' <<<"$loop" | sed 's/^tsort: /  /'
        bad=$((bad + 1))
    fi
done

if ((bad)); then
    echo "$bad includes or loops break the layers of README.md ($line)"
    exit 1
fi
echo "$checked includes across the layers checked"
