#!/bin/bash
# Installing over an installed version, under Wine on a virtual X server
# (run under xvfb-run):
#
#   wine_upgrade.sh SETUP_EXE PACKAGE_DIR ICON SCREENSHOT_DIR
#
# WINEPREFIX must name an existing prefix whose user is $USER.  SETUP_EXE is
# the installer as built (its version is the project's); PACKAGE_DIR holds
# the unpacked zip, the same programs and notes.  The newer installer is
# made here with makensis from packaging/windows/vistemar.nsi, the version
# one above and programs that differ from the older's by a mark appended to
# each file (bytes after a PE file's last section do not change what it
# runs), so that a file not replaced shows.  ICON is the installer's icon.
#
# The run: the older installed silently; Vist_Link started from its
# shortcut, a setting changed in its window (record count on "Настройки",
# kept at once in AppData\Roaming\vistemar), files left in the working
# folder.  While Vist_Link runs, the newer installer, interactive, tells
# the user to close it (screenshot wine_upgrade_link_runs.png) and on
# "Cancel" ends with exit code 2; silently it ends with exit code 2 at once,
# and so does the silent uninstaller, and nothing changed.  Asked again,
# the user closes Vist_Link and answers "Retry": the folder page of the
# upgrade comes (screenshot wine_upgrade_folder_page.png).  Vist_Link is
# started again: "Install" asks again, "Cancel" ends the installer with
# exit code 2, again with nothing changed.  Vist_Link closed, the newer
# installed silently: one "Programs and Features" entry with the newer
# version, the programs replaced, three Start-menu entries and no more, the
# settings and the working folder's files as they were.  Last the silent
# uninstall: the program files, the shortcuts and the entry gone, the
# working folder and the settings as they were.  Any failed check ends the
# script with status 1 and a message naming the step.
#
# Widget positions are "x y" pairs that are split into two arguments on
# purpose (click_in "$MAIN" $TAB_SETTINGS).
# shellcheck disable=SC2086

set -u
# shellcheck source=tests/xdo-lib.sh
. "$(dirname "$0")/xdo-lib.sh"

need_args 4 "SETUP_EXE PACKAGE_DIR ICON SCREENSHOT_DIR" "$@"
OLD_SETUP=$(realpath "$1")
PACKAGE=$(realpath "$2")
ICON=$(realpath "$3")
NSI=$(realpath "$(dirname "$0")/../packaging/windows/vistemar.nsi")
need_file "$OLD_SETUP"
need_file "$ICON"
need_file "$NSI"
need_tools makensis
need_display
need_wine_prefix
need_wine_user
SHOTS=$(shots_dir "$4") || exit 1

TITLE="Vistemar <-> ПК (версия 2.0 от 9.11.2026)"
WAIT=30
T0=$SECONDS
STEP=start
KEEPER_PID=""
SETUP_PID=""
MAIN=""
CLICKED=""
TMP=$(mktemp -d /tmp/vist_wine_upgrade.XXXXXX) || exit 1

PROGRAM_FILES="Vist_Link.exe Vist_COM.exe README_RU.txt"
LINK_RUNS_EXIT=2
FAIL_SHOT=wine_upgrade_FAILED.png
# shellcheck source=tests/wine-install-lib.sh
. "$(dirname "$0")/wine-install-lib.sh"
PREFS=$SETTINGS/Vist_Link.prefs
START_MENUS=("$PROFILE/AppData/Roaming/Microsoft/Windows/Start Menu" "$DRIVE/ProgramData/Microsoft/Windows/Start Menu")
UNINSTALL_LISTS=('HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
                 'HKLM\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall')
# Widgets of the window, in window coordinates.
TAB_CONNECTION="52 16"; TAB_SETTINGS="225 16"; RECORD_COUNT="394 111"
COUNT=37

# shellcheck disable=SC2317  # runs from the exit trap
cleanup_first() {
    stop_pid "$SETUP_PID"
    wineserver -k 2>/dev/null
}
clean_up_at_exit

# Starts Vist_Link through its shortcut; MAIN is its window.
start_link() {
    wine start "$WIN_MENU\\Vist_Link.lnk" >"$TMP/link.out" 2>&1 ||
        fail "start of the shortcut failed: $(cat "$TMP/link.out")"
    MAIN=$(wait_window "$TITLE" 60) || exit 1
    sleep 1
}

# Closes Vist_Link with Escape and takes its log, LogFile.txt, into the
# user's files as they are now.
close_link() {
    local end=$((SECONDS + WAIT))
    click_in "$MAIN" $TAB_CONNECTION
    xdo key Escape || fail "Escape failed"
    while link_runs; do
        [ $SECONDS -lt $end ] || fail "Vist_Link.exe still runs $WAIT s after Escape"
        sleep 0.2
    done
    rm -rf "$TMP/work_before" "$TMP/settings_before"
    cp -a "$WORK" "$TMP/work_before"
    cp -a "$SETTINGS" "$TMP/settings_before"
}

# The version of the entry in "Programs and Features".
entry_version() {
    wine reg query "$UNINSTALL_KEY" /v DisplayVersion 2>/dev/null | tr -d '\r' |
        sed -n 's/^ *DisplayVersion *REG_SZ *//p'
}

# How many entries of both registry views are named Vistemar.
entry_count() {
    local list
    for list in "${UNINSTALL_LISTS[@]}"; do
        wine reg query "$list" /s /v DisplayName 2>/dev/null | tr -d '\r'
    done | grep -c 'DisplayName *REG_SZ *Vistemar$'
}

# Every file and folder named like Vistemar in the Start menus, one a line.
menu_entries() {
    find "${START_MENUS[@]}" -ipath '*vist*' 2>/dev/null | sort
}

# The installed programs are those of folder $1 ($2 names them).
want_programs() {
    local f
    for f in $PROGRAM_FILES; do
        cmp -s "$1/$f" "$PROGRAM/$f" || fail "$WIN_PROGRAM\\$f is not the $2 $f"
    done
    [ -f "$PROGRAM/uninstall.exe" ] || fail "no uninstall.exe"
}

# The installed version is still the older one, as the older put it there.
want_older_intact() {
    want_programs "$PACKAGE" older
    [ "$(entry_version)" = "$OLD_VERSION" ] || fail "the entry's version is \"$(entry_version)\", not $OLD_VERSION"
    [ "$(menu_entries)" = "$MENU_BEFORE" ] || fail "the Start-menu entries changed: $(menu_entries)"
    diff -r "$TMP/work_before" "$WORK" >&2 || fail "the working folder changed"
}

# The user's files are as they were before the upgrade.
want_user_files_kept() {
    diff -r "$TMP/work_before" "$WORK" >&2 || fail "the working folder changed"
    diff -r "$TMP/settings_before" "$SETTINGS" >&2 || fail "the window's settings changed"
}

installer_session

step "the older installed silently"
wine "$OLD_SETUP" /S >"$TMP/setup.out" 2>&1 || fail "the installer ended with status $? ($(cat "$TMP/setup.out"))"
want_programs "$PACKAGE" older
OLD_VERSION=$(entry_version)
case $OLD_VERSION in
    *[!0-9.]* | "" | *..* | .* | *.) fail "the entry's version \"$OLD_VERSION\" is not a version" ;;
esac
NEW_VERSION=${OLD_VERSION%.*}.$((${OLD_VERSION##*.} + 1))
MENU_BEFORE=$(menu_entries)
[ "$(printf '%s\n' "$MENU_BEFORE" | grep -c '\.lnk$')" -eq 3 ] || fail "not three Start-menu entries: $MENU_BEFORE"

step "the newer installer $NEW_VERSION built"
mkdir -p "$TMP/newer"
for f in $PROGRAM_FILES; do
    { cat "$PACKAGE/$f"; printf 'newer build %s\r\n' "$NEW_VERSION"; } >"$TMP/newer/$f"
done
cp -R "$PACKAGE/guide" "$TMP/newer/guide"
NEW_SETUP=$TMP/Vistemar-setup-$NEW_VERSION.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$NEW_VERSION" -DSTAGE="$TMP/newer" -DICON="$ICON" \
    -DOUTFILE="$NEW_SETUP" "$NSI" >"$TMP/makensis.out" 2>&1 || fail "makensis failed: $(cat "$TMP/makensis.out")"

step "a setting changed in Vist_Link, files in the working folder"
start_link
click_in "$MAIN" $TAB_SETTINGS
click_in "$MAIN" $RECORD_COUNT
xdo key ctrl+a || fail "ctrl+a failed"
xdo type --delay 50 "$COUNT" || fail "typing $COUNT failed"
xdo key Tab || fail "Tab failed"
sleep 0.5
grep -qx "record_count:$COUNT" "$PREFS" 2>/dev/null || fail "the record count $COUNT is not kept in $PREFS"
click_in "$MAIN" $TAB_CONNECTION
printf 'a catalogue of the user\r\n' >"$WORK/From_Vistemar.txt"
mkdir -p "$WORK/Кабели"
printf 'a copy of the user\r\n' >"$WORK/Кабели/каталог.txt"
cp -a "$WORK" "$TMP/work_before"

step "Vist_Link runs: the newer installer asks to close it, Cancel"
wine "$NEW_SETUP" >"$TMP/asked.out" 2>&1 &
SETUP_PID=$!
shot_box "$SETUP_TITLE" wine_upgrade_link_runs.png
click_box "$SETUP_TITLE" $CANCEL_OF_TWO
wait_setup_end $LINK_RUNS_EXIT "Cancel"
link_runs || fail "Vist_Link no longer runs"
want_older_intact

step "Vist_Link runs: the silent installer and uninstaller end with status $LINK_RUNS_EXIT"
timeout $WAIT wine "$NEW_SETUP" /S >"$TMP/silent.out" 2>&1
rc=$?
[ $rc -eq $LINK_RUNS_EXIT ] || fail "the silent installer ended with status $rc, not $LINK_RUNS_EXIT"
wine_uninstall_in_place "$WIN_PROGRAM"
rc=$?
[ $rc -eq $LINK_RUNS_EXIT ] || fail "the silent uninstaller ended with status $rc, not $LINK_RUNS_EXIT"
link_runs || fail "Vist_Link no longer runs"
want_older_intact

step "asked again, Vist_Link closed, Retry: the folder page of the upgrade"
wine "$NEW_SETUP" >"$TMP/asked.out" 2>&1 &
SETUP_PID=$!
wait_window "$SETUP_TITLE" $WAIT >/dev/null
close_link
click_box "$SETUP_TITLE" $RETRY_OF_TWO
wait_gone "$CLICKED" "the box after Retry"
shot_box "$WIZARD_TITLE" wine_upgrade_folder_page.png

step "Vist_Link started from the folder page: Install asks again, Cancel"
start_link
click_box "$WIZARD_TITLE" $WIZARD_INSTALL
click_box "$SETUP_TITLE" $CANCEL_OF_TWO
wait_setup_end $LINK_RUNS_EXIT "Cancel"
want_older_intact
close_link

step "the newer installed silently over the older"
timeout $WAIT wine "$NEW_SETUP" /S >"$TMP/setup.out" 2>&1 || fail "the installer ended with status $? ($(cat "$TMP/setup.out"))"
want_programs "$TMP/newer" newer
[ "$(entry_count)" -eq 1 ] || fail "$(entry_count) entries in \"Programs and Features\", not one"
[ "$(entry_version)" = "$NEW_VERSION" ] || fail "the entry's version is \"$(entry_version)\", not $NEW_VERSION"
[ "$(menu_entries)" = "$MENU_BEFORE" ] ||
    fail "the Start-menu entries are not the three of before:"$'\n'"$(menu_entries)"
want_user_files_kept

step "silent uninstall"
wine "$PROGRAM/uninstall.exe" /S >"$TMP/uninstall.out" 2>&1 || fail "the uninstaller ended with status $?"
end=$((SECONDS + WAIT))
while [ -e "$PROGRAM" ]; do
    [ $SECONDS -lt $end ] || fail "$WIN_PROGRAM still there $WAIT s after the uninstall: $(ls "$PROGRAM")"
    sleep 0.2
done
[ -z "$(menu_entries)" ] || fail "Start-menu entries are still there: $(menu_entries)"
[ "$(entry_count)" -eq 0 ] || fail "the uninstall entry is still there"
want_user_files_kept

echo "[$((SECONDS - T0))s] all checks passed; screenshot $SHOTS/wine_upgrade_link_runs.png"
exit 0
