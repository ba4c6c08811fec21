// One record line of the catalogue file: its columns, the bounds its
// numbers are forced into, what can be wrong with it and the words for it.
//
// How this works: both programs take a data line by the same rules and
// differ only in the bounds they force the numbers into (PARAMS: the
// window's lo/hi, the console's cli_lo/cli_hi).  A line is refused, with
// its line number, when it cannot be taken as the user meant it: fewer than
// nine fields, blank (blank lines at the file's end pass silently), a metal
// that is neither a table name nor an index 0-6 (higher indexes give 6, as
// the console always took them), a number that is not finite where its
// column has no bound, or longer than CATLINE_MAX-1 characters.  Numbers
// take a decimal point or comma, in the numeric fields only; the name keeps
// its bytes.  Columns, counted from 0: 0 the name, 1..6 the six
// parameters, 7 the metal, 8 the twist, 9 the item count ("#"), then each
// item's label and value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record.h"

// Longest line the writers can produce: a 100-character name and 107
// numbers of up to 47 characters each fit well within this.
constexpr size_t CATLINE_MAX = 8192;

// Most fields a line is split into: the ten columns and a hundred item
// pairs, and one more for a trailing separator.
constexpr size_t CATFILE_FIELDS = 211;

// Fields of a data line that the readers take: the name and eight values.
constexpr size_t CATLINE_FIELDS_USED = 9;

// The titles of the first ten columns (UTF-8), as the header holds them.
extern const char* const COLUMN_TITLES[10];

// Why a line is refused.
enum class LineFault {
    NoFault,
    TooFewFields,   // fewer than nine fields
    UnknownMetal,   // the metal column is neither a number nor a table name
    NotFinite,      // NaN or an infinity where the column has no bound for it
    Blank,          // a blank line with data lines after it
    TooLong         // longer than CATLINE_MAX-1 characters
};
enum class Bounds { Window, Console };

// The values of one data line.
struct SendLine {
    CableRecord record;   // items untouched
    uint8_t metal_index;  // 0..6
    LineFault fault;      // why the line was refused
    size_t column;        // the column at fault (UnknownMetal, NotFinite)
    uint32_t line_no;     // the line's number in the file (NextRecordLine)
};
// Takes the name and eight values from split fields.  Returns false when
// the line is refused; `out->fault` says why.
bool ParseRecordFields(char** fields, size_t count, Bounds bounds, SendLine* out);
// Parses one tab-separated data line with the console's rules.
bool ParseSendLine(char* line, SendLine* out);
// The same with the window's rules: `r` gets the name, values, metal text
// and free items.  Returns the fault (NoFault: `r` holds the line).
LineFault ParseLoadLine(char* line, CableRecord* r);

// Splits `line` in place at every tab: n tabs make n + 1 fields, empty ones
// included.  Stores up to `max` field pointers.  Returns the number of
// fields found (may exceed `max`).
size_t SplitFields(char* line, char** fields, size_t max);
// True when `line` holds nothing but blanks and tabs.
bool IsBlankLine(const char* line);

// The words for a refused line (UTF-8), e.g. "меньше девяти полей".
// `buf` holds texts that name a column.
const char* LineFaultText(LineFault fault, size_t column, char* buf, size_t size);
