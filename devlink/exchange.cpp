// Writing frames and reading replies on the line; the handshake.
#include "exchange.h"

void ResetLengthTrust(TTY& port) { port.length_lies = 0; }

bool LengthTrusted(const TTY& port) { return port.length_lies < FRAME_LENGTH_LIES_ALLOWED; }

namespace {

// The verdict on the `n` bytes that a read returned without a whole frame
// at their start, or on that frame.  A frame that began and stopped coming
// is taken as it is when it checks out where it stopped (its length field
// overstated it, ChecksOutEarly); otherwise it is cut (NeedMore, begun).
// The start of a signature left dangling at the end is no frame: the bytes
// before it decide.  No frame at all: NeedMore with `start` at `n`.
FrameScan FinalScan(const uint8_t* reply, int32_t n, const FrameRule& rule) {
    for (int32_t upto = n;;) {
        const FrameScan scan = ScanFrame(reply, upto, rule);
        if (scan.state != FrameState::NeedMore) return scan;
        if (ChecksOutEarly(reply, upto, scan, rule)) return {FrameState::Complete, scan.start, upto};
        if (FrameBegun(scan, upto)) return scan;
        if (scan.start <= 0 || scan.start >= upto) return {FrameState::NeedMore, n, 0};
        upto = scan.start;
    }
}

}  // namespace

Exchange ReadReply(TTY& port, uint8_t* reply, int32_t fixed_size) {
    Exchange ex{Reply::NoAnswer, 0, {false, 0, 0}, StrayBytes{}};
    const FrameRule rule{fixed_size, LengthTrusted(port)};
    int32_t n = port.Read(reply, rule, &ex.stray);
    if (n == TTY_NO_REPLY) return ex;
    const FrameScan scan = FinalScan(reply, n, rule);
    if (scan.state == FrameState::NeedMore && !FrameBegun(scan, n)) {   // bytes came, but no frame began
        ex.stray = AllStray(reply, n);
        return ex;
    }
    if (scan.state == FrameState::Complete && (scan.start != 0 || scan.end != n))
        n = TakeFrame(reply, n, scan, &ex.stray);   // a frame that ended early, with bytes around it
    ex.count = n;
    ex.check = CheckReply(reply, n);
    if (scan.state == FrameState::NeedMore) {
        ex.result = Reply::Cut;
        return ex;
    }
    ex.result = ex.check.ok ? Reply::Ok : Reply::Bad;
    // A reply that checks out at another length than its header announces
    // shows that the instrument's length field cannot be relied on.
    const int32_t announced = AnnouncedFrameSize(reply, n);
    if (ex.check.ok && announced != 0 && announced != n) ++port.length_lies;
    return ex;
}

Exchange WriteAndRead(TTY& port, const uint8_t* frame, size_t len, uint8_t* reply,
                      int32_t fixed_size) {
    port.Write(frame, static_cast<uint32_t>(len));
    return ReadReply(port, reply, fixed_size);
}

namespace {

// Marks a reply that checked out but cannot be what was asked for.
void Expect(Exchange* ex, bool fits) {
    if (ex->result == Reply::Ok && !fits) ex->result = Reply::Unexpected;
}

}  // namespace

int Handshake(TTY& port, uint8_t* send, uint8_t* reply, DeviceIdentity* id, HandshakeSteps* steps) {
    HandshakeSteps own;
    HandshakeSteps& s = steps ? *steps : own;
    s = HandshakeSteps{};
    ResetLengthTrust(port);
    s.settle = SettleLine(port);
    if (s.settle.busy) return HANDSHAKE_BUSY;
    s.steps[0] = WriteAndRead(port, send, BuildOpeningFrame(send), reply);
    Expect(&s.steps[0], IsOpeningReply(s.steps[0].count));
    if (s.steps[0].result != Reply::Ok) return 1;
    s.steps[1] = WriteAndRead(port, send, BuildContinueFrame(send), reply);
    Expect(&s.steps[1], IsIdentityReply(reply, s.steps[1].count));
    if (s.steps[1].result != Reply::Ok) return 2;
    *id = ParseIdentity(reply, s.steps[1].count);
    return 0;
}
