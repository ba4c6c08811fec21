// Helpers shared by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/codepage.h"

// CP1251 bytes of a UTF-8 text.
inline std::string Cp(const std::string& utf8) { return Utf8ToCp1251(utf8); }
// UTF-8 text of CP1251 bytes.
inline std::string Utf(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }
// Does `text` (a program's CP1251 output) hold the UTF-8 text `utf8`?
inline bool Has(const std::string& text, const std::string& utf8) {
    return text.find(Cp(utf8)) != std::string::npos;
}
// The fields of a catalogue line cut at every tab (empty fields kept).
inline std::vector<std::string> TabFields(const std::string& line) {
    std::vector<std::string> f(1);
    for (char c : line) {
        if (c == '\t')
            f.emplace_back();
        else
            f.back() += c;
    }
    return f;
}
// Fields joined with tabs.
inline std::string TabJoin(const std::vector<std::string>& f) {
    std::string s;
    for (size_t i = 0; i < f.size(); ++i) s += (i ? "\t" : "") + f[i];
    return s;
}

// UTF-16 LE bytes of UTF-8 text (the Basic Multilingual Plane).
inline std::string Utf16le(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = c;
        size_t n = 1;
        if (c >= 0xE0) cp = c & 0x0F, n = 3;
        else if (c >= 0xC0) cp = c & 0x1F, n = 2;
        for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        out += static_cast<char>(cp & 0xFF);
        out += static_cast<char>(cp >> 8);
    }
    return out;
}

// A data line of `chars` characters of Cyrillic text (its line end not
// counted), UTF-8: a long name, and the twist 1.25 last, so that a line cut
// by one character would read 1.2.
inline std::string CyrillicLineOf(size_t chars) {
    const std::string tail = "\t1.5\t1\t1\t1\t0\t0\tмедь\t1.25";
    size_t tail_chars = 0;
    for (char c : tail) tail_chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    std::string name;
    for (size_t i = 0; i + tail_chars < chars; ++i) name += "Ж";
    return name + tail;
}

// The file of that line with a header, as a spreadsheet saves Unicode
// text: UTF-8 with its byte-order mark, or UTF-16 LE with its own.
inline std::string UnicodeFileOf(const std::string& line, bool utf16) {
    const std::string text = "Название кабеля\t#\r\n" + line + "\r\n";
    return utf16 ? "\xFF\xFE" + Utf16le(text) : "\xEF\xBB\xBF" + text;
}
