# What the installer's drivers under Wine share (tests/wine_install.sh,
# tests/wine_upgrade.sh), sourced after tests/xdo-lib.sh once WINEPREFIX,
# USER, SHOTS and TMP are known: where the installer puts things in the
# prefix and the titles and buttons of its windows, a failure that leaves
# a picture of the screen, windows waited for, pictured and clicked, and a
# Wine session of the driver's own, on a prefix that holds nothing of an
# earlier install.
#
# FAIL_SHOT names the picture taken at a failure (in SHOTS).
# shellcheck shell=bash disable=SC2034  # the drivers read the paths

DRIVE=$WINEPREFIX/drive_c
PROGRAM=$DRIVE/Program\ Files/Vistemar
PROFILE=$DRIVE/users/$USER
WORK=$PROFILE/Documents/Vistemar
SETTINGS=$PROFILE/AppData/Roaming/vistemar
MENU=$PROFILE/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Vistemar
WIN_PROGRAM='C:\Program Files\Vistemar'
WIN_WORK="C:\\users\\$USER\\Documents\\Vistemar"
WIN_MENU="C:\\users\\$USER\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Vistemar"
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vistemar'
# The installer's boxes, and its wizard (whose title ends in a blank).
SETUP_TITLE="Установка Vistemar"
WIZARD_TITLE="Установка Vistemar "
# Buttons: "x y" from the middle of the bottom line of their window.  The
# wizard's "Установить" on the folder page is "Готово" on the last page.
RETRY_OF_TWO="-45 20"; CANCEL_OF_TWO="45 20"
WIZARD_INSTALL="113 21"; WIZARD_DONE=$WIZARD_INSTALL

fail() {
    echo "FAIL [$STEP]: $*" >&2
    import -window root "$SHOTS/$FAIL_SHOT" 2>/dev/null &&
        echo "  screen at the failure: $SHOTS/$FAIL_SHOT" >&2
    exit 1
}

window_ids() { xdo search --onlyvisible --name '' 2>/dev/null; }

# Does the installed Vist_Link.exe run (in this prefix's session)?
link_runs() { pgrep -f -- "C:.Program Files.Vistemar.Vist_Link.exe" >/dev/null; }

# Keeps the display up (KEEPER_PID), starts a Wine session of the driver's
# own with this display, and removes what an earlier install left in the
# prefix (by its uninstaller, then by hand).
installer_session() {
    xdotool sleep 86400 &
    KEEPER_PID=$!
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    if [ -e "$PROGRAM" ] || [ -e "$WORK" ] || [ -e "$MENU" ]; then
        step "an earlier install removed"
        [ -f "$PROGRAM/uninstall.exe" ] && wine_uninstall_in_place "$WIN_PROGRAM"
        rm -rf "$PROGRAM" "$WORK" "$MENU"
    fi
}

click_in() {
    xdo mousemove --window "$1" "$2" "$3" click 1 || fail "click at $2,$3 failed"
    sleep 0.3
}

# Waits up to $2 seconds for a window titled $1 and prints its id.
wait_window() {
    local end=$((SECONDS + $2)) w
    until w=$(find_window "$1"); do
        [ $SECONDS -lt $end ] || fail "no window \"$1\" within $2 s"
        sleep 0.2
    done
    echo "$w"
}

# Waits for the window titled $1 and takes its picture as $SHOTS/$2.
shot_box() {
    local w
    w=$(wait_window "$1" "$WAIT") || exit 1
    sleep 0.5   # let it draw its text before the picture
    # shellcheck disable=SC2034  # all set by the eval of the geometry
    eval "$(xdo getwindowgeometry --shell "$w")" || fail "no geometry of \"$1\""
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SHOTS/$2" ||
        fail "screenshot $2 failed"
}

# Clicks into the window titled $1 at $2 pixels right of its middle and $3
# above its bottom; CLICKED is its id.
click_box() {
    CLICKED=$(wait_window "$1" "$WAIT") || exit 1
    sleep 0.3
    # shellcheck disable=SC2034  # all set by the eval of the geometry
    eval "$(xdo getwindowgeometry --shell "$CLICKED")" || fail "no geometry of \"$1\""
    click_in "$CLICKED" $((WIDTH / 2 + $2)) $((HEIGHT - $3))
}

# Waits for the installer started last (SETUP_PID) to end with status $1
# after $2.
wait_setup_end() {
    wait_exit "$SETUP_PID" "the installer" "$2" "$1"
    SETUP_PID=""
}
