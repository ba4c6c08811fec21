// The frame envelope as a reader sees it: where a reply ends.
//
// How this works: every frame is the signature 23 23 1B FF, a 16-bit
// big-endian payload length N, N payload bytes and one checksum byte, the
// sum of all bytes before it modulo 256.  A read hands the bytes it has so
// far to ScanFrame, which looks for a frame in them and answers:
//   Complete  a frame starting at a signature checks out at an end the
//             reader may believe: the length its header announces (when the
//             length is trusted) or the frame's fixed size (a record frame).
//             The read returns at once; bytes before the signature and
//             beyond that end belong to no reply.
//   NeedMore  no frame has started yet, or one has and an end that may
//             still check out lies ahead: the read waits for more bytes
//             (how long, tty.h says), so a pause inside a reply is bridged.
//             A frame whose bytes stop coming while it is NeedMore is cut.
//   Damaged   every end the frame could have has arrived and none checks
//             out (or no end is known): the read falls back to ending the
//             reply when the line goes quiet, and hands over every byte.
// An 8-bit checksum can match at a wrong end by chance (1 in 256); then the
// rest of the frame arrives as bytes that belong to no reply, which the
// reader reports.  ScanFrame is pure: bytes in, verdict out.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t FRAME_SIGNATURE[4] = {0x23, 0x23, 0x1B, 0xFF};
constexpr size_t FRAME_HEADER_SIZE = 6;   // signature + payload length
constexpr size_t FRAME_LENGTH_AT = 4;     // offset of the payload length
constexpr size_t FRAME_ENVELOPE = 7;      // header + checksum: a frame is N + 7 bytes

// Big-endian fields, written and read byte by byte.
inline void PutU16BE(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v >> 8);
    at[1] = static_cast<uint8_t>(v);
}
inline uint16_t GetU16BE(const uint8_t* at) {
    return static_cast<uint16_t>((at[0] << 8) | at[1]);
}

// The frame checksum: sum of `n` bytes modulo 256.
inline uint8_t FrameChecksum(const uint8_t* bytes, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += bytes[i];
    return static_cast<uint8_t>(sum);
}

// True when the `avail` bytes at `at` could begin a frame: they agree with
// the signature as far as they go.
bool MayBeSignature(const uint8_t* at, size_t avail);

// The size that the `n` bytes at `frame` announce in their header (N + 7),
// or 0 when they hold no whole header starting with the signature.
int32_t AnnouncedFrameSize(const uint8_t* frame, int32_t n);

// What a reader knows of the frame it waits for.
struct FrameRule {
    int32_t fixed_size;   // the frame's own size when it has one, else 0
    bool trust_length;    // whether the header's length may end the frame
};

enum class FrameState { Complete, NeedMore, Damaged };

struct FrameScan {
    FrameState state;
    int32_t start;   // offset of the frame's signature (n when none yet)
    int32_t end;     // Complete: offset just past the checksum byte
};

// True when a frame has begun in the `n` bytes that `scan` judged: a whole
// signature is among them.  The start of one at their end is not yet a
// frame: bytes that never go on to a signature belong to none.
inline bool FrameBegun(const FrameScan& scan, int32_t n) {
    return scan.start >= 0 && n - scan.start >= static_cast<int32_t>(sizeof FRAME_SIGNATURE);
}

// True when the frame that `scan` found begun and still waiting in the `n`
// bytes at `bytes` already checks out at their end, and `rule` lets it end
// there: a frame of no fixed size whose length field overstates it.
bool ChecksOutEarly(const uint8_t* bytes, int32_t n, const FrameScan& scan, const FrameRule& rule);

// Judges the `n` bytes received so far under `rule`.  A frame may begin
// wherever a signature does; the first that checks out is taken.
FrameScan ScanFrame(const uint8_t* bytes, int32_t n, const FrameRule& rule);

// Bytes of a read that belong to no frame, and the first of them.
constexpr size_t STRAY_SHOWN = 8;
struct StrayBytes {
    int32_t before;                  // before the frame's signature
    int32_t after;                   // beyond the frame's end
    uint8_t first_before[STRAY_SHOWN];
    uint8_t first_after[STRAY_SHOWN];
};

// The hex of `n` stray bytes of which the first are `shown`, as both
// programs report them: " 0x.." for each of the first STRAY_SHOWN, then
// " ..." when there were more.
struct StrayHexText {
    char text[STRAY_SHOWN * 5 + sizeof " ..."];
};
StrayHexText StrayHex(const uint8_t* shown, int32_t n);

// `n` bytes in which no frame began: all of them belong to none.
StrayBytes AllStray(const uint8_t* bytes, int32_t n);

// Ends a read of `n` bytes in `buffer` that `scan` judged.  A complete
// frame is moved to the start of the buffer and its length returned; the
// bytes around it are noted in `*stray`.  Otherwise every byte stays as
// received and `n` is returned, with `*stray` empty.
int32_t TakeFrame(uint8_t* buffer, int32_t n, const FrameScan& scan, StrayBytes* stray);
