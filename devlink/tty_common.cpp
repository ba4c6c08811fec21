// Parts of the serial port shared by every platform.
#include <chrono>
#include <cstdio>

#include "trace.h"
#include "tty.h"
#include "tty_platform.h"

// Collects one framed reply from bytes that arrive piecemeal, and drains leftover input from the
// line. TTY::Read alternates the platform's wait and take calls, rescanning the whole buffer after
// each arrival, and TTY_WaitMs picks the next wait from the latest scan. SettleLine uses the same
// two calls but discards what it takes. Both need an open port and otherwise throw TTYException,
// whose texts are cut to fit its arrays.
TTYException MakeTTYException(const char* op, const char* reason, PortOpenFault open_fault) {
    TTYException e;
    std::snprintf(e.op, sizeof e.op, "%s", op ? op : "");
    std::snprintf(e.reason, sizeof e.reason, "%s", reason ? reason : "");
    e.open_fault = open_fault;
    return e;
}

TTY::TTY() : handle(TTY_INVALID_HANDLE) {}

TTY::~TTY() { Disconnect(); }

bool TTY::IsOpen() const { return handle != TTY_INVALID_HANDLE; }

int32_t TTY::Read(uint8_t* buffer) {
    StrayBytes stray;
    return Read(buffer, FrameRule{0, true}, &stray);
}

// The buffer must have room for TTY_READ_SIZE bytes, since arrivals are appended until that limit.
int32_t TTY::Read(uint8_t* buffer, const FrameRule& rule, StrayBytes* stray) {
    if (!IsOpen()) throw MakeTTYException("read", "port not open");
    *stray = StrayBytes{};
    int32_t have = 0;
    FrameScan scan{FrameState::NeedMore, 0, 0};
    // Silent attempts while no frame has begun: bytes that belong to no
    // frame do not end the wait for one.
    int silent = 0;
    while (have < TTY_READ_SIZE) {
        if (!TTYAwaitBytes(*this, TTY_WaitMs(buffer, have, scan, rule))) {
            // The count is not reset by arrivals, so silences add up: with a limit of 3, the third
            // one ends the read. Once a frame has begun, or the scan is no longer NeedMore, the
            // first silence ends it.
            if (!FrameBegun(scan, have) && scan.state == FrameState::NeedMore &&
                ++silent < TTY_READ_ATTEMPTS)
                continue;
            break;
        }
        have += TTYReadWaiting(*this, buffer + have, TTY_READ_SIZE - have);
        scan = ScanFrame(buffer, have, rule);
        if (scan.state == FrameState::Complete) break;
    }
    if (have == 0) {   // silent, or woken yet nothing came
        TraceIn(buffer, TTY_NO_REPLY);
        return TTY_NO_REPLY;
    }
    const int32_t n = TakeFrame(buffer, have, scan, stray);
    TraceIn(buffer, n);
    return n;
}

// Damaged is tested first, so that state gets the quiet-gap wait whether or not a frame has begun.
int TTY_WaitMs(const uint8_t* bytes, int32_t have, const FrameScan& scan, const FrameRule& rule) {
    if (scan.state == FrameState::Damaged) return TTY_QUIET_GAP_MS;
    if (!FrameBegun(scan, have) || ChecksOutEarly(bytes, have, scan, rule)) return TTY_TIMEOUT_MS;
    return TTY_STALL_LIMIT_MS;
}

namespace {

std::chrono::steady_clock::time_point SteadyNow() { return std::chrono::steady_clock::now(); }

}  // namespace

std::chrono::steady_clock::time_point (*SettleClock)() = SteadyNow;

LineSettle SettleLine(TTY& port) {
    if (!port.IsOpen()) throw MakeTTYException("read", "port not open");
    const auto limit = SettleClock() + std::chrono::milliseconds(TTY_SETTLE_LIMIT_MS);
    uint8_t scratch[TTY_READ_SIZE];
    LineSettle s{0, false};
    while (TTYAwaitBytes(port, TTY_SETTLE_QUIET_MS)) {
        s.discarded += TTYReadWaiting(port, scratch, TTY_READ_SIZE);
        // Checked only after bytes were taken, so a line that falls quiet is never reported busy,
        // even past the limit.
        if (SettleClock() >= limit) {
            s.busy = true;
            break;
        }
    }
    return s;
}
