// Frames of the handshake, and the parts every frame is built from.
//
// How this works: every frame is the envelope of framescan.h: signature,
// 16-bit big-endian payload length N, N payload bytes (the first is the
// command code in frames the PC sends) and the checksum byte.  A builder
// places the payload at FRAME_PAYLOAD_AT and SealFrame writes the envelope
// around it; of a reply only the checksum is checked (CheckReply): its last
// byte must equal the sum of the others.  Numbers travel big-endian; floats
// as IEEE-754 singles, most significant byte first.  Frames are built in
// caller buffers, byte by byte.  Nothing here touches the line: the
// exchanges that do are in exchange.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framescan.h"

constexpr uint8_t CMD_CONTINUE = 0x00;
constexpr uint8_t CMD_READ_RECORDS = 0x01;
constexpr uint8_t CMD_WRITE_RECORD = 0x02;

// Where a frame's payload (and so the command code) starts.
constexpr size_t FRAME_PAYLOAD_AT = FRAME_HEADER_SIZE;
// The payload length of a frame of `frame_size` bytes.
constexpr uint16_t PayloadLength(size_t frame_size) {
    return static_cast<uint16_t>(frame_size - FRAME_ENVELOPE);
}

constexpr size_t FRAME_OPENING_SIZE = FRAME_ENVELOPE;
constexpr size_t FRAME_CONTINUE_SIZE = FRAME_ENVELOPE + 1;
// The instrument's answer to CMD_READ_RECORDS and to each CMD_CONTINUE of
// a read run.
constexpr size_t FRAME_RECORD_SIZE = 638;
// Commands carry their 16-bit parameters right after the command byte.
constexpr size_t FRAME_PARAM_AT = FRAME_PAYLOAD_AT + 1;

// Outcome of the reply check of `n` received bytes.
struct ReplyCheck {
    bool ok;            // last byte equals the sum of the others
    uint8_t computed;   // sum of the first n-1 bytes
    uint8_t received;   // the last byte
};
// Applies the reply check to `n` >= 1 bytes.
ReplyCheck CheckReply(const uint8_t* reply, int32_t n);

// Floats, most significant byte first.
void PutFloatBE(uint8_t* at, float v);
float GetFloatBE(const uint8_t* at);

// Writes signature, payload length and checksum around a payload already
// placed at FRAME_PAYLOAD_AT.  Returns the frame length N + FRAME_ENVELOPE.
size_t SealFrame(uint8_t* frame, uint16_t payload_len);
// Builds the opening frame (no payload).  Returns FRAME_OPENING_SIZE.
size_t BuildOpeningFrame(uint8_t* frame);
// Builds the CMD_CONTINUE frame.  Returns FRAME_CONTINUE_SIZE.
size_t BuildContinueFrame(uint8_t* frame);
// True when the `len` bytes of a frame that checked out are CMD_CONTINUE.
bool IsContinueFrame(const uint8_t* frame, size_t len);

// The instrument's identity, taken from the reply to CMD_CONTINUE in the
// handshake.
struct DeviceIdentity {
    uint32_t serial;
    uint8_t fw_major;
    uint8_t fw_minor;
};
// The identification reply: six serial digits, the major digit, '.' and
// three minor digits.
constexpr size_t ID_SERIAL = 6;
constexpr size_t ID_SERIAL_DIGITS = 6;
constexpr size_t ID_MAJOR = 12;
constexpr size_t ID_MAJOR_DIGITS = 1;
constexpr size_t ID_DOT = 13;
constexpr size_t ID_MINOR = 14;
constexpr size_t ID_MINOR_DIGITS = 3;
constexpr size_t FRAME_IDENT_SIZE = 18;
// Builds the identification reply (the low digits of each number).
// Returns FRAME_IDENT_SIZE.
size_t BuildIdentityReply(uint8_t* frame, uint32_t serial, uint32_t fw_major,
                          uint32_t fw_minor);
// Converts the identification reply of `n` bytes: each digit field read as
// atoi reads; bytes beyond the `n` received count as absent.
DeviceIdentity ParseIdentity(const uint8_t* reply, int32_t n);
// What a reply that checked out can be in the handshake.  The reply to
// the opening frame may be any frame but a record frame (whose size alone
// is fixed); the identification reply holds its whole identity (at least
// FRAME_IDENT_SIZE bytes, no record frame) with digits wherever the
// identity is read (the byte at ID_DOT is not read).  A reply that fails
// is the rest of an earlier session's transfer, never an identity.
bool IsOpeningReply(int32_t n);
bool IsIdentityReply(const uint8_t* reply, int32_t n);

