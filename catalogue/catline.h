// One record line of the catalogue file: its columns, the bounds its
// numbers are forced into, what can be wrong with it and the words for it.
//
// How this works: both programs take a data line by the same rules and
// differ only in the bounds they force the numbers into (PARAMS: the
// window's lo/hi, the console's cli_lo/cli_hi).  What a person typed is
// taken as written or the line is refused, with its line number, never
// changed without a word: fewer than nine fields; blank (blank lines at the
// file's end pass silently); a number cell that is not wholly a number
// (catnumber.h: ReadNumberCell); a metal that is neither a table name nor
// a whole number (an index 0-6; higher indexes give 6, as the console
// always took them); a number that is not finite where its column has no
// bound; a name with a line break in it; a character the file's encoding
// has and CP1251 lacks, with no look-alike; a NUL byte; longer than
// CATLINE_MAX-1 characters; more cells than one record holds, or a CR in
// any cell (two records run together: a line is one record, never two);
// a coefficient cell that is not one.  What the rules change is said, line by line, in notes: a
// value brought to a bound of its column, a name cut to 100 characters, a
// character replaced by its look-alike.  The name keeps its bytes.
// The columns are in catcolumns.h.  The coefficient items (the "#" on) never go to the instrument,
// but they are the instrument's and are kept: a line that has them gives
// them to its record (the "#" an integer 0-255, each pair a label of
// CoefficientLabels, or "?N" as the writer writes an index past the
// table, and a number; a pair left wholly empty is a free item), a line
// whose columns 9 on are all empty or missing gives the free items of a
// record typed by hand (ResetItems).
#pragma once

#include <cstddef>
#include <cstdint>

#include "catcolumns.h"
#include "record.h"

// Longest line the writers can produce: a 100-character name and 107
// numbers of up to 47 characters each fit well within this.
constexpr size_t CATLINE_MAX = 8192;

// Most fields a line is split into: the record's columns and one more for
// a trailing separator (which may stand there only empty).
constexpr size_t CATFILE_FIELDS = CATLINE_COLUMNS + 1;

// Fields of a data line that the readers need: the name and eight values.
constexpr size_t CATLINE_FIELDS_USED = COL_ITEM_COUNT;

// Why a line is refused.
enum class LineFault {
    NoFault,
    TooFewFields,   // fewer than nine fields
    UnknownMetal,   // the metal column is neither a number nor a table name
    NotFinite,      // NaN or an infinity where the column has no bound for it
    Blank,          // a blank line with data lines after it
    TooLong,        // longer than CATLINE_MAX-1 characters
    NotANumber,     // a number column's cell is not wholly a number
    NameLineBreak,  // the name holds a line break (a cell of several lines)
    LacksCharacter, // a character CP1251 lacks, with no look-alike
    NulByte,        // a NUL byte in the line (`column`: the field that holds it)
    TooManyFields,  // more cells than one record holds (`column`: the first one past it)
    CellLineBreak,  // a CR or LF in a cell other than the name (`column`)
    BadItemCount,   // the "#" cell is not an integer 0-255 (`cell`)
    UnknownLabel,   // a coefficient's label cell is not a label (`column`, `cell`)
    AfterLoneCR     // a line that a lone CR (no LF after it) split off the line before
};
enum class Bounds { Window, Console };

// Characters of a cell shown in a report (CP1251), with its zero byte.
constexpr size_t CELL_SHOWN = 41;

// What the line rules changed in a line that is taken.
enum class NoteKind : uint8_t {
    Forced,     // a value brought to a bound: `column`, `text` the cell, `bound`
    NameCut,    // the name cut to its first 100 characters
    LookAlike   // `code_point` replaced by `text`
};
struct LineNote {
    NoteKind kind;
    uint8_t column;
    uint32_t code_point;
    float bound;
    char text[CELL_SHOWN];
};
// Most notes one line can have: the seven values, the name, four look-alikes.
constexpr size_t LINE_NOTES_MAX = PARAM_COUNT + 1 + 4;

// The values of one record line: a data line of a catalogue file, as the
// console sends it, the window loads it and the comparison reads it.
struct RecordLine {
    CableRecord record;   // the line's items, or free ones when it has none
    uint8_t metal_index;  // 0..6
    LineFault fault;      // why the line was refused
    size_t column;        // the column at fault (all faults but TooFewFields, Blank, TooLong, LacksCharacter)
    uint32_t line_no;     // the line's number in the file (NextRecordLine); a row's first line
    uint32_t code_point;  // the character at fault (LacksCharacter)
    char cell[CELL_SHOWN];  // the cell at fault (NotANumber, BadItemCount, UnknownLabel), CP1251, cut
    LineNote notes[LINE_NOTES_MAX];
    uint8_t note_count;
};
// Adds a note to `out` (dropped when there is no room).
void AddNote(RecordLine* out, const LineNote& note);
// Takes the name, eight values and the items from split fields: `count`
// fields were found, the first min(count, CATFILE_FIELDS) are in `fields`.
// Returns false when the line is refused; `out->fault` says why.
bool ParseRecordFields(char** fields, size_t count, Bounds bounds, RecordLine* out);
// Whether split fields can be one record at all: no more cells than a
// record holds (an empty one after them allowed) and no CR or LF in a cell
// past the name.  Returns the fault, NoFault when they can; `*column` gets
// the column at fault.
LineFault CheckRecordShape(char** fields, size_t count, size_t* column);
// Parses one tab-separated data line with the console's rules.
bool ParseRecordLine(char* line, RecordLine* out);
// The same with the window's rules: `r` gets the name, values, metal text
// and items.  Returns the fault (NoFault: `r` holds the line).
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
// The same, with the character (LacksCharacter) or the cell (NotANumber,
// CP1251) at fault.
const char* LineFaultText(LineFault fault, size_t column, uint32_t code_point, const char* cell, char* buf,
                          size_t size);
// The words for a note (UTF-8), e.g. "Диаметр(мм) (столбец 2): 30 вне
// диапазона - взято 25"; `name` is the name as stored (NameCut, CP1251).
const char* LineNoteText(const LineNote& note, const char* name, char* buf, size_t size);
// The title of a column (UTF-8) with its number: "Диаметр(мм) (столбец 2)",
// "значение коэффициента 000 (столбец 12)".
const char* ColumnLabel(size_t column, char* buf, size_t size);
