// What a send will change in the instrument, shown before anything is
// written.
//
// How this works: the send reads the instrument's records in its range
// first (send_options.h).  Each record it is about to write is taken as the
// instrument will store it, through the write frame (AsWritten,
// record_frame.h: the name padded and cut as sent, each value as the 4-byte
// float sent, the metal as the text of the index sent), and compared with
// the one the instrument holds by the rules of the catalogue comparison
// (DiffWrittenFields, catdiff.h), the same rules as the check after a send
// and vist_diff: values at the six decimals a catalogue file carries, the
// name without its pad blanks.  A record read, saved, loaded and sent back
// therefore stays as it is, and the instrument keeps the finer digits the
// file could not hold.  Records that would stay as they are are not
// written.  The others are listed, record number, the name before and
// after and each field that changes with its old and new value: in a box
// up to a screenful, in the log all of them.  The box's "Отмена" is its
// default (Return, Escape, the focus); only "Передать" writes.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/record.h"

// Of the slots marked in `write` among 0..span-1, leaves marked those whose
// write of `table[i]` would change `held[i]` (the instrument's record i+1),
// and moves the others to `same` (marked there, cleared in `write`).
// Returns how many stay marked; `*unchanged` gets how many moved.
uint32_t KeepChanges(const CableRecord* table, uint8_t* write, uint32_t span, const CableRecord* held,
                     uint8_t* same, uint32_t* unchanged);

// The preview's text: the changes of the slots marked in `write`, at most
// `lines` lines of them (all: 0) and "… и еще N записей" for the rest,
// then how many records stay as they are.
std::string ChangesText(const CableRecord* table, const uint8_t* write, uint32_t span, const CableRecord* held,
                        uint32_t unchanged, uint32_t lines);

// Lists the changes in a box and the log and asks whether to write them;
// true for "Передать".  The answer is logged.
bool ConfirmChanges(const CableRecord* table, const uint8_t* write, uint32_t span, const CableRecord* held,
                    uint32_t unchanged);
// Tells that the instrument already holds all `unchanged` records: nothing
// is written.
void ReportNoChanges(uint32_t unchanged);

// The box: `text`, "Передать" and "Отмена" (the default).  True for
// "Передать".  A test's QuestionHook (worklog.h) answers in its place.
bool ShowPreviewBox(const char* text);
// Lines of changes the box shows; the log shows them all.
constexpr uint32_t PREVIEW_LINES_IN_BOX = 18;
