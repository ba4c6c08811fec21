// The main window: the one call that builds it, the window itself, the
// field font and the log's display.
//
// How this works: BuildMainWindow creates every widget once, in a fixed
// order, and fills the handles that other files may use: the window here,
// the log's display and buffers here (the work log writes into them), and
// the fields, buttons and bars the callbacks read and change in widgets.h.
// Frames, tab pages, labels and range texts are the builder's own and no
// other file can reach them.  Nothing ever deletes a widget or clears a
// handle.
#pragma once

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

// The log display: a text display that knows whether its last line is in
// view, so that new entries can be followed without pulling a reader who
// has scrolled up away from the line being read.
class LogView : public Fl_Text_Display {
public:
    LogView(int x, int y, int w, int h) : Fl_Text_Display(x, y, w, h) {}
    // Is the last line of the text in view?
    bool AtEnd() const { return mTopLineNum + mNVisibleLines - 1 >= mNBufferLines; }
    // The number of the line at the top of the view (from 1).
    int TopLine() const { return mTopLineNum; }
    // Brings the last line into view, at the bottom.
    void ShowEnd();
};

// Font slot that fields show their text in, and its size.
constexpr Fl_Font FIELD_FONT = 13;
constexpr Fl_Fontsize FIELD_SIZE = 14;

// Creates the main window and every widget in it, after giving the
// toolkit its Russian texts (toolkit_texts.h), and ends with
// ResetWindowState.
void BuildMainWindow();

// Brings everything the window keeps back to how a start leaves it: no
// session, an empty catalogue of 100 records with the list empty, the
// settings at their start values (automatic search, no port number, the
// preview and the copy on, the check off), empty bars, a new work log, no
// send to undo and no transfer under way.  Each window test begins with it.
void ResetWindowState();

extern Fl_Double_Window* MainWindow;
// The "Протокол" tab's display and its text and style buffers.
extern LogView* LogDisplay;
extern Fl_Text_Buffer* LogBuffer;
extern Fl_Text_Buffer* LogStyleBuffer;
