// Field texts: conversions at the window's edge and right alignment.
#include "field_text.h"

#include <cstdio>
#include <cstring>

#include "text/codepage.h"

namespace {

// `text` right-aligned in `width` characters; a longer text whole.
std::string AlignRight(size_t width, const char* text) {
    const size_t len = std::strlen(text);
    // Both lengths are unsigned, so they are compared before subtracting: 13 bytes in a width of
    // 11 would otherwise wrap to a huge count. "12.5" gets 7 spaces.
    return std::string(len < width ? width - len : 0, ' ') + text;
}

}  // namespace

std::string ToUTF8(const char* cp1251) {
    char text[TEXT_BYTES_MAX + 1];
    // The converter's return value becomes the string's length, so the buffer is not searched for
    // a terminator.
    return std::string(text, Cp1251ToUtf8(cp1251, text, sizeof text));
}

std::string ToCP1251(const char* utf8) {
    char text[TEXT_BYTES_MAX + 1];
    return std::string(text, Utf8ToCp1251(utf8, text, sizeof text));
}

std::string AlignRight11(const char* text) { return AlignRight(11, text); }

std::string AlignRight23(const char* text) { return AlignRight(23, text); }

std::string FieldNumber(const char* fmt, double v) {
    char number[64];
    std::snprintf(number, sizeof number, fmt, v);
    return AlignRight11(number);
}

std::string CountText(unsigned n) {
    // Room for the ten digits of 4294967295 and the terminator, with a byte to spare.
    char number[12];
    std::snprintf(number, sizeof number, "%3u", n);
    return AlignRight11(number);
}
