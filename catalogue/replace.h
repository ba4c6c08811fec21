// Putting a finished file in place of an older one.
//
// How this works: a file that replaces another is written beside it under
// a name of its own and put in place only once it is complete.
// FinishFile flushes the file's data to the disk and closes it;
// PutFileInPlace then renames it over the old file in one step
// (FileRename of text/files.h: rename on POSIX systems, MoveFileExW with
// MOVEFILE_REPLACE_EXISTING on Windows, the names being UTF-8), so
// the old file stays whole until the new one is.  A write that fails
// halfway (a full disk) is cut back to the last whole line (CutFile).  The platform parts live
// in replace_posix.cpp and replace_win.cpp; CMake compiles one of them.
#pragma once

#include <cstdio>

// Flushes `f` to the disk and closes it.  Returns false when any of it
// failed (the file is closed all the same).
bool FinishFile(FILE* f);
// Renames `from` to `to`, replacing `to` if it exists.  Returns false (and
// leaves both files as they were) when that fails.
bool PutFileInPlace(const char* from, const char* to);
// Cuts the file open as `f` (unbuffered) back to its first `size` bytes:
// what a write that failed halfway left of a line goes.  Returns false
// when that fails.
bool CutFile(FILE* f, long long size);
