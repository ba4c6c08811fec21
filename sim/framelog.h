// The simulator's frame log.
//
// How this works: with --frames FILE every frame the instrument receives
// and every reply it sends is appended to FILE as one trace line, the same
// line the programs on the PC write (devlink/trace.h), and flushed at
// once, so that a test can read the frames a client sent while the
// simulator still runs and compare the two traces line by line.  Its time
// is in milliseconds from the simulator's start: for a frame received, when
// it was read; for a reply, when its last byte reaches the PC as the
// pacing schedules it (pacing.h), so that the gap between a request and
// its reply is what the pacing makes it (the line is written as the reply
// is sent off, its time ahead of the clock until the reply is through).
#pragma once

#include <time.h>

#include <cstdio>

#include "devlink/trace.h"

// The whole milliseconds from `from` to `at` (not before it), rounded
// down, so that the gap between two lines' times is never off by more
// than a millisecond.
long long MsBetween(const timespec& from, const timespec& at);

// Appends the `n` bytes of `frame`, going in direction `dir` at `at`
// (CLOCK_MONOTONIC), to `log` (nothing when `log` is null).
void LogFrame(FILE* log, TraceDir dir, const uint8_t* frame, size_t n, const timespec& at);
