// What the window program does differently on each system.
//
// How this works: platform_win.cpp switches the console to UTF-8, names
// "Consolas" for the field font, or, on a system without it (Wine), another
// fixed-pitch face with Cyrillic letters, and hands the toolkit the icon of
// the .exe for its windows.  platform_posix.cpp has no console code
// page; it names a fixed-pitch face that Debian ships for the fields (a
// missing face would be replaced by a proportional one and the
// right-aligned numbers would no longer line up), and gives the toolkit's
// sans-serif slots a face with the widths of the Windows one, so that the
// labels fit the layout as they do there.
#pragma once

// Prepares the console (if any) for UTF-8 text.
void ConsoleToUtf8();
// Names the faces of the font slots the window uses; `field_slot` is the
// fields' fixed-pitch font.
void SetFonts(int field_slot);
// Gives the windows the program's icon (on Windows the icon in the .exe's
// resources; elsewhere the desktop's entry names it).
void SetWindowIcons();
