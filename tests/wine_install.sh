#!/bin/bash
# The installer as a user meets it, under Wine on a virtual X server (run
# under xvfb-run):
#
#   wine_install.sh SETUP_EXE PACKAGE_DIR LNK_INFO_EXE OPEN_PROBE_EXE SCREENSHOT_DIR
#
# WINEPREFIX must name an existing prefix whose user is $USER (the Wine
# tests use "Иван": the working folder lies under a Cyrillic profile).
# PACKAGE_DIR holds the unpacked zip, whose programs and notes the
# installed ones must equal byte for byte, the user's guide among them;
# LNK_INFO_EXE prints a shortcut's target, arguments, working folder and
# icon; OPEN_PROBE_EXE is made the prefix's program for .html files for the
# run, a stand-in browser that notes the file it is handed.  The run: an
# install as a user makes it, the folder page and the last page pictured
# (wine_setup_folder_page.png, wine_setup_finish_page.png: the guide's
# pictures of the installer); the program files, the "Programs and
# Features" entry, the three Start-menu shortcuts and the working folder
# (Documents\Vistemar); the console shortcut's command run as the shortcut
# runs it; the guide's shortcut opened, which hands the installed guide to
# the browser; Vist_Link started through its shortcut, shown (screenshot
# wine_installed.png), F1 pressed, which hands it the same file, and closed
# with Escape, which writes LogFile.txt into the working folder; a silent
# uninstall, after which the program files, the shortcuts and the entry are
# gone and the working folder's files are as they were.  Any failed check
# ends the script with status 1 and a message naming the step.
#
# Button positions are "x y" pairs that are split into two arguments on
# purpose (click_box "$WIZARD_TITLE" $WIZARD_INSTALL).
# shellcheck disable=SC2086

set -u
# shellcheck source=tests/xdo-lib.sh
. "$(dirname "$0")/xdo-lib.sh"

need_args 5 "SETUP_EXE PACKAGE_DIR LNK_INFO_EXE OPEN_PROBE_EXE SCREENSHOT_DIR" "$@"
SETUP=$(realpath "$1")
PACKAGE=$(realpath "$2")
LNK_INFO=$(realpath "$3")
PROBE_EXE=$(realpath "$4")
need_file "$SETUP"
need_file "$PROBE_EXE"
need_display
need_wine_prefix
need_tools winepath
SHOTS=$(shots_dir "$5") || exit 1

TITLE="Vistemar <-> ПК (версия 2.0 от 9.11.2026)"
WAIT=30
T0=$SECONDS
STEP=start
KEEPER_PID=""
SETUP_PID=""
CLICKED=""
TMP=$(mktemp -d /tmp/vist_wine_install.XXXXXX) || exit 1
OPENED=$TMP/opened.txt

FAIL_SHOT=wine_install_FAILED.png
# shellcheck source=tests/wine-install-lib.sh
. "$(dirname "$0")/wine-install-lib.sh"
LINK_LNK="Vist_Link.lnk"
COM_LNK="Vist_COM (командная строка).lnk"
GUIDE_LNK="Руководство Vistemar.lnk"

# Before the display keeper is stopped: the Wine session.
# shellcheck disable=SC2317  # runs from the exit trap
cleanup_first() {
    stop_pid "$SETUP_PID"
    forget_probe_browser
    wineserver -k 2>/dev/null
}
clean_up_at_exit


# The field $2 ("target", "arguments", "folder", "icon") of shortcut $1.
lnk_field() {
    wine "$LNK_INFO" "$WIN_MENU\\$1" 2>/dev/null | tr -d '\r' | sed -n "s/^$2=//p"
}

# Expects shortcut field $2 of $1 to be $3.
want_lnk() {
    local have
    have=$(lnk_field "$1" "$2")
    [ "$have" = "$3" ] || fail "$1: $2 is \"$have\", not \"$3\""
}

# Does the wizard show its last page?  The pages before it have a white
# band at the top; the last page has its picture there, dark blue.
last_page_shown() {
    # shellcheck disable=SC2034  # all set by the eval of the geometry
    local w X Y WIDTH HEIGHT SCREEN WINDOW
    w=$(find_window "$WIZARD_TITLE") || return 1
    eval "$(xdo getwindowgeometry --shell "$w")" || return 1
    [ "$(import -window root -crop "1x1+$((X + 20))+$((Y + 20))" -depth 8 txt:- 2>/dev/null |
         sed -n '2s/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p')" = "0,0,44" ]
}

installer_session
use_probe_browser "$PROBE_EXE" "$OPENED"
GUIDE="$WIN_PROGRAM\\guide\\index.html"

step "install: the folder page, Install, the last page, Done"
wine "$SETUP" >"$TMP/setup.out" 2>&1 &
SETUP_PID=$!
shot_box "$WIZARD_TITLE" wine_setup_folder_page.png
click_box "$WIZARD_TITLE" $WIZARD_INSTALL
end=$((SECONDS + 60))
until last_page_shown; do
    [ $SECONDS -lt $end ] || fail "the installer's last page did not come within 60 s"
    sleep 0.2
done
shot_box "$WIZARD_TITLE" wine_setup_finish_page.png
click_box "$WIZARD_TITLE" $WIZARD_DONE
wait_setup_end 0 "Done"

step "program files"
(cd "$PACKAGE" && find . -type f) | sort >"$TMP/package_files.txt"
grep -qx './guide/index.html' "$TMP/package_files.txt" || fail "the package holds no guide/index.html"
while IFS= read -r f; do
    case $f in ./Vist_COM_32bit_comma.exe) continue ;; esac
    cmp -s "$PACKAGE/$f" "$PROGRAM/$f" || fail "$WIN_PROGRAM\\${f#./} is missing or not the zip's ${f#./}"
done <"$TMP/package_files.txt"
[ -f "$PROGRAM/uninstall.exe" ] || fail "no uninstall.exe"
wine reg query "$UNINSTALL_KEY" >"$TMP/key.txt" 2>&1 || fail "no entry in \"Programs and Features\""
for want in 'DisplayName    REG_SZ    Vistemar' "UninstallString    REG_SZ    \"$WIN_PROGRAM\\uninstall.exe\"" \
            "QuietUninstallString    REG_SZ    \"$WIN_PROGRAM\\uninstall.exe\" /S"; do
    grep -qF "$want" "$TMP/key.txt" || fail "the uninstall entry lacks: $want"
done

step "shortcuts and their working folder"
[ -d "$WORK" ] || fail "no working folder $WIN_WORK"
[ -f "$MENU/$LINK_LNK" ] || fail "no Start-menu entry $LINK_LNK"
[ -f "$MENU/$COM_LNK" ] || fail "no Start-menu entry $COM_LNK"
[ -f "$MENU/$GUIDE_LNK" ] || fail "no Start-menu entry $GUIDE_LNK"
want_lnk "$GUIDE_LNK" target "$WIN_PROGRAM\\guide\\index.html"
want_lnk "$LINK_LNK" target "$WIN_PROGRAM\\Vist_Link.exe"
want_lnk "$LINK_LNK" folder "$WIN_WORK"
want_lnk "$LINK_LNK" icon "$WIN_PROGRAM\\Vist_Link.exe,0"
want_lnk "$COM_LNK" target 'C:\windows\system32\cmd.exe'
want_lnk "$COM_LNK" folder "$WIN_WORK"
args=$(lnk_field "$COM_LNK" arguments)
case $args in
    "/k "*) ;;
    *) fail "$COM_LNK does not keep its console open: arguments \"$args\"" ;;
esac

step "the console shortcut's command"
# The shortcut's command, run once (/c in place of /k) in its working
# folder: Vist_COM.exe is found on the PATH it sets and shows its usage.
printf '@cmd /c %s\r\n' "${args#/k }" >"$WORK/run_console.bat"
(cd "$WORK" && wine cmd /c run_console.bat </dev/null >"$TMP/console.out" 2>&1)
rm -f "$WORK/run_console.bat"
iconv -f CP1251 -t UTF-8 "$TMP/console.out" | grep -q 'Vist_COM.exe COMx R\[:x:x\]|W\[:x:x\]' ||
    fail "the console shortcut did not run Vist_COM.exe: $(head -c 300 "$TMP/console.out")"

step "the guide's shortcut opens the installed guide"
wine start "$WIN_MENU\\$GUIDE_LNK" >"$TMP/guide.out" 2>&1 || fail "start of the guide's shortcut failed: $(cat "$TMP/guide.out")"
want_opened "$OPENED" "$GUIDE" "the guide's shortcut"

step "Vist_Link started through its shortcut"
# The shell opens the shortcut as Explorer does: its program, in its
# working folder.  "start" returns at once; the program is then followed
# by its window and its process.
wine start "$WIN_MENU\\$LINK_LNK" >"$TMP/link.out" 2>&1 || fail "start of the shortcut failed: $(cat "$TMP/link.out")"
end=$((SECONDS + 60))
until MAIN=$(find_window "$TITLE"); do
    [ $SECONDS -lt $end ] || fail "no window \"$TITLE\" within 60 s"
    sleep 0.2
done
sleep 1
# shellcheck disable=SC2034  # all set by the eval of the geometry
eval "$(xdo getwindowgeometry --shell "$MAIN")" || fail "no geometry of the main window"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SHOTS/wine_installed.png" ||
    fail "screenshot failed"
# A click on the tab "Соединение" gives the window the keyboard.
xdo mousemove --window "$MAIN" 52 16 click 1 || fail "the click on the window failed"
sleep 0.3
xdo key F1 || fail "F1 failed"
want_opened "$OPENED" "$GUIDE" "F1 in Vist_Link"
# The keyboard back to the window, which the browser's start may have taken.
xdo mousemove --window "$MAIN" 52 16 click 1 || fail "the click on the window failed"
sleep 0.3
xdo key Escape || fail "Escape failed"
end=$((SECONDS + WAIT))
while link_runs; do
    [ $SECONDS -lt $end ] || fail "Vist_Link.exe still runs $WAIT s after Escape"
    sleep 0.2
done
[ -f "$WORK/LogFile.txt" ] || fail "no LogFile.txt in the working folder $WIN_WORK"
printf '%s\r\n' '********** Протокол работы программы' '' '========== Руководство' "$GUIDE" >"$TMP/expected_log.txt"
cmp -s "$TMP/expected_log.txt" "$WORK/LogFile.txt" || fail "LogFile.txt is not the log of a run in which only the guide was opened"
[ ! -e "$PROGRAM/LogFile.txt" ] || fail "Vist_Link wrote LogFile.txt into $WIN_PROGRAM"

step "silent uninstall"
printf 'a catalogue of the user\r\n' >"$WORK/From_Vistemar.txt"
cp -a "$WORK" "$TMP/work_before"
wine "$PROGRAM/uninstall.exe" /S >"$TMP/uninstall.out" 2>&1 || fail "the uninstaller ended with status $?"
# The uninstaller works on from a copy of itself: wait for its end.
end=$((SECONDS + WAIT))
while [ -e "$PROGRAM" ]; do
    [ $SECONDS -lt $end ] || fail "$WIN_PROGRAM still there $WAIT s after the uninstall: $(ls "$PROGRAM")"
    sleep 0.2
done
[ ! -e "$MENU" ] || fail "the Start-menu entries are still there: $(ls "$MENU")"
if wine reg query "$UNINSTALL_KEY" >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
diff -r "$TMP/work_before" "$WORK" >&2 || fail "the uninstall changed the working folder"

echo "[$((SECONDS - T0))s] all checks passed; screenshot $SHOTS/wine_installed.png"
exit 0
