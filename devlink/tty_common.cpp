// Parts of the serial port shared by every platform.
#include <cstdio>

#include "tty.h"

TTYException MakeTTYException(const char* op, const char* reason) {
    TTYException e;
    std::snprintf(e.op, sizeof e.op, "%s", op ? op : "");
    std::snprintf(e.reason, sizeof e.reason, "%s", reason ? reason : "");
    return e;
}

TTY::TTY() : handle(TTY_INVALID_HANDLE) {}

TTY::~TTY() { Disconnect(); }

bool TTY::IsOpen() const { return handle != TTY_INVALID_HANDLE; }

int32_t TTY::Read(uint8_t* buffer) {
    StrayBytes stray;
    return Read(buffer, FrameRule{0, true}, &stray);
}

int TTY_WaitMs(FrameState state) {
    return state == FrameState::NeedMore ? TTY_TIMEOUT_MS : TTY_QUIET_GAP_MS;
}
