// Helpers shared by the tests.
#pragma once

#include <string>

#include "text/codepage.h"

// CP1251 bytes of a UTF-8 text.
inline std::string Cp(const std::string& utf8) {
    char buf[8192];
    Utf8ToCp1251(utf8.c_str(), buf, sizeof buf);
    return buf;
}
// UTF-8 text of CP1251 bytes.
inline std::string Utf(const std::string& cp1251) {
    char buf[16384];
    Cp1251ToUtf8(cp1251.c_str(), buf, sizeof buf);
    return buf;
}
