// Frame envelope, checksum, byte order and the identification handshake.
#include "frame.h"

#include <cstring>

namespace {

// Replies of this session that checked out at another length than they
// announced.
int LengthLies = 0;

// Reads a decimal number the way atoi reads it, from the `len` bytes at
// `at` that were actually received; missing bytes count as zero.
uint32_t AtoiField(const uint8_t* at, size_t len) {
    size_t i = 0;
    while (i < len && (at[i] == ' ' || (at[i] >= '\t' && at[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < len && (at[i] == '+' || at[i] == '-')) negative = at[i++] == '-';
    uint32_t v = 0;
    for (; i < len && at[i] >= '0' && at[i] <= '9'; ++i)
        v = v * 10u + static_cast<uint32_t>(at[i] - '0');
    return negative ? 0u - v : v;
}

// Number of bytes of the field [offset, offset+len) inside `n` received.
size_t Received(int32_t n, size_t offset, size_t len) {
    if (n <= 0 || static_cast<size_t>(n) <= offset) return 0;
    size_t avail = static_cast<size_t>(n) - offset;
    return avail < len ? avail : len;
}

}  // namespace

ReplyCheck CheckReply(const uint8_t* reply, int32_t n) {
    ReplyCheck c{false, 0, 0};
    if (n < 1) return c;
    c.computed = FrameChecksum(reply, static_cast<size_t>(n - 1));
    c.received = reply[n - 1];
    c.ok = c.computed == c.received;
    return c;
}

void PutFloatBE(uint8_t* at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    at[0] = static_cast<uint8_t>(bits >> 24);
    at[1] = static_cast<uint8_t>(bits >> 16);
    at[2] = static_cast<uint8_t>(bits >> 8);
    at[3] = static_cast<uint8_t>(bits);
}

float GetFloatBE(const uint8_t* at) {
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
    frame[body] = FrameChecksum(frame, body);
    return body + 1;
}

size_t BuildOpeningFrame(uint8_t* frame) { return SealFrame(frame, 0); }

size_t BuildContinueFrame(uint8_t* frame) {
    frame[6] = CMD_CONTINUE;
    return SealFrame(frame, 1);
}

DeviceIdentity ParseIdentity(const uint8_t* reply, int32_t n) {
    DeviceIdentity id;
    id.serial = AtoiField(reply + 6, Received(n, 6, 6));
    id.fw_major = static_cast<uint8_t>(AtoiField(reply + 12, Received(n, 12, 1)));
    id.fw_minor = static_cast<uint8_t>(AtoiField(reply + 14, Received(n, 14, 3)));
    return id;
}

void ResetLengthTrust() { LengthLies = 0; }

bool LengthTrusted() { return LengthLies < FRAME_LENGTH_LIES_ALLOWED; }

Exchange ReadReply(TTY& port, uint8_t* reply, int32_t fixed_size) {
    Exchange ex{Reply::NoAnswer, 0, {false, 0, 0}, StrayBytes{}};
    const FrameRule rule{fixed_size, LengthTrusted()};
    int32_t n = port.Read(reply, rule, &ex.stray);
    if (n == TTY_NO_REPLY) return ex;
    ex.count = n;
    ex.check = CheckReply(reply, n);
    ex.result = ex.check.ok ? Reply::Ok : Reply::Bad;
    // A reply that checks out at another length than its header announces
    // shows that the instrument's length field cannot be relied on.
    const int32_t announced = AnnouncedFrameSize(reply, n);
    if (ex.check.ok && announced != 0 && announced != n) ++LengthLies;
    return ex;
}

Exchange WriteAndRead(TTY& port, const uint8_t* frame, size_t len, uint8_t* reply,
                      int32_t fixed_size) {
    port.Write(frame, static_cast<uint32_t>(len));
    return ReadReply(port, reply, fixed_size);
}

int Handshake(TTY& port, uint8_t* send, uint8_t* reply, DeviceIdentity* id,
              Exchange* steps) {
    ResetLengthTrust();
    Exchange ex = WriteAndRead(port, send, BuildOpeningFrame(send), reply);
    if (steps) steps[0] = ex;
    if (ex.result != Reply::Ok) return 1;
    ex = WriteAndRead(port, send, BuildContinueFrame(send), reply);
    if (steps) steps[1] = ex;
    if (ex.result != Reply::Ok) return 2;
    *id = ParseIdentity(reply, ex.count);
    return 0;
}
