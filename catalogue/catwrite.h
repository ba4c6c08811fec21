// Writing the catalogue file: one header line and one tab-separated line
// per record, CP1251, lines ending CR LF.
//
// How this works: the writer formats a header (ten column titles, then the
// hundred item column pairs) and, per record, the name, six parameters,
// metal text, twist, item count and the hundred label/value pairs.  Numbers
// are written as "%f" with the build's decimal separator (catnumber.h).  A
// name is written as it stands, unless it holds a tab, CR or LF: then it is
// written in double quotes with its inner quotes doubled, so that it reads
// back as the same one name.  A file that takes the place of another
// (OutputFile) is written beside it under a name of the run's own and
// renamed over it only when the run that wrote it did its job; otherwise
// the old file stays as it was and what was written stays under the
// partial name, or one of the run's own when another run's partial file
// is there (see below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catline.h"
#include "record.h"
#include "text/files.h"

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
//
// A file that takes the place of another (OutputFile) is written beside it
// under a name that is this run's own, "X.<process>.tmp" for "X.txt",
// created exclusively: two runs in one folder (two instruments read by one
// script, a second start while the first runs) never write into one file,
// and whichever finishes last puts its whole file in place; no file is
// ever a mix of two runs.  Each record line goes to the disk whole before
// it counts: a write that fails halfway (a full disk) is cut back to the
// last whole line, so `records` is what the file holds.  The file is put in
// place of `name` only when the run did its job; otherwise it is kept under
// the partial name "X.partial.txt", and `kept` says where the records
// really are.
//
// A partial file belongs to the run that wrote it: no run replaces or
// removes one that another run wrote while it ran.  So OpenOutput notes
// which partial file, if any, is there when the run starts (`stale`: an
// earlier run's, FileLook).  A run that puts its file in place removes
// that one, if it is still there unchanged (FileRemoveIfSame), and nothing
// else.  A run that keeps its records removes it the same way and then
// takes the partial name only if it is free, in one step that never
// replaces (FileRenameNew); when another run's partial file holds the
// name, the records go under a partial name of the run's own,
// "X.partial.<process>.txt", and `kept` names that.  Every failure notes
// its step and the system's reason for the words of OutputFailureText.

// The step at which writing a file failed.
enum class OutputStep : uint8_t {
    NoStep,    // nothing failed ("None" is a macro of X11's headers, which the window includes)
    Create,    // the run's own file could not be created
    Write,     // a line could not be written (a full disk)
    Finish,    // flushing it to the disk failed
    Replace,   // it could not be renamed over the old file
    Keep       // it could not be renamed to its partial name (`keep_as`)
};

struct OutputFile {
    FILE* f;
    char name[128];
    char partial[144];
    char temp[160];     // this run's own file while it is written
    char kept[160];     // where the records are after a run that did not put them in place
    char keep_as[160];  // the partial name last tried for them
    FileSeen stale;     // the partial file that was there when the run started
    uint32_t records;   // whole record lines written
    long long size;     // bytes of the whole lines written, the header's included
    bool ok;            // no write error so far
    char separator;     // the decimal separator of its numbers
    OutputStep failed;  // the first step that failed
    char reason[160];   // the system's reason for it (UTF-8)
};
// The partial name of `name` into `out`.
void PartialName(const char* name, char* out, size_t size);
// Notes the partial file that is there now, creates this run's own file
// and writes the header; its record lines will have the decimal
// `separator`.  Returns false when the file cannot be created (`o->ok`
// false, `o->failed` set, also when the header failed).
bool OpenOutput(OutputFile* o, const char* name, char separator = '.');
// Writes one record line.  Returns false on a write error.
bool OutputRecord(OutputFile* o, const CableRecord& r);
// Starts the file again from its header, as if just opened (the partial
// file noted at the start stays the one noted).  Returns false on a
// failure.
bool RestartOutput(OutputFile* o);

// How a written file ended.
enum class OutputEnd {
    InPlace,       // the run did its job: the file took the place of `name`, the stale partial file is gone
    Kept,          // the run stopped early: the old file stays, what was written is under `kept`
    CommitFailed   // the run did its job, but a write, the flush or the rename failed: kept as above
};
// Finishes the file: puts it in place of `name` when `complete` (the run
// did its job) and nothing failed, and removes the stale partial file;
// otherwise leaves the old file as it was and what was written under the
// partial name or one of the run's own (`kept`).
OutputEnd FinishOutput(OutputFile* o, bool complete);
// The words (UTF-8) for the step that failed, its file and the system's
// reason, e.g. "замена файла 'From_Vistemar.txt' не удалась: Is a
// directory"; empty when nothing failed.
const char* OutputFailureText(const OutputFile& o, char* buf, size_t size);
