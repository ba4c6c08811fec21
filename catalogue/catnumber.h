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
// Reads a number the way atof does (what it starts with), but independent
// of the C locale and taking a comma as the decimal separator as well as a
// point.  For a field a person typed in; the file's readers take a number
// cell only when it is wholly a number (ReadNumberCell).
double ParseNumber(const char* text);
// atoi: leading blanks, a sign, digits up to the first non-digit; no digit
// gives 0.  Saturates instead of overflowing.
int32_t ParseInt(const char* text);
// True for a blank: space, tab, LF, VT, FF, CR.
inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads a number cell, which must be wholly a number, blanks around it
// allowed: an optional sign; digits with at most one decimal point or
// decimal comma (".5" and "5," are numbers); an optional exponent ("1e3",
// "1,5E-2"); the words nan, inf and infinity in any case, which the range
// rule then handles.  Digits before the decimal separator may be grouped
// by thousands as a Russian spreadsheet writes them: a blank or a no-break
// space (CP1251 A0) between groups of exactly three digits ("1 234,5",
// "12 345 678").  Anything else is not a number: text, units ("2,25 мм"),
// a percent sign, a time ("12:30"), a hexadecimal number ("0x1A"), a
// thousands comma ("1,234.5"), an empty cell.  Returns false then, leaving
// `*out` alone.
bool ReadNumberCell(const char* text, double* out);
// Reads an integer cell: blanks around, an optional sign, decimal digits
// only.  Saturates as ParseInt does.  Returns false for anything else.
bool ReadIntegerCell(const char* text, int32_t* out);
