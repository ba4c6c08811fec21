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
// labels fit the layout as they do there.  A document (the user's guide)
// is shown by the system's own viewer: on Windows ShellExecuteW opens it
// with the program files of its type are opened with; on Linux xdg-open
// does, started by a child that ends at once, so the window never waits
// for the browser and leaves no process behind.
#pragma once

#include <string>

// Prepares the console (if any) for UTF-8 text.
void ConsoleToUtf8();
// Names the faces of the font slots the window uses; `field_slot` is the
// fields' fixed-pitch font.
void SetFonts(int field_slot);
// Gives the windows the program's icon (on Windows the icon in the .exe's
// resources; elsewhere the desktop's entry names it).
void SetWindowIcons();
// Opens the file `path` (UTF-8) in the system's viewer for it.  Returns
// false with the system's reason in `why` when the viewer did not start.
bool OpenDocument(const std::string& path, std::string* why);
