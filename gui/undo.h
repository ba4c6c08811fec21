// "Вернуть как было": putting back the instrument's records that the last
// send overwrote, from the copy made before it.
//
// How this works: after a send that wrote anything, the records read
// before it (send_options.h) become the undo point when they were saved as
// a copy: the instrument's serial number, the copy's file, and which
// records the send wrote (those confirmed, and the one it stopped at).  A
// send without a copy leaves nothing to undo; the next send with one makes
// a new point, and an undo that wrote anything uses its point up.  The
// undo writes the point's records back through the send's own steps
// (preview, write, check); it is refused while another instrument is
// identified.  In a run that has made no send yet, the undo offers the
// newest copy file of the identified instrument in the working folder
// (after a question), whole.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/record.h"

// What an undo writes: slot i of `records` to record i+1, for the slots
// marked in `marks` among 0..span-1; `file` is the copy they come from.
struct UndoPlan {
    std::string file;
    uint32_t span = 0;
    uint8_t marks[CATALOGUE_SLOTS] = {};
    CableRecord records[CATALOGUE_SLOTS] = {};
};

// After a write that changed the records marked in `touched` (among
// 0..span-1): with `copy_saved`, the copy just saved is the new undo
// point; without, there is nothing to undo.
void AfterWrite(const uint8_t* touched, uint32_t span, bool copy_saved);
// Fills `plan` with what "Вернуть как было" writes now.  Tells the user
// (box and log) why there is nothing, or asks about a copy file; returns
// false when nothing is to be written.
bool PlanUndo(UndoPlan* plan);
// As at start: no send made in this run.
void ResetUndo();
