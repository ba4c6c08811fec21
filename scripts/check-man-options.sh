#!/bin/bash
# Checks that a program's manual page describes every option its --help
# lists, and no option the help does not list.
#
# How this works: the options listed are the words "--name" that begin an
# indented line of `PROGRAM --help`; the options described are those of the
# page's entry headings (the line after each .TP), roff's "\-" read as "-"
# and its font changes dropped, so that an option merely mentioned in
# another option's text does not count.  Prints each option missing on
# either side and exits 1 when there is any, else prints how many it found.
#
#   check-man-options.sh PROGRAM MANUAL_PAGE
set -u
export LC_ALL=C
if [[ $# -ne 2 ]]; then
    echo "usage: check-man-options.sh PROGRAM MANUAL_PAGE" >&2
    exit 2
fi
program=$1 page=$2
help=$("$program" --help) || { echo "$program --help failed" >&2; exit 2; }
[[ -r $page ]] || { echo "$page: cannot read" >&2; exit 2; }

listed=$(grep -oE '^ +--[a-z][a-z-]*' <<<"$help" | sed 's/^ *//' | sort -u)
described=$(awk 'prev == ".TP" { print } { prev = $0 }' "$page" |
    sed -E 's/\\-/-/g; s/\\f[BIRP]//g' | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[[ -n $listed ]] || { echo "$program --help lists no option" >&2; exit 2; }

bad=0
while IFS= read -r opt; do
    [[ -n $opt ]] || continue
    echo "$page: $opt is listed by $program --help but not described"
    bad=1
done < <(comm -23 <(printf '%s\n' "$listed") <(printf '%s\n' "$described"))
while IFS= read -r opt; do
    [[ -n $opt ]] || continue
    echo "$page: $opt is described but not listed by $program --help"
    bad=1
done < <(comm -13 <(printf '%s\n' "$listed") <(printf '%s\n' "$described"))
((bad)) && exit 1
echo "$page: all $(wc -l <<<"$listed") options of $program --help described"
