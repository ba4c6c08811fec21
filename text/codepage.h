// Conversion between CP1251, in which catalogue texts and the console
// speak, and UTF-8, in which the programs' own texts are written.
//
// How this works: the one place where texts change code page.  On Linux it
// uses iconv (codepage_posix.cpp), on Windows MultiByteToWideChar and
// WideCharToMultiByte through UTF-16 (codepage_win.cpp).  A character that
// CP1251 lacks becomes "?".  Output always ends with a zero byte and is cut
// at a whole character when the buffer is too small.
#pragma once

#include <cstddef>

// Converts zero-terminated CP1251 `src` to UTF-8 in `dst` (capacity `size`,
// at least 1).  Returns the length written.
size_t Cp1251ToUtf8(const char* src, char* dst, size_t size);
// Converts zero-terminated UTF-8 `src` to CP1251 in `dst`.  Returns the
// length written.
size_t Utf8ToCp1251(const char* src, char* dst, size_t size);
