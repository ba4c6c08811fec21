// Where the user's guide is: the Russian guide with its pictures
// (docs/guide/ in the sources), which both packages install beside the
// programs.
//
// How this works: the guide is found from the running program's own file,
// never from the current folder.  On Linux a program in PREFIX/bin finds
// it in PREFIX/share/doc/vistemar/guide/ (the Debian package installs it
// there, /usr/share/doc/vistemar/guide/index.html); a program run where
// the build made it (its folder holds CMakeCache.txt) finds the source
// tree's docs/guide/, whose path the build compiles in; anywhere else there
// is none.  On Windows the guide is in the folder "guide" beside the .exe
// (the installer puts it there).  guide_posix.cpp and guide_win.cpp are the
// two sides; CMake compiles one.
#pragma once

#include <string>

// The guide's index.html (UTF-8) for a program whose file lies in the
// folder `program_folder`; empty when such a program has no guide.
std::string GuideFor(const std::string& program_folder);
// The guide of the running program (GuideFor its own folder); empty when
// it has none.  The file may still be missing (a damaged installation).
std::string GuidePath();
