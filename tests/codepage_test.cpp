// Code-page conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "catalogue/codepage.h"

namespace {

TEST(Codepage, RoundTrips) {
    struct Case {
        const char* utf8;
        const char* cp1251;
    } cases[] = {
        {"медь", "\xEC\xE5\xE4\xFC"},
        {"Ёё №", "\xA8\xB8 \xB9"},
        {"AT 1.5", "AT 1.5"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char buf[64];
        Utf8ToCp1251(c.utf8, buf, sizeof buf);
        EXPECT_STREQ(buf, c.cp1251) << c.utf8;
        Cp1251ToUtf8(c.cp1251, buf, sizeof buf);
        EXPECT_STREQ(buf, c.utf8);
    }
}

TEST(Codepage, MissingCharactersBecomeQuestionMarks) {
    char buf[64];
    Utf8ToCp1251("a€b中c", buf, sizeof buf);   // € exists in CP1251 (0x88), 中 does not
    EXPECT_STREQ(buf, "a\x88" "b?c");
    Utf8ToCp1251("x\xFFy", buf, sizeof buf);   // a broken UTF-8 byte
    EXPECT_STREQ(buf, "x?y");
}

TEST(Codepage, CutsSafelyAtWholeCharacters) {
    char buf[8];
    std::memset(buf, 'Z', sizeof buf);
    size_t n = Cp1251ToUtf8("\xEC\xE5\xE4\xFC\xEC\xE5", buf, 6);   // 12 UTF-8 bytes
    EXPECT_EQ(n, 4u);                                              // two letters fit
    EXPECT_STREQ(buf, "ме");
    EXPECT_EQ(buf[6], 'Z');   // nothing past the given size
    n = Utf8ToCp1251("медь медь", buf, 4);
    EXPECT_EQ(n, 3u);
    EXPECT_STREQ(buf, "\xEC\xE5\xE4");
}

}  // namespace
