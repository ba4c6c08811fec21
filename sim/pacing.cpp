// Pacing the simulator's replies like the real line.
#include "pacing.h"

#include <cerrno>

#include "line.h"

namespace {

// xorshift64*: the --jitter pauses, the same for the same seed.
uint64_t JitterState = 1;
uint64_t NextRandom() {
    JitterState ^= JitterState >> 12;
    JitterState ^= JitterState << 25;
    JitterState ^= JitterState >> 27;
    return JitterState * 0x2545F4914F6CDD1DULL;
}

}  // namespace

// The low bit is forced on because xorshift never leaves a zero state.
void SeedJitter(unsigned long long seed) { JitterState = (seed ^ 0x9E3779B97F4A7C15ULL) | 1; }

// Carries nanoseconds into seconds: 900000000 + 200000000 gives one more second and 100000000 ns.
// `ns` must not be negative, or tv_nsec could be too.
timespec After(const timespec& t0, long long ns) {
    long long total = t0.tv_nsec + ns;
    timespec t{t0.tv_sec + static_cast<time_t>(total / 1000000000LL),
               static_cast<long>(total % 1000000000LL)};
    return t;
}

long long LineNs(size_t bytes) {
    // Dividing last loses under 1 ns: 64 bytes take 5555555 ns.
    return static_cast<long long>(bytes) * BITS_PER_BYTE * 1000000000LL / LINE_BAUD;
}

Pauses PlanPauses(const Options& o, int32_t position, size_t reply_len, size_t stream_len) {
    Pauses p;
    if (o.pause_after < reply_len) p.Add(o.pause_after, o.pause_ms);
    for (size_t s = 0; s < o.stall_count; ++s) {
        const Stall& st = o.stalls[s];
        if (position < 0 || st.at != position) continue;
        for (size_t i = 0; i < st.count; ++i)
            if (st.after[i] < reply_len) p.Add(st.after[i], st.ms[i]);
    }
    // Byte reply_len of the stream is the first of the stray copy.
    if (stream_len > reply_len) p.Add(reply_len, o.extra_gap_ms);
    if (o.jitter_ms == 0) return p;
    for (size_t packet = 0; packet * PACKET < reply_len; ++packet) {
        if (NextRandom() % JITTER_ODDS != 0) continue;
        // The last packet may be short: in a 70-byte reply the second starts at 64 and has room 6.
        size_t first = packet * PACKET, room = reply_len - first < PACKET ? reply_len - first : PACKET;
        size_t at = first + NextRandom() % room;
        p.Add(at == 0 ? 1 : at, 1 + static_cast<unsigned long>(NextRandom() % o.jitter_ms));
    }
    return p;
}

timespec ReachedAt(const timespec& t0, const Pauses& pauses, size_t n, bool pace) {
    long long paused = 0;
    // Strictly below n, since a pause at n holds back byte n, which is not among the first n.
    for (size_t i = 0; i < pauses.count && pauses.list[i].at < n; ++i) paused += pauses.list[i].ns;
    return After(t0, paused + (pace ? LineNs(n) : 0));
}

bool WriteStream(int fd, const uint8_t* p, size_t n, const timespec& t0, const Pauses& pauses,
                 bool pace, const sigset_t& open_mask) {
    long long paused = 0;
    size_t next = 0;
    for (size_t off = 0; off < n;) {
        for (; next < pauses.count && pauses.list[next].at <= off; ++next) paused += pauses.list[next].ns;
        size_t end = pace && n - off > PACKET ? off + PACKET : n;
        // Ends the packet at the pause, so the bytes before it leave on time. Pauses up to `off`
        // are already counted, so `end` stays above `off` and the loop advances.
        if (next < pauses.count && pauses.list[next].at < end) end = pauses.list[next].at;
        timespec at = After(t0, paused + (pace ? LineNs(end) : 0));
        // The deadline is absolute, so a sleep resumed after a signal does not start over.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
        if (!WriteAll(fd, p + off, end - off, open_mask)) return false;
        off = end;
    }
    return true;
}
