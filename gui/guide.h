// The user's guide from the window: F1 opens it.
//
// How this works: ShowGuide takes the installed guide's path
// (text/guide.h: found from the program's own file, never the current
// folder) and hands it to the system's viewer (platform.h).  The log says
// which file was opened; a guide that is missing or a viewer that does not
// start ends in a box "ОШИБКА" that names the file, the reason and what to
// do (install again; open the file in a browser).
#pragma once

// Opens the user's guide in the system's viewer.
void ShowGuide();
