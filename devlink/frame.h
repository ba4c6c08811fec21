// Frames exchanged with the instrument, and the identification handshake.
//
// How this works: every frame is the signature 23 23 1B FF, a 16-bit
// big-endian payload length N, N payload bytes (the first is the command
// code in frames the PC sends) and one checksum byte: the sum of all bytes
// before it, modulo 256.  The PC always speaks first: it writes one frame
// and takes the bytes of the next TTY::Read as the reply.  Of a reply only
// the checksum is checked: its last byte must equal the sum of the others.
// Numbers travel big-endian; floats as IEEE-754 singles, most significant
// byte first.  Frames are built in caller buffers, byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tty.h"

constexpr uint8_t CMD_CONTINUE = 0x00;
constexpr uint8_t CMD_READ_RECORDS = 0x01;
constexpr uint8_t CMD_WRITE_RECORD = 0x02;

constexpr size_t FRAME_HEADER_SIZE = 6;   // signature + payload length
constexpr size_t FRAME_OPENING_SIZE = 7;
constexpr size_t FRAME_CONTINUE_SIZE = 8;

// The frame checksum: sum of `n` bytes modulo 256.
inline uint8_t FrameChecksum(const uint8_t* bytes, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += bytes[i];
    return static_cast<uint8_t>(sum);
}

// Outcome of the reply check of `n` received bytes.
struct ReplyCheck {
    bool ok;            // last byte equals the sum of the others
    uint8_t computed;   // sum of the first n-1 bytes
    uint8_t received;   // the last byte
};
// Applies the reply check to `n` >= 1 bytes.
ReplyCheck CheckReply(const uint8_t* reply, int32_t n);

// Big-endian fields, written and read byte by byte.
inline void PutU16BE(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v >> 8);
    at[1] = static_cast<uint8_t>(v);
}
inline uint16_t GetU16BE(const uint8_t* at) {
    return static_cast<uint16_t>((at[0] << 8) | at[1]);
}
void PutFloatBE(uint8_t* at, float v);
float GetFloatBE(const uint8_t* at);

// Writes signature, payload length and checksum around a payload already
// placed at frame + 6.  Returns the frame length N + 7.
size_t SealFrame(uint8_t* frame, uint16_t payload_len);
// Builds the opening frame (no payload).  Returns 7.
size_t BuildOpeningFrame(uint8_t* frame);
// Builds the CMD_CONTINUE frame.  Returns 8.
size_t BuildContinueFrame(uint8_t* frame);

// The instrument's identity, taken from the reply to CMD_CONTINUE in the
// handshake.
struct DeviceIdentity {
    uint32_t serial;
    uint8_t fw_major;
    uint8_t fw_minor;
};
// Converts the identification reply of `n` bytes.  Digits at offsets 6..11
// (serial), 12 (major) and 14..16 (minor), each read as atoi reads; bytes
// beyond the `n` received count as absent.
DeviceIdentity ParseIdentity(const uint8_t* reply, int32_t n);

// The length a reply announces in its header (signature and payload
// length), or 0 when its first `n` bytes carry no frame header or the
// length would not fit a read.
int32_t FrameLengthDue(const uint8_t* reply, int32_t n);
// Read attempts granted to the rest of a reply that its header announces.
constexpr int FRAME_REST_ATTEMPTS = 2;

// One exchange: write `frame`, read one reply into `reply` and check it.
// A reply comes from one TTY::Read; only when its header announces more
// bytes than arrived is the rest read after it (a pause in the middle of a
// reply, longer than the quiet gap).
enum class Reply { Ok, NoAnswer, Bad };
struct Exchange {
    Reply result;
    int32_t count;      // bytes received, 0 when none
    ReplyCheck check;   // meaningful when count > 0
};
// Writes `len` bytes and reads the answer.  TTYException passes through.
Exchange WriteAndRead(TTY& port, const uint8_t* frame, size_t len,
                      uint8_t* reply);
// Reads one reply (after a frame the caller already wrote).
Exchange ReadReply(TTY& port, uint8_t* reply);

// The two-step handshake.  Returns 0 when identified (`*id` filled),
// 1 when the reply to the opening frame is missing or bad, 2 when the reply
// to CMD_CONTINUE is.  `step`, when not null, receives the failed exchange.
int Handshake(TTY& port, uint8_t* send, uint8_t* reply, DeviceIdentity* id,
              Exchange* step);
