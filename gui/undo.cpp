// "Вернуть как было": the undo point of the last send, and the newest
// copy file when this run has made none.
#include "undo.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "catalogue/catfile.h"
#include "send_options.h"
#include "session.h"
#include "worklog.h"

namespace {

enum class Point { NoSendYet, Kept, None };

struct UndoPoint {
    Point state = Point::NoSendYet;
    uint32_t serial = 0;
    std::string file;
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

// The newest copy file of `serial` in the working folder (by the time it
// was written, then by name), or "".
std::string NewestCopy(uint32_t serial) {
    const std::string prefix = CopyPrefix(serial);
    std::string newest;
    long long newest_time = 0;
    DIR* d = opendir(".");
    if (!d) return newest;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.rfind(prefix, 0) != 0 || name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0) continue;
        if (name.find(".partial") != std::string::npos) continue;
        struct stat st;
        if (stat(name.c_str(), &st) != 0) continue;
        const long long t = static_cast<long long>(st.st_mtime);
        if (newest.empty() || t > newest_time || (t == newest_time && name > newest)) {
            newest = name;
            newest_time = t;
        }
    }
    closedir(d);
    return newest;
}

// Loads the copy `file` whole into `plan`.  Tells the user when it cannot.
bool LoadCopy(const std::string& file, UndoPlan* plan) {
    static std::unique_ptr<CableCatalogue> copy(new CableCatalogue());
    *copy = CableCatalogue{};
    uint8_t filled[CATALOGUE_SLOTS] = {};
    const LoadResult r = LoadCatalogueFile(file.c_str(), copy.get(), filled);
    if (!r.opened || r.fault != FileFault::NoFault || r.refused || r.left_out) {
        Report("ОШИБКА", Format("Копия '%s' не прочитана\nВозврат невозможен\n", file.c_str()),
               Format("Копия '%s' не прочитана. Возврат невозможен\n", file.c_str()));
        return false;
    }
    plan->file = file;
    plan->span = copy->count;
    for (uint32_t i = 0; i < CATALOGUE_SLOTS; ++i) {
        plan->records[i] = copy->records[i];
        plan->marks[i] = i < copy->count && filled[i] ? 1 : 0;
    }
    return true;
}

bool PlanFromFile(UndoPlan* plan) {
    const std::string file = NewestCopy(Identity.serial);
    if (file.empty()) {
        Report("ОШИБКА",
               Format("Нет копии прибора N %06u в рабочей папке\nВозвращать нечего\n", Identity.serial),
               Format("Нет копии прибора N %06u в рабочей папке. Возвращать нечего\n", Identity.serial));
        return false;
    }
    const std::string question =
        Format("Вернуть записи прибора N %06u из последней копии '%s'?\n"
               "Перед записью будут показаны изменения", Identity.serial, file.c_str());
    return AskQuestion(question.c_str()) && LoadCopy(file, plan);
}

}  // namespace

void AfterWrite(const uint8_t* touched, uint32_t span, bool copy_saved) {
    bool any = false;
    for (uint32_t i = 0; i < span && i < CATALOGUE_SLOTS; ++i) any = any || touched[i];
    if (!any) return;
    if (!copy_saved) {
        Last.state = Point::None;
        return;
    }
    Last.state = Point::Kept;
    Last.serial = Identity.serial;
    Last.file = CopyFileName();
    Last.span = span;
    std::memset(Last.marks, 0, sizeof Last.marks);
    std::memcpy(Last.marks, touched, span < CATALOGUE_SLOTS ? span : CATALOGUE_SLOTS);
    std::memcpy(Last.records, InstrumentBefore, sizeof Last.records);
}

bool PlanUndo(UndoPlan* plan) {
    switch (Last.state) {
    case Point::NoSendYet:
        return PlanFromFile(plan);
    case Point::None:
        Report("ОШИБКА",
               "Возвращать нечего: последняя передача сделана без копии прибора\n"
               "(Настройки: \"Сохранять копию прибора перед передачей\")\n",
               "Возвращать нечего: последняя передача сделана без копии прибора\n");
        return false;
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
    plan->span = Last.span;
    std::memcpy(plan->marks, Last.marks, sizeof plan->marks);
    std::memcpy(plan->records, Last.records, sizeof plan->records);
    return true;
}

void ResetUndo() {
    Last.state = Point::NoSendYet;
    Last.serial = 0;
    Last.file.clear();
    Last.span = 0;
}
