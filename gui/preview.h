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
// up to a screenful, in the log all of them; then how many records of the
// range stay as they are, and, for a send, whether it can be undone (the
// undo's own preview names the copy it puts back).  The box's "Отмена" is
// its default (Return, Escape, the focus); only "Передать" ("Вернуть" for
// the undo) writes.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/record.h"
#include "catalogue_state.h"

// Of the slots marked in `write` among 0..span-1, leaves marked those whose
// write of `table[i]` would change `held[i]` (the instrument's record i+1),
// and moves the others to `same` (marked there, cleared in `write`).
// Returns how many stay marked; `*unchanged` gets how many moved.
uint32_t KeepChanges(const CableRecord* table, SlotMarks& write, uint32_t span, const CableRecord* held,
                     SlotMarks& same, uint32_t* unchanged);

// What the box says around the list of changes, and its button that
// writes.  A send: "Передача изменит записи в приборе: n", and below the
// list whether it can be undone; the undo: which copy it puts back above
// the list, "Возврат изменит …", and "Вернуть".
struct PreviewWords {
    std::string head;                  // lines above the list
    std::string what = "Передача";     // what writes
    std::string foot;                  // lines below the list
    std::string yes = "Передать";      // the button that writes (the log's answer)
};

// The preview's text: `words.head`, the changes of the slots marked in
// `write`, at most `lines` lines of them (all: 0) and "… и еще N записей"
// for the rest, then how many records of the range stay as they are
// (`stays`: those the write leaves alone, whether found the same or not
// written at all), then `words.foot`.
std::string ChangesText(const CableRecord* table, const SlotMarks& write, uint32_t span, const CableRecord* held,
                        uint32_t stays, uint32_t lines, const PreviewWords& words = PreviewWords{});

// Lists the changes in a box and the log and asks whether to write them;
// true for `words.yes`.  The answer is logged.
bool ConfirmChanges(const CableRecord* table, const SlotMarks& write, uint32_t span, const CableRecord* held,
                    uint32_t stays, const PreviewWords& words = PreviewWords{});
// Tells that the instrument already holds all `unchanged` records (`what`:
// "передаваемые записи", or the copy's records for the undo): nothing is
// written.
void ReportNoChanges(uint32_t unchanged, const std::string& what = "передаваемые записи");

// The box: `text`, `yes` and "Отмена" (the default: the focus starts on
// it, and Return, Escape and the close button give it).  Tab moves the
// focus; Return or Space press the button that has it.  True for `yes`.
// A test's QuestionHook (worklog.h) answers in its place.
bool ShowPreviewBox(const char* text, const char* yes = "Передать");
// Lines of changes the box shows; the log shows them all.
constexpr uint32_t PREVIEW_LINES_IN_BOX = 18;
