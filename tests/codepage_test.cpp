// Code-page conversion.
#include <gtest/gtest.h>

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

}  // namespace
