// Code-page conversion on POSIX systems: iconv.
//
// How this works: one conversion descriptor per direction, opened on first
// use.  iconv stops at a character the target lacks (EILSEQ); that
// character is replaced by "?" and the conversion goes on after it.  The
// output is cut before a character that would not fit.
#include <errno.h>
#include <iconv.h>

#include <cstring>

#include "text/codepage.h"

namespace {

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Converts with `cd`; a character the target lacks becomes '?'.  Returns
// the output length; `dst` always ends with a zero byte.
size_t Convert(iconv_t cd, bool from_utf8, const char* src, char* dst,
               size_t size) {
    if (size == 0) return 0;
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        dst[0] = 0;
        return 0;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(src);
    size_t in_left = std::strlen(src);
    char* out = dst;
    size_t out_left = size - 1;
    while (in_left > 0) {
        if (iconv(cd, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG || out_left == 0) break;
        // EILSEQ or EINVAL: an unconvertible or broken character.
        size_t skip = from_utf8 ? Utf8Length(static_cast<unsigned char>(*in)) : 1;
        if (skip > in_left) skip = in_left;
        in += skip;
        in_left -= skip;
        *out++ = '?';
        --out_left;
    }
    *out = 0;
    return static_cast<size_t>(out - dst);
}

}  // namespace

size_t Cp1251ToUtf8(const char* src, char* dst, size_t size) {
    static iconv_t cd = iconv_open("UTF-8", "CP1251");
    return Convert(cd, false, src, dst, size);
}

size_t Utf8ToCp1251(const char* src, char* dst, size_t size) {
    static iconv_t cd = iconv_open("CP1251", "UTF-8");
    return Convert(cd, true, src, dst, size);
}
