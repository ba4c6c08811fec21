// Saving the simulator's catalogue after each write it stores.
//
// How this works: with --save FILE the instrument's catalogue is written
// to FILE as a catalogue file after every write frame that stored a slot,
// through a temporary file that replaces it, so a reader never sees half
// a file.  The record lines are kept formatted, one per slot, and only the
// slot a write changed is formatted anew (SlotChanged).
#pragma once

#include <cstdint>

#include "catalogue/record.h"

// Marks `slot` as changed since the last save.
void SlotChanged(uint32_t slot);
// Rewrites `path` as a catalogue file of slots 0..cat.count-1.  Returns
// false (after a message) on failure.
bool SaveCatalogue(const char* path, const CableCatalogue& cat);
