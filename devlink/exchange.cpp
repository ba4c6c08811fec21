// Writing frames and reading replies on the line; the handshake.
#include "exchange.h"

void ResetLengthTrust(TTY& port) { port.length_lies = 0; }

bool LengthTrusted(const TTY& port) { return port.length_lies < FRAME_LENGTH_LIES_ALLOWED; }

Exchange ReadReply(TTY& port, uint8_t* reply, int32_t fixed_size) {
    Exchange ex{Reply::NoAnswer, 0, {false, 0, 0}, StrayBytes{}};
    const FrameRule rule{fixed_size, LengthTrusted(port)};
    int32_t n = port.Read(reply, rule, &ex.stray);
    if (n == TTY_NO_REPLY) return ex;
    ex.count = n;
    ex.check = CheckReply(reply, n);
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
