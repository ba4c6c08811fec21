// Remembered settings: read at start through the widgets' own callbacks,
// written whenever one of those callbacks runs.
#include "settings_store.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Preferences.H>

#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/catnumber.h"
#include "settings.h"
#include "widgets.h"

namespace {

// The port mode in which the port number field takes a number.
const char MANUAL_MODE[] = "РУЧН";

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

void RestoreLook(Store& store) {
    const std::string look = Stored(store, KEY_LOOK);
    const int entry = look.empty() ? -1 : LookChoice->find_index(look.c_str());
    if (entry < 0) return;
    LookChoice->value(entry);
    LookChoice->do_callback();
}

void RestoreRecordCount(Store& store) {
    const std::string stored = Stored(store, KEY_RECORD_COUNT);
    const long n = PlainNumber(stored);
    if (n < 0) return;
    const std::string start = RecordCountField->value();
    Enter(RecordCountField, stored.c_str());
    if (ParseInt(RecordCountField->value()) != n) Enter(RecordCountField, start.c_str());
}

// The number is entered in mode "РУЧН", the only mode that takes one; the
// mode itself is restored afterwards.
void RestorePortNumber(Store& store) {
    const std::string stored = Stored(store, KEY_PORT_NUMBER);
    const long n = PlainNumber(stored);
    if (n < 0) return;
    const uint32_t start = ManualPortNumber;
    Enter(PortModeChoice, MANUAL_MODE);
    Enter(PortNumberField, stored.c_str());
    if (ManualPortNumber != static_cast<uint32_t>(n)) ManualPortNumber = start;
}

// A mode is one of the choice's menu entries.
void RestorePortSettings(Store& store) {
    const std::string start = PortModeChoice->value();
    RestorePortNumber(store);
    const std::string mode = Stored(store, KEY_PORT_MODE);
    const bool known = !mode.empty() && PortModeChoice->menubutton()->find_index(mode.c_str()) >= 0;
    Enter(PortModeChoice, known ? mode.c_str() : start.c_str());
}

// An option is stored as "1" (on) or "0" (off); anything else leaves it
// at its start value.
void RestoreOption(Store& store, const char* key, Fl_Check_Button* option) {
    const long n = PlainNumber(Stored(store, key));
    if (n == 0 || n == 1) option->value(static_cast<int>(n));
}

void SaveOption(Store& store, const char* key, const Fl_Check_Button* option) {
    store.set(key, option->value() ? "1" : "0");
}

void SaveVerify(Store& store) { SaveOption(store, KEY_VERIFY_AFTER_SEND, VerifyAfterSendCheck); }
void SaveCopy(Store& store) { SaveOption(store, KEY_COPY_BEFORE_SEND, CopyBeforeSendCheck); }
void SavePreview(Store& store) { SaveOption(store, KEY_PREVIEW_BEFORE_SEND, PreviewBeforeSendCheck); }

void SaveLook(Store& store) {
    const char* look = Fl::scheme();
    store.set(KEY_LOOK, look ? look : "base");
}

void SaveRecordCount(Store& store) {
    store.set(KEY_RECORD_COUNT, ParseInt(RecordCountField->value()));
}

void SavePortMode(Store& store) { store.set(KEY_PORT_MODE, PortModeChoice->value()); }

void SavePortNumber(Store& store) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", ManualPortNumber);
    store.set(KEY_PORT_NUMBER, text);
}

// A widget whose callback is followed by saving its setting.
struct Remembered {
    Fl_Widget* widget;
    void (*save)(Store&);
    Fl_Callback* own;
    void* own_data;
};
Remembered RememberedSettings[7];

void RunAndSave(Fl_Widget* w, void* data) {
    const Remembered* r = static_cast<const Remembered*>(data);
    r->own(w, r->own_data);
    Store store;
    r->save(store);
    store.flush();
}

void Remember(Remembered& r, Fl_Widget* widget, void (*save)(Store&)) {
    r = {widget, save, widget->callback(), widget->user_data()};
    widget->callback(RunAndSave, &r);
}

}  // namespace

void RestoreSettings() {
    {
        Store store;
        RestoreLook(store);
        RestoreRecordCount(store);
        RestorePortSettings(store);
        RestoreOption(store, KEY_VERIFY_AFTER_SEND, VerifyAfterSendCheck);
        RestoreOption(store, KEY_COPY_BEFORE_SEND, CopyBeforeSendCheck);
        RestoreOption(store, KEY_PREVIEW_BEFORE_SEND, PreviewBeforeSendCheck);
    }
    Remember(RememberedSettings[0], LookChoice, SaveLook);
    Remember(RememberedSettings[1], RecordCountField, SaveRecordCount);
    Remember(RememberedSettings[2], PortModeChoice, SavePortMode);
    Remember(RememberedSettings[3], PortNumberField, SavePortNumber);
    Remember(RememberedSettings[4], VerifyAfterSendCheck, SaveVerify);
    Remember(RememberedSettings[5], CopyBeforeSendCheck, SaveCopy);
    Remember(RememberedSettings[6], PreviewBeforeSendCheck, SavePreview);
}
