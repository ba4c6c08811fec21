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
#include "catalogue/record_frame.h"
#include "field_text.h"
#include "send_options.h"
#include "session.h"
#include "text/files.h"
#include "widgets.h"
#include "worklog.h"

namespace {

// What the last write of this run left to undo.
enum class UndoState {
    NothingWritten,    // no write yet: the newest copy file is offered
    CopyKept,          // a send with a copy: it can be undone
    AlreadyUndone,     // an undo put the point back
    SentWithoutCopy    // a send without a copy
};

struct UndoPoint {
    UndoState state = UndoState::NothingWritten;
    uint32_t serial = 0;
    std::string file;
    std::time_t taken = 0;   // when the copy was taken
    std::time_t when = 0;    // when the last write (send or undo) ended
    uint32_t count = 0;   // the send's slots
    SlotMarks marks = {};
    // The records read before the send: later reads (a preview answered
    // "Отмена", the undo's own) do not touch them.
    CableRecord records[CATALOGUE_SLOTS] = {};
};
// The undo point that the last write of this run left.
UndoPoint LastWrite;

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
    SlotMarks filled = {};
    const LoadResult r = LoadCatalogueFile(file.name.c_str(), copy.get(), &filled);
    if (!r.opened || r.fault != FileFault::NoFault || r.refused || r.left_out) {
        Report("ОШИБКА", Format("Копия '%s' не прочитана\nВозврат невозможен\n", file.name.c_str()),
               Format("Копия '%s' не прочитана. Возврат невозможен\n", file.name.c_str()));
        return false;
    }
    plan->file = file.name;
    plan->taken = file.written;
    plan->serial = Identity.serial;
    plan->count = copy->count;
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

// The plan of the last send's undo point, or false (told why) when there
// is none.
bool PlanFromPoint(UndoPlan* plan) {
    switch (LastWrite.state) {
    case UndoState::NothingWritten:
        return PlanFromFile(plan);
    case UndoState::AlreadyUndone:
        return Refuse(Format("Возвращать нечего: последняя передача уже отменена\n"
                             "(записи прибора N %06u возвращены из копии '%s' в %s)",
                             LastWrite.serial, LastWrite.file.c_str(), ClockText(LastWrite.when).c_str()));
    case UndoState::SentWithoutCopy:
        return Refuse(Format("Возвращать нечего: последняя передача (прибор N %06u, %s)\n"
                             "сделана без копии прибора",
                             LastWrite.serial, ClockText(LastWrite.when).c_str()),
                      CopyAdvice());
    case UndoState::CopyKept:
        break;
    }
    if (LastWrite.serial != Identity.serial) {
        const std::string what = Format("Копия '%s' снята с прибора N %06u, а подключен прибор N %06u",
                                        LastWrite.file.c_str(), LastWrite.serial, Identity.serial);
        Report("ОШИБКА", what + "\nВозврат невозможен\n", what + ". Возврат невозможен\n");
        return false;
    }
    plan->file = LastWrite.file;
    plan->taken = LastWrite.taken;
    plan->serial = LastWrite.serial;
    plan->count = LastWrite.count;
    std::memcpy(plan->marks, LastWrite.marks, sizeof plan->marks);
    std::memcpy(plan->records, LastWrite.records, sizeof plan->records);
    return true;
}

// What the instrument holds in `slot` after an undo of `plan`, into `*held`;
// false when no read or confirmed write shows it.
bool HeldAfterUndo(const UndoPlan& plan, uint32_t slot, const SlotMarks& written, const SlotMarks& same,
                   int32_t stopped, uint32_t read_back, CableRecord* held) {
    const bool covered = written[slot] || same[slot] || static_cast<int32_t>(slot) == stopped;
    if (covered && slot < read_back) {
        *held = InstrumentAfter[slot];
        return true;
    }
    if (same[slot]) {
        *held = InstrumentBefore[slot];
        return true;
    }
    if (!written[slot]) return false;
    const CableRecord& r = plan.records[slot];
    *held = WrittenOver(r, static_cast<uint8_t>(MetalIndexPrefix(r.metal)), InstrumentBefore[slot]);
    return true;
}

// Tells that what the instrument holds in `slot` is not known: the undo
// stopped at it and nothing read it since.
void ReportUnknownSlot(uint32_t slot) {
    const std::string what =
        Format("Возврат прерван на записи %u: неизвестно, записана ли она в прибор из копии", slot + 1);
    Report("ОШИБКА",
           what + "\nВ списке эта запись не изменена\n"
                  "Повторите \"Вернуть как было\" (F7) или примите данные из прибора\n",
           what + ". В списке эта запись не изменена\n");
}

}  // namespace

std::string ClockText(std::time_t t, bool date) {
    const std::tm* at = std::localtime(&t);
    if (!at) return "?";
    char text[32];
    std::strftime(text, sizeof text, date ? "%d.%m.%Y %H:%M:%S" : "%H:%M:%S", at);
    return text;
}

void AfterSend(const SlotMarks& touched, uint32_t count, bool copy_saved) {
    LastWrite.serial = Identity.serial;
    LastWrite.when = std::time(nullptr);
    if (!copy_saved) {
        LastWrite.state = UndoState::SentWithoutCopy;
        return;
    }
    LastWrite.state = UndoState::CopyKept;
    LastWrite.file = CopyFileName();
    LastWrite.taken = CopyTime();
    LastWrite.count = count;
    std::memset(LastWrite.marks, 0, sizeof LastWrite.marks);
    std::memcpy(LastWrite.marks, touched, count < CATALOGUE_SLOTS ? count : CATALOGUE_SLOTS);
    std::memcpy(LastWrite.records, InstrumentBefore, sizeof LastWrite.records);
}

void AfterUndo(const UndoPlan& plan, bool complete) {
    // An undo that stopped early keeps its point: tried again, it writes
    // what still differs from the copy.
    if (!complete) return;
    LastWrite.state = UndoState::AlreadyUndone;
    LastWrite.serial = plan.serial;
    LastWrite.file = plan.file;
    LastWrite.taken = plan.taken;
    LastWrite.when = std::time(nullptr);
}

bool PlanUndo(UndoPlan* plan) {
    // The undo replaces what the window shows in the slots it puts back.
    return PlanFromPoint(plan) && ConfirmDiscardEditsIn(plan->marks, plan->count);
}

void ShowUndoneRecords(const UndoPlan& plan, const SlotMarks& written, const SlotMarks& same, int32_t stopped,
                       uint32_t read_back) {
    const uint32_t count = plan.count < CATALOGUE_SLOTS ? plan.count : CATALOGUE_SLOTS;
    uint32_t span = 0, taken = 0;
    bool stop_known = stopped < 0;
    for (uint32_t i = 0; i < count; ++i) {
        CableRecord held;
        if (!HeldAfterUndo(plan, i, written, same, stopped, read_back, &held)) continue;
        Catalogue.records[i] = held;
        Slots.filled[i] = 1;
        Slots.edited[i] = false;
        span = i + 1;
        ++taken;
        stop_known = stop_known || static_cast<int32_t>(i) == stopped;
    }
    if (Catalogue.count < span) {
        Catalogue.count = Slots.download = span;
        RecordCountField->value(CountText(span).c_str());
    }
    ListCatalogue();
    ShowRecord(CurrentRecord);
    LogEntry("ИНФОРМАЦИЯ", Format("Список показывает записи прибора после возврата: %u\n", taken));
    if (!stop_known) ReportUnknownSlot(static_cast<uint32_t>(stopped));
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
    LastWrite.state = UndoState::NothingWritten;
    LastWrite.serial = 0;
    LastWrite.file.clear();
    LastWrite.taken = 0;
    LastWrite.when = 0;
    LastWrite.count = 0;
}
