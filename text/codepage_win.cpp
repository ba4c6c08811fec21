// Code-page conversion on Windows.
//
// How this works: each conversion goes through UTF-16 with
// MultiByteToWideChar and WideCharToMultiByte, in fixed buffers on the
// stack, so texts of a few kilobytes never touch the heap.  A longer input
// is cut at a whole character before it is converted.  The result is first
// made in full in a scratch buffer and then copied into the caller's
// buffer, cut at a whole character when it does not fit.  Characters that
// CP1251 lacks become "?" (no best-fit look-alikes).
#include <windows.h>

#include <cstring>

#include "text/codepage.h"
#include "text/utf8.h"

namespace {

constexpr UINT CP_WIN1251 = 1251;
// UTF-16 units converted at most; longer inputs are cut.
constexpr int WIDE_MAX = 8192;

// Copies `len` bytes of `text` into `dst` (capacity `size` >= 1), cut to fit
// (at a whole UTF-8 character when `utf8`), and ends it with a zero byte.
size_t CopyOut(const char* text, size_t len, char* dst, size_t size,
               bool utf8) {
    if (len > size - 1) len = utf8 ? Utf8WholePrefix(text, size - 1) : size - 1;
    std::memcpy(dst, text, len);
    dst[len] = '\0';
    return len;
}

// Converts `len` bytes of `src` in code page `cp` into `wide`.  Returns the
// UTF-16 units written (0 for an empty input or a failure).
int ToWide(UINT cp, const char* src, size_t len, wchar_t* wide) {
    if (len == 0) return 0;
    return MultiByteToWideChar(cp, 0, src, static_cast<int>(len), wide,
                               WIDE_MAX);
}

// Replaces each surrogate pair in `wide` by one "?", so that a character
// outside the basic plane becomes one "?" in CP1251, not two.  Returns the
// new count of units.
int OnePerCharacter(wchar_t* wide, int units) {
    int out = 0;
    for (int i = 0; i < units; ++i, ++out) {
        bool pair = i + 1 < units && wide[i] >= 0xD800 && wide[i] <= 0xDBFF &&
                    wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
        wide[out] = pair ? L'?' : wide[i];
        if (pair) ++i;
    }
    return out;
}

}  // namespace

size_t Cp1251ToUtf8(const char* src, char* dst, size_t size) {
    if (dst == nullptr || size == 0) return 0;
    if (src == nullptr) src = "";
    // One CP1251 byte is one UTF-16 unit of the basic plane, at most three
    // bytes of UTF-8.
    size_t len = std::strlen(src);
    if (len > static_cast<size_t>(WIDE_MAX)) len = WIDE_MAX;
    wchar_t wide[WIDE_MAX];
    int units = ToWide(CP_WIN1251, src, len, wide);
    char utf8[3 * WIDE_MAX];
    int n = 0;
    if (units > 0)
        n = WideCharToMultiByte(CP_UTF8, 0, wide, units, utf8, sizeof utf8,
                                nullptr, nullptr);
    return CopyOut(utf8, n > 0 ? static_cast<size_t>(n) : 0, dst, size, true);
}

size_t Utf8ToCp1251(const char* src, char* dst, size_t size) {
    if (dst == nullptr || size == 0) return 0;
    if (src == nullptr) src = "";
    // A UTF-8 input yields no more UTF-16 units than it has bytes.
    size_t len = std::strlen(src);
    if (len > static_cast<size_t>(WIDE_MAX)) len = Utf8WholePrefix(src, WIDE_MAX);
    wchar_t wide[WIDE_MAX];
    int units = OnePerCharacter(wide, ToWide(CP_UTF8, src, len, wide));
    char cp1251[WIDE_MAX];
    int n = 0;
    if (units > 0)
        n = WideCharToMultiByte(CP_WIN1251, WC_NO_BEST_FIT_CHARS, wide, units,
                                cp1251, sizeof cp1251, "?", nullptr);
    return CopyOut(cp1251, n > 0 ? static_cast<size_t>(n) : 0, dst, size,
                   false);
}
