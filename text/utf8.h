// UTF-8 helpers: cutting texts into fixed buffers, encoding a code point,
// telling UTF-8 text from single-byte text.
//
// How this works: a UTF-8 character is a lead byte followed by 0 to 3
// continuation bytes (10xxxxxx).  A text cut at `len` bytes is shortened to
// the last whole character so that no half character is ever shown.
#pragma once

#include <cstddef>
#include <cstdint>

// Length of the longest prefix of `text[0..len)` that does not end in part
// of a UTF-8 character; only the bytes before `len` are looked at.
inline size_t Utf8WholePrefix(const char* text, size_t len) {
    size_t lead = len;
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead == 0) return len;
    --lead;
    unsigned char c = static_cast<unsigned char>(text[lead]);
    size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    return len - lead < need ? lead : len;
}

// Writes code point `cp` to `out` as UTF-8 (at most 4 bytes; a zero code
// point is written as "?", so that a text never ends early).  Returns the
// number of bytes written.
inline size_t Utf8Encode(uint32_t cp, char* out) {
    if (cp == 0) cp = '?';
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// True when zero-terminated `text` is well-formed UTF-8 with at least one
// character above 0x7F (a CP1251 text with letters almost never is).
inline bool IsWideUtf8(const char* text) {
    bool wide = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        size_t need = (*p & 0xE0) == 0xC0 ? 1 : (*p & 0xF0) == 0xE0 ? 2 : (*p & 0xF8) == 0xF0 ? 3 : 0;
        if (need == 0 || *p == 0xC0 || *p == 0xC1) return false;
        for (size_t i = 1; i <= need; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += need + 1;
        wide = true;
    }
    return wide;
}
