// The window from the keyboard: the focus ring, tab rows and buttons that
// keys reach, and the window's keys.
#include "keyboard.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Amber: seen on the dark pages, the grey buttons and the white fields
// alike.
const Fl_Color FOCUS_COLOR = fl_rgb_color(255, 190, 0);

std::vector<FocusWindow*> FocusWindows;
// Where the ring was after the last event: the widget that had the focus
// and, for a tab row, its chosen page.  Only compared, never used (either
// may be gone).
struct RingPlace {
    const Fl_Widget* focus = nullptr;
    const Fl_Widget* page = nullptr;
    bool operator!=(const RingPlace& o) const { return focus != o.focus || page != o.page; }
};
RingPlace RingSeen;

struct FlowKey {
    int key;
    Fl_Button* button;
};
std::vector<FlowKey> FlowKeys;
Fl_Tabs* MainTabs = nullptr;
void (*HelpAction)() = nullptr;

bool NoModifiers() { return !Fl::event_state(FL_SHIFT | FL_CTRL | FL_ALT | FL_META); }

// Tab or Shift+Tab, without Ctrl, Alt or Meta.
bool TabKey() { return Fl::event_key() == FL_Tab && !Fl::event_state(FL_CTRL | FL_ALT | FL_META); }

int WindowKeys(int event);

RingPlace RingNow() {
    RingPlace now;
    now.focus = Fl::focus();
    if (Fl_Tabs* tabs = dynamic_cast<Fl_Tabs*>(Fl::focus())) now.page = tabs->value();
    return now;
}

// Runs each event as the toolkit would, the window's keys first (no widget
// may take them), then redraws the windows when the ring has moved (to
// another widget, or to another tab of the row that has the focus): the
// whole window, so that no trace of the old ring stays where the widgets
// below it do not paint.
int DispatchAndFollowFocus(int event, Fl_Window* window) {
    const int used = WindowKeys(event) || Fl::handle_(event, window);
    const RingPlace now = RingNow();
    if (now != RingSeen) {
        RingSeen = now;
        for (FocusWindow* w : FocusWindows) w->redraw();
    }
    return used;
}

// Shows every page that holds `w`, in every tab row above it.
void ShowPagesOf(Fl_Widget* w) {
    for (; w->parent(); w = w->parent()) {
        Fl_Tabs* tabs = dynamic_cast<Fl_Tabs*>(w->parent());
        if (tabs && tabs->value() != w) tabs->value(w);
    }
}

// A flow's key: the button shown, given the focus (a field being edited
// takes its value) and pressed.  An inactive button (a transfer under way)
// is left alone.
int Press(Fl_Button* button) {
    if (!button->active_r()) return 1;
    // The focus leaves first: a field takes its value when it loses the
    // focus, and a page hidden under it would drop the focus silently.
    Fl::focus(nullptr);
    ShowPagesOf(button);
    button->take_focus();
    button->do_callback();
    return 1;
}

// The main tab row `step` tabs on (-1: back), with the focus on it.
int NextTab(int step) {
    if (!MainTabs || MainTabs->children() == 0) return 0;
    const int n = MainTabs->children();
    int i = MainTabs->find(MainTabs->value());
    if (i >= n) i = 0;
    // The focus first (a field being edited takes its value), then the tab.
    static_cast<Fl_Widget*>(MainTabs)->take_focus();
    MainTabs->value(MainTabs->child((i + step + n) % n));
    MainTabs->redraw();
    return 1;
}

// The window's keys.  None while a box is open: its keys are its own.
int WindowKeys(int event) {
    if (event != FL_KEYBOARD || Fl::modal() || Fl::grab()) return 0;
    const int key = Fl::event_key();
    if (NoModifiers()) {
        if (key == FL_F + 1 && HelpAction) {
            HelpAction();
            return 1;
        }
        for (const FlowKey& k : FlowKeys)
            if (k.key == key) return Press(k.button);
        return 0;
    }
    if (!Fl::event_state(FL_CTRL) || Fl::event_state(FL_ALT | FL_META)) return 0;
    const bool shift = Fl::event_state(FL_SHIFT) != 0;
    if (key == FL_Tab) return NextTab(shift ? -1 : 1);
    if (key == FL_Page_Down && !shift) return NextTab(1);
    if (key == FL_Page_Up && !shift) return NextTab(-1);
    return 0;
}

// The area the ring goes round for the focused widget `w`.
void RingArea(Fl_Widget* w, int* x, int* y, int* width, int* height) {
    if (KeyTabs* tabs = dynamic_cast<KeyTabs*>(w)) {
        tabs->ChosenTabArea(x, y, width, height);
        return;
    }
    *x = w->x();
    *y = w->y();
    *width = w->w();
    *height = w->h();
}

}  // namespace

FocusWindow::FocusWindow(int w, int h, const char* title) : Fl_Double_Window(w, h, title) {
    FocusWindows.push_back(this);
}

FocusWindow::~FocusWindow() {
    FocusWindows.erase(std::remove(FocusWindows.begin(), FocusWindows.end(), this), FocusWindows.end());
}

void FocusWindow::draw() {
    Fl_Double_Window::draw();
    Fl_Widget* focus = Fl::focus();
    if (!focus || focus == this || focus->window() != this || !focus->visible_r()) return;
    int x, y, w, h;
    RingArea(focus, &x, &y, &w, &h);
    fl_color(FOCUS_COLOR);
    for (int i = 1; i <= FOCUS_RING_WIDTH; ++i) fl_rect(x - i, y - i, w + 2 * i, h + 2 * i);
}

int KeyTabs::handle(int event) {
    const bool back = Fl::event_state(FL_SHIFT) != 0;
    switch (event) {
    case FL_FOCUS:
        if (!Fl::visible_focus()) return Fl_Tabs::handle(event);
        // Shift+Tab from the control after the row comes into the page, at
        // its last control; anything else stops at the row.
        if (Fl::event() == FL_KEYBOARD && TabKey() && back && value() && value()->take_focus()) return 1;
        redraw_tabs();
        return 1;
    case FL_UNFOCUS:
        redraw_tabs();
        return 1;
    case FL_KEYBOARD:
        if (Fl::focus() == this) {
            if (TabKey() && !back) {
                if (value() && value()->take_focus()) return 1;
                return 0;
            }
            // The top row wraps round: Shift+Tab goes to the page's last
            // control.
            if (TabKey() && back) return !parent() || !parent()->as_window() ? 0 : value() && value()->take_focus();
            return Fl_Tabs::handle(event);   // Left and Right choose the tab
        }
        // The focus is in the page, and the page had no control to move to.
        if (TabKey() && (back || (parent() && parent()->as_window()))) {
            Fl::focus(this);
            redraw_tabs();
            return 1;
        }
        // Arrow keys move between the page's controls only.
        if (Fl::event_key() == FL_Left || Fl::event_key() == FL_Right) return 0;
        return Fl_Tabs::handle(event);
    default:
        return Fl_Tabs::handle(event);
    }
}

void KeyTabs::ChosenTabArea(int* x, int* y, int* w, int* h) {
    // The row's height: from the top to the pages.
    const Fl_Widget* page = value();
    const int row = page ? page->y() - this->y() : 0;
    *y = this->y();
    *h = row > 0 ? row : 0;
    *x = this->x();
    *w = 0;
    if (!page) return;
    // The tab is where a click would choose the page.
    const int middle = this->y() + *h / 2;
    int from = -1, to = -1;
    for (int px = this->x(); px < this->x() + this->w(); ++px) {
        if (which(px, middle) != page) continue;
        if (from < 0) from = px;
        to = px;
    }
    if (from < 0) return;
    *x = from;
    *w = to - from + 1;
}

int KeyButton::handle(int event) {
    if (event == FL_KEYBOARD && Fl::focus() == this &&
        (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) && NoModifiers()) {
        do_callback();
        return 1;
    }
    return Fl_Button::handle(event);
}

void AddFlowKey(int key, Fl_Button* button) { FlowKeys.push_back({key, button}); }

void SetHelpKey(void (*action)()) { HelpAction = action; }

void UseKeyboard(Fl_Tabs* main_tabs) {
    MainTabs = main_tabs;
    Fl::event_dispatch(DispatchAndFollowFocus);
}

const char* KeyName(int key) {
    static char name[8];
    if (key > FL_F && key <= FL_F_Last) {
        std::snprintf(name, sizeof name, "F%d", key - FL_F);
        return name;
    }
    return "";
}
