// The simulator's line: a pseudo-terminal and the stop signals.
//
// How this works: OpenLine opens a pseudo-terminal, raw, and keeps its own
// descriptor of the slave side, so that the master never sees the line go
// away when a client closes the port between runs; MakeLink adds a symlink
// to it and CloseLine removes the link (if it still points to the line)
// and closes both sides.  SIGTERM and SIGINT are blocked except inside the
// waits (WaitFor, and WriteAll when the master is full), so they end the
// program only between frames: the handler only notes the signal in
// StopRequested.
#pragma once

#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdint>

struct Line {
    int master = -1;
    int slave = -1;   // our own descriptor of the slave side
    char path[PATH_MAX] = {};
    const char* link = nullptr;
};

// The stop signal's number once one came, else 0.
extern volatile sig_atomic_t StopRequested;

// Blocks the stop signals and installs their handler; `open_mask` gets
// the mask under which they are let through.
void SetUpSignals(sigset_t* open_mask);

// Opens the pseudo-terminal, raw, with our own slave descriptor.  Returns
// false (after a message) on failure.
bool OpenLine(Line* line);
// Makes `link` a symlink to the line, replacing an existing symlink.
bool MakeLink(Line* line, const char* link);
// Removes our link (if it still points to the line) and closes the line.
void CloseLine(Line* line);

// Waits for `events` on `fd` with the stop signals let through.  Returns
// the poll result (0 on timeout, -1 on a signal or error).
int WaitFor(int fd, short events, int timeout_ms, const sigset_t& open_mask);
// Writes all `n` bytes to the master.  Returns false on an error or a stop.
bool WriteAll(int fd, const uint8_t* p, size_t n, const sigset_t& open_mask);

// A client that takes the port with TIOCEXCL leaves the flag set when it
// closes, because our own slave descriptor keeps the terminal alive; the
// next client (unless privileged) would then get EBUSY.  Clearing it after
// every frame and on idle ticks lets client runs follow each other.
void ReleaseExclusive(const Line& line);
// Whether a client has taken the line exclusively since the last
// ReleaseExclusive: our programs do so when they open it, and only then.
bool TakenExclusively(const Line& line);
// Waits, with the stop signals let through, until a client takes the line
// again (TakenExclusively).  Returns false on a stop.
bool WaitReopened(const Line& line, const sigset_t& open_mask);
