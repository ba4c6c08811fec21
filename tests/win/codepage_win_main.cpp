// The code-page cases against the Windows conversion, and the Russian
// locale that the 32-bit console build runs under; exits 0 when all pass.
#include <clocale>
#include <cstdio>
#include <cstring>

#include "catalogue/catnumber.h"
#include "text/codepage.h"
#include "codepage_cases.h"

namespace {

// Under "rus" the runtime writes and reads a decimal comma; the catalogue's
// own number routines must agree with it.
int CheckRussianLocale() {
    int failures = 0;
    const char* name = std::setlocale(LC_ALL, "rus");
    std::printf("setlocale(LC_ALL, \"rus\") = %s\n", name ? name : "(refused)");
    if (!name || std::strstr(name, "1251") == nullptr) ++failures;
    char text[32];
    std::snprintf(text, sizeof text, "%f", 1.5);
    std::printf("%%f of 1.5 = %s\n", text);
    if (std::strcmp(text, "1,500000") != 0) ++failures;
    if (ParseNumber("2,25") != 2.25 || ParseNumber("2.25") != 2.25) {
        std::printf("FAILED reading numbers under the locale\n");
        ++failures;
    }
    std::setlocale(LC_ALL, "C");
    return failures;
}

}  // namespace

int main() {
    int failures = RunCodepageCases(Utf8ToCp1251, Cp1251ToUtf8, [](const char* what, const char* text) {
        std::printf("FAILED %s: %s\n", what, text);
    });
    failures += CheckRussianLocale();
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
