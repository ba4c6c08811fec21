// The simulator's frame log.
//
// How this works: with --frames FILE every frame the instrument receives
// and every reply it sends is appended to FILE as one trace line, the same
// line the programs on the PC write (devlink/trace.h), its time counted
// from the simulator's start, and flushed at once, so that a test can read
// the frames a client sent while the simulator still runs and compare the
// two traces line by line.
#pragma once

#include <cstdio>

#include "devlink/trace.h"

// Appends the `n` bytes of `frame`, going in direction `dir`, to `log`
// (nothing when `log` is null).
void LogFrame(FILE* log, TraceDir dir, const uint8_t* frame, size_t n);
