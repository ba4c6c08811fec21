// The settings tab: record count, port mode and manual port number, and
// the texts of the allowed ranges, built from the parameters' table.
#include "settings.h"

#include <cstdio>
#include <cstring>

#include "callbacks.h"
#include "catalogue/catnumber.h"
#include "catalogue/record.h"
#include "catalogue_state.h"
#include "field_text.h"
#include "widgets.h"

uint32_t ManualPortNumber = 0;

namespace {

// A field's number, read the way atoi reads it, held unsigned: a negative
// number is a very large one.
uint32_t ReadUnsigned(const Fl_Input* f) { return static_cast<uint32_t>(ParseInt(f->value())); }

// `n` brought into lo..hi.
uint32_t ClampCount(uint32_t n, uint32_t lo, uint32_t hi) {
    if (n > hi) n = hi;
    if (n < lo) n = lo;
    return n;
}

// Shows the count `n` in `f`.
void ShowCount(Fl_Input* f, uint32_t n) { f->value(CountText(n).c_str()); }

bool ModeIs(const char* mode) {
    const char* text = PortModeChoice->value();
    return text && std::strcmp(text, mode) == 0;
}

}  // namespace

std::string RangeText(int which) {
    if (which < 0 || which >= static_cast<int>(PARAM_COUNT)) return "";
    const ParamSpec& p = PARAMS[which];
    char text[64];
    std::snprintf(text, sizeof text, p.range_format, p.lo.exact, p.hi.exact);
    return text;
}

// The record count is what a receive asks for, what the list shows and
// what a send writes.  Once the catalogue holds data, the list follows the
// count at once: raised, it shows the further slots (empty lines for
// slots that hold no data, which a send writes only when the user agrees);
// lowered, it shows fewer.  Before that the list stays empty, as at start.
void RecordCountCallback(Fl_Widget*, void*) {
    ShowCount(RecordCountField, ClampCount(ReadUnsigned(RecordCountField), 1, 999));
    Catalogue.count = ReadUnsigned(RecordCountField);
    Slots.download = Catalogue.count;
    for (uint8_t f : Slots.filled)
        if (f) {
            ListCatalogue();
            return;
        }
}

void PortModeCallback(Fl_Widget*, void*) {
    bool automatic = ModeIs(AUTOMATIC_MODE);
    if (automatic)
        PortNumberField->deactivate();
    else
        PortNumberField->activate();
    ShowCount(PortNumberField, automatic ? 0 : ManualPortNumber);
}

void PortNumberCallback(Fl_Widget*, void*) {
    if (!ModeIs(MANUAL_MODE)) return;
    ShowCount(PortNumberField, ClampCount(ReadUnsigned(PortNumberField), 1, 256));
    ManualPortNumber = ReadUnsigned(PortNumberField);
}
