# What the installer's drivers under Wine share (tests/wine_install.sh,
# tests/wine_upgrade.sh), sourced after tests/xdo-lib.sh once WINEPREFIX,
# USER, SHOTS and TMP are known: where the installer puts things in the
# prefix, a failure that leaves a picture of the screen, and a Wine
# session of the driver's own, on a prefix that holds nothing of an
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
