// The cable list and the parameter panel.
//
// How this works: the list shows the names of slots 0..count-1; the panel
// shows one slot, the current record, and every change in a field goes
// straight into that slot: the typed number is forced into its range,
// shown in the field's fixed format right-aligned in 11 characters, and
// the number the field then shows is stored.  Diameter and section follow
// each other for a round conductor.  The current record is always the slot
// the panel shows (the line last clicked), so edits never go elsewhere,
// and the selection flags always match the lines the list shows selected.
// Each slot edited here is marked until a save or a send has taken it or
// a receive or load has replaced it; before a flow that would throw such
// edits away, the user is asked.  The list draws names as they are: the
// line of a name starts with the toolkit's "@." (no more format codes), so
// an '@' in a name is never read as one; an empty name is an empty line,
// which the toolkit draws as a blank line of full height.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/record.h"
#include "gui.h"
#include "worklog.h"

int32_t CurrentRecord = 0;

namespace {

const char DISCARD_QUESTION[] = "Изменения не сохранены в файл и не переданы в прибор. Продолжить?";

bool Edited[CATALOGUE_SLOTS];

constexpr double PI = 3.141592653589793;

// The field's number, read the way atof reads it, as a 32-bit float.
float ReadField(const Fl_Input* f) { return static_cast<float>(std::strtod(f->value(), nullptr)); }

const char* SectionFormat(double s) { return s < 0.001 ? "%7.4f" : "%7.3f"; }

// The slot that edits go to, marked as edited.
CableRecord& Current() {
    Edited[CurrentRecord] = true;
    return Catalogue.records[CurrentRecord];
}

// Forces `v` into [lo, hi] (each bound compared in double precision and
// replaced by its float).
float Force(float v, double lo, float lo_value, double hi, float hi_value) {
    if (v > hi) v = hi_value;
    if (v < lo) v = lo_value;
    return v;
}

// Shows `v` in `f` with `fmt` and returns the number the field now shows.
float ShowAndReadBack(Fl_Input* f, const char* fmt, float v) {
    f->value(FieldNumber(fmt, v));
    return ReadField(f);
}

// A plain parameter: force, show, store.
void Plain(Fl_Input* f, double lo, float lo_value, double hi, float hi_value, const char* fmt,
           float* stored) {
    float v = Force(ReadField(f), lo, lo_value, hi, hi_value);
    *stored = ShowAndReadBack(f, fmt, v);
}

// Puts the names of slots 0..count-1 into the list, with the lines whose
// selection flag is set shown selected.
void ListNames() {
    CableList->clear();
    for (uint32_t i = 0; i < Catalogue.count && i < CATALOGUE_SLOTS; ++i) {
        char name[NAME_SIZE];
        CopyText(name, sizeof name, Catalogue.records[i].name);
        CableList->add(name[0] ? (std::string("@.") + ToUTF8(name)).c_str() : "");
        if (Catalogue.selection[i]) CableList->select(static_cast<int>(i) + 1);
    }
}

}  // namespace

void ShowRecord(int32_t slot) {
    if (slot < 0 || slot >= static_cast<int32_t>(CATALOGUE_SLOTS)) return;
    const CableRecord& r = Catalogue.records[slot];
    char text[NAME_SIZE];
    CopyText(text, sizeof text, r.name);
    NameField->value(ToUTF8(text));
    PlaceCursor(NameField, 0);   // the name's start, not the blanks a send pads it with
    DiameterField->value(FieldNumber("%5.2f", r.diameter));
    SectionField->value(FieldNumber(SectionFormat(r.section), r.section));
    KuField->value(FieldNumber("%5.3f", r.ku));
    RkmField->value(FieldNumber("%8.4f", r.r_per_km));
    RcuField->value(FieldNumber("%7.5f", r.rcu));
    RalField->value(FieldNumber("%7.5f", r.ral));
    CopyText(text, METAL_SIZE, r.metal);
    MetalChoice->value(ToUTF8(AlignRight11(text)));
    TwistField->value(FieldNumber("%5.3f", r.twist));
}

void FillCableList() {
    ForgetEdits(CATALOGUE_SLOTS);
    const uint32_t count = Catalogue.count < CATALOGUE_SLOTS ? Catalogue.count : CATALOGUE_SLOTS;
    for (uint32_t i = 0; i < count; ++i) Catalogue.selection[i] = i == 0;
    ListNames();
    CurrentRecord = 0;
    ShowRecord(0);
}

void ListCallback(Fl_Widget*, void*) {
    for (uint32_t i = 0; i < Catalogue.count && i < CATALOGUE_SLOTS; ++i)
        Catalogue.selection[i] = CableList->selected(static_cast<int>(i) + 1) ? 1 : 0;
    int line = CableList->value();
    if (line < 1 || line > static_cast<int>(Catalogue.count) || line > static_cast<int>(CATALOGUE_SLOTS))
        return;
    CurrentRecord = line - 1;
    ShowRecord(CurrentRecord);
}

void RenameCallback(Fl_Widget*, void*) {
    char name[NAME_SIZE];
    const char* cp = ToCP1251(NameField->value());
    if (std::strlen(cp) > NAME_CHARS) {
        CopyText(name, sizeof name, cp);
        NameField->value(ToUTF8(name));
    } else {
        CopyText(name, sizeof name, cp);
    }
    CopyText(Current().name, NAME_SIZE, name);
    ListNames();
}

void DiameterCallback(Fl_Widget*, void*) {
    float d = Force(ReadField(DiameterField), DIAMETER_MIN, DIAMETER_MIN, DIAMETER_MAX, DIAMETER_MAX);
    Current().diameter = ShowAndReadBack(DiameterField, "%5.2f", d);
    float s = static_cast<float>(((PI * d) * d) / 4.0);
    Current().section = ShowAndReadBack(SectionField, SectionFormat(s), s);
}

void SectionCallback(Fl_Widget*, void*) {
    float s = Force(ReadField(SectionField), SECTION_MIN_EXACT, SECTION_MIN, SECTION_MAX_EXACT,
                    SECTION_MAX);
    Current().section = ShowAndReadBack(SectionField, SectionFormat(s), s);
    float d = static_cast<float>(std::sqrt(static_cast<double>(4.0f * s) / PI));
    Current().diameter = ShowAndReadBack(DiameterField, "%5.2f", d);
}

void KuCallback(Fl_Widget*, void*) { Plain(KuField, KU_MIN, KU_MIN, KU_MAX, KU_MAX, "%5.3f", &Current().ku); }

void RkmCallback(Fl_Widget*, void*) {
    Plain(RkmField, RKM_MIN, RKM_MIN, RKM_MAX, RKM_MAX, "%8.4f", &Current().r_per_km);
}

void RcuCallback(Fl_Widget*, void*) {
    Plain(RcuField, RSPEC_MIN, RSPEC_MIN, RSPEC_MAX, RSPEC_MAX, "%7.5f", &Current().rcu);
}

void RalCallback(Fl_Widget*, void*) {
    Plain(RalField, RSPEC_MIN, RSPEC_MIN, RSPEC_MAX, RSPEC_MAX, "%7.5f", &Current().ral);
}

void TwistCallback(Fl_Widget*, void*) {
    Plain(TwistField, TWIST_MIN, TWIST_MIN, TWIST_MAX, TWIST_MAX, "%5.3f", &Current().twist);
}

// Runs when a metal is picked from the menu and when the field is left
// after typing (not on every key: a blank typed inside a name must stay).
void MetalCallback(Fl_Widget*, void*) {
    // The text without the blanks that right-alignment put before it.
    const char* typed = MetalChoice->value();
    while (*typed == ' ') ++typed;
    char text[256];
    CopyText(text, sizeof text, typed);
    CopyText(Current().metal, METAL_SIZE, ToCP1251(text));
    const char* shown = AlignRight23(text);
    if (std::strcmp(shown, MetalChoice->value()) != 0) MetalChoice->value(shown);
}

bool HasUnsavedEdits() {
    for (bool e : Edited)
        if (e) return true;
    return false;
}

void ForgetSelectedEdits() {
    for (uint32_t i = 0; i < CATALOGUE_SLOTS; ++i)
        if (Catalogue.selection[i]) Edited[i] = false;
}

void ForgetEdits(uint32_t count) {
    for (uint32_t i = 0; i < count && i < CATALOGUE_SLOTS; ++i) Edited[i] = false;
}

bool ConfirmDiscardEdits() { return !HasUnsavedEdits() || AskQuestion(DISCARD_QUESTION); }

void CloseCallback(Fl_Widget*, void*) {
    if (ConfirmDiscardEdits()) MainWindow->hide();
}
