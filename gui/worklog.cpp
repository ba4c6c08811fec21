// Work log, message boxes, conversions and alignment.
#include "worklog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "text/codepage.h"
#include "gui.h"

const char WORKLOG_FIRST_LINE[] = "********** Протокол работы программы\n";
const char LOG_FILE_NAME[] = "LogFile.txt";
std::string WorkLog = WORKLOG_FIRST_LINE;
MessageSink MessageHook = nullptr;

namespace {

// Conversion results: names are at most 100 CP1251 characters and device
// names 249, so these hold every text of the system with room to spare.
char utf8_text[1024];
char cp1251_text[1024];
char field11[64];
char field23[64];
char number_text[64];

std::string Format(const char* fmt, va_list ap) {
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, again);
    va_end(again);
    if (n <= 0) return "";
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, ap);
    return std::string(buf.data(), static_cast<size_t>(n));
}

// `text` right-aligned in `width` characters in `field` (capacity `size`,
// more than width); a longer text whole, as far as `field` holds it.
const char* AlignRight(char* field, size_t size, size_t width, const char* text) {
    size_t len = std::strlen(text);
    if (len >= width) {
        std::snprintf(field, size, "%s", text);
        return field;
    }
    std::memset(field, ' ', width - len);
    std::memcpy(field + width - len, text, len + 1);
    return field;
}

}  // namespace

void LogAppend(const char* entry) {
    WorkLog += entry;
    if (!LogBuffer || !LogStyleBuffer) return;
    // Styles first: the display then measures the new text in its own font.
    LogStyleBuffer->text(std::string(WorkLog.size(), 'A').c_str());
    LogBuffer->text(WorkLog.c_str());
    LogDisplay->buffer(LogBuffer);
}

void LogAppendf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string entry = Format(fmt, ap);
    va_end(ap);
    LogAppend(entry.c_str());
}

void ShowMessage(const char* title, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = Format(fmt, ap);
    va_end(ap);
    if (MessageHook)
        MessageHook(title, text.c_str());
    else
        ShowAlert(MainWindow, title, text.c_str());
}

void LogSave() {
    FILE* f = std::fopen(LOG_FILE_NAME, "wb");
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
        ShowMessage("ОШИБКА", "'%s' - файл не может быть использован\n", LOG_FILE_NAME);
    if (std::fclose(f) != 0)
        ShowMessage("ОШИБКА", "'%s' - файл не может быть закрыт\n", LOG_FILE_NAME);
}

const char* ToUTF8(const char* cp1251) {
    Cp1251ToUtf8(cp1251, utf8_text, sizeof utf8_text);
    return utf8_text;
}

const char* ToCP1251(const char* utf8) {
    Utf8ToCp1251(utf8, cp1251_text, sizeof cp1251_text);
    return cp1251_text;
}

const char* AlignRight11(const char* text) { return AlignRight(field11, sizeof field11, 11, text); }

const char* AlignRight23(const char* text) { return AlignRight(field23, sizeof field23, 23, text); }

const char* FieldNumber(const char* fmt, double v) {
    std::snprintf(number_text, sizeof number_text, fmt, v);
    return AlignRight11(number_text);
}
