// The widgets that the callbacks read and change: the session fields, the
// cable list and the parameter panel, the transfer pages, and the settings.
//
// How this works: BuildMainWindow (window.h) fills these handles once and
// never clears them.  The callbacks ignore their toolkit arguments and work
// on the handles here; a file that includes this header may touch these
// widgets and no others.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Progress.H>

#include "fltk_compat.h"

// The main window; boxes are centred on it.
extern Fl_Double_Window* MainWindow;

// "Соединение": the session.
extern Fl_Output* PortField;
extern Fl_Button* SearchButton;
extern Fl_Output* IdentityField;
extern Fl_Button* EndButton;

// "Соединение": the cable list and the parameter panel.
extern Fl_Input* NameField;
extern Fl_Multi_Browser* CableList;
extern Fl_Input* DiameterField;
extern Fl_Input* SectionField;
extern Fl_Input* KuField;
extern Fl_Input* RkmField;
extern Fl_Input* RcuField;
extern Fl_Input* RalField;
extern Fl_Input* TwistField;
extern Fl_Input_Choice* MetalChoice;

// "Соединение": the receive and send pages.  Under each bar a line says
// what the bar counts (ShowBar, transfer_view.h).
extern Fl_Progress* ReceiveProgress;
extern Fl_Box* ReceiveCaption;
extern Fl_Button* ReceiveButton;
extern Fl_Button* SaveButton;
extern Fl_Progress* SendProgress;
extern Fl_Box* SendCaption;
extern Fl_Button* LoadButton;
extern Fl_Button* SendButton;
extern Fl_Button* UndoButton;   // "Вернуть как было"

// "Настройки".
extern Fl_Scheme_Choice* LookChoice;
extern Fl_Input* RecordCountField;
extern Fl_Input_Choice* PortModeChoice;
extern Fl_Input* PortNumberField;
extern Fl_Check_Button* VerifyAfterSendCheck;   // "Проверять после передачи"
extern Fl_Check_Button* CopyBeforeSendCheck;    // "Сохранять копию прибора перед передачей"
extern Fl_Check_Button* PreviewBeforeSendCheck; // "Показывать изменения перед передачей"
