// Serving the line: the simulator's main loop.
#include "serve.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fail.h"
#include "framelog.h"
#include "pacing.h"
#include "save.h"

namespace {

// The name of a frame kind in the reports on standard error.
const char* KindName(SimFrame kind) {
    switch (kind) {
    case SimFrame::Opening: return "opening frame";
    case SimFrame::Continue: return "CMD_CONTINUE";
    case SimFrame::ReadRecords: return "CMD_READ_RECORDS";
    case SimFrame::WriteRecord: return "CMD_WRITE_RECORD";
    case SimFrame::Unknown: return "unknown frame";
    case SimFrame::BadChecksum: return "frame with a bad checksum";
    }
    return "frame";
}

// Logs and sends the reply of `a` (and its stray copy), the request
// having been read at `received`.
bool SendReply(Server* s, const SimAction& a, const timespec& received) {
    uint8_t stream[STREAM_MAX];
    std::memcpy(stream, a.reply, a.reply_len);
    std::memcpy(stream + a.reply_len, a.reply, a.extra_len);
    const size_t n = a.reply_len + a.extra_len;
    const bool pace = s->options.pace;
    const timespec t0 = After(received, pace ? LineNs(a.frame_len) : 0);
    const Pauses pauses = PlanPauses(s->options, a.position, a.reply_len, n);
    LogFrame(s->frames, TraceDir::FromInstrument, a.reply, a.reply_len, ReachedAt(t0, pauses, a.reply_len, pace));
    return WriteStream(s->line.master, stream, n, t0, pauses, pace, s->open_mask);
}

// Carries out one action of the core, whose frame was read at `received`;
// `reopened` tells that a client had opened the line anew by then.
// Returns false when serving ends (`*status` then holds the exit status).
bool Carry(Server* s, const SimAction& a, const timespec& received, bool reopened, int* status) {
    LogFrame(s->frames, TraceDir::ToInstrument, a.frame, a.frame_len, received);
    if (a.dropped > 0) std::fprintf(stderr, "vist_sim: %zu garbage bytes dropped\n", a.dropped);
    if (a.kind == SimFrame::BadChecksum || a.kind == SimFrame::Unknown)
        std::fprintf(stderr, "vist_sim: %s (%zu bytes) ignored\n", KindName(a.kind), a.frame_len);
    if (a.hang_up) {
        std::fprintf(stderr, "vist_sim: hanging up\n");
        *status = EXIT_HANGUP;
        return false;
    }
    if (a.stored >= 0 && s->options.save != nullptr) {
        SlotChanged(static_cast<uint32_t>(a.stored));
        SaveCatalogue(s->options.save, s->records);
    }
    if (a.reply_len == 0) return true;
    timespec due = received;
    if (a.late) {
        std::fprintf(stderr, "vist_sim: reply held until the line is opened again\n");
        if (!reopened && !WaitReopened(s->line, s->open_mask)) return false;
        clock_gettime(CLOCK_MONOTONIC, &due);
    }
    bool ok = SendReply(s, a, due);
    if (!ok) *status = EXIT_FAILURE;
    return ok;
}

// Feeds `n` bytes, read at `received`, to the core and carries out what it
// does.
bool Feed(Server* s, const uint8_t* bytes, size_t n, const timespec& received, int* status) {
    SimAction a{};
    while (n > 0) {
        size_t took = SimPush(&s->sim, bytes, n);
        bytes += took;
        n -= took;
        while (SimNext(&s->sim, &a)) {
            // The client of a session took the line before its first
            // frame; a later frame finds the flag set only when another
            // client has opened the line since.
            const bool reopened = TakenExclusively(s->line);
            ReleaseExclusive(s->line);
            if (!Carry(s, a, received, reopened, status)) return false;
        }
    }
    return true;
}

}  // namespace

int Serve(Server* s) {
    uint8_t buf[512];
    int status = EXIT_SUCCESS;
    while (!StopRequested) {
        int timeout = s->sim.rx_len > 0 ? PARTIAL_TIMEOUT_MS : IDLE_TICK_MS;
        int r = WaitFor(s->line.master, POLLIN, timeout, s->open_mask);
        if (r < 0 && errno != EINTR) return Fail("ppoll"), EXIT_FAILURE;
        if (r == 0) {
            ReleaseExclusive(s->line);
            if (s->sim.rx_len > 0)
                std::fprintf(stderr, "vist_sim: incomplete frame of %zu bytes dropped\n",
                             SimDropPartial(&s->sim));
            continue;
        }
        if (r < 0) continue;
        ssize_t got = read(s->line.master, buf, sizeof buf);
        timespec received{};
        clock_gettime(CLOCK_MONOTONIC, &received);
        if (got < 0 && errno != EAGAIN && errno != EINTR) return Fail("read"), EXIT_FAILURE;
        if (got == 0) {   // never while our slave descriptor is open
            std::fprintf(stderr, "vist_sim: the line has gone\n");
            return EXIT_FAILURE;
        }
        if (got > 0 && !Feed(s, buf, static_cast<size_t>(got), received, &status) && !StopRequested)
            return status;
    }
    return EXIT_SUCCESS;
}

