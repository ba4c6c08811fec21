// Files named in UTF-8.
//
// How this works: inside the programs every file name is UTF-8 text.  The
// window's file chooser hands over UTF-8, the console programs turn their
// arguments into UTF-8 where they start (Utf8Arguments), the environment is
// read as UTF-8 (EnvText), and the fixed names ("LogFile.txt",
// "From_Vistemar.txt") are plain ASCII.  The calls below take such a name
// to the system.  On POSIX systems a name's bytes are the name
// (files_posix.cpp).  On Windows the name is converted to UTF-16 here, once,
// and the wide calls are used (_wfopen, MoveFileExW, DeleteFileW,
// GetFileAttributesW; files_win.cpp), so that a name such as
// "C:\Users\Иван\Документы\каталог.txt" opens whatever the system's ANSI
// code page is; the narrow calls would read the UTF-8 bytes in that code
// page and miss the file.
// A name that is not valid UTF-8 names no file on Windows.  CMake compiles
// one of the two files.
#pragma once

#include <cstdio>
#include <string>

// Opens the file `name` as std::fopen does with `mode`; nullptr when it
// cannot be opened.
FILE* FileOpen(const char* name, const char* mode);
// Renames `from` to `to` in one step, replacing `to` if it exists, written
// through to the disk.  Returns false (both files as they were) on failure.
bool FileRename(const char* from, const char* to);
// Removes the file `name`.  Returns false when it was not removed.
bool FileRemove(const char* name);
// Whether something (a file or a folder) is there under `name`.
bool FileExists(const char* name);
// Creates the file `name` and opens it for writing in binary mode; fails
// when anything is there under that name already, so that the file is
// this caller's own.
FILE* FileCreateNew(const char* name);
// This process's number, for names that are this run's own.
long ProcessNumber();
// The system's reason (UTF-8) for the last call above that failed: the
// errno text on POSIX systems, the system's message on Windows.  Kept
// until the next failure.
const char* FileFailure();

// The program's arguments as UTF-8, for main's `argc` and `argv`.  On
// Windows they are taken again from the wide command line (main's own are
// in the ANSI code page, where a character it lacks is lost); the result
// lives until the program ends.  On POSIX systems `argv` itself.
char** Utf8Arguments(int argc, char** argv);
// The value of the environment variable `name` as UTF-8, or an empty text
// when it is not set.
std::string EnvText(const char* name);
