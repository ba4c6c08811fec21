// Work log, its display, message boxes and questions.
#include "worklog.h"

#include <FL/fl_draw.H>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "text/files.h"
#include "text/utf8.h"
#include "fltk_compat.h"
#include "widgets.h"

const char WORKLOG_FIRST_LINE[] = "********** Протокол работы программы\n";
const char LOG_FILE_NAME[] = "LogFile.txt";
std::string WorkLog = WORKLOG_FIRST_LINE;
MessageSink MessageHook = nullptr;
QuestionSink QuestionHook = nullptr;
LogView* LogDisplay = nullptr;
Fl_Text_Buffer* LogBuffer = nullptr;
Fl_Text_Buffer* LogStyleBuffer = nullptr;
const char FILE_UNUSABLE[] = "файл не может быть использован";
const char FILE_UNUSABLE_WHY[] = "(отсутствует, занят и т.п.)";

namespace {

std::string FormatV(const char* fmt, va_list ap) {
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, again);
    va_end(again);
    if (n <= 0) return "";
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, ap);
    return std::string(buf.data(), static_cast<size_t>(n));
}

// Room a message box takes beside its text: the icon, the margins and the
// frame.  A text no wider than the window less this gives a box no wider
// than the window.
constexpr int BOX_BESIDE_TEXT = 110;

// Width of `text[0..len)` in the font that fl_font last set.
int Width(const char* text, size_t len) { return static_cast<int>(fl_width(text, static_cast<int>(len))); }

// Appends `word` to `out`, broken at whole characters into pieces no wider
// than `max_width` (at least one character each); `*line_start` follows
// the start of the last output line.
void AppendBrokenWord(const std::string& word, int max_width, std::string* out, size_t* line_start) {
    for (size_t from = 0; from < word.size();) {
        size_t len = 0;
        while (from + len < word.size()) {
            const auto* at = reinterpret_cast<const unsigned char*>(word.data()) + from + len;
            const size_t next = len + Utf8NextCharacter(at, word.size() - from - len).length;
            if (len > 0 && Width(word.c_str() + from, next) > max_width) break;
            len = next;
        }
        if (from > 0) {
            *out += '\n';
            *line_start = out->size();
        }
        out->append(word, from, len);
        from += len;
    }
}

// One line of text (no line break in it), wrapped at its blanks into `out`.
void WrapLine(const std::string& line, int max_width, std::string* out) {
    size_t line_start = out->size();
    size_t pos = 0;
    for (bool first = true; pos <= line.size(); first = false) {
        size_t end = line.find(' ', pos);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(pos, end - pos);
        pos = end + 1;
        if (!first) {
            const std::string joined = out->substr(line_start) + ' ' + word;
            if (Width(joined.c_str(), joined.size()) <= max_width) {
                *out += ' ' + word;
                continue;
            }
            *out += '\n';
            line_start = out->size();
        }
        AppendBrokenWord(word, max_width, out, &line_start);
    }
}

}  // namespace

void LogView::ShowEnd() {
    insert_position(buffer() ? buffer()->length() : 0);
    show_insert_position();
}

void ResetWorkLog() {
    WorkLog = WORKLOG_FIRST_LINE;
    MessageHook = nullptr;
    QuestionHook = nullptr;
}

void LogAppend(const char* entry) {
    WorkLog += entry;
    if (!LogBuffer || !LogStyleBuffer) return;
    // Replacing the text moves the view; put it back where the reader was,
    // or at the end when the end was in view.
    const bool follow = LogDisplay->AtEnd();
    const int top = LogDisplay->TopLine();
    // Styles first: the display then measures the new text in its own font.
    LogStyleBuffer->text(std::string(WorkLog.size(), 'A').c_str());
    LogBuffer->text(WorkLog.c_str());
    LogDisplay->buffer(LogBuffer);
    if (follow)
        LogDisplay->ShowEnd();
    else
        LogDisplay->scroll(top, 0);
}

std::string WrapToWidth(const char* text, int max_width) {
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    std::string in = text, out;
    size_t pos = 0;
    while (true) {
        size_t end = in.find('\n', pos);
        WrapLine(in.substr(pos, end == std::string::npos ? std::string::npos : end - pos), max_width, &out);
        if (end == std::string::npos) break;
        out += '\n';
        pos = end + 1;
    }
    return out;
}

bool AskQuestion(const char* text, QuestionDefault on_return) {
    bool yes = QuestionHook ? QuestionHook("ВОПРОС", text)
                            : ShowChoice(MainWindow, "ВОПРОС",
                                         WrapToWidth(text, MainWindow->w() - BOX_BESIDE_TEXT).c_str(),
                                         "Нет", "Да", on_return == QuestionDefault::ReturnSaysNo);
    LogEntry("ВОПРОС", Format("%s\nОтвет: %s\n", text, yes ? "Да" : "Нет"));
    return yes;
}

void LogAppendf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string entry = FormatV(fmt, ap);
    va_end(ap);
    LogAppend(entry.c_str());
}

void ShowMessage(const char* title, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = FormatV(fmt, ap);
    va_end(ap);
    if (MessageHook)
        MessageHook(title, text.c_str());
    else
        ShowAlert(MainWindow, title, WrapToWidth(text.c_str(), MainWindow->w() - BOX_BESIDE_TEXT).c_str());
}

void Report(const char* title, const std::string& box, const std::string& log) {
    ShowMessage(title, "%s", box.c_str());
    LogEntry(title, log);
}

void LogEntry(const char* title, const std::string& text) {
    LogAppend(("\n========== " + std::string(title) + "\n" + text).c_str());
}

void Report(const char* title, const std::string& text) { Report(title, text, text); }

std::string Format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = FormatV(fmt, ap);
    va_end(ap);
    return text;
}

void LogSave() {
    FILE* f = FileOpen(LOG_FILE_NAME, "wb");
    if (!f) {
        ShowMessage("ОШИБКА", "'%s' - файл не может быть создан\n", LOG_FILE_NAME);
        return;
    }
    // Text mode on disk: every line ends CR LF.
    std::string text;
    text.reserve(WorkLog.size() + WorkLog.size() / 16);
    for (char c : WorkLog) {
        if (c == '\n') text += '\r';
        text += c;
    }
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size())
        ShowMessage("ОШИБКА", "'%s' - %s\n", LOG_FILE_NAME, FILE_UNUSABLE);
    if (std::fclose(f) != 0)
        ShowMessage("ОШИБКА", "'%s' - файл не может быть закрыт\n", LOG_FILE_NAME);
}
