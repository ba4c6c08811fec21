// Putting a finished file in place on POSIX systems: fsync and rename.
#include <unistd.h>

#include <cstdio>

#include "replace.h"
#include "text/files.h"

bool FinishFile(FILE* f) {
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    ok = fsync(fileno(f)) == 0 && ok;
    return std::fclose(f) == 0 && ok;
}

bool PutFileInPlace(const char* from, const char* to) { return FileRename(from, to); }

bool CutFile(FILE* f, long long size) { return ftruncate(fileno(f), static_cast<off_t>(size)) == 0; }
