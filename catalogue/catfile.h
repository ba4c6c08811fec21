// The catalogue text file: one header line and one tab-separated line per
// record, CP1251, lines ending CR LF.
//
// How this works: the writer formats a header (ten column titles, then the
// hundred item column pairs) and, per record, the name, six parameters,
// metal text, twist, item count and the hundred label/value pairs.  Numbers
// are written as "%f" with the build's decimal separator.  The readers cut a
// line at runs of tabs (an empty field does not count, so later fields move
// up) and take the name and eight values from the first nine fields.  The
// window's loader replaces commas by points first and forces values into
// range; the console's reader reads the metal column as an index and accepts
// a decimal comma or point.  Lines are read whole up to CATLINE_MAX bytes;
// a longer line is refused, never split into extra records.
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

// Reads one line (without its line end, CR LF or LF) into `buf` of `size`
// bytes.  Returns the line's length, or -1 at end of file, or -2 when the
// line does not fit (the rest of the line is then skipped).
long ReadLine(FILE* f, char* buf, size_t size);

// Splits `line` in place at runs of tabs.  Stores up to `max` field
// pointers.  Returns the number of fields found (may exceed `max`).
size_t SplitFields(char* line, char** fields, size_t max);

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
// Loads `path` into Catalogue slots 0 upward and sets Catalogue.count.
LoadResult LoadCatalogueFile(const char* path);

// --- The console's reader ------------------------------------------------

// The values the console's write session sends for one line.
struct SendLine {
    CableRecord record;   // name padded to 100 blanks; items untouched
    uint8_t metal_index;  // 0..6
};
// Parses one data line with the console's rules.  Returns false when the
// line has fewer than nine fields (nothing is sent for it).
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
