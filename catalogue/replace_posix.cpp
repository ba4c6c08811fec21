// Putting a finished file in place on POSIX systems: fsync and rename.
#include <unistd.h>

#include <cstdio>

#include "replace.h"

bool FinishFile(FILE* f) {
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    ok = fsync(fileno(f)) == 0 && ok;
    return std::fclose(f) == 0 && ok;
}

bool PutFileInPlace(const char* from, const char* to) { return std::rename(from, to) == 0; }
