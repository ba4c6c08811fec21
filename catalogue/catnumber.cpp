// Numbers in the catalogue file.
#include "catnumber.h"

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "record.h"

size_t FormatNumber(char* buf, size_t size, double v, char separator) {
    int n = std::snprintf(buf, size, "%f", v);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        if (size) buf[0] = 0;
        return 0;
    }
    for (char* p = buf; *p; ++p)
        if (*p == '.' || *p == ',') *p = separator;
    return static_cast<size_t>(n);
}

bool StartsWithNumber(const char* text) {
    while (IsBlank(*text)) ++text;
    if (*text == '+' || *text == '-') ++text;
    return *text >= '0' && *text <= '9';
}

double ParseNumber(const char* text) {
    while (IsBlank(*text)) ++text;
    char copy[512];
    size_t n = CopyText(copy, sizeof copy, text);
    const char point = *std::localeconv()->decimal_point;
    for (size_t i = 0; i < n; ++i)
        if (copy[i] == ',' || copy[i] == '.') copy[i] = point;
    return std::strtod(copy, nullptr);
}

int32_t ParseInt(const char* text) {
    while (IsBlank(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (v <= INT_MAX) v = v * 10 + (*text - '0');
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(v);
}
