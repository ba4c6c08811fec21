// The work log, its display on the "Протокол" tab, and the window's
// message boxes and questions, which the log records.
//
// How this works: every step and outcome of the run is appended to the
// WorkLog, which the "Протокол" tab shows whole (in black Courier 10 on
// white) and which is written to "LogFile.txt" when the program ends.  An
// outcome the user must see is reported by one call, Report: a modal box
// first (centred on the main window, titled "ОШИБКА", "ИНФОРМАЦИЯ" or
// "ПОМОЩЬ") and, once the box is closed, a log entry under the same title.
// The log may word the outcome differently from the box (on one line, or
// with the device path and the system's reason the box leaves out).  A
// question (AskQuestion, titled "ВОПРОС") is logged the same way, with the
// answer after it.  Every entry with a title (LogEntry) has one layout,
// "\n========== <title>\n" and its text.  A box is never wider than the
// main window: long lines are wrapped for the box, while the log keeps them
// whole.  The log keeps every entry of the run, of any length; its tab
// follows the newest entry unless the user has scrolled up.  The log's
// display and buffers are made by BuildMainWindow (window.h) and kept in
// the handles here.  The texts of fields (conversions, alignment) are in
// field_text.h.
#pragma once

#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include <string>

#if defined(__GNUC__)
#define VIST_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define VIST_PRINTF(fmt, args)
#endif

extern std::string WorkLog;
extern const char WORKLOG_FIRST_LINE[];
extern const char LOG_FILE_NAME[];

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
// The "Протокол" tab's display and its text and style buffers; null until
// the window is built, and the log is then only kept in WorkLog.
extern LogView* LogDisplay;
extern Fl_Text_Buffer* LogBuffer;
extern Fl_Text_Buffer* LogStyleBuffer;

// Appends one entry (UTF-8) and shows the whole log.
void LogAppend(const char* entry);
// printf-style LogAppend; the entry may be of any length.
void LogAppendf(const char* fmt, ...) VIST_PRINTF(1, 2);
// Appends the entry "\n========== <title>\n<text>": an outcome under its
// title, or a heading of a longer report (with no text).
void LogEntry(const char* title, const std::string& text);
// Writes the WorkLog to "LogFile.txt".
void LogSave();

// Shows a modal box with `title` and the formatted text; returns when the
// user has closed it.  Nothing is logged.
void ShowMessage(const char* title, const char* fmt, ...) VIST_PRINTF(2, 3);
// Shows `box` in a box titled `title`, then logs the entry
// "\n========== <title>\n<log>".
void Report(const char* title, const std::string& box, const std::string& log);
// Report with the same text in the box and the log.
void Report(const char* title, const std::string& text);
// The printf-formatted text, of any length.
std::string Format(const char* fmt, ...) VIST_PRINTF(1, 2);

// The words of every report about a file that cannot be created, written
// or read, and their likely causes.
extern const char FILE_UNUSABLE[];
extern const char FILE_UNUSABLE_WHY[];
// Where boxes go: the real box unless a test puts its own function here.
using MessageSink = void (*)(const char* title, const char* text);
extern MessageSink MessageHook;

// Which answer Return gives in a question.  A question whose "Да"
// destroys data in the instrument or in a file takes ReturnSaysNo.
enum class QuestionDefault { ReturnSaysYes, ReturnSaysNo };
// Asks a yes/no question in a box titled "ВОПРОС" with the buttons "Да"
// and "Нет" (Escape and closing the box answer "Нет"; Return as `on_return`
// says), logs the question and the answer, and returns true for "Да".
bool AskQuestion(const char* text, QuestionDefault on_return = QuestionDefault::ReturnSaysYes);
// Where questions go: the real box unless a test puts its own answer here.
using QuestionSink = bool (*)(const char* title, const char* text);
extern QuestionSink QuestionHook;

// The log as at start, holding its first line only, and the real boxes
// and questions (no test's stand-ins).  The display shows the new log with
// the next entry.
void ResetWorkLog();

// `text` with its lines broken at blanks (a word wider than the line at a
// whole character) so that none is wider than `max_width` pixels in the
// message boxes' font.
std::string WrapToWidth(const char* text, int max_width);
