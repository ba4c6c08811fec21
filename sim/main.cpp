// vist_sim: the simulated instrument on a pseudo-terminal.
//
// How this works: the program reads its options (options.h), fills the
// instrument's catalogue from a catalogue file or a built-in set, opens
// the pseudo-terminal (line.h), prints the slave's path as the first line
// of standard output and then serves (serve.h) until a stop signal, after
// which it removes its link and exits 0; a hang-up fault closes the line
// and exits 3.  Replies are paced like the real line (pacing.h); every
// received frame may be logged (framelog.h) and the catalogue saved after
// each write (save.h).  When allowed, the program runs at a real-time
// priority so that its packets keep their spacing on a busy machine.
//
// Options are listed in Usage (options.cpp).

#include <sched.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue/catload.h"
#include "fail.h"
#include "instrument.h"
#include "line.h"
#include "options.h"
#include "pacing.h"
#include "serve.h"

namespace {

constexpr int EXIT_USAGE = 2;
// A modest real-time priority: above every normal process, below the
// kernel's own threads.
constexpr int RT_PRIORITY = 10;

// Asks for real-time scheduling, so that packets leave on time even on a
// busy machine: a packet more than a few milliseconds late makes a client
// that waits for a quiet line take half a reply.  Without the privilege
// the line is served at normal priority.
void RaisePriority() {
    sched_param sp{};
    sp.sched_priority = RT_PRIORITY;
    if (sched_setscheduler(0, SCHED_FIFO, &sp) != 0)
        std::fprintf(stderr, "vist_sim: no real-time scheduling (%s); packets may be late\n",
                     std::strerror(errno));
}

// Fills `*cat` from the file or a built-in set.
bool LoadRecords(const Options& o, CableCatalogue* cat) {
    if (o.round_trip) {
        FillRoundTripCatalogue(cat);
        return true;
    }
    if (o.records == nullptr) {
        FillBuiltinCatalogue(cat, o.count);
        return true;
    }
    if (LoadCatalogueFile(o.records, cat).opened) return true;
    std::fprintf(stderr, "vist_sim: cannot open %s\n", o.records);
    return false;
}

Server TheServer;

}  // namespace

int main(int argc, char** argv) {
    Server* s = &TheServer;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Usage(stdout), EXIT_SUCCESS;
    if (!ParseArgs(argc, argv, &s->options)) return Usage(stderr), EXIT_USAGE;
    if (!LoadRecords(s->options, &s->records)) return EXIT_USAGE;
    SetUpSignals(&s->open_mask);
    if (s->options.pace) RaisePriority();
    if (!OpenLine(&s->line) || (s->options.link && !MakeLink(&s->line, s->options.link))) {
        CloseLine(&s->line);
        return EXIT_FAILURE;
    }
    if (s->options.frames != nullptr) {
        s->frames = std::fopen(s->options.frames, "a");
        if (s->frames == nullptr) {
            Fail(s->options.frames);
            CloseLine(&s->line);
            return EXIT_USAGE;
        }
    }
    SimInit(&s->sim, &s->records, s->options.identity, s->options.faults);
    SeedJitter(s->options.seed);
    std::printf("%s\n", s->line.path);
    std::fflush(stdout);
    int status = Serve(s);
    CloseLine(&s->line);
    if (s->frames != nullptr) std::fclose(s->frames);
    return status;
}
