// The window from the keyboard: a focus that can be seen, tab rows that
// take the focus, buttons that Return presses, and the keys of the main
// flows.
//
// How this works: the windows of the program are FocusWindows, which draw
// a ring round the widget that has the keyboard focus (round a whole
// chooser when the focus is in its field, round the chosen tab of a tab
// row), on top of the toolkit's own faint marks.  UseKeyboard installs the
// toolkit's event dispatch with a step after every event: when the focus
// has moved, every FocusWindow is redrawn, so no ring is left behind.  A
// KeyTabs is a tab row that Tab stops at: Left and Right then choose the
// tab, Tab goes on into the chosen page and Shift+Tab from the page's first
// control comes back to the row.  Read-only fields are left out of the Tab
// order (a click still selects their text).  A KeyButton is pressed by
// Return as well as Space when it has the focus, so the focus shows what
// Return will do.
//
// The keys of the main flows are keys of the whole window (AddFlowKey),
// taken before any widget sees them: each shows the pages that hold its button, moves the focus to the button
// (a field being edited takes its value on the way, as on a click) and
// presses it, unless the button is inactive (a transfer under way) or a
// box is open.  Ctrl+Tab and Ctrl+Page Down go to the next tab of the main
// tab row, Ctrl+Shift+Tab and Ctrl+Page Up to the one before.  F1 runs the
// help action (SetHelpKey: the window opens the user's guide), with the
// same exceptions as a flow key.  Escape closes the window (the toolkit's
// own behaviour, kept).
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Tabs.H>

// A window that draws a ring round the widget with the keyboard focus.
class FocusWindow : public Fl_Double_Window {
public:
    FocusWindow(int w, int h, const char* title = nullptr);
    ~FocusWindow() override;
    FocusWindow(const FocusWindow&) = delete;
    FocusWindow& operator=(const FocusWindow&) = delete;
    void draw() override;
};

// A tab row that the focus stops at (see above).
class KeyTabs : public Fl_Tabs {
public:
    KeyTabs(int x, int y, int w, int h) : Fl_Tabs(x, y, w, h) {}
    int handle(int event) override;
    // The area of the chosen tab's label, in window coordinates.
    void ChosenTabArea(int* x, int* y, int* w, int* h);
};

// A button that Return presses too, while it has the focus.
class KeyButton : public Fl_Button {
public:
    KeyButton(int x, int y, int w, int h, const char* label = nullptr) : Fl_Button(x, y, w, h, label) {}
    int handle(int event) override;
};

// The ring's colour and width.
constexpr int FOCUS_RING_WIDTH = 2;

// Makes `key` (an FLTK key code, no modifier) press `button` from anywhere
// in the main window.
void AddFlowKey(int key, Fl_Button* button);
// Makes F1 run `action` from anywhere in the main window.
void SetHelpKey(void (*action)());
// Installs the focus tracking and the window's keys; `main_tabs` is the tab
// row that Ctrl+Tab and Ctrl+Page Up / Page Down move along.
void UseKeyboard(Fl_Tabs* main_tabs);
// The key names the window's texts use: "F2" for FL_F + 2.
const char* KeyName(int key);
