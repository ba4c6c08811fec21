// "Вернуть как было": the undo point of the last write, the copy files in
// the working folder, and the newest of them when this run has written
// nothing.
#include "undo.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "catalogue/catload.h"
#include "catalogue/catread.h"
#include "send_options.h"
#include "session.h"
#include "text/files.h"
#include "widgets.h"
#include "worklog.h"

namespace {

// What the last write of this run left to undo.
enum class Point {
    NothingWritten,   // no write yet: the newest copy file is offered
    Kept,             // a send with a copy: it can be undone
    Undone,           // an undo put the point back
    NoCopy            // a send without a copy
};

struct UndoPoint {
    Point state = Point::NothingWritten;
    uint32_t serial = 0;
    std::string file;
    std::time_t taken = 0;   // when the copy was taken
    std::time_t when = 0;    // when the last write (send or undo) ended
    uint32_t span = 0;
    uint8_t marks[CATALOGUE_SLOTS] = {};
    // The records read before the send: later reads (a preview answered
    // "Отмена", the undo's own) do not touch them.
    CableRecord records[CATALOGUE_SLOTS] = {};
};
UndoPoint Last;

// "Vistemar_Copy_N_001234_": the start of the copy files of `serial`.
std::string CopyPrefix(uint32_t serial) {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%s_N_%06u_", COPY_FILE_PREFIX, serial);
    return prefix;
}

struct CopyFile {
    std::string name;
    std::time_t written;
};

// The complete copy files of `serial` in the working folder, the newest
// first (by the time each was written, then by name).
std::vector<CopyFile> Copies(uint32_t serial) {
    const std::string prefix = CopyPrefix(serial);
    std::vector<CopyFile> copies;
    DIR* d = opendir(".");
    if (!d) return copies;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.rfind(prefix, 0) != 0 || name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0) continue;
        if (name.find(".partial") != std::string::npos) continue;
        struct stat st;
        if (stat(name.c_str(), &st) != 0) continue;
        copies.push_back({name, st.st_mtime});
    }
    closedir(d);
    std::sort(copies.begin(), copies.end(), [](const CopyFile& a, const CopyFile& b) {
        return a.written != b.written ? a.written > b.written : a.name > b.name;
    });
    return copies;
}

// The advice that ends a refusal: how the next send can be undone, when
// the copy is off.
std::string CopyAdvice() {
    if (CopyBeforeSendCheck->value()) return "";
    return "Чтобы передачу можно было отменить, включите на вкладке \"Настройки\"\n"
           "\"Сохранять копию прибора перед передачей\"\n";
}

// Tells why there is nothing to undo: `why` in the box and on one line in
// the log, then the advice in the box.
bool Refuse(const std::string& why, const std::string& advice = "") {
    Report("ОШИБКА", why + "\n" + advice, why + "\n");
    return false;
}

// Loads the copy `file` whole into `plan`.  Tells the user when it cannot.
bool LoadCopy(const CopyFile& file, UndoPlan* plan) {
    static std::unique_ptr<CableCatalogue> copy(new CableCatalogue());
    *copy = CableCatalogue{};
    uint8_t filled[CATALOGUE_SLOTS] = {};
    const LoadResult r = LoadCatalogueFile(file.name.c_str(), copy.get(), filled);
    if (!r.opened || r.fault != FileFault::NoFault || r.refused || r.left_out) {
        Report("ОШИБКА", Format("Копия '%s' не прочитана\nВозврат невозможен\n", file.name.c_str()),
               Format("Копия '%s' не прочитана. Возврат невозможен\n", file.name.c_str()));
        return false;
    }
    plan->file = file.name;
    plan->taken = file.written;
    plan->serial = Identity.serial;
    plan->span = copy->count;
    for (uint32_t i = 0; i < CATALOGUE_SLOTS; ++i) {
        plan->records[i] = copy->records[i];
        plan->marks[i] = i < copy->count && filled[i] ? 1 : 0;
    }
    return true;
}

bool PlanFromFile(UndoPlan* plan) {
    const std::vector<CopyFile> copies = Copies(Identity.serial);
    if (copies.empty())
        return Refuse(Format("Возвращать нечего: в рабочей папке нет копии прибора N %06u", Identity.serial),
                      CopyAdvice());
    const CopyFile& newest = copies.front();
    const std::string question =
        Format("Вернуть записи прибора N %06u из последней копии '%s' (снята %s)?\n"
               "Перед записью будут показаны изменения",
               Identity.serial, newest.name.c_str(), ClockText(newest.written, true).c_str());
    return AskQuestion(question.c_str()) && LoadCopy(newest, plan);
}

}  // namespace

std::string ClockText(std::time_t t, bool date) {
    const std::tm* at = std::localtime(&t);
    if (!at) return "?";
    char text[32];
    std::strftime(text, sizeof text, date ? "%d.%m.%Y %H:%M:%S" : "%H:%M:%S", at);
    return text;
}

void AfterSend(const uint8_t* touched, uint32_t span, bool copy_saved) {
    Last.serial = Identity.serial;
    Last.when = std::time(nullptr);
    if (!copy_saved) {
        Last.state = Point::NoCopy;
        return;
    }
    Last.state = Point::Kept;
    Last.file = CopyFileName();
    Last.taken = CopyTime();
    Last.span = span;
    std::memset(Last.marks, 0, sizeof Last.marks);
    std::memcpy(Last.marks, touched, span < CATALOGUE_SLOTS ? span : CATALOGUE_SLOTS);
    std::memcpy(Last.records, InstrumentBefore, sizeof Last.records);
}

void AfterUndo(const UndoPlan& plan, bool complete) {
    // An undo that stopped early keeps its point: tried again, it writes
    // what still differs from the copy.
    if (!complete) return;
    Last.state = Point::Undone;
    Last.serial = plan.serial;
    Last.file = plan.file;
    Last.taken = plan.taken;
    Last.when = std::time(nullptr);
}

bool PlanUndo(UndoPlan* plan) {
    switch (Last.state) {
    case Point::NothingWritten:
        return PlanFromFile(plan);
    case Point::Undone:
        return Refuse(Format("Возвращать нечего: последняя передача уже отменена\n"
                             "(записи прибора N %06u возвращены из копии '%s' в %s)",
                             Last.serial, Last.file.c_str(), ClockText(Last.when).c_str()));
    case Point::NoCopy:
        return Refuse(Format("Возвращать нечего: последняя передача (прибор N %06u, %s)\n"
                             "сделана без копии прибора",
                             Last.serial, ClockText(Last.when).c_str()),
                      CopyAdvice());
    case Point::Kept:
        break;
    }
    if (Last.serial != Identity.serial) {
        const std::string what = Format("Копия '%s' снята с прибора N %06u, а подключен прибор N %06u",
                                        Last.file.c_str(), Last.serial, Identity.serial);
        Report("ОШИБКА", what + "\nВозврат невозможен\n", what + ". Возврат невозможен\n");
        return false;
    }
    plan->file = Last.file;
    plan->taken = Last.taken;
    plan->serial = Last.serial;
    plan->span = Last.span;
    std::memcpy(plan->marks, Last.marks, sizeof plan->marks);
    std::memcpy(plan->records, Last.records, sizeof plan->records);
    return true;
}

void KeepNewestCopies(uint32_t serial) {
    const std::vector<CopyFile> copies = Copies(serial);
    if (copies.size() <= COPIES_KEPT) return;
    std::string removed, kept;
    for (size_t i = COPIES_KEPT; i < copies.size(); ++i) {
        const std::string line = "'" + copies[i].name + "'\n";
        if (FileRemove(copies[i].name.c_str()))
            removed += line;
        else
            kept += line;
    }
    std::string text = Format("В рабочей папке хранятся %u последних копий прибора N %06u\n", COPIES_KEPT, serial);
    if (!removed.empty()) text += "Удалены старые копии:\n" + removed;
    if (!kept.empty()) text += "Не удалось удалить:\n" + kept;
    LogEntry("ИНФОРМАЦИЯ", text);
}

void ResetUndo() {
    Last.state = Point::NothingWritten;
    Last.serial = 0;
    Last.file.clear();
    Last.taken = 0;
    Last.when = 0;
    Last.span = 0;
}
