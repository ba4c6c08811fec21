// Putting a finished file in place on Windows: _commit and MoveFileExW
// (FileRename, on the UTF-16 form of the UTF-8 names).
#include <windows.h>
#include <io.h>

#include <cstdio>

#include "replace.h"
#include "text/files.h"

bool FinishFile(FILE* f) {
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    ok = _commit(_fileno(f)) == 0 && ok;
    return std::fclose(f) == 0 && ok;
}

bool PutFileInPlace(const char* from, const char* to) { return FileRename(from, to); }

bool CutFile(FILE* f, long long size) { return _chsize_s(_fileno(f), size) == 0; }
