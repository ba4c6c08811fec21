// What each platform's serial port file gives the read loop that all
// platforms share (tty_common.cpp).
//
// How this works: TTY::Read waits for a reply's first bytes, then takes
// what has arrived and asks the frame check after every arrival; only the
// waiting and the taking differ between platforms (poll and read on POSIX,
// the driver's queue on Windows).  Both close the port and throw
// TTYException, with the system's reason, on a failure.
#pragma once

#include <cstdint>

#include "tty.h"

// Waits up to `ms` for bytes to arrive on `t`.  True when bytes wait.
bool TTYAwaitBytes(TTY& t, int ms);
// Reads bytes that wait on `t` into `at`, at most `room` of them.  Returns
// how many came (0 when none did).
int32_t TTYReadWaiting(TTY& t, uint8_t* at, int32_t room);
