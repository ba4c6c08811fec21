// The simulator's command line.
//
// How this works: ParseArgs reads the options into an Options value, one
// option at a time: flags, fault positions K and options that take a
// value; the first unknown option or bad value ends it with a message.
// Usage lists them all.  Nothing is acted on here: the line, the pacing
// and the serving read what they need from the Options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "instrument.h"

// A reply, a stray copy of it, and the pauses one reply may carry.
constexpr size_t STREAM_MAX = 2 * FRAME_RECORD_SIZE;
// The longest pause an option may ask for.
constexpr unsigned long PAUSE_MS_MAX = 10000;

// A stalled reply (--stall): the reply to record/write `at` pauses
// `ms[i]` ms after its first `after[i]` bytes, for each i below `count`.
constexpr size_t STALL_PAUSES_MAX = 8;
constexpr size_t STALLS_MAX = 16;
struct Stall {
    int32_t at;
    size_t count;
    unsigned long ms[STALL_PAUSES_MAX];
    unsigned long after[STALL_PAUSES_MAX];
};

struct Options {
    const char* link = nullptr;
    SimIdentity identity{1234, 2, 15};
    const char* records = nullptr;
    uint32_t count = CATALOGUE_SLOTS;
    const char* save = nullptr;
    const char* frames = nullptr;
    bool pace = true;
    bool round_trip = false;
    SimFaults faults;
    unsigned long pause_after = 0;   // pause after this many bytes of every reply...
    unsigned long pause_ms = 0;      // ...for this long (0: none)
    unsigned long jitter_ms = 0;     // random pauses of up to this long (0: none)
    unsigned long long seed = 1;
    unsigned long extra_gap_ms = 0;  // pause before the stray copy
    Stall stalls[STALLS_MAX];        // replies that stall, each at its own record/write
    size_t stall_count = 0;
};

// Lists the options on `to`.
void Usage(FILE* to);

// Reads the command line into `o`.  Returns false (after a message) on a
// bad one.
bool ParseArgs(int argc, char** argv, Options* o);
