// Pacing the simulator's replies like the real line.
//
// How this works: each reply is written as the real line at 115200 baud
// (10 bits a byte) behind a USB bridge would deliver it, on an absolute
// schedule: the reply starts when the request's last byte would have
// reached the instrument (the request's own time on the line after it was
// read), byte b reaches the PC (b + 1) byte times later, and the bytes are
// handed over in packets of up to 64, each when its last byte is due.
// Pauses (a fixed one after byte K of every reply, random ones with
// --jitter, those --stall gives one reply, one before a stray copy) push the rest of the schedule back by
// their length and end the packet they fall in.  A late wake-up never
// accumulates: every packet is due at its own time from the reply's start.
// Unpaced, every byte is due at once and only the pauses take time.
#pragma once

#include <time.h>

#include <csignal>
#include <cstddef>
#include <cstdint>

#include "options.h"

constexpr size_t PACKET = 64;
constexpr long long LINE_BAUD = 115200;
constexpr long long BITS_PER_BYTE = 10;
constexpr size_t PAUSES_MAX = STREAM_MAX / PACKET + 3 + STALL_PAUSES_MAX;
// --jitter pauses one packet in JITTER_ODDS.
constexpr uint64_t JITTER_ODDS = 4;

// The time `ns` nanoseconds after `t0`.
timespec After(const timespec& t0, long long ns);
// Time the first `bytes` bytes take on the line.
long long LineNs(size_t bytes);

// A pause before byte `at` of a reply's stream.
struct Pause {
    size_t at;
    long long ns;
};

// The pauses of one reply's stream, in order of `at`.
struct Pauses {
    Pause list[PAUSES_MAX];
    size_t count = 0;
    void Add(size_t at, unsigned long ms) {
        if (count == PAUSES_MAX || ms == 0) return;
        size_t i = count++;
        for (; i > 0 && list[i - 1].at > at; --i) list[i] = list[i - 1];
        list[i] = {at, static_cast<long long>(ms) * 1000000LL};
    }
};

// Starts the --jitter pauses from `seed`: the same seed, the same pauses.
void SeedJitter(unsigned long long seed);
// The pauses of the reply to record/write `position` (-1: another reply)
// of `reply_len` bytes followed by a stray copy (`stream_len` bytes in
// all).
Pauses PlanPauses(const Options& o, int32_t position, size_t reply_len, size_t stream_len);
// When the first `n` bytes of a reply's stream have reached the PC on the
// schedule from `t0`: the pauses before byte n and, paced, their time on
// the line.
timespec ReachedAt(const timespec& t0, const Pauses& pauses, size_t n, bool pace);
// Writes the `n` bytes of a reply's stream to `fd` on the schedule from
// `t0`.  Returns false on an error or a stop.
bool WriteStream(int fd, const uint8_t* p, size_t n, const timespec& t0, const Pauses& pauses,
                 bool pace, const sigset_t& open_mask);
