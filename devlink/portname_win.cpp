// Port names on Windows.
//
// How this works: the user names a port as Windows knows it (COM5, COM12)
// and it is opened through the device namespace, \\.\COM5, which is the only
// form that reaches ports above COM9.  The name itself is left for
// CreateFile to judge; only an empty or overlong argument is refused here.
#include <climits>
#include <cstdio>
#include <cstring>

#include "portname.h"

namespace {

// Length of the longest prefix of `text[0..len)` that does not end in part
// of a UTF-8 character; only the bytes before `len` are looked at.
size_t WholeUtf8(const char* text, size_t len) {
    size_t lead = len;
    while (lead > 0 &&
           (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0) return len;
    --lead;
    unsigned char c = static_cast<unsigned char>(text[lead]);
    size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                : (c & 0xF8) == 0xF0 ? 4 : 1;
    return len - lead < need ? lead : len;
}

// Length of `text` up to `max` bytes, cut at a whole character.
size_t CutLength(const char* text, size_t max) {
    size_t len = 0;
    while (len < max && text[len] != '\0') ++len;
    return WholeUtf8(text, len);
}

// Writes `text` into `why` (may be null or empty), cut at a whole character.
void SetWhy(char* why, size_t size, const char* text) {
    if (why == nullptr || size == 0) return;
    size_t len = CutLength(text, size - 1);
    std::memcpy(why, text, len);
    why[len] = '\0';
}

// The reason for refusing an overlong `arg`; shows at most its first 40
// bytes, cut at a whole character.
void SetTooLong(char* why, size_t size, const char* arg) {
    char shown[41];
    size_t len = CutLength(arg, sizeof shown - 1);
    std::memcpy(shown, arg, len);
    shown[len] = '\0';
    char text[128];
    std::snprintf(text, sizeof text, "имя порта длиннее %zu символов: %s...",
                  PORT_ARG_MAX, shown);
    SetWhy(why, size, text);
}

}  // namespace

bool ResolvePortPath(const char* arg, char* path, size_t path_size,
                     char* why, size_t why_size) {
    if (path != nullptr && path_size > 0) path[0] = '\0';
    if (arg == nullptr || arg[0] == '\0') {
        SetWhy(why, why_size, "не указан порт");
        return false;
    }
    if (std::strlen(arg) > PORT_ARG_MAX) {
        SetTooLong(why, why_size, arg);
        return false;
    }
    int n = path == nullptr ? -1
                            : std::snprintf(path, path_size, "\\\\.\\%s", arg);
    if (n < 0 || static_cast<size_t>(n) >= path_size) {
        if (path != nullptr && path_size > 0) path[0] = '\0';
        SetWhy(why, why_size, "слишком длинный путь к устройству");
        return false;
    }
    return true;
}

int ParseComName(const char* name) {
    if (name == nullptr) return -1;
    const char* com = "com";
    for (int i = 0; i < 3; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != com[i]) return -1;
    }
    const char* p = name + 3;
    if (*p == '\0') return -1;
    long long n = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return -1;
        n = n * 10 + (*p - '0');
        if (n > INT_MAX) return -1;
    }
    return static_cast<int>(n);
}
