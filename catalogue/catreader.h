// The catalogue reader's state: what the reader (catread.h) and its
// decoding (catdecode.h) share.
//
// How this works: a CatalogueReader holds one open catalogue file and the
// row last read from it: the line in CP1251 cut into fields, the line as
// the file holds it (UTF-8 or UTF-16) before it was decoded, and what the
// decoding noted of that row (look-alikes used, a character CP1251 lacks,
// the place of a NUL byte).  The reader's functions (catread.h) fill it
// and hand it to the program; the decoding reads lines into it.  It is
// large (its line buffers), so it lives on the heap (NewCatalogueReader).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catline.h"

enum class TextEncoding { Cp1251, Utf8, Utf16LE };

// A look-alike used in the row last read.
struct LookAlikeUse {
    uint32_t code_point;
    const char* text;   // CP1251
};
constexpr size_t CATREAD_LOOKS_KEPT = 4;

struct CatalogueReader {
    FILE* f;
    bool own_file;             // opened by OpenCatalogue (closed by CloseCatalogue)
    TextEncoding encoding;
    char separator;            // '\t' or ';'
    bool quoted_titles;        // the header's titles are in quotes
    uint32_t line_no;          // 1-based number of the first line of the row last read
    uint32_t next_line;        // the number of the next line to read
    char line[CATLINE_MAX];    // that line, CP1251, split in place
    char* fields[CATFILE_FIELDS];
    size_t field_count;        // fields found (may exceed CATFILE_FIELDS)
    char raw[4 * CATLINE_MAX]; // a line as the file holds it (UTF-8 or UTF-16)
    LookAlikeUse looks[CATREAD_LOOKS_KEPT];  // look-alikes the row last read took
    uint8_t look_count;
    uint32_t lacking;          // the first character of that row CP1251 lacks with no look-alike (0: none)
    long nul_at;               // where in `line` that row's first NUL byte stood ('?' now; -1: none)
    long raw_nul;              // the character of `raw` that was a NUL (-1: none)
    char line_end;             // '\n', or '\r' in a file without LF
    uint32_t blank_run_end;    // the row that ends the run of blank rows being read (0: none known)
    bool at_end;               // only blank rows were left
    // A lone CR (one not before an LF) in a file with LF line ends is a line
    // break to every editor that shows the file: the row last read holds
    // `row_lone_crs` of them outside quoted cells, and so that many more of
    // the user's lines, each of which keeps its own record.  Those lines
    // are handed out as refused lines of their own (`lone_cr_lines` still
    // to come, the next one numbered `lone_cr_next`, blank when the row was).
    uint32_t row_lone_crs;
    uint32_t lone_cr_lines;
    uint32_t lone_cr_next;
    bool lone_cr_blank;
};
