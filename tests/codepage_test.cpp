// Code-page conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "text/codepage.h"
#include "text/utf8.h"
#include "codepage_cases.h"

namespace {

TEST(Codepage, SharedCases) {
    int failures = RunCodepageCases(Utf8ToCp1251, Cp1251ToUtf8, [](const char* what, const char* text) {
        ADD_FAILURE() << what << ": " << text;
    });
    EXPECT_EQ(failures, 0);
}

// A cut keeps every whole character before it, the one that ends exactly
// at the cut included, and drops only a character the cut splits.
TEST(Utf8, APrefixEndsAtTheLastWholeCharacter) {
    struct Case {
        const char* text;
        size_t len;
        size_t whole;
    } const cases[] = {
        {"abc", 2, 2},
        {"abc", 3, 3},
        {"медь", 4, 4},            // right after "е"
        {"медь", 3, 2},            // inside "д"
        {"медь", 8, 8},
        {"a€b", 4, 4},             // right after the three bytes of "€"
        {"a€b", 3, 1},
        {"a€b", 2, 1},
        {"x\xF0\x9F\x98\x80y", 5, 5},  // right after a four-byte character
        {"x\xF0\x9F\x98\x80y", 4, 1},
        {"ж", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8WholePrefix(c.text, c.len), c.whole) << c.text << " cut at " << c.len;
}

// The one rule for a UTF-8 character: every well-formed form at its
// bounds, and what is not one (overlong forms, surrogate halves, code
// points past U+10FFFF, stray and missing continuation bytes), apart from
// a character the text merely ends in the middle of.  The helpers built on
// it agree: a text of one character is wide UTF-8 only when the character
// is whole and above 0x7F, and a cut character is dropped from a prefix.
TEST(Utf8, EachSequenceIsWholeCutOrBroken) {
    using S = Utf8Status;
    struct Case {
        const char* bytes;
        S status;
        size_t length;
        uint32_t code_point;
    } const cases[] = {
        {"A", S::Whole, 1, 0x41},
        {"\x7F", S::Whole, 1, 0x7F},
        {"\xC2\x80", S::Whole, 2, 0x80},            // the smallest two-byte form
        {"\xD0\x96", S::Whole, 2, 0x416},           // Ж
        {"\xDF\xBF", S::Whole, 2, 0x7FF},
        {"\xE0\xA0\x80", S::Whole, 3, 0x800},
        {"\xE2\x82\xAC", S::Whole, 3, 0x20AC},     // €
        {"\xED\x9F\xBF", S::Whole, 3, 0xD7FF},     // just below the surrogates
        {"\xEE\x80\x80", S::Whole, 3, 0xE000},     // just above them
        {"\xEF\xBF\xBF", S::Whole, 3, 0xFFFF},
        {"\xF0\x90\x80\x80", S::Whole, 4, 0x10000},
        {"\xF4\x8F\xBF\xBF", S::Whole, 4, 0x10FFFF},
        {"\xC3\xA9x", S::Whole, 2, 0xE9},           // what follows is not looked at
        // No character at all: one byte to step over.
        {"\x80", S::Broken, 1, 0xFFFD},              // a continuation byte alone
        {"\xBF\x80", S::Broken, 1, 0xFFFD},
        {"\xC0\x80", S::Broken, 1, 0xFFFD},         // overlong NUL
        {"\xC1\x81", S::Broken, 1, 0xFFFD},         // overlong "A"
        {"\xE0\x9F\xBF", S::Broken, 1, 0xFFFD},    // overlong U+07FF
        {"\xF0\x8F\xBF\xBF", S::Broken, 1, 0xFFFD},  // overlong U+FFFF
        {"\xED\xA0\x80", S::Broken, 1, 0xFFFD},    // surrogate half U+D800
        {"\xED\xBF\xBF", S::Broken, 1, 0xFFFD},    // surrogate half U+DFFF
        {"\xF4\x90\x80\x80", S::Broken, 1, 0xFFFD},  // U+110000
        {"\xF5\x80\x80\x80", S::Broken, 1, 0xFFFD},
        {"\xF8\x88\x80\x80\x80", S::Broken, 1, 0xFFFD},
        {"\xFF", S::Broken, 1, 0xFFFD},
        {"\xC3(", S::Broken, 1, 0xFFFD},             // a continuation byte missing
        {"\xE2\x82(", S::Broken, 1, 0xFFFD},
        {"\xF0\x9F\x98(", S::Broken, 1, 0xFFFD},
        {"\xE0\x80", S::Broken, 1, 0xFFFD},         // wrong already before the text ends
        // The text ends inside a character.
        {"\xC3", S::Cut, 1, 0xFFFD},
        {"\xE2\x82", S::Cut, 1, 0xFFFD},
        {"\xF0\x9F\x98", S::Cut, 1, 0xFFFD},
        {"\xF4\x8F", S::Cut, 1, 0xFFFD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        const size_t n = std::strlen(c.bytes);
        const Utf8Character got = Utf8NextCharacter(reinterpret_cast<const unsigned char*>(c.bytes), n);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.length, c.length);
        EXPECT_EQ(got.code_point, c.code_point);
        if (got.status == S::Whole && got.length == n) {
            EXPECT_EQ(IsWideUtf8(c.bytes), got.length > 1);
        }
        if (got.status == S::Broken) {
            EXPECT_FALSE(IsWideUtf8(c.bytes));
        }
        EXPECT_EQ(Utf8WholePrefix(c.bytes, n), got.status == S::Cut ? 0 : n);
    }
    // Nothing past `avail` is read: a character is cut where the bytes end.
    const unsigned char euro[] = {0xE2, 0x82, 0xAC};
    EXPECT_EQ(Utf8NextCharacter(euro, 2).status, S::Cut);
    EXPECT_EQ(Utf8NextCharacter(euro, 0).status, S::Cut);
}

}  // namespace
