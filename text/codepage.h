// Conversion between CP1251, in which catalogue texts and the console
// speak, and UTF-8, in which the programs' own texts are written.
//
// How this works: the one place where texts change code page.  On Linux it
// uses iconv (codepage_posix.cpp), on Windows MultiByteToWideChar and
// WideCharToMultiByte through UTF-16 (codepage_win.cpp).  A character that
// CP1251 lacks becomes "?".  Output always ends with a zero byte and is cut
// at a whole character when the buffer is too small.  The std::string
// forms convert a whole text (up to its first zero byte) with no cut.
#pragma once

#include <cstddef>
#include <string>

// Converts zero-terminated CP1251 `src` to UTF-8 in `dst` (capacity `size`,
// at least 1).  Returns the length written.
size_t Cp1251ToUtf8(const char* src, char* dst, size_t size);
// Converts zero-terminated UTF-8 `src` to CP1251 in `dst`.  Returns the
// length written.
size_t Utf8ToCp1251(const char* src, char* dst, size_t size);

// The whole of `cp1251` in UTF-8 (a CP1251 character takes at most three
// UTF-8 bytes).
inline std::string Cp1251ToUtf8(const std::string& cp1251) {
    std::string out(cp1251.size() * 3 + 1, '\0');
    out.resize(Cp1251ToUtf8(cp1251.c_str(), &out[0], out.size()));
    return out;
}
// The whole of `utf8` in CP1251 (never more bytes than the UTF-8).
inline std::string Utf8ToCp1251(const std::string& utf8) {
    std::string out(utf8.size() + 1, '\0');
    out.resize(Utf8ToCp1251(utf8.c_str(), &out[0], out.size()));
    return out;
}
