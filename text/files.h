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
// GetFileAttributesW, CreateFileW; files_win.cpp), so that a name such as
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

// What was under a name when it was looked at (FileLook): no file (nothing,
// or a folder), or a file known by its volume and file number (device and inode on POSIX
// systems, the volume's serial and the file index on Windows), its size
// and the time of its last change.  Two looks that give the same are the
// same file, unchanged.
struct FileSeen {
    bool present = false;
    unsigned long long volume = 0, index = 0, size = 0, time = 0;
};
FileSeen FileLook(const char* name);
inline bool SameFile(const FileSeen& a, const FileSeen& b) {
    return a.present && b.present && a.volume == b.volume && a.index == b.index && a.size == b.size &&
           a.time == b.time;
}

// How a rename that never replaces (FileRenameNew) ended.
enum class RenameNew {
    Renamed,   // `from` is now `to`
    Taken,     // something is there under `to` already: both left as they were
    Failed     // another reason (FileFailure): both left as they were
};
// Renames `from` to `to` in one step, written through to the disk, only
// when nothing is under `to`: the check and the rename are one call to the
// system (renameat2 with RENAME_NOREPLACE, or a hard link, on Linux;
// MoveFileExW without MOVEFILE_REPLACE_EXISTING on Windows), so a file
// that another program puts there meanwhile is never replaced.
RenameNew FileRenameNew(const char* from, const char* to);
// Removes the file `name` only when it is still the file `seen`; a file
// that took its name since is left.  On Windows the file is opened, looked
// at and removed through one handle that lets no one rename or remove it
// meanwhile.  On POSIX systems whatever is under `name` is first renamed
// to a name of this process's own beside it ("<name>.<process>.tmp"),
// looked at there, and removed or put back without replacing anything
// (should yet another file have taken the name in those microseconds, the
// one taken away stays under that name of its own).  Returns true when
// `seen` was there and is removed.
bool FileRemoveIfSame(const char* name, const FileSeen& seen);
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
