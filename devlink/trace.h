// The protocol trace: every frame sent and received, one line each.
//
// How this works: when the environment names a file in VIST_TRACE, the
// first TraceStart (TTY::Connect calls it) opens that file for appending;
// when it cannot (a folder, a path that cannot be written), the run goes
// on untraced and TraceOpenFault holds the one line that says so, for the
// program to print; every later Connect only restarts the clock, so the times of a line count
// milliseconds since the port was last opened.  TTY::Write hands the frame
// it is about to write to TraceOut, TTY::Read hands the reply it returns
// to TraceIn (a read that brought nothing is traced as "no reply").  Both
// are one test of TraceFile when the trace is off.  A line is
//   <ms>\t<direction>\t<length>\t<bytes in hex>\t<reading>
// where the direction is "PC->" for frames the PC sends and "PC<-" for
// frames the instrument sends, and the reading is FrameReading's one line.
// The simulator writes its frame log with the same FormatTraceLine, so the
// two logs of one exchange can be compared line by line (all but the time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum class TraceDir { ToInstrument, FromInstrument };

// Longest line: a record frame in hex with its reading.
constexpr size_t TRACE_LINE_MAX = 3 * 2048 + 160;

// Writes the one-line reading of the `n` bytes of `frame` travelling `dir`
// into `out` (capacity `size`, at least 1): "opening frame", "continue",
// "read request num 1 count 20", "write record index 4" for frames the PC
// sends (", checksum bad" added when it does not check out), "record
// frame, checksum ok" or "reply, checksum ok" (or "bad") for the
// instrument's, "no reply" for none, "not a frame" for bytes without the
// signature.  Returns the length written.
size_t FrameReading(const uint8_t* frame, size_t n, TraceDir dir, char* out, size_t size);

// Writes one trace line (no line end) for `frame` at `ms` into `out`
// (capacity `size`).  Returns the length written; the hex is cut, never the
// buffer overrun, when it does not fit.
size_t FormatTraceLine(char* out, size_t size, unsigned long ms, TraceDir dir, const uint8_t* frame,
                       size_t n);

// The open trace file, or null when tracing is off.
extern FILE* TraceFile;
// Opens VIST_TRACE's file on first use and restarts the trace clock.
void TraceStart();
// Why VIST_TRACE's file could not be opened by the last TraceStart (UTF-8,
// one line without its line end, naming the file and the system's reason),
// or "" when it was opened or tracing is off.
const char* TraceOpenFault();
// Appends the line for `frame` to TraceFile (which must be open).
void TraceFrame(TraceDir dir, const uint8_t* frame, size_t n);

inline void TraceOut(const uint8_t* frame, size_t n) {
    if (TraceFile) TraceFrame(TraceDir::ToInstrument, frame, n);
}
// `n` is a read's result: a byte count or TTY_NO_REPLY.
inline void TraceIn(const uint8_t* frame, int32_t n) {
    if (TraceFile) TraceFrame(TraceDir::FromInstrument, frame, n > 0 ? static_cast<size_t>(n) : 0);
}
