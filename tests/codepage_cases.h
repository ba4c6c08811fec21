// The cases every code-page conversion must pass, on every platform: the
// GoogleTest suite runs them against the Linux conversion, and a small
// Windows program runs them against the Windows one (under Wine in CI).
#pragma once

#include <cstddef>
#include <cstring>

struct RoundTripCase {
    const char* utf8;
    const char* cp1251;
};

// Texts that convert both ways unchanged.
const RoundTripCase ROUND_TRIPS[] = {
    {"медь", "\xEC\xE5\xE4\xFC"},
    {"Ёё №", "\xA8\xB8 \xB9"},
    {"алюминий AT", "\xE0\xEB\xFE\xEC\xE8\xED\xE8\xE9 AT"},
    {"AT 1.5", "AT 1.5"},
    {"", ""},
};

// UTF-8 texts with characters CP1251 lacks: each such character is "?".
const RoundTripCase TO_CP1251_LOSSY[] = {
    {"a€b中c", "a\x88" "b?c"},   // the euro sign exists in CP1251, the ideograph does not
    {"x\xF0\x9F\x98\x80y", "x?y"},   // one character outside the basic plane: one "?"
    // A byte that starts no character is one "?", and the text after it stays.
    {"\xE1" "AB", "?AB"},           // a lead byte without its continuation
    {"a\x80" "b", "a?b"},           // a continuation byte alone
    {"\xFF" "ж", "?\xE6"},          // a byte UTF-8 never has
    {"ж\xE1\x80", "\xE6?"},        // a character the text ends in
};

// Runs every case; `report` is called with a description of each failure.
// Returns the number of failures.
// The conversions are taken in their buffer form.
using BufferConversion = size_t (*)(const char* src, char* dst, size_t size);
template <typename Report>
int RunCodepageCases(BufferConversion to_cp, BufferConversion to_utf8, Report report) {
    int failures = 0;
    char buf[64];
    for (const RoundTripCase& c : ROUND_TRIPS) {
        to_cp(c.utf8, buf, sizeof buf);
        if (std::strcmp(buf, c.cp1251) != 0) ++failures, report("to CP1251", c.utf8);
        to_utf8(c.cp1251, buf, sizeof buf);
        if (std::strcmp(buf, c.utf8) != 0) ++failures, report("to UTF-8", c.utf8);
    }
    for (const RoundTripCase& c : TO_CP1251_LOSSY) {
        to_cp(c.utf8, buf, sizeof buf);
        if (std::strcmp(buf, c.cp1251) != 0) ++failures, report("lossy to CP1251", c.cp1251);
    }
    // Cut at whole characters, never past the given size.
    char small[8];
    std::memset(small, 'Z', sizeof small);
    size_t n = to_utf8("\xEC\xE5\xE4\xFC\xEC\xE5", small, 6);   // 12 UTF-8 bytes into 6
    if (n != 4 || std::strcmp(small, "ме") != 0 || small[6] != 'Z') ++failures, report("cut UTF-8", "медьме");
    std::memset(small, 'Z', sizeof small);
    n = to_cp("медь медь", small, 4);
    if (n != 3 || std::strcmp(small, "\xEC\xE5\xE4") != 0 || small[4] != 'Z') ++failures, report("cut CP1251", "медь медь");
    // A long text: cut safely, ended by a zero byte.
    static char longtext[20001];
    for (size_t i = 0; i < 10000; ++i) std::memcpy(longtext + 2 * i, "ж", 2);
    longtext[20000] = 0;
    static char out[1000];
    out[999] = 'Z';
    n = to_cp(longtext, out, 999);
    if (n != 998 || out[997] != '\xE6' || out[998] != 0 || out[999] != 'Z') ++failures, report("long text", "ж x 10000");
    return failures;
}
