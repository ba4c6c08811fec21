// Counts in words: the form after a number.
#include <gtest/gtest.h>

#include "text/plural.h"

namespace {

// Checks that Counted joins a number to the noun form Russian grammar asks for: 21 and 101 take
// the singular, 2 and 123 the second form, while 11, 12, 14 and 111 take the third whatever their
// last digit.
TEST(Counted, TheFormFollowsTheLastTwoDigits) {
    const struct {
        unsigned long n;
        const char* records;
    } cases[] = {
        {0, "0 записей"},     {1, "1 запись"},     {2, "2 записи"},     {4, "4 записи"},
        {5, "5 записей"},     {11, "11 записей"},  {12, "12 записей"},  {14, "14 записей"},
        {21, "21 запись"},    {22, "22 записи"},   {25, "25 записей"},  {101, "101 запись"},
        {111, "111 записей"}, {112, "112 записей"}, {123, "123 записи"}, {999, "999 записей"},
    };
    for (const auto& c : cases) EXPECT_EQ(Counted(c.n, RECORDS), c.records) << c.n;
    EXPECT_EQ(Counted(3, LINES), "3 строки");
    EXPECT_EQ(Counted(1001, LINES), "1001 строка");
}

}  // namespace
