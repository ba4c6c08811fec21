// UTF-8 helpers: the one rule for what a UTF-8 character is, cutting texts
// into fixed buffers, encoding a code point, telling UTF-8 text from
// single-byte text.
//
// How this works: a UTF-8 character is a lead byte followed by 0 to 3
// continuation bytes (10xxxxxx).  Utf8NextCharacter is the one place that
// reads one: it takes only the well-formed forms (the shortest form of a
// code point, no UTF-16 surrogate halves D800–DFFF, nothing above
// U+10FFFF) and tells a character the text ends in the middle of from bytes
// that are no character at all; every other helper here, the catalogue
// reader and the window's line breaking step through texts with it.  A
// text cut at `len` bytes is shortened to the last whole character so that
// no half character is ever shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

enum class Utf8Status {
    Whole,   // a well-formed character
    Cut,     // the text ends before the character does: its bytes so far are right
    Broken,  // the bytes start no well-formed character
};

// One character read from the start of a text.
struct Utf8Character {
    Utf8Status status;
    uint32_t code_point;  // U+FFFD unless Whole
    size_t length;        // bytes it takes: 1 to 4 when Whole, else 1 (step over one byte)
};

// Reads the UTF-8 character at the start of `s`, looking at no byte at or
// after s[avail].
inline Utf8Character Utf8NextCharacter(const unsigned char* s, size_t avail) {
    const Utf8Character broken{Utf8Status::Broken, 0xFFFD, 1};
    if (avail == 0) return {Utf8Status::Cut, 0xFFFD, 1};
    const unsigned char lead = s[0];
    if (lead < 0x80) return {Utf8Status::Whole, lead, 1};
    // The continuation bytes and, for the byte after the lead, the range
    // that rules out overlong forms, surrogates and code points past U+10FFFF.
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return broken;   // a continuation byte, C0, C1 or F5–FF
    }
    uint32_t cp = lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        if (i == avail) return {Utf8Status::Cut, 0xFFFD, 1};
        const unsigned char c = s[i];
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return broken;
        cp = cp << 6 | (c & 0x3Fu);
    }
    return {Utf8Status::Whole, cp, length};
}

// Characters of zero-terminated `text` as Utf8NextCharacter steps through
// them: a byte that starts no character counts as one.
inline size_t Utf8CharacterCount(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t left = std::strlen(text), count = 0;
    for (; left > 0; ++count) {
        const size_t step = Utf8NextCharacter(p, left).length;
        p += step;
        left -= step;
    }
    return count;
}

// Length of the longest prefix of `text[0..len)` that does not end in part
// of a UTF-8 character; only the bytes before `len` are looked at.
inline size_t Utf8WholePrefix(const char* text, size_t len) {
    size_t lead = len;
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead == 0) return len;
    --lead;
    const auto* s = reinterpret_cast<const unsigned char*>(text) + lead;
    return Utf8NextCharacter(s, len - lead).status == Utf8Status::Cut ? lead : len;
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
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t left = std::strlen(text);
    bool wide = false;
    while (left > 0) {
        const Utf8Character c = Utf8NextCharacter(p, left);
        if (c.status != Utf8Status::Whole) return false;
        wide = wide || c.length > 1;
        p += c.length;
        left -= c.length;
    }
    return wide;
}
