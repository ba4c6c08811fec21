// Comparing two catalogue files record by record.
//
// How this works: each file is read whole, by the catalogue readers' rules
// (catfile.h): the encoding and separator a spreadsheet may have saved it
// in, quoted fields unquoted.  Its first line must be a header, not a
// record line; every later line is one record.  A record line is split
// into its columns, so an empty field keeps its column.  Records are
// paired in file order and compared column by column, each column the way
// it reaches the instrument:
//   - the name as text, trailing blanks ignored (a name sent to the
//     instrument comes back padded with blanks to 100 characters);
//   - the six values, the twist and the item values as numbers at the
//     file's printed precision: narrowed to 32-bit floats and printed with
//     "%f", so 1.5, 1.500000 and 1,500000 are the same value.  A cell that
//     is not wholly a number by the readers' rule (catnumber.h) compares as
//     its text marked "(не число)" (an empty one as "(пусто)"), equal to no
//     number;
//   - the metal as text, except that a number there stands for the table
//     entry the console's write session sends for it ("4" is "алюминий");
//   - the "#" column as an integer (by the same rule), the item labels as
//     text.
// Texts are compared as a write would send them: the reader's look-alikes
// for characters CP1251 lacks, and "<U+XXXX>" for one with none.
// A missing column compares as an empty field.  A record that only one
// file has is one difference, shown by its name.  A file that cannot be
// opened or read, has no header, is in a shape the readers cannot split,
// has a line longer than the readers take (CATLINE_MAX-1 characters) or a
// line that is not one record (two run together: more cells than a record
// holds, or a CR in a cell, as the readers refuse it) makes the comparison
// unusable; nothing is compared.
// Records held in memory are compared through the lines the file writer
// makes of them, so both comparisons follow one set of rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"

enum class CatDiffStatus { Same = 0, Different = 1, Unusable = 2 };

enum class CatFileProblem {
    NoProblem,     // not "None": X11's headers, which the window includes, define it as a macro
    CannotOpen,    // missing, or no permission
    ReadError,     // opened, but reading failed (a directory, an I/O error)
    NoHeader,      // empty, or the first line is a record line, not a header
    UnknownShape,  // the readers cannot split it (neither tabs nor semicolons, UTF-8 or UTF-16 without a byte-order mark)
    LineTooLong,   // a line of CATLINE_MAX characters or more, its line end not counted
    NotOneRecord,  // a line with more cells than one record, or a CR or LF in a cell past the name
};


struct CatDiffEntry {
    uint32_t record;   // 1-based record number
    int column;        // file column (catcolumns.h)
    std::string a, b;  // the two values as compared, CP1251
    bool only_in_a;    // the record exists in file A only (column is the name)
    bool only_in_b;    // ... in file B only
};

struct CatDiffResult {
    CatDiffStatus status;
    // When unusable: which file (0 for A, 1 for B), what is wrong with it
    // and, for a line at fault, its 1-based line number and (NotOneRecord)
    // the words for it (UTF-8).
    int bad_file;
    CatFileProblem problem;
    uint32_t problem_line;
    std::string problem_text;
    uint32_t records_a, records_b;
    std::vector<CatDiffEntry> entries;
};

// Compares the catalogue files `path_a` and `path_b`; the values of the
// entries are printed with the decimal `separator`.
CatDiffResult DiffCatalogueFiles(const char* path_a, const char* path_b, char separator = '.');

// Compares what a write to the instrument stores of `sent` (the name, the
// six values, the metal and the twist: columns COL_NAME..COL_TWIST of catcolumns.h)
// with `stored`, as read back, by the rules above; `sent.metal` must be the
// table text that was sent.  Appends each difference to `out` as record
// `record`.
void DiffWrittenFields(uint32_t record, const CableRecord& sent, const CableRecord& stored,
                       std::vector<CatDiffEntry>* out);

// The header's title of file column `column` (CP1251): "Диаметр(мм)" for
// column 1, "007" for the label of item 7, a blank for an item's value;
// empty outside the header's columns.
std::string CatColumnTitle(int column);
