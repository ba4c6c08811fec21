// Port names on Windows.
//
// How this works: the user names a port as Windows knows it (COM5, COM12)
// and it is opened through the device namespace, \\.\COM5, which is the only
// form that reaches ports above COM9.  A name other than COM1-COM256 (in
// any case) is refused here as on Linux; whether that port exists is left
// for CreateFile to judge.
#include <cstdio>
#include <cstring>
#include <string>

#include "portname.h"

bool ResolvePortPath(const char* arg, char* path, size_t path_size,
                     char* why, size_t why_size) {
    if (path != nullptr && path_size > 0) path[0] = '\0';
    if (!CheckPortArg(arg, why, why_size)) return false;
    const int com = ParseComName(arg);
    if (com < 0) return NotAPortName(arg, why, why_size);
    if (!ComNumberInRange(com, why, why_size)) return false;
    int n = path == nullptr ? -1
                            : std::snprintf(path, path_size, "\\\\.\\%s", arg);
    if (n < 0 || static_cast<size_t>(n) >= path_size) {
        if (path != nullptr && path_size > 0) path[0] = '\0';
        std::snprintf(why, why_size, "слишком длинный путь к устройству");
        return false;
    }
    return true;
}

bool ComPortAbsent(const char*) {
    return false;
}

std::string PortOverrideNotes() { return ""; }

bool ComDevicePath(int n, char* path, size_t path_size, char* why, size_t why_size) {
    if (!ComNumberInRange(n, why, why_size)) return false;
    int len = std::snprintf(path, path_size, "\\\\.\\COM%d", n);
    if (len >= 0 && static_cast<size_t>(len) < path_size) return true;
    std::snprintf(why, why_size, "слишком длинный путь к устройству");
    return false;
}
