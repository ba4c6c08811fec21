// Decoding the catalogue file: its encoding told, and each line handed to
// the reader in CP1251 whatever the file's encoding.
//
// How this works: catread.cpp tells the encoding by the byte-order mark,
// or, without one, asks WholeFileIsWideUtf8 whether the whole file is
// UTF-8.  ReadDecodedLine then reads one line as the file holds it:
// CP1251 straight into the line; UTF-8, or UTF-16 LE made UTF-8, into the
// reader's `raw` buffer first, then converted to CP1251: the whole line at
// once when every character converts, else character by character, where a
// character CP1251 lacks takes its look-alike from the table in
// catdecode.cpp (noted in the reader's `looks`) or stands as "<U+XXXX>" and
// is noted as the row's `lacking` character.  A NUL stands as '?' and its
// place is kept for the row's NulByte fault.  Characters are read by the
// one UTF-8 rule of text/utf8.h.  Only the catalogue's reader uses this
// header.
#pragma once

#include <cstddef>
#include <cstdio>

#include "catrawline.h"
#include "catreader.h"

// True when the file from the reader's position on is well-formed UTF-8
// holding at least one character above 0x7F; the file is put back where it
// was.
bool WholeFileIsWideUtf8(FILE* f);

// Reads the next line of r's file into `dst` (`size` bytes), in CP1251,
// unsplit; a NUL in it stands as '?' and, when it is the row's first, its
// place in r->line is kept in r->nul_at.  Returns its length, -1 at the
// end, -2 when it is too long.
long ReadDecodedLine(CatalogueReader* r, char* dst, size_t size);
