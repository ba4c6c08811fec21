// The reports that several flows of the window give.
#include "reports.h"

#include <cstdio>

#include "session.h"
#include "worklog.h"

namespace {

// " 0x.. 0x.." for the first of `n` bytes, " ..." when there are more.
std::string StrayHex(const uint8_t* shown, int32_t n) {
    std::string text;
    char b[8];
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(STRAY_SHOWN); ++i) {
        std::snprintf(b, sizeof b, " 0x%02X", shown[i]);
        text += b;
    }
    if (n > static_cast<int32_t>(STRAY_SHOWN)) text += " ...";
    return text;
}

}  // namespace

void ReportPortProblem(const std::string& advice, const char* detail) {
    EndSession();
    const std::string box = advice + "\nСвязь с прибором закрыта";
    Report("ОШИБКА", box, box + "\nПорт " + PortLabel + ": " + detail + "\n");
}

void ReportPortFailure(const char* reason) {
    ReportPortProblem("Связь с прибором через " + ChosenPort + " прервана.\n"
                      "Проверьте кабель прибора и повторите \"Поиск...\"", reason);
}

void ReportOutputFailure(const OutputFile& out) {
    char text[512];
    if (*OutputFailureText(out, text, sizeof text) != '\0') Report("ОШИБКА", Format("Файл: %s\n", text));
}

// "'<name>'" and the words for a file that cannot be used on its own line
// in the box, on one line in the log.
std::string UnusableBox(const char* name) {
    return Format("'%s'\n%s\n%s", name, FILE_UNUSABLE, FILE_UNUSABLE_WHY);
}
std::string UnusableLineBox(const char* name) {
    return Format("'%s' - %s\n%s\n", name, FILE_UNUSABLE, FILE_UNUSABLE_WHY);
}
std::string UnusableLog(const char* name) {
    return Format("'%s' - %s %s", name, FILE_UNUSABLE, FILE_UNUSABLE_WHY);
}

void ReportUnusable(const char* name, const std::string& box) {
    Report("ОШИБКА", box, UnusableLog(name) + "\n");
}

bool LogStray(const char* what, const Exchange& ex) {
    if (!HasStray(ex)) return false;
    LogAppendf("\n========== ОШИБКА\n%s: байты вне кадра ответа: перед кадром %u%s; после кадра %u%s\n",
               what, static_cast<unsigned>(ex.stray.before),
               StrayHex(ex.stray.first_before, ex.stray.before).c_str(),
               static_cast<unsigned>(ex.stray.after), StrayHex(ex.stray.first_after, ex.stray.after).c_str());
    return true;
}
