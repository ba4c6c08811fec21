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

int Handshake(TTY& port, uint8_t* send, uint8_t* reply, DeviceIdentity* id,
              Exchange* steps) {
    ResetLengthTrust(port);
    Exchange ex = WriteAndRead(port, send, BuildOpeningFrame(send), reply);
    if (steps) steps[0] = ex;
    if (ex.result != Reply::Ok) return 1;
    ex = WriteAndRead(port, send, BuildContinueFrame(send), reply);
    if (steps) steps[1] = ex;
    if (ex.result != Reply::Ok) return 2;
    *id = ParseIdentity(reply, ex.count);
    return 0;
}
