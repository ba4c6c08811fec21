// The window program: its widgets, its process-wide state and the
// callbacks that the widgets run.
//
// How this works: BuildMainWindow creates every widget once, in a fixed
// order, and fills the handles below; nothing ever deletes a widget or
// clears a handle.  Each user action runs to its end inside one callback
// on the window loop's thread.  The callbacks ignore their toolkit
// arguments and work on the handles and on the state here: the one serial
// port, the instrument's identity, the catalogue (catalogue/record.h), the
// current record and the settings.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include <cstdint>
#include <string>

#include "catalogue/catfile.h"
#include "catalogue/record.h"
#include "devlink/exchange.h"
#include "devlink/tty.h"
#include "fltk_compat.h"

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

// The window's catalogue: what the list shows and a send sends.
extern CableCatalogue Catalogue;

// --- Widgets ---------------------------------------------------------------
extern Fl_Double_Window* MainWindow;
extern Fl_Tabs* MainTabs;
extern Fl_Group* ConnectionTab;
extern Fl_Group* ConnectionFrame;
extern Fl_Output* PortField;
extern Fl_Button* SearchButton;
extern Fl_Output* IdentityField;
extern Fl_Button* EndButton;
extern Fl_Group* CableFrame;
extern Fl_Group* ListGroup;
extern Fl_Input* NameField;
extern Fl_Multi_Browser* CableList;
extern Fl_Button* RenameButton;
extern Fl_Group* ParameterGroup;
extern Fl_Input* DiameterField;
extern Fl_Input* SectionField;
extern Fl_Input* KuField;
extern Fl_Input* RkmField;
extern Fl_Input* RcuField;
extern Fl_Input* RalField;
extern Fl_Input* TwistField;
extern Fl_Input_Choice* MetalChoice;
extern Fl_Tabs* TransferTabs;
extern Fl_Group* ReceivePage;
extern Fl_Progress* ReceiveProgress;
extern Fl_Button* ReceiveButton;
extern Fl_Button* SaveButton;
extern Fl_Group* SendPage;
extern Fl_Progress* SendProgress;
extern Fl_Button* LoadButton;
extern Fl_Button* SendButton;
extern Fl_Group* LogTab;
extern Fl_Group* LogFrame;
extern LogView* LogDisplay;
extern Fl_Text_Buffer* LogBuffer;
extern Fl_Text_Buffer* LogStyleBuffer;
extern Fl_Group* SettingsTab;
extern Fl_Group* GeneralFrame;
extern Fl_Scheme_Choice* LookChoice;
extern Fl_Input* RecordCountField;
extern Fl_Input_Choice* PortModeChoice;
extern Fl_Input* PortNumberField;
extern Fl_Check_Button* VerifyAfterSendCheck;   // "Проверять после передачи"
extern Fl_Check_Button* CopyBeforeSendCheck;    // "Сохранять копию прибора перед передачей"
extern Fl_Group* RangesFrame;
extern Fl_Output* DiameterRange;
extern Fl_Output* SectionRange;
extern Fl_Output* KuRange;
extern Fl_Output* RkmRange;
extern Fl_Output* RcuRange;
extern Fl_Output* RalRange;
extern Fl_Output* TwistRange;
extern Fl_Group* HelpTab;
extern Fl_Group* HelpFrame;
extern Fl_Text_Display* HelpDisplay;
extern Fl_Text_Buffer* HelpBuffer;
extern Fl_Text_Buffer* HelpStyleBuffer;

// Font slot that fields show their text in, and its size.
constexpr Fl_Font FIELD_FONT = 13;
constexpr Fl_Fontsize FIELD_SIZE = 14;

// Creates the main window and every widget in it.
void BuildMainWindow();

// --- State -------------------------------------------------------------------
extern TTY Port;
extern uint8_t SendBuffer[TTY_READ_SIZE];
extern uint8_t ReceiveBuffer[TTY_READ_SIZE];
extern DeviceIdentity Identity;        // zero until an instrument answers
// True when the instrument on the open port was identified since the port
// was opened; receive and send need it.
extern bool Identified;
extern int32_t CurrentRecord;          // slot that edits go to
extern uint32_t ManualPortNumber;      // 0 until the user enters one
extern std::string PortLabel;          // "COM5 (/dev/ttyUSB0)": the port last chosen

// --- Callbacks -----------------------------------------------------------------
// Connection (connect.cpp).
void COM_Search(Fl_Widget*, void*);
void COM_EndSession(Fl_Widget*, void*);
// The handshake on the open port: 0 identified, 1 no or bad reply to the
// opening frame, 2 to CMD_CONTINUE.  TTYException passes through.
int COM_Handeshake();
// Closes the port, clears the port and identity fields, and tells the
// user that the connection broke: what to do in the box, the port
// PortLabel and the system's reason in the log as well.
void ReportPortFailure(const char* reason);
// Reports that writing the file `name` failed.
void ReportWriteError(const char* name);
// Box texts for a file `name` that cannot be used: the name on its own
// line, or the name and the first words on one line.
std::string UnusableBox(const char* name);
std::string UnusableLineBox(const char* name);
// Reports that `name` cannot be used; `box` says it to the user, the log
// says it on one line.
void ReportUnusable(const char* name, const std::string& box);
// Logs the bytes that came with the reply `ex` but belong to no frame
// (how many, and the first of them); `what` names the reply.  Returns
// true when there were any.
bool LogStray(const char* what, const Exchange& ex);

// Receive, save, load and send (transfer.cpp).  ChooseFileHook, when a
// test sets it, stands in for the file chooser (an empty name: cancelled).
using FileChooser = std::string (*)();
extern FileChooser ChooseFileHook;
extern bool TransferRunning;   // a receive or send is under way
void ReceiveCallback(Fl_Widget*, void*);
void SaveCallback(Fl_Widget*, void*);
void LoadCallback(Fl_Widget*, void*);
void SendCallback(Fl_Widget*, void*);
// "<prefix>_N_<serial>_<HH-MM-SS>.txt", with "_2", "_3" … before ".txt"
// when that file exists.
std::string TimedFileName(const char* prefix);
// Reads `count` records from record 1 into `into`, each also written to
// `out` unless it is null, counting them in `*got` and showing the progress
// in `bar`.  A missing, damaged or unwritable record, or a reply that is no
// record frame, is reported and ends the read: returns false.
// TTYException passes through.
bool ReadInstrument(uint32_t count, CableRecord* into, OutputFile* out, uint32_t* got, Fl_Progress* bar);

// The send's options (send_options.cpp).  Both run inside the send's
// callback, on the open port.
// Reads the `count` records a send is about to overwrite and saves them as
// TimedFileName(COPY_FILE_PREFIX), written beside and put in place when
// complete.  Reports the outcome; returns true when the copy is saved.
constexpr char COPY_FILE_PREFIX[] = "Vistemar_Copy";
bool SaveInstrumentCopy(uint32_t count);
// Reads records 1..span back after a send and reports in a box and the log
// whether the instrument holds what was sent in the slots marked in
// `sent` (among 0..span-1), naming the records that differ.  Returns the
// number of records that differ, or -1 when the records could not be read
// back.
int32_t VerifySent(const uint8_t* sent, uint32_t span);

// Cable list and parameter panel (panel.cpp).
void ShowRecord(int32_t slot);
void FillCableList();
// Rebuilds the list from slots 0..count-1, keeping the selection flags and
// the current record (after a rename or a change of the record count).
void ListCatalogue();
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
// Edits made in the panel that are neither saved to a file nor sent to the
// instrument, counted by slot.  Receive and load replace the catalogue
// (FillCableList forgets them all); a save forgets the slots it wrote, a
// send the slots it delivered.
bool HasUnsavedEdits();
void ForgetSelectedEdits();
void ForgetEdits(uint32_t count);   // slots 0..count-1
void ForgetSentEdits(const uint8_t* sent);   // the slots marked in `sent`
// With unsaved edits, asks whether to go on and throw them away; true to
// go on (always, without edits).
bool ConfirmDiscardEdits();
// The main window's close button and Escape: ends the program once any
// unsaved edits may be dropped.
void CloseCallback(Fl_Widget*, void*);

// Settings (settings.cpp).
void RecordCountCallback(Fl_Widget*, void*);
void PortModeCallback(Fl_Widget*, void*);
void PortNumberCallback(Fl_Widget*, void*);
// The seven range texts, in the order of the ranges frame.
std::string RangeText(int which);
