// The toolkit pieces that FLTK 1.3 lacks; with FLTK 1.4 the toolkit's own.
#include "fltk_compat.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <cstring>

#if FL_API_VERSION >= 10400

bool ShowChoice(Fl_Window* over, const char* title, const char* text, const char* no,
                const char* yes, bool return_says_no) {
    if (over) fl_message_position(over);
    fl_message_title(title);
    // Button 1 is the Return button; Escape and the close box give -1 and -2.
    if (return_says_no) return fl_choice_n("%s", yes, no, nullptr, text) == 0;
    return fl_choice("%s", no, yes, nullptr, text) == 1;
}

void ShowAlert(Fl_Window* over, const char* title, const char* text) {
    if (over) fl_message_position(over);
    fl_message_title(title);
    fl_alert("%s", text);
}

#else

namespace {

const char* const LOOKS[] = {"base", "plastic", "gtk+", "gleam"};

void PickLook(Fl_Widget* w, void*) {
    Fl_Choice* c = static_cast<Fl_Choice*>(w);
    const char* look = c->text();
    if (!look) return;
    const char* now = Fl::scheme();
    if (now ? std::strcmp(now, look) == 0 : std::strcmp(look, "base") == 0) return;
    Fl::scheme(look);
}

// Closes the box that holds the button.
void CloseBox(Fl_Widget* w, void*) { w->window()->hide(); }

}  // namespace

Fl_Scheme_Choice::Fl_Scheme_Choice(int x, int y, int w, int h, const char* label)
    : Fl_Choice(x, y, w, h, label) {
    for (const char* look : LOOKS) add(look);
    callback(PickLook);
    init_value();
}

void Fl_Scheme_Choice::init_value() {
    const char* now = Fl::scheme();
    int found = find_index(now ? now : "base");
    value(found >= 0 ? found : 0);
}

int Fl_Scheme_Choice::handle(int event) {
    if (event == FL_SHOW) init_value();
    return Fl_Choice::handle(event);
}

namespace {

// The size of the text area for `text`, at least 200 by 50 pixels.
void MeasureText(const char* text, int* tw, int* th) {
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    *tw = 0;
    *th = 0;
    fl_measure(text, *tw, *th);
    *tw += 8;   // the label is drawn a few pixels in from each side
    if (*tw < 200) *tw = 200;
    if (*th < 50) *th = 50;
}

// The icon with `mark` and the text, inside the box being built; the box
// deletes them with itself.
void AddIconAndText(const char* mark, const char* text, int tw, int th) {
    Fl_Box* icon = new Fl_Box(10, 10, 50, 50, mark);
    icon->box(FL_THIN_UP_BOX);
    icon->labelfont(FL_TIMES_BOLD);
    icon->labelsize(34);
    icon->color(FL_WHITE);
    icon->labelcolor(FL_BLUE);
    Fl_Box* message = new Fl_Box(70, 10, tw, th, text);
    message->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
}

// Shows the finished box modal, centred on `over`, until it is closed.
void RunModal(Fl_Window& box, Fl_Window* over) {
    box.end();
    box.set_modal();
    if (over && over->shown())
        box.position(over->x() + (over->w() - box.w()) / 2, over->y() + (over->h() - box.h()) / 2);
    box.show();
    while (box.shown()) Fl::wait();
}

void SayYes(Fl_Widget* w, void* said_yes) {
    *static_cast<bool*>(said_yes) = true;
    w->window()->hide();
}

}  // namespace

void ShowAlert(Fl_Window* over, const char* title, const char* text) {
    int tw, th;
    MeasureText(text, &tw, &th);
    const int w = tw + 90, h = th + 70;
    Fl_Window box(w, h, title);
    AddIconAndText("!", text, tw, th);
    Fl_Return_Button close(w - 100, h - 35, 90, 25, fl_close);
    close.callback(CloseBox);
    RunModal(box, over);
}

// FLTK 1.3's choice box always makes its middle button the Return button,
// so a question whose Return says `no` is a box of our own: `yes` at the
// left, `no` at the right as the Return button; Escape and the close box
// also say `no`.
bool ShowChoice(Fl_Window* over, const char* title, const char* text, const char* no,
                const char* yes, bool return_says_no) {
    if (!return_says_no) {
        fl_message_title(title);
        return fl_choice("%s", no, yes, nullptr, text) == 1;
    }
    int tw, th;
    MeasureText(text, &tw, &th);
    const int w = tw + 90 < 290 ? 290 : tw + 90, h = th + 70;
    Fl_Window box(w, h, title);
    AddIconAndText("?", text, tw, th);
    bool said_yes = false;
    Fl_Button yes_button(w - 200, h - 35, 90, 25, yes);
    yes_button.callback(SayYes, &said_yes);
    Fl_Return_Button no_button(w - 100, h - 35, 90, 25, no);
    no_button.callback(CloseBox);
    RunModal(box, over);
    return said_yes;
}

#endif
