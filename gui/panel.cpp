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

#include "callbacks.h"
#include "catalogue/catnumber.h"
#include "catalogue/record.h"
#include "catalogue_state.h"
#include "field_text.h"
#include "widgets.h"
#include "worklog.h"

CableCatalogue Catalogue;
int32_t CurrentRecord = 0;
WindowSlots Slots;

namespace {

const char DISCARD_QUESTION[] = "Изменения не сохранены в файл и не переданы в прибор. Продолжить?";

constexpr double PI = 3.141592653589793;

// The field's number, read the way atof reads it but with a decimal comma
// taken as well as a point, as a 32-bit float.
float ReadField(const Fl_Input* f) { return static_cast<float>(ParseNumber(f->value())); }

void ListNames();

// The slot that edits go to, marked as edited and as holding data.  The
// first data the catalogue holds brings its lines into the list, so that
// the list shows what a send would write.
CableRecord& Current() {
    Slots.edited[CurrentRecord] = true;
    if (!Slots.filled[CurrentRecord]) {
        Slots.filled[CurrentRecord] = 1;
        if (static_cast<uint32_t>(CableList->size()) != Catalogue.count) ListNames();
    }
    return Catalogue.records[CurrentRecord];
}

// The field's number forced into the bounds of parameter `id`; a number
// the rule refuses leaves the value the record holds.
float ForcedField(const Fl_Input* f, ParamId id) {
    const ParamSpec& p = PARAMS[id];
    float v = ReadField(f);
    if (ForceIntoRange(&v, p.lo, p.hi) == Forced::Refused) v = Current().*p.field;
    return v;
}

// Shows `v` of parameter `id` in its format.
std::string ParamText(ParamId id, float v) {
    return FieldNumber(ParamFormat(PARAMS[id], v), v);
}

// Shows `v` of parameter `id` in `f` and returns the number the field now
// shows.
float ShowAndReadBack(Fl_Input* f, ParamId id, float v) {
    f->value(ParamText(id, v).c_str());
    return ReadField(f);
}

// A plain parameter: force, show, store.
void Plain(Fl_Input* f, ParamId id) {
    float v = ForcedField(f, id);
    Current().*PARAMS[id].field = ShowAndReadBack(f, id, v);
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

void ListCatalogue() { ListNames(); }

void StartCatalogue(uint32_t count) {
    std::memset(&Catalogue, 0, sizeof Catalogue);
    std::memset(&Slots, 0, sizeof Slots);
    Catalogue.count = Slots.download = count;
    CurrentRecord = 0;
    CableList->clear();
}

void ShowRecord(int32_t slot) {
    if (slot < 0 || slot >= static_cast<int32_t>(CATALOGUE_SLOTS)) return;
    const CableRecord& r = Catalogue.records[slot];
    char text[NAME_SIZE];
    CopyText(text, sizeof text, r.name);
    NameField->value(ToUTF8(text).c_str());
    PlaceCursor(NameField, 0);   // the name's start, not the blanks a send pads it with
    DiameterField->value(ParamText(PARAM_DIAMETER, r.diameter).c_str());
    SectionField->value(ParamText(PARAM_SECTION, r.section).c_str());
    KuField->value(ParamText(PARAM_KU, r.ku).c_str());
    RkmField->value(ParamText(PARAM_RKM, r.r_per_km).c_str());
    RcuField->value(ParamText(PARAM_RCU, r.rcu).c_str());
    RalField->value(ParamText(PARAM_RAL, r.ral).c_str());
    CopyText(text, METAL_SIZE, r.metal);
    MetalChoice->value(ToUTF8(AlignRight11(text).c_str()).c_str());
    TwistField->value(ParamText(PARAM_TWIST, r.twist).c_str());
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
    const std::string cp = ToCP1251(NameField->value());
    CopyText(name, sizeof name, cp.c_str());
    if (cp.size() > NAME_CHARS) NameField->value(ToUTF8(name).c_str());
    CopyText(Current().name, NAME_SIZE, name);
    ListCatalogue();
}

void DiameterCallback(Fl_Widget*, void*) {
    float d = ForcedField(DiameterField, PARAM_DIAMETER);
    Current().diameter = ShowAndReadBack(DiameterField, PARAM_DIAMETER, d);
    float s = static_cast<float>(((PI * d) * d) / 4.0);
    Current().section = ShowAndReadBack(SectionField, PARAM_SECTION, s);
}

void SectionCallback(Fl_Widget*, void*) {
    float s = ForcedField(SectionField, PARAM_SECTION);
    Current().section = ShowAndReadBack(SectionField, PARAM_SECTION, s);
    float d = static_cast<float>(std::sqrt(static_cast<double>(4.0f * s) / PI));
    Current().diameter = ShowAndReadBack(DiameterField, PARAM_DIAMETER, d);
}

void KuCallback(Fl_Widget*, void*) { Plain(KuField, PARAM_KU); }
void RkmCallback(Fl_Widget*, void*) { Plain(RkmField, PARAM_RKM); }
void RcuCallback(Fl_Widget*, void*) { Plain(RcuField, PARAM_RCU); }
void RalCallback(Fl_Widget*, void*) { Plain(RalField, PARAM_RAL); }
void TwistCallback(Fl_Widget*, void*) { Plain(TwistField, PARAM_TWIST); }

// Runs when a metal is picked from the menu and when the field is left
// after typing (not on every key: a blank typed inside a name must stay).
void MetalCallback(Fl_Widget*, void*) {
    // The text without the blanks that right-alignment put before it.
    const char* typed = MetalChoice->value();
    while (*typed == ' ') ++typed;
    char text[256];
    CopyText(text, sizeof text, typed);
    CopyText(Current().metal, METAL_SIZE, ToCP1251(text).c_str());
    const std::string shown = AlignRight23(text);
    if (std::strcmp(shown.c_str(), MetalChoice->value()) != 0) MetalChoice->value(shown.c_str());
}

bool HasUnsavedEdits() {
    for (bool e : Slots.edited)
        if (e) return true;
    return false;
}

void ForgetSelectedEdits() {
    for (uint32_t i = 0; i < CATALOGUE_SLOTS; ++i)
        if (Catalogue.selection[i]) Slots.edited[i] = false;
}

void ForgetEdits(uint32_t count) {
    for (uint32_t i = 0; i < count && i < CATALOGUE_SLOTS; ++i) Slots.edited[i] = false;
}

uint32_t CountMarked(const SlotMarks& marks, uint32_t count) {
    uint32_t marked = 0;
    for (uint32_t i = 0; i < count && i < CATALOGUE_SLOTS; ++i) marked += marks[i] ? 1 : 0;
    return marked;
}

uint32_t MarkedSpan(const SlotMarks& marks, uint32_t count) {
    uint32_t span = 0;
    for (uint32_t i = 0; i < count && i < CATALOGUE_SLOTS; ++i)
        if (marks[i]) span = i + 1;
    return span;
}

void ForgetSentEdits(const SlotMarks& sent) {
    for (uint32_t i = 0; i < CATALOGUE_SLOTS; ++i)
        if (sent[i]) Slots.edited[i] = false;
}

bool ConfirmDiscardEdits() { return !HasUnsavedEdits() || AskQuestion(DISCARD_QUESTION); }

bool ConfirmDiscardEditsIn(const SlotMarks& slots, uint32_t count) {
    for (uint32_t i = 0; i < count && i < CATALOGUE_SLOTS; ++i)
        if (slots[i] && Slots.edited[i]) return AskQuestion(DISCARD_QUESTION);
    return true;
}

void CloseCallback(Fl_Widget*, void*) {
    if (ConfirmDiscardEdits()) MainWindow->hide();
}
