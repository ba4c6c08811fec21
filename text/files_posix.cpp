// Files named in UTF-8 on POSIX systems: the name's bytes are the name.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "text/files.h"

FILE* FileOpen(const char* name, const char* mode) { return std::fopen(name, mode); }

bool FileRename(const char* from, const char* to) { return std::rename(from, to) == 0; }

bool FileRemove(const char* name) { return std::remove(name) == 0; }

bool FileExists(const char* name) {
    struct stat st;
    return stat(name, &st) == 0;
}

char** Utf8Arguments(int, char** argv) { return argv; }

std::string EnvText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}
