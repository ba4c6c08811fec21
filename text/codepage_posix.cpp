// Code-page conversion on POSIX systems: iconv.
//
// How this works: one conversion descriptor per direction, opened on first
// use.  iconv stops at a character the target lacks (EILSEQ), or at bytes
// that are no UTF-8 character; that character, or each such byte (stepped
// over by the one UTF-8 rule of text/utf8.h), is replaced by "?" and the
// conversion goes on after it.  The
// output is cut before a character that would not fit.
#include <errno.h>
#include <iconv.h>

#include <cstring>

#include "text/codepage.h"
#include "text/utf8.h"

namespace {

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
        // One "?" for a character the target lacks, and one for each byte
        // that starts no character (the text after it stays); a character
        // the text ends in the middle of is one "?".
        size_t skip = 1;
        if (from_utf8) {
            const Utf8Character c = Utf8NextCharacter(reinterpret_cast<const unsigned char*>(in), in_left);
            skip = c.status == Utf8Status::Cut ? in_left : c.length;
        }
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
