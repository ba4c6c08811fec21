// Where a reply ends: the frame check that every read loop applies.
#include "framescan.h"

#include <cstdio>
#include <cstring>

namespace {

// True when the first `size` bytes of `frame` end in their checksum.
bool ChecksOutAt(const uint8_t* frame, int32_t size) {
    return FrameChecksum(frame, static_cast<size_t>(size - 1)) == frame[size - 1];
}

// Judges a frame that starts at `frame` with `avail` bytes present; on
// Complete `*size` is its size.
FrameState JudgeAt(const uint8_t* frame, int32_t avail, const FrameRule& rule, int32_t* size) {
    if (avail < static_cast<int32_t>(FRAME_HEADER_SIZE)) return FrameState::NeedMore;
    // The ends the frame may have, smallest first.
    int32_t ends[2];
    int count = 0;
    if (rule.fixed_size > 0) ends[count++] = rule.fixed_size;
    const int32_t announced = AnnouncedFrameSize(frame, avail);
    if (rule.trust_length && (count == 0 || announced != ends[0])) ends[count++] = announced;
    if (count == 2 && ends[1] < ends[0]) {
        int32_t t = ends[0];
        ends[0] = ends[1];
        ends[1] = t;
    }
    for (int i = 0; i < count; ++i) {
        if (ends[i] > avail) return FrameState::NeedMore;
        if (ChecksOutAt(frame, ends[i])) {
            *size = ends[i];
            return FrameState::Complete;
        }
    }
    return FrameState::Damaged;
}

void CopyShown(uint8_t* to, const uint8_t* from, int32_t n) {
    size_t shown = static_cast<size_t>(n) < STRAY_SHOWN ? static_cast<size_t>(n) : STRAY_SHOWN;
    std::memcpy(to, from, shown);
}

}  // namespace

int32_t AnnouncedFrameSize(const uint8_t* frame, int32_t n) {
    if (n < static_cast<int32_t>(FRAME_HEADER_SIZE) ||
        std::memcmp(frame, FRAME_SIGNATURE, sizeof FRAME_SIGNATURE) != 0)
        return 0;
    return static_cast<int32_t>(FRAME_ENVELOPE) + GetU16BE(frame + FRAME_LENGTH_AT);
}

bool MayBeSignature(const uint8_t* at, size_t avail) {
    const size_t n = avail < sizeof FRAME_SIGNATURE ? avail : sizeof FRAME_SIGNATURE;
    return std::memcmp(at, FRAME_SIGNATURE, n) == 0;
}

// Each place where a signature may begin is a candidate frame.  The first
// candidate that checks out wins, even behind one still waiting for bytes:
// a copy of a frame's start (its length field as good as random) that
// arrived ahead of the real reply must not hold that reply up.  Otherwise
// the first candidate still waiting decides, then the first damaged one.
FrameScan ScanFrame(const uint8_t* bytes, int32_t n, const FrameRule& rule) {
    FrameScan waiting{FrameState::NeedMore, -1, 0}, damaged{FrameState::Damaged, -1, 0};
    for (int32_t s = 0; s < n; ++s) {
        if (!MayBeSignature(bytes + s, static_cast<size_t>(n - s))) continue;
        int32_t size = 0;
        FrameState state = JudgeAt(bytes + s, n - s, rule, &size);
        if (state == FrameState::Complete) return {state, s, s + size};
        FrameScan& first = state == FrameState::NeedMore ? waiting : damaged;
        if (first.start < 0) first.start = s;
    }
    if (waiting.start >= 0) return waiting;
    if (damaged.start >= 0) return damaged;
    return {FrameState::NeedMore, n, 0};   // no frame has begun yet
}

bool ChecksOutEarly(const uint8_t* bytes, int32_t n, const FrameScan& scan, const FrameRule& rule) {
    return rule.fixed_size == 0 && scan.state == FrameState::NeedMore && FrameBegun(scan, n) &&
           ChecksOutAt(bytes + scan.start, n - scan.start);
}

StrayHexText StrayHex(const uint8_t* shown, int32_t n) {
    StrayHexText hex{};
    size_t at = 0;
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(STRAY_SHOWN); ++i)
        at += static_cast<size_t>(std::snprintf(hex.text + at, sizeof hex.text - at, " 0x%02X", shown[i]));
    if (n > static_cast<int32_t>(STRAY_SHOWN)) std::snprintf(hex.text + at, sizeof hex.text - at, " ...");
    return hex;
}

StrayBytes AllStray(const uint8_t* bytes, int32_t n) {
    StrayBytes stray{};
    stray.before = n;
    CopyShown(stray.first_before, bytes, n);
    return stray;
}

int32_t TakeFrame(uint8_t* buffer, int32_t n, const FrameScan& scan, StrayBytes* stray) {
    *stray = StrayBytes{};
    if (scan.state != FrameState::Complete) return n;
    stray->before = scan.start;
    stray->after = n - scan.end;
    CopyShown(stray->first_before, buffer, stray->before);
    CopyShown(stray->first_after, buffer + scan.end, stray->after);
    const int32_t size = scan.end - scan.start;
    std::memmove(buffer, buffer + scan.start, static_cast<size_t>(size));
    return size;
}
