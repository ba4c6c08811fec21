// The console tool's run: handshake, the read and write sessions, and the
// texts that report them.
//
// How this works: RunTool is the whole program.  It sets up the console,
// reads the arguments, opens the port, identifies the instrument and runs
// one session on the transfer engine (catalogue/transfer_engine.h), whose view here
// prints the dots and reports.  The read session asks for `count` records
// from `num` and writes each as a line of the catalogue file; a damaged
// record is reported, counted in Bad_KC, paused for, and still written and
// acknowledged; a reply that checks out but is no whole record frame is
// reported and counted as well, and ends the read (it is never written as a
// record).  The write session sends the file's lines as write frames; a
// damaged reply is reported and paused for, and the next line follows; a
// record frame in place of a confirmation ends it.  The handshake first
// throws away what an earlier run left on the line and says how many bytes
// (no outcome of this run); a busy line or a handshake reply that is not
// the one asked for ends the run with EXIT_HANDSHAKE.  Bytes
// that come with a reply but belong to no frame are reported (how many, and
// the first of them) and counted in Stray_Replies; the run then does not end
// with status 0.  Every reply is awaited for at most TTY_READ_ATTEMPTS read
// attempts; an instrument that stops answering ends the run.  The exit status
// tells what happened (see ExitStatus in args.h).
#pragma once

#include <cstdint>

#include "args.h"
#include "console.h"
#include "devlink/tty.h"

// Frames that failed the checksum check in this run.
extern unsigned Bad_KC;
// Replies in this run that came with bytes belonging to no frame.
extern unsigned Stray_Replies;

// Runs the read session on the open `port`.  Returns an ExitStatus.
int ReadSession(TTY& port, const RunParams& p);
// Runs the write session on the open `port`.  Returns an ExitStatus.
int WriteSession(TTY& port, const RunParams& p);
// The whole program, speaking as `locale` says.  Returns the exit status.
int RunTool(int argc, const char* const* argv, ConsoleLocale locale);
