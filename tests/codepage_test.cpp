// Code-page conversion.
#include <gtest/gtest.h>

#include "text/codepage.h"
#include "codepage_cases.h"

namespace {

TEST(Codepage, SharedCases) {
    int failures = RunCodepageCases(Utf8ToCp1251, Cp1251ToUtf8, [](const char* what, const char* text) {
        ADD_FAILURE() << what << ": " << text;
    });
    EXPECT_EQ(failures, 0);
}

}  // namespace
