// The console tool's command line and run parameters.
//
// How this works: Vist_COM PORT MODE[:num:count].  With no port or no mode
// the tool shows its usage text; with more than three arguments it refuses.
// The mode argument is the mode letter alone, or fields split at runs of
// ':' (a leading ':' skipped): the one-letter mode, then num and count read
// as atoi reads them.  'W' selects the write session, anything else the
// read session.  Arguments that do not fit (a mode of several letters, an
// argument of 100 characters or more, a port name over 15 characters or
// not naming a serial port) are refused before anything is opened, and so
// are a num outside 1..RECORD_LAST and a negative count: record indexes
// never wrap.  A count that reaches past record RECORD_LAST is cut there
// (asked_count keeps the count as typed, so the console can say so).
#pragma once

#include <cstddef>
#include <cstdint>

// The exit statuses are in exit_status.h.

constexpr size_t MODE_ARG_SIZE = 100;
constexpr int32_t DEFAULT_NUM = 1;
constexpr int32_t DEFAULT_COUNT = 999;

struct RunParams {
    char port[24];       // the port argument as typed (at most 15 characters)
    char mode;           // mode letter; 0 for an empty mode argument
    int32_t num;         // 1-based first record
    int32_t count;       // number of records, 0..RECORD_LAST - num + 1
    int32_t asked_count; // count as typed; above count when it was cut
    bool whole_list;     // no count typed: the whole file, up to the last record
    char file[100];      // session file name
    char device[256];    // the device path the port argument names
    bool port_absent;    // a COMn name no present port answers to (device empty)
    char separator;      // decimal separator of the file (the build's, not an argument)
};

enum class ArgsAction { Usage, TooMany, NoArgv, Run, Refused };

struct ArgsResult {
    ArgsAction action;
    char why[512];       // UTF-8 reason when refused, or why the port is absent (RunParams::port_absent)
};

// Reads the command line into `p`.
ArgsResult ParseArgs(int argc, const char* const* argv, RunParams* p);

// Splits the mode argument into mode, num and count.  Returns false (with
// a reason in `why`) when it does not fit the grammar.
bool ParseMode(const char* arg, RunParams* p, char* why, size_t why_size);
// Refuses a num outside 1..RECORD_LAST or a negative count (with a reason
// in `why`), and cuts a count that reaches past record RECORD_LAST.
bool CheckRecordRange(RunParams* p, char* why, size_t why_size);
