// Frames exchanged with the instrument, and the identification handshake.
//
// How this works: every frame is the envelope of framescan.h: signature,
// 16-bit big-endian payload length N, N payload bytes (the first is the
// command code in frames the PC sends) and the checksum byte.  The PC
// always speaks first: it writes one frame and reads one reply.  A read
// ends as soon as the bytes form a frame that checks out where the reader
// expects it to end (ScanFrame); of the reply only the checksum is then
// checked: its last byte must equal the sum of the others.  The length
// field is believed only while the replies bear it out: once two replies
// of a session have checked out at another length than the one they
// announced, reads stop waiting for announced bytes (a record frame still
// ends at its fixed size).  Bytes that came with a reply but belong to no
// frame are handed to the caller to report.  Numbers travel big-endian;
// floats as IEEE-754 singles, most significant byte first.  Frames are
// built in caller buffers, byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framescan.h"
#include "tty.h"

constexpr uint8_t CMD_CONTINUE = 0x00;
constexpr uint8_t CMD_READ_RECORDS = 0x01;
constexpr uint8_t CMD_WRITE_RECORD = 0x02;

constexpr size_t FRAME_OPENING_SIZE = 7;
constexpr size_t FRAME_CONTINUE_SIZE = 8;
// The instrument's answer to CMD_READ_RECORDS and to each CMD_CONTINUE of
// a read run.
constexpr size_t FRAME_RECORD_SIZE = 638;
// Commands carry their 16-bit parameters right after the command byte.
constexpr size_t FRAME_PARAM_AT = 7;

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

// Replies that may check out at another length than they announce before
// reads stop waiting for the announced bytes.
constexpr int FRAME_LENGTH_LIES_ALLOWED = 2;
// Starts a session: the length field is believed again.  The handshake
// calls it.
void ResetLengthTrust();
// Whether reads still wait for the bytes a reply's header announces.
bool LengthTrusted();

// One exchange: write `frame`, read one reply into `reply` and check it.
enum class Reply { Ok, NoAnswer, Bad };
struct Exchange {
    Reply result;
    int32_t count;      // bytes of the reply, 0 when none
    ReplyCheck check;   // meaningful when count > 0
    StrayBytes stray;   // bytes that came with it but belong to no frame
};
// True when bytes that belong to no frame came with the reply.
inline bool HasStray(const Exchange& ex) { return ex.stray.before + ex.stray.after > 0; }
// Writes `len` bytes and reads the answer (see ReadReply).  TTYException
// passes through.
Exchange WriteAndRead(TTY& port, const uint8_t* frame, size_t len, uint8_t* reply,
                      int32_t fixed_size = 0);
// Reads one reply (after a frame the caller already wrote); `fixed_size`
// is the size the reply has whatever its header says (0: none).
Exchange ReadReply(TTY& port, uint8_t* reply, int32_t fixed_size = 0);

// The two-step handshake; it starts a session (ResetLengthTrust).  Returns
// 0 when identified (`*id` filled), 1 when the reply to the opening frame is
// missing or bad, 2 when the reply to CMD_CONTINUE is.  `steps`, when not
// null, receives the exchanges made: steps[0] and, unless the first failed,
// steps[1].
int Handshake(TTY& port, uint8_t* send, uint8_t* reply, DeviceIdentity* id,
              Exchange* steps);
