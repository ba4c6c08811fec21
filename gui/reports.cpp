// The reports that several flows of the window give.
#include "reports.h"

#include "session.h"
#include "worklog.h"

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
               StrayHex(ex.stray.first_before, ex.stray.before).text,
               static_cast<unsigned>(ex.stray.after), StrayHex(ex.stray.first_after, ex.stray.after).text);
    return true;
}
