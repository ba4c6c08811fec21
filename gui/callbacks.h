// What the window's widgets run: one callback per user action.
//
// How this works: BuildMainWindow (window.h) attaches these; each runs its
// action to the end on the window loop's thread and ignores its toolkit
// arguments.
#pragma once

#include <FL/Fl_Widget.H>

#include <string>

// Connection (connect.cpp).
void COM_Search(Fl_Widget*, void*);
void COM_EndSession(Fl_Widget*, void*);
// The handshake on the open port, once the line has settled: 0
// identified, 1 no, bad or unexpected reply to the opening frame, 2 to
// CMD_CONTINUE, HANDSHAKE_BUSY when the line never went quiet.  The bytes
// of an earlier session thrown away and the replies with stray bytes are
// logged.  TTYException passes through.
int COM_Handeshake();
// As at start: no handshake met yet.
void ResetConnect();

// Receive, save, load and send (transfer.cpp).  ChooseFileHook, when a
// test sets it, stands in for the file chooser (an empty name: cancelled).
using FileChooser = std::string (*)();
extern FileChooser ChooseFileHook;
extern bool TransferRunning;   // a receive or send is under way
// As at start: no transfer under way, the real file chooser.
void ResetTransfers();
void ReceiveCallback(Fl_Widget*, void*);
void SaveCallback(Fl_Widget*, void*);
void LoadCallback(Fl_Widget*, void*);
void SendCallback(Fl_Widget*, void*);
// "Вернуть как было": the records the last send overwrote, put back
// (undo.h).
void UndoCallback(Fl_Widget*, void*);

// Cable list and parameter panel (panel.cpp).
void ListCallback(Fl_Widget*, void*);
void RenameCallback(Fl_Widget*, void*);
void DiameterCallback(Fl_Widget*, void*);
void SectionCallback(Fl_Widget*, void*);
void KuCallback(Fl_Widget*, void*);
void RkmCallback(Fl_Widget*, void*);
void RcuCallback(Fl_Widget*, void*);
void RalCallback(Fl_Widget*, void*);
void TwistCallback(Fl_Widget*, void*);
void MetalCallback(Fl_Widget*, void*);
// The main window's close button and Escape: ends the program once any
// unsaved edits may be dropped.
void CloseCallback(Fl_Widget*, void*);

// Settings (settings.cpp).
void RecordCountCallback(Fl_Widget*, void*);
void PortModeCallback(Fl_Widget*, void*);
void PortNumberCallback(Fl_Widget*, void*);
