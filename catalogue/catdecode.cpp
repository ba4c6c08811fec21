// Decoding the catalogue file: code pages, UTF-8, UTF-16, look-alikes.
#include "catdecode.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "text/codepage.h"
#include "text/utf8.h"

namespace {

// Reads one UTF-16 LE line into r->raw as UTF-8.  Returns the number of
// characters, -1 at the end of the file, -2 when it has more than
// CATLINE_MAX-1 characters.
long ReadUtf16Line(CatalogueReader* r) {
    size_t len = 0, chars = 0;
    bool any = false, overflow = false;
    uint32_t high = 0;   // a high surrogate waiting for its low half
    for (size_t read = 0;; read += 2) {
        if (read % CATREAD_STOP_EVERY == 0 && read > 0 && CatalogueStopping())
            return -2;   // the rest left unread
        int lo = std::getc(r->f);
        if (lo == EOF) break;
        int hi = std::getc(r->f);
        any = true;
        if (hi == EOF) break;   // an odd last byte is no character
        uint32_t unit = static_cast<uint32_t>(lo) | static_cast<uint32_t>(hi) << 8;
        if (unit == static_cast<uint32_t>(r->line_end)) break;
        if (unit >= 0xD800 && unit < 0xDC00) {
            high = unit;
            continue;
        }
        uint32_t cp = unit;
        if (unit >= 0xDC00 && unit < 0xE000)
            cp = high ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD;
        else if (high)
            cp = 0xFFFD;   // a lone half stands for nothing
        high = 0;
        if (cp == 0) {
            if (r->raw_nul < 0) r->raw_nul = static_cast<long>(chars);
            cp = '?';
        }
        ++chars;
        if (len + 4 < sizeof r->raw)
            len += Utf8Encode(cp, r->raw + len);
        else
            overflow = true;
    }
    if (!any) return -1;
    if (r->line_end == '\n' && !overflow && len > 0 && r->raw[len - 1] == '\r') {
        --len;
        --chars;
    }
    r->raw[len] = 0;
    return overflow || chars > CATLINE_MAX - 1 ? -2 : static_cast<long>(chars);
}

// Reads one UTF-8 line into r->raw.  Returns as ReadUtf16Line; characters
// are counted as Utf8LineToCp1251 steps through them (a byte that starts
// no character counts as one).
long ReadUtf8Line(CatalogueReader* r) {
    const long n = ReadLine(r->f, r->raw, sizeof r->raw, r->line_end);
    if (n < 0) return n;
    const auto* bytes = reinterpret_cast<const unsigned char*>(r->raw);
    const size_t len = static_cast<size_t>(n);
    size_t chars = 0;
    for (size_t i = 0; i < len; ++chars) {
        if (r->raw[i] == 0) {   // a NUL is never inside a character
            if (r->raw_nul < 0) r->raw_nul = static_cast<long>(chars);
            r->raw[i] = '?';
        }
        i += Utf8NextCharacter(bytes + i, len - i).length;
    }
    return chars > CATLINE_MAX - 1 ? -2 : static_cast<long>(chars);
}

// --- Characters CP1251 lacks -------------------------------------------------

// The look-alikes used for characters CP1251 lacks (CP1251 text).  Each use
// is reported; any other such character refuses its line.
struct LookAlike {
    uint32_t code_point;
    const char* text;
};
const LookAlike LOOK_ALIKES[] = {
    {0x00D7, "x"},     // multiplication sign: 3×1,5
    {0x00B2, "2"},     // superscript two: мм²
    {0x00B3, "3"},     // superscript three
    {0x00B9, "1"},     // superscript one
    {0x2212, "-"},     // minus sign
    {0x2264, "<="},    // less-than or equal to
    {0x2265, ">="},    // greater-than or equal to
    {0x2009, " "},     // thin space
    {0x202F, "\xA0"},  // narrow no-break space: a no-break space (thousands)
};

// Appends `text` at dst[*len]; false when it does not fit.
bool AppendText(char* dst, size_t size, size_t* len, const char* text) {
    const size_t n = std::strlen(text);
    if (*len + n + 1 > size) return false;
    std::memcpy(dst + *len, text, n + 1);
    *len += n;
    return true;
}

// Notes a look-alike used in the row being read (each character once).
void NoteLookAlike(CatalogueReader* r, uint32_t cp, const char* text) {
    for (uint8_t i = 0; i < r->look_count; ++i)
        if (r->looks[i].code_point == cp) return;
    if (r->look_count < CATREAD_LOOKS_KEPT) r->looks[r->look_count++] = {cp, text};
}

// The CP1251 text for the character CP1251 lacks `cp`: its look-alike,
// noted in r->looks, or "<U+XXXX>" (written into `marker`), noted in
// r->lacking.
const char* StandIn(CatalogueReader* r, uint32_t cp, char* marker, size_t size) {
    for (const LookAlike& l : LOOK_ALIKES)
        if (l.code_point == cp) {
            NoteLookAlike(r, cp, l.text);
            return l.text;
        }
    if (!r->lacking) r->lacking = cp;
    std::snprintf(marker, size, "<U+%04X>", static_cast<unsigned>(cp));
    return marker;
}

// Writes `cp` as CP1251 into `out` (zero-terminated); false when CP1251
// lacks it.
bool InCp1251(uint32_t cp, char* out, size_t size) {
    char utf8[8];
    utf8[Utf8Encode(cp, utf8)] = 0;
    return cp != 0xFFFD && Utf8ToCp1251(utf8, out, size) == 1 && out[0] != '?';
}

// Converts UTF-8 `src` to CP1251 into `dst`, character by character: a
// character CP1251 lacks takes its look-alike, or is written as "<U+XXXX>"
// and noted in r->lacking; a byte that starts no character stands for
// U+FFFD.  Returns the length, -2 when it does not fit.
long Utf8LineToCp1251ByCharacter(CatalogueReader* r, const char* src, char* dst, size_t size, long* nul_at) {
    const auto* p = reinterpret_cast<const unsigned char*>(src);
    size_t left = std::strlen(src), len = 0;
    for (long chars = 0; left > 0; ++chars) {
        if (chars == r->raw_nul) *nul_at = static_cast<long>(len);
        const Utf8Character c = Utf8NextCharacter(p, left);
        p += c.length;
        left -= c.length;
        char one[8] = {static_cast<char>(c.code_point), 0}, marker[16];
        const char* text = one;
        if (c.code_point >= 0x80 && !InCp1251(c.code_point, one, sizeof one))
            text = StandIn(r, c.code_point, marker, sizeof marker);
        if (!AppendText(dst, size, &len, text)) return -2;
    }
    return static_cast<long>(len);
}

// Converts UTF-8 `src` of `chars` characters to CP1251 into `dst`: at once
// when every character converts, else character by character.  *nul_at
// becomes the place in `dst` of the NUL the line held (r->raw_nul).
long Utf8LineToCp1251(CatalogueReader* r, const char* src, size_t chars, char* dst, size_t size, long* nul_at) {
    const size_t n = Utf8ToCp1251(src, dst, size);
    size_t asked = 0, got = 0;
    for (const char* p = src; *p; ++p) asked += *p == '?';
    for (size_t i = 0; i < n; ++i) got += dst[i] == '?';
    if (n == chars && asked == got) {
        *nul_at = r->raw_nul;   // one character, one byte
        return static_cast<long>(n);
    }
    return Utf8LineToCp1251ByCharacter(r, src, dst, size, nul_at);
}

// Puts '?' for every NUL among the `n` bytes of `line`; returns the place
// of the first (-1: none).
long MaskNulBytes(char* line, long n) {
    long first = -1;
    for (long i = 0; i < n; ++i)
        if (line[i] == 0) {
            if (first < 0) first = i;
            line[i] = '?';
        }
    return first;
}

// Keeps the place in r->line of a NUL found at `at` in `dst` (-1: none),
// unless the row already holds one.
void NoteNul(CatalogueReader* r, const char* dst, long at) {
    if (at >= 0 && r->nul_at < 0) r->nul_at = static_cast<long>(dst - r->line) + at;
}

}  // namespace

long ReadDecodedLine(CatalogueReader* r, char* dst, size_t size) {
    long n, nul_at = -1;
    r->raw_nul = -1;
    switch (r->encoding) {
    case TextEncoding::Cp1251:
        n = ReadLine(r->f, dst, size, r->line_end);
        if (n >= 0) nul_at = MaskNulBytes(dst, n);
        NoteNul(r, dst, nul_at);
        return n;
    case TextEncoding::Utf8:
        n = ReadUtf8Line(r);
        break;
    default:
        n = ReadUtf16Line(r);
        break;
    }
    if (n < 0) {
        dst[0] = 0;
        return n;
    }
    n = Utf8LineToCp1251(r, r->raw, static_cast<size_t>(n), dst, size, &nul_at);
    NoteNul(r, dst, nul_at);
    return n;
}

bool WholeFileIsWideUtf8(FILE* f) {
    const long at = std::ftell(f);
    if (at < 0) return false;
    // A chunk, after the bytes of a character the last chunk cut.
    std::vector<unsigned char> buffer(3 + CATREAD_STOP_EVERY);
    size_t carried = 0;
    bool wide = false, valid = true;
    for (size_t got; valid && !CatalogueStopping() &&
                     (got = std::fread(buffer.data() + carried, 1, CATREAD_STOP_EVERY, f)) > 0;) {
        const size_t end = carried + got;
        size_t i = 0;
        for (Utf8Character c; valid && i < end; i += c.length) {
            c = Utf8NextCharacter(buffer.data() + i, end - i);
            if (c.status == Utf8Status::Cut) break;
            valid = c.status == Utf8Status::Whole;
            wide = wide || c.length > 1;
        }
        carried = end - i;
        std::memmove(buffer.data(), buffer.data() + i, carried);
    }
    valid = valid && carried == 0 && !std::ferror(f);
    std::clearerr(f);
    std::fseek(f, at, SEEK_SET);
    return valid && wide;
}
