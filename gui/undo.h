// "Вернуть как было": putting back the instrument's records that the last
// send overwrote, from the copy made before it.
//
// How this works: a send saves its copy only once it is sure to write
// (send_options.h), so every copy file belongs to a send that wrote.  After
// a send that wrote anything, the records read before it become the undo
// point when they were saved as a copy: the instrument's serial number, the
// copy's file and when it was taken, and which records the send wrote
// (those confirmed, and the one it stopped at).  The point then records
// what the last write of the run was, so that a refusal names its true
// reason: a send made without a copy, or an undo that has already put the
// point back (an undo that stopped early keeps the point, to be tried
// again).  The next send with a copy makes a new point.  After an undo
// the window shows what the instrument then holds: each slot the undo put
// back or found already as in the copy takes the instrument's record (as
// the check read it back, or else as the write stored it), holds data and
// is no longer edited; the slot it stopped at, when no read showed it, is
// left as it was and named as not known.  An undo that would replace
// edits not yet saved or sent first asks, as a receive does.  The undo writes
// the point's records back through the send's own steps (preview, write,
// check); its preview names the copy and counts every record of the send's
// range that stays as it is.  It is refused while another instrument is
// identified.  In a run that has written nothing yet, the undo offers the
// newest copy file of the identified instrument in the working folder
// (after a question), whole.  After each send that wrote all it had to
// with a copy, only the newest COPIES_KEPT copies of the instrument are
// kept in the working folder; the older ones are removed, and the log
// names them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "catalogue/record.h"
#include "catalogue_state.h"

// Copies of one instrument kept in the working folder.
constexpr uint32_t COPIES_KEPT = 20;

// What an undo writes: slot i of `records` to record i+1, for the slots
// marked in `marks` among the first `count`; `file` is the copy they come
// from, taken at `taken` from the instrument `serial`.
struct UndoPlan {
    std::string file;
    std::time_t taken = 0;
    uint32_t serial = 0;
    uint32_t count = 0;
    SlotMarks marks = {};
    CableRecord records[CATALOGUE_SLOTS] = {};
};

// After a send that changed the records marked in `touched` (among the
// first `count`; at least one): with `copy_saved`, the copy just saved is
// the new undo point; without, the last send cannot be undone.
void AfterSend(const SlotMarks& touched, uint32_t count, bool copy_saved);
// After an undo of `plan` that wrote anything: `complete` when it wrote
// every record it had to, which uses the point up.
void AfterUndo(const UndoPlan& plan, bool complete);
// Brings the window in line with the instrument after an undo of `plan`
// that got past its preview (InstrumentBefore then holds what its read
// found): the slots it wrote and had confirmed (`written`) and those it
// found already as in the copy (`same`) take the record the instrument
// holds, from the check's read (InstrumentAfter, records 1..read_back; 0:
// none) or else as the write stored it over the record read before.  The
// slot it stopped at (`stopped`, -1: none) takes the check's read when
// that covered it; otherwise it is left as it was and a box says that
// what the instrument holds there is not known.  The list's count grows
// to cover the slots taken; the list and the panel are shown again.
void ShowUndoneRecords(const UndoPlan& plan, const SlotMarks& written, const SlotMarks& same, int32_t stopped,
                       uint32_t read_back);
// Fills `plan` with what "Вернуть как было" writes now.  Tells the user
// (box and log) why there is nothing, or asks about a copy file; returns
// false when nothing is to be written.
bool PlanUndo(UndoPlan* plan);
// Removes all but the newest COPIES_KEPT copy files of the instrument
// `serial` from the working folder, and logs the ones removed.
void KeepNewestCopies(uint32_t serial);
// `t` as "HH:MM:SS", or with `date` as "DD.MM.YYYY HH:MM:SS".
std::string ClockText(std::time_t t, bool date = false);
// As at start: nothing written in this run.
void ResetUndo();
