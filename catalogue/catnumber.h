// Numbers in the catalogue file: how the writers print them and how the
// readers take them.
//
// How this works: a number is written as "%f" with the decimal separator of
// the build ('.', or ',' where the console tool runs with the Russian-locale
// behaviour).  The readers take a point or a comma alike, independent of
// the C locale.
#pragma once

#include <cstddef>
#include <cstdint>

// "%f" of `v` with the decimal `separator`: '.' normally, ',' where the
// console tool runs with the Russian-locale behaviour (its run's
// parameters carry it).  Returns the length, 0 if it does not fit.
size_t FormatNumber(char* buf, size_t size, double v, char separator = '.');
// True when `text` (after blanks) begins with a number as atoi reads one:
// the test every reader of a number field applies.
bool StartsWithNumber(const char* text);
// Reads a number the way atof does, but independent of the C locale and
// taking a comma as the decimal separator as well as a point.
double ParseNumber(const char* text);
// atoi: leading blanks, a sign, digits up to the first non-digit; no digit
// gives 0.  Saturates instead of overflowing.
int32_t ParseInt(const char* text);
// True for a blank: space, tab, LF, VT, FF, CR.
inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

