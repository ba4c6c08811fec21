// The code-page cases against the Windows conversion; exits 0 when all pass.
#include <cstdio>

#include "catalogue/codepage.h"
#include "codepage_cases.h"

int main() {
    int failures = RunCodepageCases(Utf8ToCp1251, Cp1251ToUtf8, [](const char* what, const char* text) {
        std::printf("FAILED %s: %s\n", what, text);
    });
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
