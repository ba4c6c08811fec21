// UTF-8 helpers for cutting texts into fixed buffers.
//
// How this works: a UTF-8 character is a lead byte followed by 0 to 3
// continuation bytes (10xxxxxx).  A text cut at `len` bytes is shortened to
// the last whole character so that no half character is ever shown.
#pragma once

#include <cstddef>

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
