// Serving the line: the simulator's main loop.
//
// How this works: Serve waits (WaitFor) for bytes on the master, hands
// them to the protocol core (instrument.h) and carries out each action the
// core produces: the frame goes to the frame log, dropped garbage and
// ignored frames are reported on standard error, a stored write is saved,
// and the reply goes to the frame log (timed as paced) and, with its stray
// copy, if any, is written paced (pacing.h).  A frame that stays incomplete for PARTIAL_TIMEOUT_MS was
// abandoned by its sender and is dropped; on an idle line the exclusive
// flag is cleared every IDLE_TICK_MS.  Serving ends on a stop signal
// (status 0), a hang-up fault (EXIT_HANGUP) or a failure of the line.
#pragma once

#include <csignal>
#include <cstdio>

#include "instrument.h"
#include "line.h"
#include "options.h"

constexpr int EXIT_HANGUP = 3;
// A frame that stays incomplete this long was abandoned by its sender.
constexpr int PARTIAL_TIMEOUT_MS = 300;
// How often an idle line is made shareable again (see ReleaseExclusive).
constexpr int IDLE_TICK_MS = 1000;

// What serving works with: the line, the instrument and the catalogue it
// holds, the options and the frame log (null: none).
struct Server {
    Line line;
    CableCatalogue records;   // the instrument's list
    Instrument sim;
    Options options;
    FILE* frames = nullptr;
    sigset_t open_mask;
};

// Serves until a stop signal or a hang-up.  Returns the exit status.
int Serve(Server* s);
