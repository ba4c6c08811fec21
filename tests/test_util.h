// Helpers shared by the tests.
#pragma once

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
