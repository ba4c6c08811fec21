// The console tool's run: handshake, the read and write sessions, and the
// texts that report them.
//
// How this works: RunTool is the whole program.  It sets up the console,
// reads the arguments, opens the port, identifies the instrument and runs
// one session on the transfer engine (catalogue/transfer_engine.h), whose view here
// prints the dots and reports.  The read session asks for `count` records
// from `num` and writes each as a line of the catalogue file; a damaged
// record is reported, counted in the run's Bad_KC, paused for, and still
// written and acknowledged; once the pass has ended, each damaged record is
// asked for again on its own (a read changes nothing in the instrument),
// and the file is written anew with what came whole.  A record still
// damaged then keeps the old file: the new one stays beside it under its
// partial name (one of the run's own when another run's partial file holds
// that name; catalogue/catwrite.h), which the report names.  A reply that checks out but is no whole record frame is
// reported and counted as well, and ends the read (it is never written as a
// record); so do a frame cut by a stalled line and bytes that belong to no
// frame, after which the next bytes could be any record's.  The write session sends the file's lines as write frames; a
// damaged reply is reported and paused for, and the next line follows; a
// record frame in place of a confirmation ends it.  The handshake first
// throws away what an earlier run left on the line and says how many bytes
// (no outcome of this run); a busy line or a handshake reply that is not
// the one asked for ends the run with EXIT_HANDSHAKE.  Bytes that come
// with a reply but belong to no frame are reported (how many, and the first
// of them) and counted in the run's Replies_With_Stray_Bytes; the run then
// does not end with status 0.  Every reply is awaited for at most
// TTY_READ_ATTEMPTS read attempts; an instrument that stops answering ends
// the run.  The exit status tells what happened (exit_status.h).
//
// All a run holds is in one ConsoleRun: the port, its fixed receive and
// send buffers, the counters the exit status is drawn from, the arguments
// and the session's file, and the run's last words (what it did and
// left, printed at its end and handed to ConsoleRunDone before the last
// pause).  main keeps one for the whole run and hands it down.  Only the
// console's own state (the stop request its handlers note, the log's
// heading) lives apart, in console_*.cpp, where the handlers reach it.
#pragma once

#include <cstdint>

#include "args.h"
#include "exit_status.h"
#include "catalogue/catread.h"
#include "catalogue/catwrite.h"
#include "catalogue/record_frame.h"
#include "console.h"
#include "devlink/tty.h"

// The state of one run of the tool.
struct ConsoleRun {
    TTY port;
    uint8_t rx[TTY_READ_SIZE];      // every reply is read into it
    uint8_t tx[FRAME_WRITE_SIZE];   // every frame is built in it
    unsigned Bad_KC = 0;            // frames that failed the checksum check
    unsigned Read_Again = 0;        // of them, records that a second read brought whole
    unsigned Replies_With_Stray_Bytes = 0;   // replies with bytes belonging to no frame
    RunParams params;               // the arguments
    OutputFile out;                 // the read session's file
    CatalogueReader in;             // the write session's file
    // The read session's records by position, and which of them came
    // damaged (1) and are to be read again.
    CableRecord received[CATALOGUE_SLOTS];
    uint8_t damaged[CATALOGUE_SLOTS] = {};
    // The run's last words (UTF-8): what it did and what it left, kept for
    // the log of a console that goes away once the run is done.
    char outcome[1024] = {};
};

// Runs the read session on the open `run.port`.  Returns an ExitStatus.
int ReadSession(ConsoleRun& run);
// Runs the write session on the open `run.port`.  Returns an ExitStatus.
int WriteSession(ConsoleRun& run);
// The whole program on `run`, speaking as `locale` says.  Returns the exit
// status.
int RunTool(ConsoleRun& run, int argc, const char* const* argv, ConsoleLocale locale);
