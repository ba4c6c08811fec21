// Remembered settings: the look, the record count, the port mode, the
// manual port number and the three send options kept from one run of the
// window program to the next.
//
// How this works: the values live in the toolkit's preferences store for
// the user (Fl_Preferences, user scope, vendor SETTINGS_VENDOR, application
// SETTINGS_APPLICATION), each as text under its own key.  FLTK puts that
// file under $XDG_CONFIG_HOME or $HOME/.config (FLTK 1.4; an existing
// $HOME/.fltk folder of the vendor is still used) or $HOME/.fltk (FLTK
// 1.3), and under the user's application data folder on Windows.
//
// The settings are the rows of one table (settings_store.cpp): each row
// names its key, its widget or value, and the value a start gives it, and
// its kind says how the stored text reaches the widget.  Restore, save and
// reset go over the rows in order, so adding a setting of a kind that
// exists is adding one row.
//
// RestoreSettings runs once, after the window is built and before it is
// shown.  It hands each stored value to its widget the way typed input
// arrives: the widget's text is set and the widget's own callback runs, so
// the same forcing rules apply.  A value is kept only if that callback left
// it as stored; a value that is missing, not a plain number, out of its
// range (the callback forced it) or not one of the widget's choices puts
// the widget back to its start value, each setting on its own (an option
// is kept only as "0" or "1").  Then it wraps the callbacks of the rows'
// widgets so that each, after doing its work (an option has none of its
// own), writes its one setting to the store at once: a change is saved
// when it is made, and a run that ends abnormally loses none.  A value that
// another flow writes into a widget without its callback (a loaded file's
// line count in the record count field) is not saved.  A store that cannot
// be written is not reported; the next run then starts with the values
// last saved, or as designed.  ResetSettings gives every row its
// start value without saving it (the look excepted: it is the whole
// program's, chosen once before the window is built).
#pragma once

// Where the values are kept, and their keys.
inline constexpr char SETTINGS_VENDOR[] = "vistemar";
inline constexpr char SETTINGS_APPLICATION[] = "Vist_Link";
inline constexpr char KEY_LOOK[] = "look";
inline constexpr char KEY_RECORD_COUNT[] = "record_count";
inline constexpr char KEY_PORT_MODE[] = "port_mode";
inline constexpr char KEY_PORT_NUMBER[] = "port_number";
inline constexpr char KEY_VERIFY_AFTER_SEND[] = "verify_after_send";
inline constexpr char KEY_COPY_BEFORE_SEND[] = "copy_before_send";
inline constexpr char KEY_PREVIEW_BEFORE_SEND[] = "preview_before_send";

// The look the program starts with before any is stored.
inline constexpr char START_LOOK[] = "gtk+";

// Gives the widgets the stored values and saves every later change.  Call
// once, after BuildMainWindow.
void RestoreSettings();
// The settings as at start, every remembered one but the look: a record
// count of 100 (the catalogue then takes it, catalogue_state.h), automatic
// port search, no manual port number, the preview of a send's changes and
// the copy before it on (so that a send can be undone), the check off.
// Nothing is saved.
void ResetSettings();
