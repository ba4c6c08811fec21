#!/bin/bash
# The Windows window program as a user drives it under Wine: real clicks and
# typing sent to Vist_Link.exe on a virtual X server (run under xvfb-run),
# with the simulated instrument behind the prefix's COM5.
#
#   wine_gui.sh VIST_LINK_EXE VIST_SIM VIST_COM OPEN_PROBE_EXE SCREENSHOT_DIR
#
# WINEPREFIX must name an existing prefix with a profile for $USER, and
# Wine must run in a UTF-8 locale (scripts/wine-tests.sh sees to both, with
# the user "Иван").  The working folder is "Кабели" in that user's
# Documents.  The run: manual port 5 and a
# record count of 5 on "Настройки", "Поиск...", receive, a click on the
# first cable, its diameter set to 7.5, save, load of the saved file
# through the file chooser, send, the four tabs, F1, Escape.  F1 must open
# the user's guide of the package, guide\index.html beside the .exe, in the
# program the prefix opens .html files with: for the run that is
# OPEN_PROBE_EXE, a stand-in that notes the file it is handed.  Checked
# byte for byte: the received file (against the Linux console tool's read
# of an identical instrument), the saved file, the instrument's records
# after the send and LogFile.txt.
#
# Message boxes are closed by clicking their button: under Wine a key press
# meant for a box reaches the main window.  Screenshots of every stage go to
# SCREENSHOT_DIR (wine_*.png).  Any failed check ends the script with
# status 1 and a message naming the step.

# Widget positions are "x y" pairs that are split into two arguments on
# purpose (click $SEARCH), and cleanup runs from a trap.
# shellcheck disable=SC2086,SC2317

set -u
# shellcheck source=tests/xdo-lib.sh
. "$(dirname "$0")/xdo-lib.sh"

need_args 5 "VIST_LINK_EXE VIST_SIM VIST_COM OPEN_PROBE_EXE SCREENSHOT_DIR" "$@"
LINK_EXE=$(realpath "$1")
SIM_EXE=$(realpath "$2")
COM_EXE=$(realpath "$3")
PROBE_EXE=$(realpath "$4")
need_file "$LINK_EXE"
need_file "$PROBE_EXE"
need_executable "$SIM_EXE"
need_executable "$COM_EXE"
need_display
need_wine_prefix
need_wine_user
need_tools wine wineserver winepath xdotool import iconv realpath cmp
SHOTS=$(shots_dir "$5") || exit 1
rm -f "$SHOTS"/wine_*.png "$SHOTS"/wine_*.txt

TITLE="Vistemar <-> ПК (версия 2.0 от 9.11.2026)"
LINK_NAME=Vist_Link.exe
WAIT=30          # seconds for anything that should happen at once (Wine is slow to start)
COM=5
COUNT=5
SERIAL=001234

driver_start vist_wine_gui
# The program's working folder: "Кабели" in the Documents of the prefix's
# user, C:\users\Иван\Documents\Кабели under scripts/wine-tests.sh.  The
# receive and the save write there and the file chooser hands over the
# loaded file's full name, Cyrillic folders and all.
RUN=$WINEPREFIX/drive_c/users/${USER:-}/Documents/Кабели

# Before the program and the simulated instrument are stopped: the Wine
# session, and the prefix's COM port.
cleanup_first() {
    [ -n "$LINK_PID" ] && wineserver -k 2>/dev/null
    rm -f "$WINEPREFIX/dosdevices/com$COM"
    forget_probe_browser
}

fail() { fail_with_screen wine_FAILED.png "$@"; }

# ---------------------------------------------------------------------------
# Windows.  The X server runs nothing but this program, so its windows are
# all the visible ones; each is matched by the exact name it carries.

# The visible windows: the server shows nothing but this program.
window_ids() { xdo search --onlyvisible --name '' 2>/dev/null; }

# Waits up to $2 seconds for the window named $1 and prints its id.  A box
# "ОШИБКА" that comes up instead ends the run.
wait_window() {
    local title=$1 limit=$2 w end=$((SECONDS + $2))
    while [ $SECONDS -lt $end ]; do
        kill -0 "$LINK_PID" 2>/dev/null || fail "Vist_Link.exe exited while waiting for \"$title\""
        if w=$(find_window "$title"); then
            echo "$w"
            return 0
        fi
        if find_window "ОШИБКА" >/dev/null; then
            fail "an \"ОШИБКА\" box came up while waiting for \"$title\" (see the screenshot)"
        fi
        sleep 0.2
    done
    fail "no window \"$title\" within $limit s"
}

# A left click at window coordinates $2,$3 of window $1.
click_in() {
    xdo mousemove --window "$1" "$2" "$3" click 1 || fail "click at $2,$3 failed"
    sleep 0.3
}
click() { click_in "$MAIN" "$1" "$2"; }

# Closes the message box titled $1 by clicking its one button (at the
# bottom right) and checks that it has gone.  $2 names a screenshot of it.
close_box() {
    local title=$1 shot=${2:-} b WIDTH HEIGHT X Y SCREEN WINDOW
    b=$(wait_window "$title" "$WAIT") || exit 1
    sleep 0.5   # let the box draw its text before the picture
    [ -n "$shot" ] && shot_window "$b" "$shot"
    eval "$(xdo getwindowgeometry --shell "$b")" || fail "no geometry of the \"$title\" box"
    click_in "$b" $((WIDTH - 55)) $((HEIGHT - 22))
    wait_gone "$b" "the \"$title\" box"
}

# Replaces the text of the input field at $1,$2 with $3 and leaves it with
# Tab, which stores the value.
type_field() {
    click "$1" "$2"
    xdo key ctrl+a || fail "ctrl+a failed"
    xdo type --delay 50 "$3" || fail "typing \"$3\" failed"
    xdo key Tab || fail "Tab failed"
    sleep 0.3
}

# A screenshot of window $1's screen area.
shot_window() {
    # shellcheck disable=SC2034  # all set by the eval of the geometry
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdo getwindowgeometry --shell "$1")" || fail "no geometry of window $1"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SHOTS/$2" ||
        fail "screenshot $2 failed"
}
screenshot() { shot_window "$MAIN" "$1"; }

# Widgets, in window coordinates (the layout is the same on both systems).
TAB_CONNECTION="52 16"; TAB_LOG="141 16"; TAB_SETTINGS="225 16"; TAB_HELP="304 16"
SEARCH="71 104"
FIRST_CABLE="100 185"; DIAMETER="403 221"
SEND_PAGE="260 442"
RECEIVE="116 501"; SAVE="337 501"; LOAD="79 501"; SEND="228 501"
PREVIEW_OPTION="24 197"   # "Показывать изменения перед передачей" on "Настройки"
COPY_OPTION="24 241"      # "Сохранять копию прибора перед передачей" on "Настройки"
RECORD_COUNT="394 111"; PORT_MODE_BUTTON="430 141"; PORT_NUMBER="394 171"

# ---------------------------------------------------------------------------
# The simulated instrument.

# Starts vist_sim (name $1) with extra arguments; sets SIM_PID and PTY.
start_sim() {
    local out=$TMP/sim$1.out err=$TMP/sim$1.err end=$((SECONDS + WAIT))
    shift
    # Ended with this script however it ends (a kill skips the trap).
    setpriv --pdeathsig TERM "$SIM_EXE" --serial 1234 --fw 2.015 --count $COUNT "$@" >"$out" 2>"$err" &
    SIM_PID=$!
    PTY=""
    while [ -z "$PTY" ]; do
        kill -0 "$SIM_PID" 2>/dev/null || fail "vist_sim exited at start"
        [ $SECONDS -lt $end ] || fail "vist_sim printed no line within $WAIT s"
        PTY=$(head -n 1 "$out" 2>/dev/null)
        [ -n "$PTY" ] || sleep 0.1
    done
    [ -c "$PTY" ] || fail "vist_sim's line \"$PTY\" is not a terminal device"
}

stop_sim() {
    stop_pid "$SIM_PID"
    SIM_PID=""
}

# Field $3 (tab-separated) of line $2 of the CP1251 file $1, in UTF-8.
field() { sed -n "${2}p" "$1" | iconv -f CP1251 -t UTF-8 | cut -f "$3"; }

# Compares file $2 with the expected file $1 byte for byte; $3 names it.
same() {
    cmp -s "$1" "$2" && return 0
    cmp "$1" "$2" >&2
    diff <(iconv -c -f CP1251 -t UTF-8 "$1" | sed 's/\r$/<CR>/' | cut -c 1-200) \
         <(iconv -c -f CP1251 -t UTF-8 "$2" | sed 's/\r$/<CR>/' | cut -c 1-200) >&2
    cp "$2" "$SHOTS/wine_FAILED_actual.txt"
    fail "$3 differs from the expected file (< expected, > actual; lines cut at 200)"
}

# ---------------------------------------------------------------------------
# The X server resets itself whenever its last client leaves; a client that
# stays connected throughout prevents that.
xdotool sleep 86400 &
KEEPER_PID=$!

step "reference: the Linux console tool reads an identical instrument"
start_sim ref
mkdir -p "$TMP/ref"
(cd "$TMP/ref" && "$COM_EXE" "$PTY" "R:1:$COUNT" </dev/null >"$TMP/ref.out" 2>&1) ||
    fail "Vist_COM could not read the reference instrument"
REFERENCE=$TMP/ref/From_Vistemar.txt
[ "$(wc -l <"$REFERENCE")" -eq $((COUNT + 1)) ] || fail "the reference read has no $COUNT records"
stop_sim

step "start"
OPENED=$TMP/opened.txt
use_probe_browser "$PROBE_EXE" "$OPENED"
GUIDE=$(winepath -w "$(dirname "$LINK_EXE")/guide/index.html" 2>/dev/null) || fail "winepath failed"
INSTRUMENT=$TMP/instrument.txt
start_sim 1 --save "$INSTRUMENT"
ln -sfn "$PTY" "$WINEPREFIX/dosdevices/com$COM" || fail "cannot link COM$COM"
rm -rf "$RUN"
mkdir -p "$RUN"
(cd "$RUN" && exec wine "$LINK_EXE") >"$TMP/link.out" 2>&1 &
LINK_PID=$!
MAIN=$(wait_window "$TITLE" 60) || exit 1
sleep 1
screenshot wine_start.png

step "manual port $COM and record count $COUNT"
click $TAB_SETTINGS
click $PORT_MODE_BUTTON
wait_menu "the port mode menu"
sleep 0.3
choose_lower_entry "the port mode menu"
type_field $PORT_NUMBER $COM
type_field $RECORD_COUNT $COUNT
screenshot wine_settings_manual.png

step "Поиск..."
click $TAB_CONNECTION
click $SEARCH
close_box "ПОМОЩЬ" wine_search_help_box.png
close_box "ИНФОРМАЦИЯ" wine_search_info_box.png
screenshot wine_connected.png

step "receive $COUNT records"
click $RECEIVE
close_box "ИНФОРМАЦИЯ" wine_received_box.png
RECEIVED=$RUN/From_Vistemar_N_$SERIAL.txt
[ -f "$RECEIVED" ] || fail "no From_Vistemar_N_$SERIAL.txt after the receive"
same "$REFERENCE" "$RECEIVED" "From_Vistemar_N_$SERIAL.txt"
[ "$(field "$RECEIVED" 2 2)" != "7.500000" ] || fail "record 0 already has the diameter 7.500000"

step "first cable: diameter 7.5"
click $FIRST_CABLE
type_field $DIAMETER 7.5
screenshot wine_edited.png

step "save"
click $SAVE
close_box "ИНФОРМАЦИЯ" wine_saved_box.png
saved=("$RUN"/From_Vistemar_N_"$SERIAL"_*.txt)
if [ ${#saved[@]} -ne 1 ] || [ ! -f "${saved[0]}" ]; then
    fail "not one saved file: ${saved[*]}"
fi
SAVED=${saved[0]}
SAVED_NAME=$(basename "$SAVED")
# The header and the clicked record, its diameter changed and with it the
# section of the round conductor: pi * 7.5^2 / 4 = 44.179 as the field
# shows it, stored as a float.
LC_ALL=C awk 'BEGIN { FS = OFS = "\t" }
    NR == 1 { print } NR == 2 { $2 = "7.500000"; $3 = "44.179001"; print }' \
    "$REFERENCE" >"$TMP/expected_saved.txt"
same "$TMP/expected_saved.txt" "$SAVED" "$SAVED_NAME"

step "load $SAVED_NAME"
click $SEND_PAGE
click $LOAD
chooser=$(wait_window "Открыть файл..." "$WAIT") || exit 1
sleep 1
shot_window "$chooser" wine_chooser.png
xdo type --delay 50 "$SAVED_NAME" || fail "typing the file name failed"
xdo key Return || fail "Return in the file chooser failed"
wait_gone "$chooser" "the file chooser"
sleep 0.5
screenshot wine_loaded.png

step "send (the preview and the copy, both on at first, turned off: this run checks the log line by line)"
click $TAB_SETTINGS
click $PREVIEW_OPTION
click $COPY_OPTION
click $TAB_CONNECTION
click $SEND_PAGE
click $SEND
close_box "ИНФОРМАЦИЯ" wine_sent_box.png
# The instrument now holds the saved record, its name padded with blanks to
# 100 characters, in slot 0, and its other records as they were.
LC_ALL=C awk 'BEGIN { FS = OFS = "\t" }
    NR == FNR { if (FNR == 2) line = $0; next }
    FNR == 2 { $0 = line; $1 = sprintf("%-100s", $1) } { print }' \
    "$SAVED" "$REFERENCE" >"$TMP/expected_instrument.txt"
same "$TMP/expected_instrument.txt" "$INSTRUMENT" "the instrument's records"

step "the four tabs"
click $TAB_CONNECTION; screenshot wine_tab_connection.png
click $TAB_LOG;        screenshot wine_tab_log.png
click $TAB_SETTINGS;   screenshot wine_tab_settings.png
click $TAB_HELP;       screenshot wine_tab_help.png
click $TAB_CONNECTION

step "F1: the guide beside the program"
xdo key F1 || fail "F1 failed"
want_opened "$OPENED" "$GUIDE" "F1"
if find_window "ОШИБКА" >/dev/null; then fail "a box \"ОШИБКА\" came up after F1"; fi
# The keyboard back to the window, which the browser's start may have taken.
click $TAB_CONNECTION

step "Escape and LogFile.txt"
xdo key Escape || fail "Escape failed"
wait_link_end Escape
[ -f "$RUN/LogFile.txt" ] || fail "no LogFile.txt in the working folder"
printf '%s\r\n' \
    "********** Протокол работы программы" \
    "" \
    "========== Выбран ручной метод определения номера COM-порта" \
    "" \
    "========== ПОМОЩЬ" \
    "Включите прибор" \
    "Перейдите в режим \"Связь с ПЭВМ\"" \
    "" \
    "========== ИНФОРМАЦИЯ" \
    "Установлена связь с прибором" \
    "Vistemar № 01234" \
    "Версия прошивки 2.015" \
    "" \
    "" \
    "========== ИНФОРМАЦИЯ" \
    "Прочитано из прибора $COUNT записей" \
    "" \
    "========== ИНФОРМАЦИЯ" \
    "Сохранено записей: 1" \
    "в файле: $SAVED_NAME " \
    "========== ИНФОРМАЦИЯ" \
    "Загружен файл 'C:\\users\\${USER:-}\\Documents\\Кабели\\$SAVED_NAME': 1 запись" \
    "" \
    "========== ИНФОРМАЦИЯ" \
    "Записано в прибор 1 записей" \
    "" \
    "========== Руководство" \
    "$GUIDE" \
    >"$TMP/expected_log.txt"
same "$TMP/expected_log.txt" "$RUN/LogFile.txt" "LogFile.txt"
stop_sim

echo "[$((SECONDS - T0))s] all checks passed; screenshots in $SHOTS"
exit 0
