// Frame envelope, checksum, byte order and the handshake frames.
#include "frame.h"

#include <cstring>

namespace {

// Reads a decimal number the way atoi reads it, from the `len` bytes at
// `at` that were actually received; missing bytes count as zero.
uint32_t AtoiField(const uint8_t* at, size_t len) {
    size_t i = 0;
    while (i < len && (at[i] == ' ' || (at[i] >= '\t' && at[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < len && (at[i] == '+' || at[i] == '-')) negative = at[i++] == '-';
    uint32_t v = 0;
    // Nothing guards against overflow: the value wraps modulo 2^32. The digit fields read here are
    // at most six wide, so they stay far below that.
    for (; i < len && at[i] >= '0' && at[i] <= '9'; ++i)
        v = v * 10u + static_cast<uint32_t>(at[i] - '0');
    // The sign is applied in unsigned arithmetic, so "-5" gives 4294967291 rather than an error.
    return negative ? 0u - v : v;
}

// Number of bytes of the field [offset, offset+len) inside `n` received.
size_t Received(int32_t n, size_t offset, size_t len) {
    // The sign is tested before the cast, because a negative n would turn into a huge size. With n
    // = 10, the serial field at offset 6 has 4 of its 6 bytes.
    if (n <= 0 || static_cast<size_t>(n) <= offset) return 0;
    size_t avail = static_cast<size_t>(n) - offset;
    return avail < len ? avail : len;
}

// Writes `v` as `width` decimal digits (the low ones) at `at`.
void PutDigits(uint8_t* at, uint32_t v, size_t width) {
    // Filling from the right pads with zeros and drops high digits: at width 3, 7 becomes "007"
    // and 1234 becomes "234".
    for (size_t i = width; i > 0; --i) {
        at[i - 1] = static_cast<uint8_t>('0' + v % 10);
        v /= 10;
    }
}

}  // namespace

ReplyCheck CheckReply(const uint8_t* reply, int32_t n) {
    ReplyCheck c{false, 0, 0};
    // Without at least one byte there is no checksum to read at n - 1, so the check fails with
    // both sums zero.
    if (n < 1) return c;
    c.computed = FrameChecksum(reply, static_cast<size_t>(n - 1));
    c.received = reply[n - 1];
    c.ok = c.computed == c.received;
    return c;
}

void PutFloatBE(uint8_t* at, float v) {
    uint32_t bits;
    // Copying the bits avoids an aliasing violation, and the shifts make the result independent of
    // the host's byte order: 1.0f becomes 3F 80 00 00.
    std::memcpy(&bits, &v, sizeof bits);
    at[0] = static_cast<uint8_t>(bits >> 24);
    at[1] = static_cast<uint8_t>(bits >> 16);
    at[2] = static_cast<uint8_t>(bits >> 8);
    at[3] = static_cast<uint8_t>(bits);
}

float GetFloatBE(const uint8_t* at) {
    // Each byte is widened to unsigned first, since a promoted int shifted by 24 could run into
    // its sign bit.
    uint32_t bits = (static_cast<uint32_t>(at[0]) << 24) |
                    (static_cast<uint32_t>(at[1]) << 16) |
                    (static_cast<uint32_t>(at[2]) << 8) | at[3];
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

size_t SealFrame(uint8_t* frame, uint16_t payload_len) {
    std::memcpy(frame, FRAME_SIGNATURE, sizeof FRAME_SIGNATURE);
    PutU16BE(frame + 4, payload_len);
    size_t body = FRAME_HEADER_SIZE + payload_len;
    // The checksum goes in last because it covers signature, length and payload. For the opening
    // frame the six header bytes sum to 0x160, so 0x60 is stored.
    frame[body] = FrameChecksum(frame, body);
    return body + 1;
}

size_t BuildOpeningFrame(uint8_t* frame) {
    return SealFrame(frame, PayloadLength(FRAME_OPENING_SIZE));
}

size_t BuildContinueFrame(uint8_t* frame) {
    frame[FRAME_PAYLOAD_AT] = CMD_CONTINUE;
    return SealFrame(frame, PayloadLength(FRAME_CONTINUE_SIZE));
}

bool IsContinueFrame(const uint8_t* frame, size_t len) {
    // The length is compared first, so the command byte is read only when it was received.
    return len == FRAME_CONTINUE_SIZE && frame[FRAME_PAYLOAD_AT] == CMD_CONTINUE;
}

size_t BuildIdentityReply(uint8_t* frame, uint32_t serial, uint32_t fw_major,
                          uint32_t fw_minor) {
    PutDigits(frame + ID_SERIAL, serial, ID_SERIAL_DIGITS);
    PutDigits(frame + ID_MAJOR, fw_major, ID_MAJOR_DIGITS);
    frame[ID_DOT] = '.';
    PutDigits(frame + ID_MINOR, fw_minor, ID_MINOR_DIGITS);
    return SealFrame(frame, PayloadLength(FRAME_IDENT_SIZE));
}

DeviceIdentity ParseIdentity(const uint8_t* reply, int32_t n) {
    DeviceIdentity id;
    id.serial = AtoiField(reply + ID_SERIAL, Received(n, ID_SERIAL, ID_SERIAL_DIGITS));
    // The version numbers are narrowed to 8 bits: a minor field of "300" is kept as 44.
    id.fw_major = static_cast<uint8_t>(
        AtoiField(reply + ID_MAJOR, Received(n, ID_MAJOR, ID_MAJOR_DIGITS)));
    id.fw_minor = static_cast<uint8_t>(
        AtoiField(reply + ID_MINOR, Received(n, ID_MINOR, ID_MINOR_DIGITS)));
    return id;
}


// Only the length is judged, so even n = 0 passes; CheckReply has to accept the reply beforehand.
bool IsOpeningReply(int32_t n) { return n != static_cast<int32_t>(FRAME_RECORD_SIZE); }

namespace {

bool Digits(const uint8_t* at, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (at[i] < '0' || at[i] > '9') return false;
    return true;
}

}  // namespace

bool IsIdentityReply(const uint8_t* reply, int32_t n) {
    // This length test must precede the digit checks, which read up to offset 16 without looking
    // at n.
    if (n < static_cast<int32_t>(FRAME_IDENT_SIZE) || !IsOpeningReply(n)) return false;
    // Stricter than AtoiField, which would skip blanks, take a sign and stop at the first other
    // character.
    return Digits(reply + ID_SERIAL, ID_SERIAL_DIGITS) && Digits(reply + ID_MAJOR, ID_MAJOR_DIGITS) &&
           Digits(reply + ID_MINOR, ID_MINOR_DIGITS);
}
