// The exchanges with the instrument on the line: write a frame, read its
// reply, and the identification handshake.
//
// How this works: the PC always speaks first: it writes one frame and reads
// one reply.  A read ends as soon as the bytes form a frame that checks out
// where the reader expects it to end (ScanFrame); of the reply only the
// checksum is then checked (CheckReply).  The length field is believed only
// while the replies bear it out: once two replies of a session have checked
// out at another length than the one they announced, reads stop waiting
// for announced bytes (a record frame still ends at its fixed size).  Bytes
// that came with a reply but belong to no frame are handed to the caller to
// report; bytes among which no frame began at all are no reply.  A frame
// that began and then stopped coming for TTY_STALL_LIMIT_MS (tty.h) is cut:
// told apart from a damaged frame, which came whole by its length, since
// after a cut frame nobody knows which reply the next bytes belong to.  The
// frames themselves are built by frame.h.
//
// The handshake starts every session.  It first lets the line settle
// (SettleLine, tty.h): what an earlier, stopped session left on its way is
// read and thrown away, so that the opening frame gets its own reply.  Its
// two replies are then taken only for what they can be (IsOpeningReply,
// IsIdentityReply): a record frame, or a reply without the identity's
// digits where they belong, is the rest of an earlier transfer, and the
// handshake fails on it as on a damaged reply.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame.h"
#include "tty.h"

// Replies that may check out at another length than they announce before
// reads stop waiting for the announced bytes.
constexpr int FRAME_LENGTH_LIES_ALLOWED = 2;
// Starts a session on `port`: the length field is believed again.  The
// handshake calls it.
void ResetLengthTrust(TTY& port);
// Whether reads on `port` still wait for the bytes a reply's header
// announces.
bool LengthTrusted(const TTY& port);

// One exchange: write `frame`, read one reply into `reply` and check it.
//   NoAnswer    no frame began: the line stayed silent, or only bytes that
//               belong to no frame came (they are in `stray`);
//   Bad         a frame arrived whole by its length and failed the check;
//   Cut         a frame began, and its bytes stopped for TTY_STALL_LIMIT_MS
//               before it was whole: where its rest will go is unknown;
//   Unexpected  the reply checked out but is not the one asked for (set
//               by the readers that know what they asked for).
enum class Reply { NoAnswer, Ok, Bad, Cut, Unexpected };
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

// What the handshake met: the earlier session's bytes it discarded, and
// its exchanges: steps[0] and, unless the first failed, steps[1].
struct HandshakeSteps {
    LineSettle settle;
    Exchange steps[2];
};
// Handshake's result when the line never went quiet (nothing was sent).
constexpr int HANDSHAKE_BUSY = 3;
// The two-step handshake on a settled line; it starts a session
// (ResetLengthTrust).  Returns 0 when identified (`*id` filled), 1 when the
// reply to the opening frame is missing, bad or unexpected, 2 when the
// reply to CMD_CONTINUE is, HANDSHAKE_BUSY when the line did not settle.
// `steps`, when not null, receives what it met.
int Handshake(TTY& port, uint8_t* send, uint8_t* reply, DeviceIdentity* id, HandshakeSteps* steps);
