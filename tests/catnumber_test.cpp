// Numbers in catalogue cells: how they are read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "catalogue/catnumber.h"
#include "cell_cases.h"
#include "test_util.h"

namespace {

// Checks two ways of reading numbers: the Parse functions take a leading number and ignore what
// follows, giving 0 when there is none, while the Read functions accept a cell only if all of it
// is a number.
TEST(Numbers, ParseAcceptsPointAndComma) {
    struct Case {
        const char* text;
        double want;
    } cases[] = {{"1.5", 1.5},   {"1,5", 1.5}, {"  -2,25xyz", -2.25}, {"abc", 0.0},
                 {"", 0.0},      {"7", 7.0},   {"1e3", 1000.0},      {"0,000079", 0.000079}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseNumber(c.text), c.want) << c.text;
    EXPECT_EQ(ParseInt(" -12x"), -12);
    // Too large for 32 bits: the result stops at the maximum instead of wrapping.
    EXPECT_EQ(ParseInt("99999999999999"), 2147483647);
    EXPECT_EQ(ParseInt("x1"), 0);
}

TEST(Numbers, ACellIsWhollyANumberOrNone) {
    for (const CellCase& c : CELL_CASES) {
        // A marker that shows whether a refused cell wrote to the output.
        double v = -99;
        EXPECT_EQ(ReadNumberCell(Cp(c.text).c_str(), &v), c.number) << c.text;
        if (c.number) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        } else {
            EXPECT_EQ(v, -99) << c.text;   // untouched
        }
    }
    int32_t n = 0;
    EXPECT_TRUE(ReadIntegerCell(" 4 ", &n));
    EXPECT_EQ(n, 4);
    for (const char* text : {"4abc", "4.0", "", "0x4", "+", "4 5"}) EXPECT_FALSE(ReadIntegerCell(text, &n)) << text;
}

}  // namespace
