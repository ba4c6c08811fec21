// The catalogue entry and the tables that give its small integers meaning.
//
// How this works: a CableRecord is one cable type as the instrument keeps
// it.  Its texts (name, metal) are CP1251 bytes everywhere: on the line, in
// memory and in files.  The instrument carries the metal as an index into
// MetalTable; records and files carry the text.  Coefficient items belong to
// the instrument: the PC only carries them from a received record into a
// file.  A CableCatalogue is a fixed table of 999 slots with a record count
// and one selection flag per slot; whoever keeps one (the window, the
// simulated instrument, a test) hands it to the functions that fill it, and
// keeps whatever else it knows of each slot itself.
//
// Four words say where a record is, each with one meaning everywhere:
//   record N  the record's 1-based number in the instrument's list
//             (1..RECORD_LAST), as the user types and reads it;
//   index     a 0-based number into a table: a record's index is N - 1, as
//             the frames carry it; metal_index and label_index index
//             MetalTable and CoefficientLabels;
//   slot      a 0-based place in a CableCatalogue's table;
//   position  the 0-based count of a record within one transfer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catcolumns.h"

constexpr size_t NAME_SIZE = 101;     // 100 characters and a zero byte
constexpr size_t NAME_CHARS = 100;
constexpr size_t METAL_SIZE = 12;     // 11 characters and a zero byte
constexpr size_t ITEM_COUNT = 100;
static_assert(ITEM_COUNT == CATLINE_ITEMS, "a record line holds every item");
constexpr size_t METAL_COUNT = 7;
constexpr size_t LABEL_COUNT = 19;
constexpr uint8_t LABEL_FREE = 18;
constexpr size_t CATALOGUE_SLOTS = 999;
// Marks on a catalogue's slots, one byte a slot: 1 = marked (what the mark
// means is its holder's: holds data, to be written, written ...).
using SlotMarks = uint8_t[CATALOGUE_SLOTS];

// Limits that the window's loader and parameter panel force values into.
// Each bound is the 32-bit float nearest to it.
constexpr float DIAMETER_MIN = 0.01f, DIAMETER_MAX = 25.0f;
constexpr double SECTION_MIN_EXACT = 7.853981633974484e-05;
constexpr double SECTION_MAX_EXACT = 490.8738521234052;
constexpr float SECTION_MIN = 7.853981514927e-05f, SECTION_MAX = 490.87384f;
constexpr float KU_MIN = 1.0f, KU_MAX = 6.999f;
constexpr float RKM_MIN = 0.0f, RKM_MAX = 999.0f;
constexpr float RSPEC_MIN = 0.0f, RSPEC_MAX = 0.99999f;
constexpr float TWIST_MIN = 1.0f, TWIST_MAX = 2.0f;

struct CoefficientItem {
    uint8_t label_index;
    float value;
};

struct CableRecord {
    char name[NAME_SIZE];
    float diameter;
    float section;
    float ku;
    float r_per_km;
    float rcu;
    float ral;
    char metal[METAL_SIZE];
    float twist;
    uint8_t item_count;
    CoefficientItem items[ITEM_COUNT];
};

// --- The seven numbers of a record ----------------------------------------
//
// One table gives, for each of the six parameters and the twist factor, its
// record field, its file column, the bounds that the window (its file
// loader and parameter panel) and the console's reader force it into, the
// format the panel shows it in, and the format of the range text that the
// window's settings show of the window's bounds.  ForceIntoRange applies the one rule
// for out-of-range and non-finite numbers that all of them use.

// A bound: the value is compared with `exact` in double precision and, when
// past it, replaced by `value`, the 32-bit float nearest to it.
struct ParamBound {
    bool present;
    double exact;
    float value;
};

// The first six, up to PARAM_TWIST, are in the order the frames carry them.
enum ParamId : size_t {
    PARAM_DIAMETER, PARAM_SECTION, PARAM_KU, PARAM_RKM, PARAM_RCU, PARAM_RAL, PARAM_TWIST,
    PARAM_COUNT
};

struct ParamSpec {
    float CableRecord::*field;
    CatColumn column;         // its column in the catalogue file
    ParamBound lo, hi;        // the window's loader and panel
    ParamBound cli_lo, cli_hi;  // the console's reader
    const char* format;       // the panel's display format
    const char* small_format; // for values below `small_below`, or null
    double small_below;
    const char* range_format; // the window's range text of `lo` and `hi`
};
extern const ParamSpec PARAMS[PARAM_COUNT];

// The panel's format for `v` of parameter `p`.
const char* ParamFormat(const ParamSpec& p, double v);

enum class Forced {
    Kept,     // within the bounds
    ToBound,  // replaced by a bound
    Refused   // not a number, or infinite, on a side without a bound
};
// Forces `*v` between `lo` and `hi`: the upper bound is tested first, the
// lower one on the result; NaN counts as out of range and becomes the lower
// bound, an infinity the nearest bound.  Where the bound that would apply
// is missing, `*v` is left as it was and the result is Refused.
Forced ForceIntoRange(float* v, const ParamBound& lo, const ParamBound& hi);

// CP1251 texts, index 0..6.
extern const char* const MetalTable[METAL_COUNT];
// ASCII texts, index 0..18.
extern const char* const CoefficientLabels[LABEL_COUNT];

// The metal text for a received index; an index outside 0..6 (as a signed
// byte) gives entry 0.
const char* MetalText(int8_t index);
// Index of the entry equal to `text`, or 0 when none is.
int MetalIndexExact(const char* text);
// Index of the first entry that begins with `text` (an empty text gives 0);
// -1 when no entry does.
int MetalIndexPrefix(const char* text);
// The label text for `label_index`.  An index outside the table has no
// label; it is written as "?" followed by the index ("?23"), so the file
// still shows what the instrument sent.  `scratch` holds that text and
// must have room for 8 bytes.
const char* LabelText(uint8_t label_index, char* scratch);

// Copies `src` into a fixed text field of `size` bytes, cutting it to
// size-1 bytes; the field always ends with a zero byte.  Returns the length.
size_t CopyText(char* dst, size_t size, const char* src);

// Sets `r` to a loaded record's defaults: item_count 0, every item free.
void ResetItems(CableRecord* r);

// A catalogue of records.
struct CableCatalogue {
    CableRecord records[CATALOGUE_SLOTS];
    uint32_t count;                        // records in use, 0..999
    uint8_t selection[CATALOGUE_SLOTS];    // RecordSelection: 1 = selected
};
