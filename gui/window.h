// The main window: the one call that builds it, the one that brings it
// back to how a start leaves it, and the field font.
//
// How this works: BuildMainWindow creates every widget once, in a fixed
// order, and fills the handles that other files may use: the log's display
// and buffers in worklog.h (the work log writes into them), and the window
// and the fields, buttons and bars the callbacks read and change in
// widgets.h.  Frames, tab pages, labels and range texts are the builder's
// own and no other file can reach them.  Nothing ever deletes a widget or clears a
// handle.
#pragma once

#include <FL/Enumerations.H>

// Font slot that fields show their text in, and its size.
constexpr Fl_Font FIELD_FONT = 13;
constexpr Fl_Fontsize FIELD_SIZE = 14;

// Creates the main window and every widget in it, after giving the
// toolkit its Russian texts (toolkit_texts.h), and ends with
// ResetWindowState.
void BuildMainWindow();

// Brings everything the window keeps back to how a start leaves it, each
// file's state by that file's own reset: no session and no ports
// discovered, an empty catalogue of 100 records with the list empty, the
// settings at their start values (automatic search, no port number, the
// preview and the copy on, the check off), empty bars, a new work log, no
// records read before a send and no copy, no send to undo, no transfer
// under way, and the real boxes, questions and file chooser.  Each window
// test begins with it, then puts its own stand-ins for the boxes.
void ResetWindowState();
