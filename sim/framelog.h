// The simulator's frame log.
//
// How this works: with --frames FILE every frame the instrument receives
// is appended to FILE as one line of hex bytes, "BAD " first when its
// checksum failed, and flushed at once, so that a test can read the frames
// a client sent while the simulator still runs.
#pragma once

#include <cstdio>

#include "instrument.h"

// Appends the frame of `a` to `log` (nothing when `log` is null).
void LogFrame(FILE* log, const SimAction& a);
