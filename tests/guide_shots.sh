#!/bin/bash
# The pictures of the user's guide (docs/guide/), taken of the window as the
# build draws it: Vist_Link on a virtual X server (run under xvfb-run), the
# simulated instrument behind it, driven with xdotool through each state the
# guide shows.
#
#   guide_shots.sh VIST_LINK VIST_SIM OUT_DIR
#
# Writes one PNG per state into OUT_DIR (the names the guide's <img> tags
# use) and exits 0, or ends with status 1 and a line "FAIL [step]: ..."
# naming the step that did not come to the state it was to picture.
#
# What would differ from one run to the next is pinned: the window starts
# with empty settings (as designed: "gtk+", 100 records, АВТО); the
# instrument is the simulator's built-in set with serial number 001234 and
# firmware 2.015; the wall clock of Vist_Link stands still at 17.12.2026
# 10:00:00 (libfaketime; the monotonic clock, which every wait of the
# program counts on, runs as it does), so the names of saved files and
# copies and the times the boxes and the log show are the same in every
# run; the working folder has the same name in every run.  Pictures are of
# the main window's screen area only (boxes are centred on it), after the
# box or page has been drawn.  scripts/guide-pictures.sh makes them into
# docs/guide/img/, or compares them with the ones there.

# Widget positions are "x y" pairs that are split into two arguments on
# purpose (click $SEARCH), and cleanup runs from a trap.
# shellcheck disable=SC2086,SC2317

set -u
SCRIPTS=$(dirname "$0")/../scripts
# shellcheck source=scripts/sim-lib.sh
. "$SCRIPTS/sim-lib.sh"
# shellcheck source=tests/xdo-lib.sh
. "$(dirname "$0")/xdo-lib.sh"

need_args 3 "VIST_LINK VIST_SIM OUT_DIR" "$@"
LINK_EXE=$(realpath "$1")
SIM_EXE=$(realpath "$2")
need_executable "$LINK_EXE"
need_executable "$SIM_EXE"
need_display
need_tools xdotool import iconv realpath xmodmap
SHOTS=$(shots_dir "$3") || exit 1

FAKETIME_LIB=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
need_file "$FAKETIME_LIB"
# The clock the pictures show; frozen (no "@"): every picture the same.
WRAPPER=(env LD_PRELOAD="$FAKETIME_LIB" FAKETIME="2026-12-17 10:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1)
WAIT=20
WAIT_LONG=60

# The working folder's name shows in no picture; it is fixed anyway, under
# the scratch folder.
driver_start vist_guide_shots

fail() { fail_with_screen FAILED.png "$@"; }

# shellcheck source=tests/link-driver.sh
. "$(dirname "$0")/link-driver.sh"

# A box: waits for it, pictures it as $2 and closes it with key $3.
picture_box() {
    local title=$1 shot=$2 key=${3:-Return}
    close_box "$title" "$key" "$shot" "$WAIT_LONG"
}

# The page drawn, then its picture.
picture() {
    sleep 0.3
    screenshot "$1"
}

xdotool sleep 86400 &
KEEPER_PID=$!
# The letters of the new name typed below.
map_keysyms Cyrillic_VE Cyrillic_GHE Cyrillic_en Cyrillic_ghe Cyrillic_ha

# ---------------------------------------------------------------------------
step "A start: the window as it opens"
start_sim A
ROOTA=$TMP/rootA
make_sysfs "$ROOTA"
RUNA=$TMP/work
start_link "$RUNA" VIST_SYSFS_ROOT="$ROOTA"
picture window_start.png

step "A the tabs: Настройки, Справка"
click $TAB_SETTINGS; picture settings.png
click $TAB_HELP;     picture help_tab.png
click $TAB_CONNECTION

step "A Поиск..."
click $SEARCH
picture_box "ПОМОЩЬ" search_help_box.png
picture_box "ИНФОРМАЦИЯ" search_info_box.png
picture connected.png

step "A receive 100 records"
click $RECEIVE
picture_box "ИНФОРМАЦИЯ" received_box.png
picture received.png

step "A record 1: its parameters, the diameter changed"
click $FIRST_CABLE
picture cable_selected.png
type_field $DIAMETER 7.5
picture cable_edited.png

step "A record 2 renamed"
click $SECOND_CABLE
click $NAME
xdo key ctrl+a || fail "ctrl+a failed"
xdo type --delay 30 "ВВГнг 3х2,5" || fail "typing the name failed"
click $RENAME
picture cable_renamed.png

step "A Принять данные with unsaved edits: the question, Нет"
click $RECEIVE
picture_box "ВОПРОС" question_unsaved.png Escape

step "A Сохранить в файл: record 1"
click $FIRST_CABLE
click $SAVE
picture_box "ИНФОРМАЦИЯ" saved_box.png

step "A Передать данные: the preview, Передать"
click $SEND_PAGE
click $SEND
confirm_preview preview.png
picture_box "ИНФОРМАЦИЯ" sent_box.png

step "A Вернуть как было: its preview, Вернуть"
click $UNDO
confirm_preview undo_preview.png
picture_box "ИНФОРМАЦИЯ" undo_done_box.png
picture_box "ИНФОРМАЦИЯ" undo_checked_box.png

step "A the log"
click $TAB_LOG
picture log_tab.png
click $TAB_CONNECTION
close_link
stop_sim

# ---------------------------------------------------------------------------
step "B manual port without a number: the error box"
start_sim B
mkdir -p "$TMP/empty_root"
RUNB=$TMP/workB
start_link "$RUNB" VIST_SYSFS_ROOT="$TMP/empty_root" VIST_PORTS="COM7=$PTY"
click $TAB_SETTINGS
click $PORT_MODE_BUTTON
wait_menu "the port mode menu"
choose_lower_entry "the port mode menu"
picture settings_manual.png
click $TAB_CONNECTION
click $SEARCH
close_box "ПОМОЩЬ"
picture_box "ОШИБКА" error_no_port_box.png

step "B port 7, Поиск..., a send with nothing to send"
click $TAB_SETTINGS
type_field $PORT_NUMBER 7
click $TAB_CONNECTION
click $SEARCH
close_box "ПОМОЩЬ"
close_box "ИНФОРМАЦИЯ"
click $SEND_PAGE
click $SEND
picture_box "ОШИБКА" no_data_box.png
close_link
stop_sim

echo "[$((SECONDS - T0))s] $(find "$SHOTS" -name '*.png' | wc -l) pictures in $SHOTS"
exit 0
