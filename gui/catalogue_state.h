// The window's catalogue: what the list shows and a send sends, the
// current record that edits go to, what the window knows of each slot
// beside its record, and the edits not yet saved or sent.
//
// How this works: the catalogue (catalogue/record.h) lives for the whole
// run.  Receive and load replace it and FillCableList then shows it from
// slot 0; the panel (panel.cpp) edits the current record in place and
// marks each slot it edits until a save or a send has taken it.  Which
// slots hold data and which are edited are the window's own ideas: they
// live in Slots, beside the catalogue, not in it.
#pragma once

#include <cstdint>

#include "catalogue/record.h"

extern CableCatalogue Catalogue;
extern int32_t CurrentRecord;          // slot that edits go to

struct WindowSlots {
    uint32_t download;                 // records a receive asks for, 0..999
    // 1 = the slot holds data given in this run: received from the
    // instrument, loaded from a file, or edited.  A slot that holds none is
    // never sent unless the user asks for it.
    uint8_t filled[CATALOGUE_SLOTS];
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
void ForgetSentEdits(const uint8_t* sent);   // the slots marked in `sent`
// How many of the first `n` slots (at most CATALOGUE_SLOTS) `marks` marks.
uint32_t CountMarked(const uint8_t* marks, uint32_t n);
// With unsaved edits, asks whether to go on and throw them away; true to
// go on (always, without edits).
bool ConfirmDiscardEdits();
