// The texts of the window's fields: catalogue texts converted at the
// window's edge, and numbers right-aligned for the field font.
//
// How this works: catalogue texts are CP1251 and the window's texts are
// UTF-8; ToUTF8 and ToCP1251 convert between them (text/codepage.h),
// returning new strings.  A text longer than TEXT_BYTES_MAX bytes (far
// beyond any text of the system) is cut at a whole character.  Numbers are
// shown right-aligned in 11 characters of the fixed-pitch field font
// (FIELD_FONT, window.h), counted as bytes; a longer text is returned
// whole.  Nothing here keeps state.
#pragma once

#include <cstddef>
#include <string>

// Conversions.
constexpr size_t TEXT_BYTES_MAX = 1023;
std::string ToUTF8(const char* cp1251);
std::string ToCP1251(const char* utf8);

// `text` right-aligned in a field of 11 (23) characters, counted as bytes.
// A longer text is returned whole.
std::string AlignRight11(const char* text);
std::string AlignRight23(const char* text);

// Formats `v` with the printf format `fmt` (one floating conversion) and
// right-aligns it in 11 characters.
std::string FieldNumber(const char* fmt, double v);
// A count: `n` as "%3u", right-aligned in 11 characters.
std::string CountText(unsigned n);
