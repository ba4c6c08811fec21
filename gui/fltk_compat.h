// The few toolkit pieces this program needs that FLTK 1.3 lacks.
//
// How this works: with FLTK 1.4 (FL_API_VERSION 10400 and later) the names
// below are the toolkit's own: Fl_Scheme_Choice, and message boxes with a
// title and a position (fl_message_title, fl_message_position, fl_alert).
// With FLTK 1.3 this layer supplies them: a look chooser built on
// Fl_Choice, and a small modal box of its own, centred on a given window,
// with the "!" icon, the text and a "Close" button, and the same box with
// "?" for a question whose Return button says no.  The program calls
// only ShowAlert, ShowChoice, PlaceCursor and Fl_Scheme_Choice, so it
// builds unchanged on both.  Other questions are the toolkit's own choice box
// on both; FLTK 1.3 cannot place it, so there it opens where the toolkit
// puts it.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Window.H>

#if FL_API_VERSION >= 10400
#include <FL/Fl_Scheme_Choice.H>
#else
#include <FL/Fl_Choice.H>

// The toolkit's look chooser: lists the looks, shows the current one and
// switches the whole program to the one picked.
class Fl_Scheme_Choice : public Fl_Choice {
public:
    Fl_Scheme_Choice(int x, int y, int w, int h, const char* label = nullptr);
    // Selects the entry of the look now in use.
    void init_value();
    int handle(int event) override;
};
#endif

// Shows a modal alert box titled `title` with `text`, centred on `over`
// (or where the system puts it when `over` is null), and returns when the
// user has closed it.
void ShowAlert(Fl_Window* over, const char* title, const char* text);

// Shows the toolkit's modal choice box titled `title` with `text` and two
// buttons, centred on `over` where the toolkit can.  Escape and closing the
// box pick `no`.  Return picks `yes` (`no` at the right, `yes` beside it),
// or with `return_says_no` it picks `no` (then `yes` at the right, `no`
// beside it; FLTK 1.3's choice box has no such layout, so there it is a
// box of this layer's own, `no` at the right).  Returns true for `yes`.
bool ShowChoice(Fl_Window* over, const char* title, const char* text, const char* no,
                const char* yes, bool return_says_no = false);

// Puts the text cursor of `field` at byte `pos`, with nothing selected.
inline void PlaceCursor(Fl_Input_* field, int pos) {
#if FL_API_VERSION >= 10400
    field->insert_position(pos);
#else
    field->position(pos);
#endif
}
