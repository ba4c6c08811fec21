#!/bin/bash
# "Выбрать файл" as a user drives it: real clicks and key presses sent to
# Vist_Link on a virtual X server (run under xvfb-run), with the simulated
# instrument on a pseudo-terminal behind it.
#
#   gui_load_e2e.sh VIST_LINK VIST_SIM SCREENSHOT_DIR
#
# "Поиск..." finds the instrument (a fake sysfs tree shows one CP210x
# bridge); "Выбрать файл" loads a file whose first record has a comma in
# its name and its metal as the number 4, whose second line is blank and
# whose third is an ordinary record, with blank lines at its end.  The load
# must list the blank middle line in one "ОШИБКА" box and keep its slot
# (the list shows three lines), and log the same.  "Передать данные" then
# sends; the instrument's stored records (vist_sim --save) must hold record
# 1 with its comma and "алюминий", record 3 as loaded, and, once the send
# honours the slots that hold no data, record 2 as it was (a "ВОПРОС" box
# about the empty slot is answered "Нет" with Escape).
#
# The file chooser is the toolkit's own (the GTK one is switched off in the
# run's own toolkit preferences): its file name field takes a typed path.
# Screenshots go to SCREENSHOT_DIR.  Any failed check ends the script with
# status 1 and a message naming the step.

# Widget positions are "x y" pairs split into two arguments on purpose
# (click $SEARCH), and cleanup runs from a trap.
# shellcheck disable=SC2086,SC2317

set -u
SCRIPTS=$(dirname "$0")/../scripts
# shellcheck source=scripts/sim-lib.sh
. "$SCRIPTS/sim-lib.sh"
# shellcheck source=tests/xdo-lib.sh
. "$(dirname "$0")/xdo-lib.sh"

need_args 3 "VIST_LINK VIST_SIM SCREENSHOT_DIR" "$@"
LINK_EXE=$(realpath "$1")
SIM_EXE=$(realpath "$2")
need_display
need_tools xdotool import iconv realpath
SHOTS=$(shots_dir "$3") || exit 1
rm -f "$SHOTS"/load_*.png

TITLE="Vistemar <-> ПК (версия 2.0 от 9.11.2026)"
WAIT=20
driver_start vist_gui_load

fail() { fail_with_screen load_FAILED.png "$@"; }

window_ids() { xdo search --onlyvisible --pid "$LINK_PID" 2>/dev/null; }

# Waits up to WAIT seconds for one of the windows named in the arguments;
# prints "id title" of the first found.
wait_any() {
    local end=$((SECONDS + WAIT)) t w
    while [ $SECONDS -lt $end ]; do
        kill -0 "$LINK_PID" 2>/dev/null || fail "Vist_Link exited while waiting for: $*"
        for t in "$@"; do
            if w=$(find_window "$t"); then
                echo "$w $t"
                return 0
            fi
        done
        sleep 0.1
    done
    fail "none of these windows came within $WAIT s: $*"
}

# Closes the box titled $1 with key $2; $3 names a screenshot of it.
close_box() {
    local b
    b=$(wait_any "$1") || exit 1
    b=${b%% *}
    sleep 0.2
    [ -n "${3:-}" ] && import -window root "$SHOTS/$3"
    xdo windowfocus --sync "$b" key "$2" || fail "could not press $2 in the \"$1\" box"
    wait_gone "$b" "the \"$1\" box"
}

click() {
    xdo mousemove --window "$MAIN" "$1" "$2" click 1 || fail "click at $1,$2 failed"
    sleep 0.2
}

log_has() {
    sed 's/\r$//' "$RUN/LogFile.txt" | grep -Fx -- "$1" >/dev/null || fail "LogFile.txt has no line \"$1\""
}

# Field $3 of line $2 of the CP1251 file $1, in UTF-8, without pad blanks.
field() { sed -n "${2}p" "$1" | iconv -f CP1251 -t UTF-8 | cut -f "$3" | sed 's/ *$//'; }

SEARCH="71 104"
SEND_PAGE="260 442"
LOAD="79 501"; SEND="228 501"

xdotool sleep 86400 &
KEEPER_PID=$!

step "start: the instrument holds 5 records; the window finds it"
SAVED=$TMP/instrument.txt
sim_start "$TMP/sim.out" "$TMP/sim.err" "$SIM_EXE" --serial 1234 --fw 2.015 --count 5 --save "$SAVED" ||
    fail "the simulator did not start"
ROOT=$TMP/root
bash "$SCRIPTS/fake-bridge.sh" "$ROOT" "$SIM_PORT" || fail "cannot build the sysfs tree"
RUN=$TMP/run
toolkit_file_chooser "$RUN/home"
(cd "$RUN" && exec env -u VIST_PORTS VIST_PORTS_FILE=/nonexistent VIST_SYSFS_ROOT="$ROOT" \
    HOME="$RUN/home" XDG_CONFIG_HOME="$RUN/home/.config" "$LINK_EXE") >"$TMP/link.out" 2>&1 &
LINK_PID=$!
MAIN=$(wait_any "$TITLE") || exit 1
MAIN=${MAIN%% *}
click $SEARCH
close_box "ПОМОЩЬ" Return
close_box "ИНФОРМАЦИЯ" Return

step "load: a comma in a name, the metal as a number, a blank middle line"
LOADFILE=$TMP/to_load.txt
head -n 1 "$(dirname "$0")/data/spreadsheet_catalogue.txt" >"$LOADFILE"   # the header, CP1251
{
    printf 'ВВГнг 3х2,5\t1,5\t1,767146\t1\t12,1\t0,0175\t0,028\t4\t1,02\r\n'
    printf '\r\n'
    printf 'Второй\t2.5\t4.9\t2\t7.41\t0.0175\t0.028\tмедь A\t1.5\r\n'
    printf '\r\n\r\n'
} | iconv -f UTF-8 -t CP1251 >>"$LOADFILE" || fail "cannot write the file to load"
click $SEND_PAGE
click $LOAD
chooser=$(wait_any "Открыть файл...") || exit 1
chooser=${chooser%% *}
sleep 0.3
xdo windowfocus --sync "$chooser" key ctrl+a || fail "could not select the chooser's file name"
xdo type --delay 20 "$LOADFILE" || fail "could not type the file name"
xdo key Return || fail "Return in the chooser failed"
wait_gone "$chooser" "the file chooser"
close_box "ОШИБКА" Return load_box.png
import -window root "$SHOTS/load_loaded.png"

step "send"
click $SEND
found=$(wait_any "ВОПРОС" "ИНФОРМАЦИЯ") || exit 1
[ "${found#* }" = "ВОПРОС" ] || fail "the send asked nothing about the empty slot of record 2"
close_box "ВОПРОС" Escape load_send_question.png
# The preview of the changes: "Передать", left of its default "Отмена".
b=$(wait_any "ВОПРОС") || exit 1
b=${b%% *}
sleep 0.3
import -window root "$SHOTS/load_preview.png"
eval "$(xdo getwindowgeometry --shell "$b")" || fail "no geometry of the preview box"
xdo mousemove --window "$b" $((WIDTH - 170)) $((HEIGHT - 22)) click 1 || fail "could not click \"Передать\""
wait_gone "$b" "the preview box"
close_box "ИНФОРМАЦИЯ" Return load_sent.png

step "the instrument's records"
[ -f "$SAVED" ] || fail "the simulator stored nothing (no $SAVED)"
[ "$(field "$SAVED" 2 1)" = "ВВГнг 3х2,5" ] || fail "record 1 is named \"$(field "$SAVED" 2 1)\", not \"ВВГнг 3х2,5\""
[ "$(field "$SAVED" 2 8)" = "алюминий" ] || fail "record 1 holds the metal \"$(field "$SAVED" 2 8)\", not \"алюминий\""
[ "$(field "$SAVED" 2 2)" = "1.500000" ] || fail "record 1 holds the diameter \"$(field "$SAVED" 2 2)\", not 1.500000"
[ "$(field "$SAVED" 4 1)" = "Второй" ] || fail "record 3 is named \"$(field "$SAVED" 4 1)\", not \"Второй\""
[ "$(field "$SAVED" 4 8)" = "медь A" ] || fail "record 3 holds the metal \"$(field "$SAVED" 4 8)\", not \"медь A\""
# The simulator's built-in record 2, as a read of it gives.
if [ "$(field "$SAVED" 3 2)" = "0.000000" ] || [ -z "$(field "$SAVED" 3 1)" ]; then
    fail "record 2 was overwritten by the empty slot of the refused line"
fi

step "Escape and LogFile.txt"
xdo windowfocus --sync "$MAIN" key Escape || fail "Escape failed"
wait_link_end Escape
log_has "Строка 3 (запись 2): пустая строка"
log_has "Строк файла не загружено: 1 - их записи пусты, передача их не запишет"
if grep -E "Строка [56] " "$RUN/LogFile.txt" >/dev/null; then
    fail "the blank lines at the end of the file were reported"
fi
stop_pid "$SIM_PID"
SIM_PID=""
echo "[$((SECONDS - T0))s] all checks passed; screenshots in $SHOTS"
exit 0
