// The catalogue text file: one header line and one tab-separated line per
// record, CP1251, lines ending CR LF.
//
// How this works: the writer formats a header (ten column titles, then the
// hundred item column pairs) and, per record, the name, six parameters,
// metal text, twist, item count and the hundred label/value pairs.  Numbers
// are written as "%f" with the build's decimal separator.  The readers cut a
// line at every tab (an empty field, such as an empty name, keeps its
// column) and take the name and eight values from the first nine fields, so
// every line the writers produce reads back to the same fields.  Both
// readers force the numbers into the bounds of the parameter table
// (record.h), non-finite ones included.  The window's loader replaces
// commas by points first; the console's reader accepts a decimal comma or
// point, takes the metal column as a table index or as a metal name spelled
// exactly as the table spells it, and refuses a line it could only send
// wrongly (too few fields, an unknown metal, a number no bound can take).
// Lines are read whole up to CATLINE_MAX bytes; a longer line is refused,
// never split into extra records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "record.h"

// Longest line the writers can produce: a 100-character name and 107
// numbers of up to 47 characters each fit well within this.
constexpr size_t CATLINE_MAX = 8192;

// Writes the header line (without the line end) into `buf`.  Returns its
// length (726), or 0 when it does not fit.
size_t FormatHeader(char* buf, size_t size);
// Writes the record line (without the line end) into `buf`.  Returns its
// length, or 0 when it does not fit.
size_t FormatRecordLine(char* buf, size_t size, const CableRecord& r);

// Writes the header / a record line and its line end ("\r\n") to `f`.
// Returns false on a write error.
bool WriteHeader(FILE* f);
bool WriteRecordLine(FILE* f, const CableRecord& r);

// --- Writing a file that replaces another ----------------------------------

// A catalogue file being written.  It is written beside the file `name`
// under `partial` ("X.partial.txt" for "X.txt") and takes the place of
// `name` only when CommitOutput is called at the end of a run that did its
// job; a run that stopped early calls KeepPartial, so the old file stays as
// it was and what arrived stays under the partial name.
struct OutputFile {
    FILE* f;
    char name[128];
    char partial[144];
    uint32_t records;   // record lines written
    bool ok;            // no write error so far
};
// The partial name of `name` into `out`.
void PartialName(const char* name, char* out, size_t size);
// Creates the partial file and writes the header.  Returns false when the
// file cannot be created (`o->ok` false when the header failed).
bool OpenOutput(OutputFile* o, const char* name);
// Writes one record line.  Returns false on a write error.
bool OutputRecord(OutputFile* o, const CableRecord& r);
// Finishes the file and puts it in place of `name`.  Returns false (the
// partial file then stays) when a write, the flush or the rename failed.
bool CommitOutput(OutputFile* o);
// Finishes the file and leaves it under its partial name.
void KeepPartial(OutputFile* o);

// Reads one line (without its line end, CR LF or LF) into `buf` of `size`
// bytes.  Returns the line's length, or -1 at end of file, or -2 when the
// line does not fit (the rest of the line is then skipped).
long ReadLine(FILE* f, char* buf, size_t size);

// Splits `line` in place at every tab: n tabs make n + 1 fields, empty ones
// included.  Stores up to `max` field pointers.  Returns the number of
// fields found (may exceed `max`).
size_t SplitFields(char* line, char** fields, size_t max);
// True when `line` holds nothing but blanks and tabs.
bool IsBlankLine(const char* line);

// --- The window's loader -------------------------------------------------

struct LoadResult {
    bool opened;          // false: the file could not be opened
    uint32_t lines;       // data lines in the file (after the header)
    uint32_t loaded;      // slots filled: min(lines, 999)
    uint32_t left_out;    // data lines beyond slot 998
    uint32_t short_lines; // lines with fewer than nine fields (loaded with
                          // the missing values empty)
    uint32_t long_lines;  // lines over CATLINE_MAX (refused: not loaded)
};
// Parses one data line into `r` with the window's rules.  `line` is
// modified (commas become points, tabs become zero bytes).  Returns the
// number of fields the line had.
size_t ParseLoadLine(char* line, CableRecord* r);
// Loads `path` into the slots of `*into` from 0 upward and sets its count
// and download.
LoadResult LoadCatalogueFile(const char* path, CableCatalogue* into);

// --- The console's reader ------------------------------------------------

// Why the console's reader refuses a line.
enum class LineFault {
    NoFault,
    TooFewFields,   // fewer than nine fields
    UnknownMetal,   // the metal column is neither a number nor a table name
    NotFinite       // NaN or an infinity where the column has no bound for it
};
// The values the console's write session sends for one line.
struct SendLine {
    CableRecord record;   // items untouched
    uint8_t metal_index;  // 0..6
    LineFault fault;      // why the line was refused
    size_t column;        // the column at fault (UnknownMetal, NotFinite)
};
// Parses one data line with the console's rules.  Returns false when the
// line is refused (nothing is to be sent for it); `out->fault` says why.
bool ParseSendLine(char* line, SendLine* out);

// --- Numbers -------------------------------------------------------------

// The decimal separator the writers use: '.' normally, ',' where the
// console tool runs with the Russian-locale behaviour (ConsoleSetup).
extern char DecimalSeparator;
// "%f" of `v` with DecimalSeparator.  Returns the length, 0 if it does not fit.
size_t FormatNumber(char* buf, size_t size, double v);
// Reads a number the way atof does, but independent of the C locale and
// taking a comma as the decimal separator as well as a point.
double ParseNumber(const char* text);
// atoi: leading blanks, a sign, digits up to the first non-digit; no digit
// gives 0.  Saturates instead of overflowing.
int32_t ParseInt(const char* text);
