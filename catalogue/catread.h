// Reading the catalogue file: its encoding, its lines and rows, the header
// check, separators and quoting.
//
// How this works: one reader serves the window's loader, the console's
// write session and vist_diff.  It tells the file's encoding and separator
// from its start (so it also takes what a spreadsheet saves), checks that
// line 1 is a header, hands over each line in CP1251 cut into fields (an
// empty field, such as an empty name, keeps its column) and takes the name
// and eight values from the first nine fields by the line rules of
// catline.h.  A line that cannot be taken as meant is refused with its
// number, never loaded or sent with made-up values; lines are read whole up
// to CATLINE_MAX-1 characters, a longer one is refused, never split into
// extra records.  Lines end in LF, or in CR alone in a file that holds no
// LF at all; a NUL byte refuses its line as a NUL byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "catline.h"
#include "catrawline.h"
#include "catreader.h"

// Splits `row` in place at `separator` into fields, by the quoting rules
// below, and stores up to `max` field pointers.  Returns the number of
// fields found (may exceed `max`).  A field in double quotes (inner quotes
// doubled) is one field even when it holds the separator and is unquoted;
// when `name_as_written`, the first field keeps its bytes unless its
// inside holds a doubled quote or the separator (a name our writers wrote
// as it stands).  A pure function of its text.
size_t SplitRow(char* row, char separator, bool name_as_written, char** fields, size_t max);

// --- Reading a catalogue file ----------------------------------------------
//
// Both programs and vist_diff read a catalogue file through one reader,
// which takes what our writers write and what a spreadsheet saves:
//   - the encoding is told by a byte-order mark: UTF-8 (EF BB BF) or
//     UTF-16 LE (FF FE).  Without one, a file that is valid UTF-8 as a
//     whole and holds bytes above 0x7F is UTF-8 (CP1251 text with letters
//     practically never is); any other file is CP1251.  Lines are handed
//     over in CP1251 whatever the file's encoding.  A character CP1251
//     lacks takes its look-alike where the table in catdecode.cpp has one
//     ("×" gives "x", "²" gives "2"; each use is noted); any other such
//     character refuses its line and stands as "<U+XXXX>" in the text
//     handed over, so that it never compares equal to a "?";
//   - the separator is the one the header line uses: a tab, or, in a header
//     without tabs, a semicolon (CSV as a spreadsheet in a Russian locale
//     saves it);
//   - a field in double quotes whose inner quotes are doubled ("Кабель
//     ""Парк""", the shape spreadsheets write) is unquoted.  In a
//     tab-separated file the name keeps its bytes when it merely starts and
//     ends with a quote: there it is unquoted only when its inside holds a
//     doubled quote, a tab, a CR or an LF, or when the header's titles are
//     quoted too (a spreadsheet told to quote every text).  Our writers
//     quote only a name holding a tab, CR or LF, so every file they wrote
//     reads back to the same names, except a name whose own text is in
//     quotes with doubled quotes inside ("a""b"), which reads as a
//     spreadsheet means it (a"b);
//   - a row is a line, or, where a quoted cell holds line breaks (a
//     spreadsheet cell typed on several lines), the lines up to the one
//     that closes the quotes, joined by LF.  A line is taken as the start
//     of such a row only when it ends inside quotes and has fewer than nine
//     fields alone; when the quotes never close, it stands alone;
//   - a row may be up to CATLINE_MAX-1 characters (in CP1251), its line
//     ends not counted;
//   - lines end in LF (a CR before it is part of the line end), or, in a
//     file that holds no LF at all, in CR (what a spreadsheet saves as
//     "CSV (Macintosh)"): a file has LF line ends or it does not;
//   - a NUL byte (a NUL character in a UTF file) refuses its line as what
//     it is (LineFault::NulByte, with the column that holds it).
// Line 1 is the header.  A file whose line 1 reads as a record line (any
// of its seven number columns holds a number, whatever else it holds)
// lacks the header and is refused whole, as is a file whose shape no rule
// above reads (no byte-order mark but NUL bytes, or UTF-8 text in its
// header in a file that is not UTF-8 as a whole, or a header whose titles
// are cut by commas, with neither a tab nor a semicolon): nothing of such a
// file is used.  An empty file is Empty and a header with no record row
// after it NoRecords: nothing to send or load (vist_diff compares the
// latter as no records).

// Why a file is refused whole.
enum class FileFault {
    NoFault,
    CannotOpen,     // missing, no permission
    ReadError,      // opened, but reading failed (a directory, an I/O error)
    Empty,          // no line at all
    TooLongHeader,  // line 1 longer than CATLINE_MAX-1 characters
    NoHeader,       // line 1 reads as a record line
    NoRecords,      // a header and no record line after it (blank rows only)
    UnknownShape,   // UTF-8/UTF-16 without a byte-order mark, or comma-separated
    NotAFile,       // a device or a pipe (/dev/zero, NUL): no end the reader could count on
    Stopped,        // the program asked to stop while the file was read (SetCatalogueStop)
};

// A reader on the heap: its line buffers are too large for the stack.
std::unique_ptr<CatalogueReader> NewCatalogueReader();

// Opens `path` and reads its header.  On a fault nothing is left open.  A
// device or a pipe is refused (NotAFile) before it is opened: opening a
// pipe that no one writes would wait for ever.  An open that a stop
// request cut is Stopped.
FileFault OpenCatalogue(CatalogueReader* r, const char* path);
// Whether `path` could be opened for reading, without reading it:
// NoFault, CannotOpen (the system's reason in FileFailure), NotAFile or
// Stopped, as OpenCatalogue says them.
FileFault CheckCatalogueFile(const char* path);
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

// Reads the next data line of `r` with `bounds`.  Returns false at the end
// of the file (blank lines at its end included); otherwise `out` holds the
// line's values, or its fault.
bool NextRecordLine(CatalogueReader* r, Bounds bounds, RecordLine* out);

// The words for a file refused whole (UTF-8), e.g. "нет строки заголовка".
const char* FileFaultText(FileFault fault);
