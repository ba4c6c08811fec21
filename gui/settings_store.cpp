// Remembered settings: one table of rows, read at start through the
// widgets' own callbacks, written whenever one of those callbacks runs,
// and given their start values by the window's reset.
#include "settings_store.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Preferences.H>

#include <cstdio>
#include <cstring>
#include <string>

#include "callbacks.h"
#include "catalogue/catnumber.h"
#include "field_text.h"
#include "settings.h"
#include "widgets.h"

namespace {

// Room for any stored value; a longer one is cut short and then fails its
// check.
constexpr int VALUE_SIZE = 64;

struct Store : Fl_Preferences {
    Store() : Fl_Preferences(Fl_Preferences::USER, SETTINGS_VENDOR, SETTINGS_APPLICATION) {}
};

// The stored text of `key`, empty when there is none.
std::string Stored(Store& store, const char* key) {
    char text[VALUE_SIZE];
    store.get(key, text, "", sizeof text);
    return text;
}

// A stored number: one to nine decimal digits and nothing else; -1 for
// any other text.
long PlainNumber(const std::string& text) {
    if (text.empty() || text.size() > 9) return -1;
    long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Sets a widget's text as the user would type it and runs its callback.
template <class W>
void Enter(W* widget, const char* text) {
    widget->value(text);
    widget->do_callback();
}

// How a stored text reaches a setting's widget, and the widget's value
// the store.
enum class Kind {
    Look,          // LookChoice: one of its entries
    RecordCount,   // RecordCountField: a plain number its callback keeps
    PortNumber,    // ManualPortNumber, entered through PortNumberField
    PortMode,      // PortModeChoice: one of its menu entries
    Option         // a check button: "1" on, "0" off
};

// One remembered setting.
struct Remembered {
    const char* key;
    Kind kind;
    Fl_Check_Button* const* option;   // an option's handle (widgets.h); null for the others
    const char* start;                // its value as at start
};

// The remembered settings, in the order they are restored and reset: the
// port number before the mode, since it is entered in mode "РУЧН".
const Remembered REMEMBERED[] = {
    {KEY_LOOK, Kind::Look, nullptr, START_LOOK},
    {KEY_RECORD_COUNT, Kind::RecordCount, nullptr, "100"},
    {KEY_PORT_NUMBER, Kind::PortNumber, nullptr, "0"},
    {KEY_PORT_MODE, Kind::PortMode, nullptr, AUTOMATIC_MODE},
    {KEY_VERIFY_AFTER_SEND, Kind::Option, &VerifyAfterSendCheck, "0"},
    {KEY_COPY_BEFORE_SEND, Kind::Option, &CopyBeforeSendCheck, "1"},
    {KEY_PREVIEW_BEFORE_SEND, Kind::Option, &PreviewBeforeSendCheck, "1"},
};
constexpr size_t REMEMBERED_COUNT = sizeof REMEMBERED / sizeof REMEMBERED[0];

Fl_Widget* WidgetOf(const Remembered& r) {
    switch (r.kind) {
    case Kind::Look:
        return LookChoice;
    case Kind::RecordCount:
        return RecordCountField;
    case Kind::PortNumber:
        return PortNumberField;
    case Kind::PortMode:
        return PortModeChoice;
    case Kind::Option:
        break;
    }
    return *r.option;
}

void RestoreLook(const std::string& look) {
    const int entry = look.empty() ? -1 : LookChoice->find_index(look.c_str());
    if (entry < 0) return;
    LookChoice->value(entry);
    LookChoice->do_callback();
}

void RestoreRecordCount(const std::string& stored) {
    const long n = PlainNumber(stored);
    if (n < 0) return;
    const std::string start = RecordCountField->value();
    Enter(RecordCountField, stored.c_str());
    if (ParseInt(RecordCountField->value()) != n) Enter(RecordCountField, start.c_str());
}

// The number is entered in mode "РУЧН", the only mode that takes one; the
// mode is then put back as it was.
void RestorePortNumber(const std::string& stored) {
    const long n = PlainNumber(stored);
    if (n < 0) return;
    const uint32_t start = ManualPortNumber;
    const std::string mode = PortModeChoice->value();
    Enter(PortModeChoice, MANUAL_MODE);
    Enter(PortNumberField, stored.c_str());
    if (ManualPortNumber != static_cast<uint32_t>(n)) ManualPortNumber = start;
    Enter(PortModeChoice, mode.c_str());
}

// A mode is one of the choice's menu entries.
void RestorePortMode(const std::string& mode) {
    if (!mode.empty() && PortModeChoice->menubutton()->find_index(mode.c_str()) >= 0)
        Enter(PortModeChoice, mode.c_str());
}

// An option is stored as "1" (on) or "0" (off); anything else leaves it
// at its start value.
void RestoreOption(const std::string& stored, Fl_Check_Button* option) {
    const long n = PlainNumber(stored);
    if (n == 0 || n == 1) option->value(static_cast<int>(n));
}

void Restore(Store& store, const Remembered& r) {
    const std::string stored = Stored(store, r.key);
    switch (r.kind) {
    case Kind::Look:
        return RestoreLook(stored);
    case Kind::RecordCount:
        return RestoreRecordCount(stored);
    case Kind::PortNumber:
        return RestorePortNumber(stored);
    case Kind::PortMode:
        return RestorePortMode(stored);
    case Kind::Option:
        return RestoreOption(stored, *r.option);
    }
}

void Save(Store& store, const Remembered& r) {
    char number[16];
    switch (r.kind) {
    case Kind::Look: {
        const char* look = Fl::scheme();
        store.set(r.key, look ? look : "base");
        return;
    }
    case Kind::RecordCount:
        store.set(r.key, ParseInt(RecordCountField->value()));
        return;
    case Kind::PortNumber:
        std::snprintf(number, sizeof number, "%u", ManualPortNumber);
        store.set(r.key, number);
        return;
    case Kind::PortMode:
        store.set(r.key, PortModeChoice->value());
        return;
    case Kind::Option:
        store.set(r.key, (*r.option)->value() ? "1" : "0");
        return;
    }
}

// The start value, given without the saving wrapper.
void Reset(const Remembered& r) {
    switch (r.kind) {
    case Kind::Look:
        return;
    case Kind::RecordCount:
        RecordCountField->value(CountText(static_cast<unsigned>(PlainNumber(r.start))).c_str());
        return;
    case Kind::PortNumber:
        ManualPortNumber = static_cast<uint32_t>(PlainNumber(r.start));
        return;
    case Kind::PortMode:
        PortModeChoice->value(r.start);
        PortModeCallback(PortModeChoice, nullptr);
        return;
    case Kind::Option:
        (*r.option)->value(r.start[0] == '1');
        return;
    }
}

// A row's widget callback as it was before the saving wrapper (null: the
// widget had none of its own), kept for the wrapper to run.
struct OwnCallback {
    const Remembered* row;
    Fl_Callback* own;
    void* own_data;
};
OwnCallback OwnCallbacks[REMEMBERED_COUNT];

void RunAndSave(Fl_Widget* w, void* data) {
    const OwnCallback* c = static_cast<const OwnCallback*>(data);
    if (c->own) c->own(w, c->own_data);
    Store store;
    Save(store, *c->row);
    store.flush();
}

void Remember(OwnCallback& c, const Remembered& row) {
    Fl_Widget* widget = WidgetOf(row);
    Fl_Callback* own = widget->callback();
    c = {&row, own == Fl_Widget::default_callback ? nullptr : own, widget->user_data()};
    widget->callback(RunAndSave, &c);
}

}  // namespace

void RestoreSettings() {
    {
        Store store;
        for (const Remembered& r : REMEMBERED) Restore(store, r);
    }
    for (size_t i = 0; i < REMEMBERED_COUNT; ++i) Remember(OwnCallbacks[i], REMEMBERED[i]);
}

void ResetSettings() {
    for (const Remembered& r : REMEMBERED) Reset(r);
}
