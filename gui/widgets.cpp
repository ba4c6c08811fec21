// The handles of the widgets that other files use, filled by
// BuildMainWindow (window.cpp); the log's are the work log's (worklog.cpp).
#include "widgets.h"

// Gives each shared widget pointer its one definition, null from static initialisation until the
// builders assign it, so code that dereferences one, as ResetWindowState does, must run after the
// widgets are made.
Fl_Double_Window* MainWindow = nullptr;

Fl_Output* PortField = nullptr;
Fl_Button* SearchButton = nullptr;
Fl_Output* IdentityField = nullptr;
Fl_Button* EndButton = nullptr;
Fl_Input* NameField = nullptr;
Fl_Multi_Browser* CableList = nullptr;
Fl_Input* DiameterField = nullptr;
Fl_Input* SectionField = nullptr;
Fl_Input* KuField = nullptr;
Fl_Input* RkmField = nullptr;
Fl_Input* RcuField = nullptr;
Fl_Input* RalField = nullptr;
Fl_Input* TwistField = nullptr;
Fl_Input_Choice* MetalChoice = nullptr;
Fl_Progress* ReceiveProgress = nullptr;
Fl_Box* ReceiveCaption = nullptr;
Fl_Button* ReceiveButton = nullptr;
Fl_Button* SaveButton = nullptr;
Fl_Progress* SendProgress = nullptr;
Fl_Box* SendCaption = nullptr;
Fl_Button* LoadButton = nullptr;
Fl_Button* SendButton = nullptr;
Fl_Button* UndoButton = nullptr;
Fl_Scheme_Choice* LookChoice = nullptr;
// Read and written: ResetWindowState parses its text to start the catalogue, and ShowUndoneRecords
// raises it when an undo fills slots past the list's count.
Fl_Input* RecordCountField = nullptr;
Fl_Input_Choice* PortModeChoice = nullptr;
Fl_Input* PortNumberField = nullptr;
Fl_Check_Button* VerifyAfterSendCheck = nullptr;
// Also read when an undo is refused: CopyAdvice stays empty while this is ticked.
Fl_Check_Button* CopyBeforeSendCheck = nullptr;
Fl_Check_Button* PreviewBeforeSendCheck = nullptr;
