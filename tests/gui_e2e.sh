#!/bin/bash
# The window as a user drives it: real clicks and key presses sent to
# Vist_Link on a virtual X server (run under xvfb-run), with the simulated
# instrument on a pseudo-terminal behind it.
#
#   gui_e2e.sh VIST_LINK VIST_SIM SCREENSHOT_DIR
#
# 1. automatic search over a fake sysfs tree that shows one CP210x bridge,
#    both message boxes closed with a key, "Конец связи", the four tabs,
#    Escape, and LogFile.txt compared line for line;
# 2. manual port choice (РУЧН): first without a port number (the error box
#    must fit the window, centred on it), then port 7 named in VIST_PORTS,
#    a short receive with a typed record count, and the same receive after
#    a restart with the settings remembered;
# 3. the catalogue through the window: receive 100 records (the finished
#    bar must show against its page), change the diameter of the first and
#    type a metal with a blank, "Принять данные" refused at the question
#    about unsaved edits, send, receive again, then an edit and Escape,
#    confirmed at the question;
# 4. only what the user gave reaches the instrument: a send right after
#    "Поиск..." is refused with a box and stores nothing; a receive of 3,
#    the record count raised to 6 and a send answered "Нет" (Return, the
#    question's default) at the question about records 4-6 writes records
#    1-3 only; "1,5" typed into "Диаметр (мм)" is sent as 1.5.  The
#    instrument's stored records are checked; this run turns the preview of
#    a send's changes off;
# 5. the preview and the undo, with the settings as the window starts (the
#    copy before a send is on at first; no setting is touched): a receive of
#    5, a file with records 2 and 4 changed loaded through the toolkit's
#    file chooser (its "Показать:" not cut), a send whose preview lists them
#    and is confirmed, then "Вернуть как было", confirmed in its own preview.
#    Only records 2 and 4 are written each time, and afterwards the
#    instrument holds what it held before the send;
# 6. the same flow by keys alone: Ctrl+Tab to "Настройки", Tab to the
#    record count, F2 search, F3 receive, F5 load (the chooser answered by
#    typing), F6 send with the preview answered by Tab and Return, F7 undo
#    answered the same way, Escape to close.  The focus ring must show on
#    "Поиск..." after one Tab from the tab row.
#
# Screenshots of every stage go to SCREENSHOT_DIR.  Any failed check ends
# the script with status 1 and a message naming the step.
#
# VIST_LINK_WRAPPER, when set, is a command put in front of Vist_Link (for
# example valgrind with its options; an exit status other than 0, such as
# valgrind's error status, fails the run).  Waits are then longer.

# Widget positions are "x y" pairs that are split into two arguments on
# purpose (click $SEARCH), and cleanup runs from a trap.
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
need_executable "$LINK_EXE"
need_executable "$SIM_EXE"
need_display
need_tools xdotool import convert iconv realpath
SHOTS=$(shots_dir "$3") || exit 1
rm -f "$SHOTS"/search_*.png "$SHOTS"/tab_*.png "$SHOTS"/manual_*.png "$SHOTS"/run_*.png \
      "$SHOTS"/question_*.png "$SHOTS"/given_*.png "$SHOTS"/preview_*.png "$SHOTS"/undo_*.png \
      "$SHOTS"/keys_*.png "$SHOTS"/FAILED_*.png

WAIT=20          # seconds for anything that should happen at once
WAIT_LONG=60     # seconds for a paced transfer of 100 records (about 6 s)
WRAPPER=()
if [ -n "${VIST_LINK_WRAPPER:-}" ]; then
    read -r -a WRAPPER <<<"$VIST_LINK_WRAPPER"
    WAIT=60
    WAIT_LONG=240
fi

driver_start vist_gui_e2e

fail() { fail_with_screen "FAILED_${STEP//[^A-Za-z0-9]/_}.png" "$@"; }

# shellcheck source=tests/link-driver.sh
. "$(dirname "$0")/link-driver.sh"

# ---------------------------------------------------------------------------
# The X server resets itself whenever its last client leaves, and refuses
# connections while it does: the moment between one Vist_Link's end and the
# next one's start.  A client that stays connected throughout prevents that.
xdotool sleep 86400 &
KEEPER_PID=$!
# The Cyrillic letters that are typed below ("алюминий AT").
map_keysyms Cyrillic_a Cyrillic_el Cyrillic_yu Cyrillic_em Cyrillic_i Cyrillic_en Cyrillic_shorti

step "1 automatic search: start"
start_sim 1
ROOT1=$TMP/root1
make_sysfs "$ROOT1"
RUN1=$TMP/1
start_link "$RUN1" VIST_SYSFS_ROOT="$ROOT1"
screenshot search_start.png

step "1 automatic search: Поиск..."
click $SEARCH
close_box "ПОМОЩЬ" Return search_help_box.png
holds_port "$PTY" || fail "the port is not open after the ПОМОЩЬ box was closed"
close_box "ИНФОРМАЦИЯ" Return search_info_box.png
screenshot search_connected.png

step "1 automatic search: Конец связи"
click $END_SESSION
end=$((SECONDS + WAIT))
while holds_port "$PTY"; do
    [ $SECONDS -lt $end ] || fail "the port is still open after \"Конец связи\""
    sleep 0.1
done

step "1 automatic search: the four tabs"
click $TAB_CONNECTION; screenshot tab_connection.png
click $TAB_LOG;        screenshot tab_log.png
click $TAB_SETTINGS;   screenshot tab_settings.png
click $TAB_HELP;       screenshot tab_help.png
click $TAB_CONNECTION

step "1 automatic search: Escape and LogFile.txt"
close_link
[ -f "$RUN1/LogFile.txt" ] || fail "no LogFile.txt in the working directory"
printf '%s\r\n' \
    "********** Протокол работы программы" \
    "" \
    "========== Полный список последовательных портов" \
    "COM1:   <Silicon Labs CP210x UART Bridge>" \
    "Общее количество последовательных портов = 1" \
    "" \
    "========== Cписок обнаруженных приборов" \
    "COM1:   <Silicon Labs CP210x UART Bridge>" \
    "Общее количество обнаруженных приборов = 1" \
    "" \
    "========== Есть прибор! На COM1 обнаружен прибор" \
    "" \
    "========== ПОМОЩЬ" \
    "Включите прибор и перейдите в режим \"Связь с ПЭВМ\"" \
    "" \
    "========== ИНФОРМАЦИЯ" \
    "Установлена связь с прибором" \
    "Vistemar № 01234" \
    "Версия прошивки 2.015" \
    "" >"$TMP/expected_log1.txt"
if ! cmp -s "$TMP/expected_log1.txt" "$RUN1/LogFile.txt"; then
    diff <(sed 's/\r$/<CR>/' "$TMP/expected_log1.txt") <(sed 's/\r$/<CR>/' "$RUN1/LogFile.txt") >&2
    fail "LogFile.txt differs from the expected log (< expected, > actual)"
fi
stop_sim

# ---------------------------------------------------------------------------
step "2 manual port: start"
start_sim 2
mkdir -p "$TMP/empty_root"
RUN2=$TMP/2
# An empty sysfs root: COM7 from VIST_PORTS is the only port there is.
start_link "$RUN2" VIST_SYSFS_ROOT="$TMP/empty_root" VIST_PORTS="COM7=$PTY"

step "2 manual port: РУЧН in the port mode choice"
click $TAB_SETTINGS
# The page is drawn after the click: until then the screen may still show
# the white list of the page before.
eventually not_white $PORT_NUMBER || fail "the port number field is active before РУЧН was chosen"
click $PORT_MODE_BUTTON
wait_menu "the port mode menu"
sleep 0.2
screenshot manual_menu.png
choose_lower_entry "the port mode menu"
eventually is_white $PORT_NUMBER || fail "the port number field did not become active after choosing РУЧН"

step "2 manual port: Поиск... without a port number"
click $TAB_CONNECTION
click $SEARCH
close_box "ПОМОЩЬ" Return
box=$(wait_window "ОШИБКА" "$WAIT") || check_exited
sleep 0.2
screenshot manual_no_number_box.png
check_centred "$box" "ОШИБКА"
xdo windowfocus --sync "$box" key Return || fail "could not close the ОШИБКА box"
wait_gone "$box" "the ОШИБКА box"
click $TAB_SETTINGS

step "2 manual port: port number 7, record count 5"
type_field $PORT_NUMBER 7
type_field $RECORD_COUNT 5
screenshot manual_settings.png

step "2 manual port: Поиск..."
click $TAB_CONNECTION
click $SEARCH
close_box "ПОМОЩЬ" Escape
close_box "ИНФОРМАЦИЯ" Escape
holds_port "$PTY" || fail "COM7 (the simulator's line) is not open after the search"
screenshot manual_connected.png

step "2 manual port: receive 5 records"
click $RECEIVE
close_box "ИНФОРМАЦИЯ" Return "" "$WAIT_LONG"
OUT2=$RUN2/From_Vistemar_N_001234.txt
[ -f "$OUT2" ] || fail "no From_Vistemar_N_001234.txt after the receive"
[ "$(wc -l <"$OUT2")" -eq 6 ] ||
    fail "From_Vistemar_N_001234.txt has $(wc -l <"$OUT2") lines, not 6 (a header and 5 records)"

step "2 manual port: Escape and LogFile.txt"
close_link
[ -f "$RUN2/LogFile.txt" ] || fail "no LogFile.txt in the working directory"
log_has "$RUN2" "========== Выбран ручной метод определения номера COM-порта"
log_has "$RUN2" "Номер COM-порта не выбран."
log_has "$RUN2" "Порт COM0: 'COM0' - не имя последовательного порта: укажите COM1-COM256"
log_has "$RUN2" "Vistemar № 01234"
log_has "$RUN2" "Прочитано из прибора 5 записей"
if log_lines "$RUN2" | grep -F "Полный список последовательных портов" >/dev/null; then
    fail "the manual search listed the ports (it must not run the port discovery)"
fi
stop_sim

step "2 manual port: a restart remembers РУЧН, port 7 and 5 records"
start_sim 2again
RUN2AGAIN=$TMP/2again
start_link "$RUN2AGAIN" VIST_SYSFS_ROOT="$TMP/empty_root" VIST_PORTS="COM7=$PTY" \
    HOME="$RUN2/home" XDG_CONFIG_HOME="$RUN2/home/.config"
click $TAB_SETTINGS
eventually is_white $PORT_NUMBER || fail "the port number field is inactive after a restart: РУЧН was not kept"
screenshot manual_restarted.png
click $TAB_CONNECTION
click $SEARCH
close_box "ПОМОЩЬ" Escape
close_box "ИНФОРМАЦИЯ" Escape
holds_port "$PTY" || fail "COM7 is not open after the search: port 7 was not kept"
click $RECEIVE
close_box "ИНФОРМАЦИЯ" Return "" "$WAIT_LONG"
OUT2AGAIN=$RUN2AGAIN/From_Vistemar_N_001234.txt
[ -f "$OUT2AGAIN" ] || fail "no From_Vistemar_N_001234.txt after the receive"
[ "$(wc -l <"$OUT2AGAIN")" -eq 6 ] ||
    fail "the receive after a restart gave $(wc -l <"$OUT2AGAIN") lines, not 6: the count 5 was not kept"
close_link
stop_sim

# ---------------------------------------------------------------------------
step "3 full run: start"
SAVED=$TMP/instrument.txt
start_sim 3 --save "$SAVED"
ROOT3=$TMP/root3
make_sysfs "$ROOT3"
RUN3=$TMP/3
start_link "$RUN3" VIST_SYSFS_ROOT="$ROOT3"
click $SEARCH
close_box "ПОМОЩЬ"
close_box "ИНФОРМАЦИЯ"

step "3 full run: record count 100"
click $TAB_SETTINGS
type_field $RECORD_COUNT 100
screenshot run_settings.png
click $TAB_CONNECTION

step "3 full run: receive 100 records"
click $RECEIVE
# The progress bar must be seen partly filled before the transfer ends.
seen=""
end=$((SECONDS + WAIT_LONG))
while [ -z "$seen" ]; do
    [ $SECONDS -lt $end ] || fail "the progress bar was not seen partly filled within $WAIT_LONG s"
    if find_window "ИНФОРМАЦИЯ" >/dev/null || find_window "ОШИБКА" >/dev/null; then
        fail "the receive ended before its progress bar was seen partly filled"
    fi
    if is_dark $PROGRESS_LEFT && is_white $PROGRESS_RIGHT; then
        screenshot run_receiving.png
        seen=1
    fi
done
close_box "ИНФОРМАЦИЯ" Return run_received_box.png "$WAIT_LONG"
OUT3=$RUN3/From_Vistemar_N_001234.txt
[ -f "$OUT3" ] || fail "no From_Vistemar_N_001234.txt after the receive"
[ "$(wc -l <"$OUT3")" -eq 101 ] ||
    fail "From_Vistemar_N_001234.txt has $(wc -l <"$OUT3") lines, not 101 (a header and 100 records)"
cp "$OUT3" "$TMP/first_receive.txt"
[ "$(pixel $PROGRESS_RIGHT)" != "$(pixel $PAGE_BELOW_BAR)" ] ||
    fail "the finished progress bar has the colour of its page (it looks empty)"
OLD_DIAMETER=$(field "$OUT3" 2 2)
[ "$OLD_DIAMETER" != "7.500000" ] || fail "record 0 already has the diameter 7.500000; the edit would prove nothing"
screenshot run_received.png

step "3 full run: diameter of record 0 set to 7.5, metal \"алюминий AT\""
click $FIRST_CABLE
type_field $DIAMETER 7.5
type_field $METAL "алюминий AT"
screenshot run_edited.png

step "3 full run: Принять данные with unsaved edits, answered Нет"
click $RECEIVE
close_box "ВОПРОС" Escape question_receive.png
sleep 0.5
find_window "ИНФОРМАЦИЯ" >/dev/null && fail "the receive ran although the question was answered Нет"
cmp -s "$OUT3" "$TMP/first_receive.txt" || fail "the receive ran although the question was answered Нет"

step "3 full run: send, the one changed record confirmed in the preview"
click $SEND_PAGE
click $SEND
confirm_preview run_preview_box.png
close_box "ИНФОРМАЦИЯ" Return run_sent_box.png "$WAIT_LONG"
[ -f "$SAVED" ] || fail "the simulator stored nothing (no $SAVED)"
got=$(field "$SAVED" 2 2)
[ "$got" = "7.500000" ] ||
    fail "the instrument holds the diameter \"$got\" for record 0, not 7.500000"
got=$(field "$SAVED" 2 8)
[ "$got" = "алюминий AT" ] ||
    fail "the instrument holds the metal \"$got\" for record 0, not \"алюминий AT\""
# The name goes out padded with blanks to 100 characters.
name_sent=$(sed -n 2p "$SAVED" | cut -f 1)
name_read=$(sed -n 2p "$TMP/first_receive.txt" | cut -f 1)
if [ "$(printf '%s' "$name_sent" | wc -c)" -ne 100 ] ||
    [ "$(printf '%s' "$name_sent" | LC_ALL=C sed 's/ *$//')" != "$name_read" ]; then
    fail "record 0 was sent with the name \"$(field "$SAVED" 2 1)\", not \"$(field "$TMP/first_receive.txt" 2 1)\" padded to 100 characters"
fi

step "3 full run: receive again"
click $RECEIVE_PAGE
click $RECEIVE
close_box "ИНФОРМАЦИЯ" Return "" "$WAIT_LONG"
[ "$(wc -l <"$OUT3")" -eq 101 ] ||
    fail "the second receive wrote $(wc -l <"$OUT3") lines, not 101"
got=$(field "$OUT3" 2 2)
[ "$got" = "7.500000" ] ||
    fail "the second receive reads the diameter \"$got\" for record 0, not 7.500000"
# Only record 0 was edited: the other 99 came back as they were, but for
# the blanks that now pad their names.
cmp -s <(sed -n '3,$p' "$TMP/first_receive.txt" | unpadded) <(sed -n '3,$p' "$OUT3" | unpadded) ||
    fail "records 1-99 changed between the two receives"
screenshot run_received_again.png
click $TAB_LOG
screenshot run_log.png
click $TAB_CONNECTION

step "3 full run: record 0 renamed to an empty name, then Escape answered Да"
click $FIRST_CABLE
focus_main
click $NAME
xdo key ctrl+a BackSpace || fail "could not clear the name field"
click $RENAME
eventually is_plain $FIRST_LINE_MIDDLE ||
    fail "the empty first line of the list shows characters"
screenshot run_renamed_empty.png
close_link_confirming
[ -f "$RUN3/LogFile.txt" ] || fail "no LogFile.txt in the working directory"
log_has "$RUN3" "Записано в прибор 1 записей"
log_has "$RUN3" "Уже были такими же и не записаны: 99"
log_has "$RUN3" "Ответ: Нет"
log_has "$RUN3" "Ответ: Да"
n=$(log_lines "$RUN3" | grep -Fxc "Прочитано из прибора 100 записей")
[ "$n" -eq 2 ] || fail "LogFile.txt reports $n receives of 100 records, not 2"
stop_sim

# ---------------------------------------------------------------------------
step "4 only what the user gave: start"
SAVED4=$TMP/instrument4.txt
start_sim 4 --save "$SAVED4"
ROOT4=$TMP/root4
make_sysfs "$ROOT4"
RUN4=$TMP/4
start_link "$RUN4" VIST_SYSFS_ROOT="$ROOT4"
click $SEARCH
close_box "ПОМОЩЬ"
close_box "ИНФОРМАЦИЯ"

step "4 only what the user gave: the preview turned off (these sends write without it)"
click $TAB_SETTINGS
click $PREVIEW_OPTION
screenshot given_settings.png
click $TAB_CONNECTION

step "4 only what the user gave: send right after Поиск..."
click $SEND_PAGE
click $SEND
close_box "ОШИБКА" Return given_nothing_to_send.png
sleep 0.5
[ -f "$SAVED4" ] && fail "the send right after \"Поиск...\" stored records in the instrument"

step "4 only what the user gave: receive 3, count raised to 6, send answered Нет with Return"
click $TAB_SETTINGS
type_field $RECORD_COUNT 3
click $TAB_CONNECTION
click $RECEIVE_PAGE
click $RECEIVE
close_box "ИНФОРМАЦИЯ" Return "" "$WAIT_LONG"
click $TAB_SETTINGS
type_field $RECORD_COUNT 6
click $TAB_CONNECTION
screenshot given_count_raised.png
click $SEND_PAGE
click $SEND
# Return keeps the empty records as the instrument holds them: "Да" would
# blank them, so "Нет" is the question's default.
close_box "ВОПРОС" Return given_question.png
close_box "ИНФОРМАЦИЯ" Return given_sent_box.png "$WAIT_LONG"
[ -f "$SAVED4" ] || fail "the simulator stored nothing (no $SAVED4)"
# Records 1-3 written (their names now padded), records 4-6 as the
# instrument held them: the built-in set, as the first receive of run 3 read it.
cmp -s <(sed -n '2,4p' "$SAVED4" | unpadded) <(sed -n '2,4p' "$TMP/first_receive.txt") ||
    fail "records 1-3 in the instrument are not the three received"
cmp -s <(sed -n '5,7p' "$SAVED4") <(sed -n '5,7p' "$TMP/first_receive.txt") ||
    fail "records 4-6 in the instrument changed although the question was answered Нет"

step "4 only what the user gave: 1,5 typed into Диаметр (мм), sent"
click $FIRST_CABLE
type_field $DIAMETER "1,5"
screenshot given_comma.png
click $SEND
close_box "ВОПРОС" Escape
close_box "ИНФОРМАЦИЯ" Return "" "$WAIT_LONG"
got=$(field "$SAVED4" 2 2)
[ "$got" = "1.500000" ] ||
    fail "the instrument holds the diameter \"$got\" for record 1, not 1.500000 (\"1,5\" typed)"
cmp -s <(sed -n '5,7p' "$SAVED4") <(sed -n '5,7p' "$TMP/first_receive.txt") ||
    fail "records 4-6 in the instrument changed at the second send"
close_link
log_has "$RUN4" "Нет данных для передачи в прибор: примите данные из прибора или выберите файл. Ничего не передано"
log_has "$RUN4" "Ответ: Нет"
stop_sim

# ---------------------------------------------------------------------------
step "5 preview and undo: start, the settings as the window starts"
SAVED5=$TMP/instrument5.txt
start_sim 5 --count 5 --save "$SAVED5"
ROOT5=$TMP/root5
make_sysfs "$ROOT5"
RUN5=$TMP/5
toolkit_file_chooser "$RUN5/home"
start_link "$RUN5" VIST_SYSFS_ROOT="$ROOT5"
click $SEARCH
close_box "ПОМОЩЬ"
close_box "ИНФОРМАЦИЯ"
click $TAB_SETTINGS
type_field $RECORD_COUNT 5
screenshot undo_settings.png
click $TAB_CONNECTION

step "5 preview and undo: receive the 5 records, a file with records 2 and 4 changed"
click $RECEIVE_PAGE
click $RECEIVE
close_box "ИНФОРМАЦИЯ" Return "" "$WAIT_LONG"
RECV5=$RUN5/From_Vistemar_N_001234.txt
[ "$(wc -l <"$RECV5")" -eq 6 ] || fail "the receive of 5 records wrote $(wc -l <"$RECV5") lines, not 6"
CHANGED5=$RUN5/changed5.txt
{
    sed -n '1,2p' "$RECV5"
    sed -n 3p "$RECV5" | LC_ALL=C awk -F '\t' 'BEGIN { OFS = "\t" } { $2 = "9.250000"; print }'
    sed -n 4p "$RECV5"
    printf 'Другой кабель\t' | iconv -f UTF-8 -t CP1251
    sed -n 5p "$RECV5" | cut -f 2-
    sed -n 6p "$RECV5"
} >"$CHANGED5" || fail "cannot write the changed file"
click $SEND_PAGE
click $LOAD
chooser=$(wait_window "Открыть файл..." "$WAIT") || check_exited
sleep 0.3
screenshot undo_chooser.png
# The chooser opens in the working folder.  The name typed is the file's
# own: FLTK 1.4 selects the field's text with Ctrl+A and the name replaces
# it; FLTK 1.3 keeps the folder in the field and the name is added to it.
xdo windowfocus --sync "$chooser" key ctrl+a || fail "could not select the chooser's file name"
xdo type --delay 20 "$(basename "$CHANGED5")" || fail "could not type the file name"
xdo key Return || fail "Return in the chooser failed"
wait_gone "$chooser" "the file chooser"

step "5 preview and undo: send, the two changes listed, confirmed"
click $SEND
confirm_preview preview_box.png
close_box "ИНФОРМАЦИЯ" Return preview_sent_box.png "$WAIT_LONG"
[ -f "$SAVED5" ] || fail "the simulator stored nothing (no $SAVED5)"
got=$(field "$SAVED5" 3 2)
[ "$got" = "9.250000" ] || fail "the instrument holds the diameter \"$got\" for record 2, not 9.250000"
got=$(field "$SAVED5" 5 1 | sed 's/ *$//')
[ "$got" = "Другой кабель" ] || fail "the instrument holds the name \"$got\" for record 4, not \"Другой кабель\""
# Records 1, 3 and 5 were the same: not written, so their names are not padded.
for line in 2 4 6; do
    cmp -s <(sed -n "${line}p" "$SAVED5") <(sed -n "${line}p" "$RECV5") ||
        fail "record $((line - 1)) was written although it did not change"
done

step "5 preview and undo: Вернуть как было, confirmed in its preview"
click $UNDO
confirm_preview undo_preview_box.png
close_box "ИНФОРМАЦИЯ" Return undo_done_box.png "$WAIT_LONG"
# The undo checks what it wrote.
close_box "ИНФОРМАЦИЯ" Return undo_checked_box.png "$WAIT_LONG"
cmp -s <(unpadded <"$SAVED5") "$RECV5" ||
    fail "after the undo the instrument does not hold the records it held before the send"
for line in 2 4 6; do
    cmp -s <(sed -n "${line}p" "$SAVED5") <(sed -n "${line}p" "$RECV5") ||
        fail "record $((line - 1)) was written by the undo although the send had not written it"
done
screenshot undo_done.png
close_link
log_has "$RUN5" "Передача изменит записи в приборе: 2"
log_lines "$RUN5" | grep -F "Запись 2: '" >/dev/null || fail "LogFile.txt does not list record 2"
log_lines "$RUN5" | grep -F -- "-> 'Другой кабель'" >/dev/null || fail "LogFile.txt does not list the new name of record 4"
log_has "$RUN5" "Ответ: Передать"
log_has "$RUN5" "Проверка: прибор хранит переданные записи: 2"
log_lines "$RUN5" | grep -E "^Возврат записей прибора из копии 'Vistemar_Copy_N_001234_[0-9-]+\.txt'$" >/dev/null ||
    fail "LogFile.txt does not name the copy the undo put back"
stop_sim

# ---------------------------------------------------------------------------
# Run 6 presses keys only: no click, no mouse.

step "6 keys only: start"
SAVED6=$TMP/instrument6.txt
start_sim 6 --count 5 --save "$SAVED6"
ROOT6=$TMP/root6
make_sysfs "$ROOT6"
RUN6=$TMP/6
toolkit_file_chooser "$RUN6/home"
start_link "$RUN6" VIST_SYSFS_ROOT="$ROOT6"

step "6 keys only: the focus is seen on \"Соединение\""
# The focus starts on the tab row; one Tab takes it to "Поиск...".
keys Tab
eventually is_amber $SEARCH_RING || fail "no focus ring round \"Поиск...\" after Tab (pixel $(pixel $SEARCH_RING))"
screenshot keys_focus_search.png

step "6 keys only: record count 5 on \"Настройки\""
keys ctrl+Tab ctrl+Tab Tab Tab ctrl+a
xdo type --delay 30 5 || fail "typing the count failed"
keys Tab
screenshot keys_settings.png

step "6 keys only: F2 search, F3 receive"
keys F2
answer_box "ПОМОЩЬ" "" Return
answer_box "ИНФОРМАЦИЯ" "" Return
keys F3
answer_box "ИНФОРМАЦИЯ" keys_received_box.png Return
RECV6=$RUN6/From_Vistemar_N_001234.txt
[ "$(wc -l <"$RECV6")" -eq 6 ] || fail "the receive by F3 wrote $(wc -l <"$RECV6") lines, not 6 (the count typed: 5)"

step "6 keys only: F5 load a file with records 2 and 4 changed"
CHANGED6=$RUN6/changed6.txt
{
    sed -n '1,2p' "$RECV6"
    sed -n 3p "$RECV6" | LC_ALL=C awk -F '\t' 'BEGIN { OFS = "\t" } { $2 = "9.250000"; print }'
    sed -n 4p "$RECV6"
    sed -n 5p "$RECV6" | LC_ALL=C awk -F '\t' 'BEGIN { OFS = "\t" } { $4 = "3.500000"; print }'
    sed -n 6p "$RECV6"
} >"$CHANGED6" || fail "cannot write the changed file"
keys F5
chooser=$(wait_window "Открыть файл..." "$WAIT") || check_exited
sleep 0.3
screenshot keys_chooser.png
xdo windowfocus --sync "$chooser" key ctrl+a || fail "could not select the chooser's file name"
xdo type --delay 20 "$(basename "$CHANGED6")" || fail "could not type the file name"
xdo key Return || fail "Return in the chooser failed"
wait_gone "$chooser" "the file chooser"

step "6 keys only: F6 send, the preview answered by Tab and Return"
keys F6
b=$(wait_window "ВОПРОС" "$WAIT_LONG") || check_exited
sleep 0.3
screenshot keys_preview_box.png
xdo windowfocus --sync "$b" key Tab || fail "Tab in the preview box failed"
sleep 0.3
screenshot keys_preview_send_focused.png
xdo key Return || fail "Return in the preview box failed"
wait_gone "$b" "the preview box"
answer_box "ИНФОРМАЦИЯ" keys_sent_box.png Return
got=$(field "$SAVED6" 3 2)
[ "$got" = "9.250000" ] || fail "the instrument holds the diameter \"$got\" for record 2, not 9.250000"
got=$(field "$SAVED6" 5 4)
[ "$got" = "3.500000" ] || fail "the instrument holds the KU \"$got\" for record 4, not 3.500000"

step "6 keys only: F7 undo, its preview answered by Tab and Return"
keys F7
b=$(wait_window "ВОПРОС" "$WAIT_LONG") || check_exited
sleep 0.3
screenshot keys_undo_preview_box.png
xdo windowfocus --sync "$b" key --delay 100 Tab Return || fail "could not answer the undo's preview"
wait_gone "$b" "the undo's preview box"
answer_box "ИНФОРМАЦИЯ" "" Return
answer_box "ИНФОРМАЦИЯ" keys_undo_checked_box.png Return
cmp -s <(unpadded <"$SAVED6") "$RECV6" ||
    fail "after the undo by keys the instrument does not hold the records it held before the send"
screenshot keys_done.png

step "6 keys only: Escape"
keys Escape
wait_link_end Escape
log_has "$RUN6" "Ответ: Передать"
log_has "$RUN6" "Ответ: Вернуть"
log_has "$RUN6" "Прочитано из прибора 5 записей"
stop_sim

echo "[$((SECONDS - T0))s] all checks passed; screenshots in $SHOTS"
exit 0
