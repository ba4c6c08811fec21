// The window's catalogue: what the list shows and a send sends, the
// current record that edits go to, what the window knows of each slot
// beside its record, and the edits not yet saved or sent.
//
// How this works: the catalogue (catalogue/record.h) lives for the whole
// run.  Receive and load replace it and FillCableList then shows it from
// slot 0; an undo of a send puts what the instrument then holds into the
// slots it covered (undo.h); the panel (panel.cpp) edits the current
// record in place and marks each slot it edits until a save or a send has
// taken it.  Which
// slots hold data and which are edited are the window's own ideas: they
// live in Slots, beside the catalogue, not in it.
#pragma once

#include <cstdint>

#include "catalogue/record.h"

extern CableCatalogue Catalogue;
extern int32_t CurrentRecord;          // slot that edits go to

// The window marks its catalogue's slots in SlotMarks (record.h): 1 =
// marked (holds data, to be written, written, found the same).  Slot i is
// record i+1 of the instrument.  A flow bounds the slots it looks at in one of two ways,
// and each function says which it takes:
//   count  the slots the flow covers, 0..count-1: the catalogue's record
//          count, the slots of one write;
//   span   one past the last slot marked among them (0: none): the reads
//          around a write (the copy and the preview before it, the check
//          after it) cover records 1..span, so that a copy sent back puts
//          every record up to the last one written where it was.
// Both are at most CATALOGUE_SLOTS.

struct WindowSlots {
    uint32_t download;                 // records a receive asks for, 0..999
    // 1 = the slot holds data given in this run: received from the
    // instrument, loaded from a file, or edited.  A slot that holds none is
    // never sent unless the user asks for it.
    SlotMarks filled;
    // Edited in the panel and neither saved to a file nor sent since.
    bool edited[CATALOGUE_SLOTS];
};
extern WindowSlots Slots;

// The catalogue as at start: empty, `count` records to show and to
// download, no edits, slot 0 current and the list empty.
void StartCatalogue(uint32_t count);

void ShowRecord(int32_t slot);
void FillCableList();
// Rebuilds the list from slots 0..count-1, keeping the selection flags and
// the current record (after a rename or a change of the record count).
void ListCatalogue();

// Edits made in the panel that are neither saved to a file nor sent to the
// instrument, counted by slot.  Receive and load replace the catalogue
// (FillCableList forgets them all); a save forgets the slots it wrote, a
// send the slots it delivered.
bool HasUnsavedEdits();
void ForgetSelectedEdits();
void ForgetEdits(uint32_t count);   // slots 0..count-1
void ForgetSentEdits(const SlotMarks& sent);   // the slots marked in `sent`
// How many of the first `count` slots `marks` marks.
uint32_t CountMarked(const SlotMarks& marks, uint32_t count);
// The span of the slots `marks` marks among the first `count`.
uint32_t MarkedSpan(const SlotMarks& marks, uint32_t count);
// With unsaved edits, asks whether to go on and throw them away; true to
// go on (always, without edits).
bool ConfirmDiscardEdits();
// The same for the edits in the slots `slots` marks among the first
// `count` (the slots a flow is about to replace).
bool ConfirmDiscardEditsIn(const SlotMarks& slots, uint32_t count);
