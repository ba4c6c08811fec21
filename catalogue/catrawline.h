// Lines as the catalogue file holds them, before any decoding, and the
// program's stop of a long reading.
//
// How this works: ReadLine takes the bytes of one line up to its line end
// (LF, with a CR before it taken as part of the line end, or CR alone in a
// file without LF) into a bounded buffer; a longer line is skipped to its
// end and refused, never split.  Every CATREAD_STOP_EVERY bytes the reading
// asks the program's stop function (SetCatalogueStop), so that a file that
// never ends, or a very long one, can be given up within a moment.  The
// decoding (catdecode.h) reads UTF-8 lines with it, and the reader
// (catread.h) tells the encoding under the same stop.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads one line (without its line end, CR LF or LF) into `buf` of `size`
// bytes.  Returns the line's length, or -1 at end of file, or -2 when the
// line does not fit (the rest of the line is then skipped).  A line of
// size-1 characters fits, whether it ends in CR LF, LF or the file's end.
long ReadLine(FILE* f, char* buf, size_t size);
// The same with `end` as the line end: '\n' as above, or '\r' for a file
// whose lines end in CR alone.
long ReadLine(FILE* f, char* buf, size_t size, char end);

// Lets the program stop a reader that is reading a long file: `stop` is
// asked every 64 KiB read while the file's encoding is told and while the
// rest of a line too long is skipped; when it says true the reading ends
// there.  Null: never.
void SetCatalogueStop(bool (*stop)());

// Bytes read between two questions to the program's stop function.
constexpr size_t CATREAD_STOP_EVERY = 1 << 16;
// True when the program asks the reading to end (SetCatalogueStop).
bool CatalogueStopping();
