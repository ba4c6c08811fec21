// Port names on Linux: device paths as they are, COMn through the override
// list or the built-in serial ports.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "portname.h"

namespace {

// Resolves a port argument to a device path without listing the ports present. A path starting
// with '/' is taken as it is. COMn is sought first in VIST_PORTS, then in the override file, and
// otherwise maps to a built-in ttyS device. Both lists go through the same LookupOverride, and the
// path chosen by any of these routes ends in one device check.
const char DEFAULT_PORTS_FILE[] = "/etc/vistemar/ports";

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\n' ||
           c == '\r';
}

// Looks up COMn in a list of "COMn=/dev/..." entries.  Returns true and
// fills `path` when an entry for `n` exists and fits.
bool LookupOverride(const char* list, int n, char* path, size_t size) {
    const char* p = list;
    while (*p) {
        while (*p && IsSeparator(*p)) ++p;
        const char* start = p;
        while (*p && !IsSeparator(*p)) ++p;
        // The entry is not terminated inside the list, so the search is bounded by its length.
        // COM3=/dev/ttyUSB0 gives nlen 4 and vlen 12. After trailing separators the length is 0
        // and nothing is found.
        const char* eq = static_cast<const char*>(std::memchr(start, '=', p - start));
        if (!eq) continue;
        char name[24];
        size_t nlen = static_cast<size_t>(eq - start);
        size_t vlen = static_cast<size_t>(p - eq - 1);
        // Both comparisons use >= to keep a byte for the terminator added after each copy.
        if (nlen >= sizeof name || vlen == 0 || vlen >= size) continue;
        std::memcpy(name, start, nlen);
        name[nlen] = 0;
        // Callers pass n of 1 or more, so a malformed name, parsed as -1, never matches.
        if (ParseComName(name) != n) continue;
        std::memcpy(path, eq + 1, vlen);
        path[vlen] = 0;
        return true;
    }
    return false;
}

// Reads the override file into `buf`.  Returns false when there is none.
bool ReadOverrideFile(char* buf, size_t size) {
    const char* name = std::getenv("VIST_PORTS_FILE");
    if (!name || !*name) name = DEFAULT_PORTS_FILE;
    FILE* f = std::fopen(name, "r");
    if (!f) return false;
    // One byte is held back because LookupOverride needs a terminated string.
    size_t n = std::fread(buf, 1, size - 1, f);
    buf[n] = 0;
    std::fclose(f);
    return true;
}

bool ComOverride(int n, char* path, size_t size) {
    const char* env = std::getenv("VIST_PORTS");
    if (env && LookupOverride(env, n, path, size)) return true;
    // Static keeps 8 KB off the stack; the file is read again on each call that gets this far, so
    // edits apply without a restart.
    static char file[8192];
    return ReadOverrideFile(file, sizeof file) &&
           LookupOverride(file, n, path, size);
}

}  // namespace

// Windows counts from COM1 and Linux from ttyS0, hence n - 1: COM1 without an override becomes
// /dev/ttyS0. COM0 is refused along with names that do not parse.
bool ResolvePortPath(const char* arg, char* path, size_t path_size,
                     char* why, size_t why_size) {
    if (!CheckPortArg(arg, why, why_size)) return false;
    int n = ParseComName(arg);
    bool written;
    if (arg[0] == '/')
        written = std::snprintf(path, path_size, "%s", arg) < static_cast<int>(path_size);
    else if (n >= 1 && ComOverride(n, path, path_size))
        written = true;
    else if (n >= 1)
        written = std::snprintf(path, path_size, "/dev/ttyS%d", n - 1) < static_cast<int>(path_size);
    else {
        std::snprintf(why, why_size,
                      "'%s' - не порт: укажите COMn или путь к устройству (/dev/...)", arg);
        return false;
    }
    if (!written) {
        std::snprintf(why, why_size, "слишком длинный путь к устройству");
        return false;
    }
    struct stat st;
    // A missing node is let through for the open to report; an existing one must be a character
    // device, so a regular file or folder is refused.
    if (stat(path, &st) == 0 && !S_ISCHR(st.st_mode)) {
        std::snprintf(why, why_size, "'%s' - не последовательный порт", path);
        return false;
    }
    return true;
}
