// The toolkit's own texts in Russian: the buttons of its message and
// question boxes and the labels of its file chooser.
//
// How this works: the toolkit keeps these texts in process-wide pointers
// (fl_close, fl_ok, fl_cancel, fl_yes, fl_no, and the static labels of
// Fl_File_Chooser, the chooser the native file chooser falls back on where
// the system offers none).  UseRussianToolkitTexts points them at the texts
// below once, before the window is built; every box and chooser shown later
// reads them from there.  The chooser lays out its "Show:" choice for the
// English word: "Показать:" is wider and would be cut at the window's left
// edge ("оказать:").  While a chooser is open, GiveChooserLabelsRoom looks
// for it among the shown windows and moves its choice right until the label
// fits; the file chooser's caller starts it (FitChooserLabelsWhileOpen) and
// stops it when the chooser has closed.
#pragma once

// The texts the window sets; the tests compare the shown buttons with them.
inline constexpr char TOOLKIT_CLOSE[] = "Закрыть";
inline constexpr char TOOLKIT_OK[] = "ОК";
inline constexpr char TOOLKIT_CANCEL[] = "Отмена";
inline constexpr char TOOLKIT_YES[] = "Да";
inline constexpr char TOOLKIT_NO[] = "Нет";

void UseRussianToolkitTexts();

// Moves the "Показать:" choice of a shown toolkit file chooser so that its
// label fits; true when a chooser was found (and fits now).
bool GiveChooserLabelsRoom();
// Runs GiveChooserLabelsRoom from the event loop until it finds a
// chooser, or until StopFittingChooserLabels.
void FitChooserLabelsWhileOpen();
void StopFittingChooserLabels();
