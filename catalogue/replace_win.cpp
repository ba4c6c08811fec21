// Putting a finished file in place on Windows: _commit and MoveFileEx.
#include <windows.h>
#include <io.h>

#include <cstdio>

#include "replace.h"

bool FinishFile(FILE* f) {
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    ok = _commit(_fileno(f)) == 0 && ok;
    return std::fclose(f) == 0 && ok;
}

bool PutFileInPlace(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
