// The catalogue text file: one header line and one tab-separated line per
// record, CP1251, lines ending CR LF.
//
// How this works: the writer formats a header (ten column titles, then the
// hundred item column pairs) and, per record, the name, six parameters,
// metal text, twist, item count and the hundred label/value pairs.  Numbers
// are written as "%f" with the build's decimal separator.  One reader
// serves the window's loader, the console's write session and vist_diff:
// it tells the file's encoding and separator from its start (so it also
// takes what a spreadsheet saves), checks that line 1 is a header, hands
// over each line in CP1251 cut into fields (an empty field, such as an
// empty name, keeps its column), and takes the name and eight values from
// the first nine fields by one set of line rules.  The programs differ only
// in the bounds they force the numbers into (record.h), non-finite ones
// included.  A line that cannot be taken as meant is refused with its
// number, never loaded or sent with made-up values; lines are read whole up
// to CATLINE_MAX-1 characters, a longer one is refused, never split into
// extra records.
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
// Writes the record line (without the line end) into `buf`, its numbers
// with the decimal `separator`.  Returns its length, or 0 when it does not
// fit.
size_t FormatRecordLine(char* buf, size_t size, const CableRecord& r, char separator = '.');

// Writes the header / a record line and its line end ("\r\n") to `f`.
// Returns false on a write error.
bool WriteHeader(FILE* f);
bool WriteRecordLine(FILE* f, const CableRecord& r, char separator = '.');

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
    char separator;     // the decimal separator of its numbers
};
// The partial name of `name` into `out`.
void PartialName(const char* name, char* out, size_t size);
// Creates the partial file and writes the header; its record lines will
// have the decimal `separator`.  Returns false when the file cannot be
// created (`o->ok` false when the header failed).
bool OpenOutput(OutputFile* o, const char* name, char separator = '.');
// Writes one record line.  Returns false on a write error.
bool OutputRecord(OutputFile* o, const CableRecord& r);
// Finishes the file and puts it in place of `name`.  Returns false (the
// partial file then stays) when a write, the flush or the rename failed.
bool CommitOutput(OutputFile* o);
// Finishes the file and leaves it under its partial name.
void KeepPartial(OutputFile* o);

// Reads one line (without its line end, CR LF or LF) into `buf` of `size`
// bytes.  Returns the line's length, or -1 at end of file, or -2 when the
// line does not fit (the rest of the line is then skipped).  A line of
// size-1 characters fits, whether it ends in CR LF, LF or the file's end.
long ReadLine(FILE* f, char* buf, size_t size);

// Splits `line` in place at every tab: n tabs make n + 1 fields, empty ones
// included.  Stores up to `max` field pointers.  Returns the number of
// fields found (may exceed `max`).
size_t SplitFields(char* line, char** fields, size_t max);
// True when `line` holds nothing but blanks and tabs.
bool IsBlankLine(const char* line);

// --- Reading a catalogue file ----------------------------------------------
//
// Both programs and vist_diff read a catalogue file through one reader,
// which takes what our writers write and what a spreadsheet saves:
//   - the encoding is told by a byte-order mark: UTF-8 (EF BB BF) or
//     UTF-16 LE (FF FE); without one the file is CP1251.  Lines are handed
//     over in CP1251 whatever the file's encoding (a character CP1251 lacks
//     becomes "?");
//   - the separator is the one the header line uses: a tab, or, in a header
//     without tabs, a semicolon (CSV as a spreadsheet in a Russian locale
//     saves it);
//   - a field in double quotes whose inner quotes are doubled ("Кабель
//     ""Парк""", the shape spreadsheets write) is unquoted.  In a
//     tab-separated file the name keeps its bytes when it merely starts and
//     ends with a quote: there it is unquoted only when its inside holds a
//     doubled quote or a tab, or when the header's titles are quoted too
//     (a spreadsheet told to quote every text).  Our writers never quote, so
//     every file they wrote reads as before, except a name whose own text is
//     in quotes with doubled quotes inside ("a""b"), which reads as a
//     spreadsheet means it (a"b);
//   - a line may be up to CATLINE_MAX-1 characters (in CP1251), its line
//     end not counted.
// Line 1 is the header.  A file whose line 1 reads as a record line (its
// second to ninth fields are numbers, the metal a number or a table name)
// lacks the header and is refused whole, as is a file whose shape no rule
// above reads (no byte-order mark but NUL bytes or UTF-8 text in its
// header, or a header whose titles are cut by commas, with neither a tab
// nor a semicolon): nothing of such a file is used.  An empty file is
// Empty; each program decides what that means (no record to send or load;
// no header for vist_diff).

// Most fields a line is split into: the ten columns and a hundred item
// pairs, and one more for a trailing separator.
constexpr size_t CATFILE_FIELDS = 211;

enum class TextEncoding { Cp1251, Utf8, Utf16LE };

// Why a file is refused whole.
enum class FileFault {
    NoFault,
    CannotOpen,     // missing, no permission
    ReadError,      // opened, but reading failed (a directory, an I/O error)
    Empty,          // no line at all
    TooLongHeader,  // line 1 longer than CATLINE_MAX-1 characters
    NoHeader,       // line 1 reads as a record line
    UnknownShape,   // UTF-8/UTF-16 without a byte-order mark, or comma-separated
};

struct CatalogueReader {
    FILE* f;
    bool own_file;             // opened by OpenCatalogue (closed by CloseCatalogue)
    TextEncoding encoding;
    char separator;            // '\t' or ';'
    bool quoted_titles;        // the header's titles are in quotes
    uint32_t line_no;          // 1-based number of the line last read
    char line[CATLINE_MAX];    // that line, CP1251, split in place
    char* fields[CATFILE_FIELDS];
    size_t field_count;        // fields found (may exceed CATFILE_FIELDS)
    char raw[4 * CATLINE_MAX]; // a line as the file holds it (UTF-8 or UTF-16)
};

// Opens `path` and reads its header.  On a fault nothing is left open.
FileFault OpenCatalogue(CatalogueReader* r, const char* path);
// The same for a file already open for reading in binary mode; the file is
// not closed by the reader.
FileFault OpenCatalogueStream(CatalogueReader* r, FILE* f);
void CloseCatalogue(CatalogueReader* r);

enum class LineRead {
    Line,     // r->fields hold the line's fields
    TooLong,  // longer than CATLINE_MAX-1 characters: nothing of it kept
    End       // no more lines
};
// Reads the next line and splits it into fields by the file's rules.
LineRead NextCatalogueLine(CatalogueReader* r);
// True when the rest of the file holds only blank lines.
bool OnlyBlankLinesFollow(CatalogueReader* r);

// The text telling the user how to save a spreadsheet so that the readers
// take it (UTF-8), for a file refused as UnknownShape.
extern const char SAVE_AS_TAB_TEXT[];

// --- The lines of records ----------------------------------------------------
//
// Both programs take a data line by the same rules and differ only in the
// bounds they force the numbers into (PARAMS: the window's lo/hi, the
// console's cli_lo/cli_hi).  A line is refused, with its line number, when
// it cannot be taken as the user meant it: fewer than nine fields, blank
// (blank lines at the file's end pass silently), a metal that is neither a
// table name nor an index 0-6 (higher indexes give 6, as the console always
// took them), a number that is not finite where its column has no bound, or
// longer than CATLINE_MAX-1 characters.  Numbers take a decimal point or
// comma, in the numeric fields only; the name keeps its bytes.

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

// Reads the next data line of `r` with `bounds`.  Returns false at the end
// of the file (blank lines at its end included); otherwise `out` holds the
// line's values, or its fault.
bool NextRecordLine(CatalogueReader* r, Bounds bounds, SendLine* out);

// --- The window's loader -------------------------------------------------

// A line the loader left out: its number in the file, its slot and why.
struct LoadRefusal {
    uint32_t line_no;
    uint32_t slot;
    LineFault fault;
    size_t column;
};
constexpr size_t LOAD_REFUSALS_KEPT = 999;

struct LoadResult {
    FileFault fault;      // NoFault: the file was read (opened)
    bool opened;          // the file could be opened
    uint32_t lines;       // data lines in the file (after the header, blank ones at its end not counted)
    uint32_t loaded;      // slots given a line: min(lines, 999)
    uint32_t left_out;    // data lines beyond slot 998
    uint32_t refused;     // lines refused (their slots hold no data)
    LoadRefusal refusals[LOAD_REFUSALS_KEPT];   // the first of them
};
// Loads `path` into the slots of `*into` from 0 upward: each data line
// into its own slot (a refused line leaves its slot empty and not filled),
// sets `filled`, count and download.  A file refused whole changes nothing.
LoadResult LoadCatalogueFile(const char* path, CableCatalogue* into);

// The words for a refused line (UTF-8), e.g. "меньше девяти полей".
// `buf` holds texts that name a column.
const char* LineFaultText(LineFault fault, size_t column, char* buf, size_t size);
// The words for a file refused whole (UTF-8), e.g. "нет строки заголовка".
const char* FileFaultText(FileFault fault);

// --- Numbers -------------------------------------------------------------

// "%f" of `v` with the decimal `separator`: '.' normally, ',' where the
// console tool runs with the Russian-locale behaviour (its run's
// parameters carry it).  Returns the length, 0 if it does not fit.
size_t FormatNumber(char* buf, size_t size, double v, char separator = '.');
// True when `text` (after blanks) begins with a number as atoi reads one:
// the test every reader of a number field applies.
bool StartsWithNumber(const char* text);
// Reads a number the way atof does, but independent of the C locale and
// taking a comma as the decimal separator as well as a point.
double ParseNumber(const char* text);
// atoi: leading blanks, a sign, digits up to the first non-digit; no digit
// gives 0.  Saturates instead of overflowing.
int32_t ParseInt(const char* text);
