// Writing the catalogue file: one header line and one tab-separated line
// per record, CP1251, lines ending CR LF.
//
// How this works: the writer formats a header (ten column titles, then the
// hundred item column pairs) and, per record, the name, six parameters,
// metal text, twist, item count and the hundred label/value pairs.  Numbers
// are written as "%f" with the build's decimal separator (catnumber.h).  A
// name is written as it stands, unless it holds a tab, CR or LF: then it is
// written in double quotes with its inner quotes doubled, so that it reads
// back as the same one name.  A
// file that takes the place of another (OutputFile) is written beside it
// under its partial name and renamed over it only when the run that wrote
// it did its job; otherwise the old file stays as it was and what was
// written stays under the partial name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catline.h"
#include "record.h"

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
// `name` only when FinishOutput is told the run did its job.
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

// How a written file ended.
enum class OutputEnd {
    InPlace,       // the run did its job: the file took the place of `name`
    Kept,          // the run stopped early: the old file stays, what was written is under `partial`
    CommitFailed   // the run did its job, but a write, the flush or the rename failed: kept as above
};
// Finishes the file: puts it in place of `name` when `complete` (the run
// did its job) and nothing failed; otherwise leaves it under its partial
// name and the old file as it was.
OutputEnd FinishOutput(OutputFile* o, bool complete);
