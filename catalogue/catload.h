// The window's loader: a catalogue file into the slots of a catalogue.
//
// How this works: the file is read by the one reader (catread.h) with the
// window's bounds.  Each data line goes into its own slot, counted from 0
// after the header; a refused line leaves its slot empty and not filled,
// so that nothing after it shifts.  A file refused whole changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catread.h"
#include "record.h"

// A line the loader left out: its number in the file, its slot and why.
struct LoadRefusal {
    uint32_t line_no;
    uint32_t slot;
    LineFault fault;
    size_t column;
    uint32_t code_point;     // LacksCharacter
    char cell[CELL_SHOWN];   // NotANumber, BadItemCount, UnknownLabel
};
constexpr size_t LOAD_REFUSALS_KEPT = 999;

// What the line rules changed in a loaded line (a value brought to a
// bound, a name cut, a look-alike): its line, its slot and the note.
struct LoadNote {
    uint32_t line_no;
    uint32_t slot;
    LineNote note;
};
constexpr size_t LOAD_NOTES_KEPT = 999;

struct LoadResult {
    FileFault fault;      // NoFault: the file was read (opened)
    bool opened;          // the file could be opened
    uint32_t lines;       // data lines in the file (after the header, blank ones at its end not counted)
    uint32_t loaded;      // slots given a line: min(lines, 999)
    uint32_t left_out;    // data lines beyond slot 998...
    uint32_t left_out_first, left_out_last;   // ...from this line of the file to this one
    uint32_t refused;     // lines refused (their slots hold no data)
    LoadRefusal refusals[LOAD_REFUSALS_KEPT];   // the first of them
    uint32_t noted;       // notes on loaded lines
    LoadNote notes[LOAD_NOTES_KEPT];             // the first of them
};
// Loads `path` into the slots of `*into` from 0 upward: each data line
// into its own slot (a refused line leaves its slot empty and not filled)
// and sets the count.  `filled`, where given (the
// caller's own), gets 1 for each slot given a record and 0 for every other
// slot.  A file refused whole (an empty one and one with no record line
// included) changes nothing.
LoadResult LoadCatalogueFile(const char* path, CableCatalogue* into, SlotMarks* filled = nullptr);

