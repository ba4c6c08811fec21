// The send's options: the read before a send (its copy, and the records the
// preview compares), and a check of what the instrument holds afterwards.
//
// How this works: both read records 1..count with ReadInstrument
// (transfer_view.h), the way a receive does, into tables of their own (the
// catalogue being sent stays as it is).  One read before a send serves the
// copy and the preview alike; the copy is saved from it only once the send
// is sure to write (a send cancelled at its preview, or one that would
// change nothing, leaves no copy), to a catalogue file written beside its
// name and put in place when complete.  A read or copy that fails stops
// the send before anything is written; a failed copy leaves its partial
// file.  The check compares, slot by slot, what a send writes as the
// instrument stores it (AsWritten, record_frame.h: the name padded as
// sent, the six values, metal, twist; the items are not sent) with what
// came back, by the rules of the catalogue comparison (catdiff.h), and
// reports every difference in the log and the records that differ in a
// box.
#include "send_options.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catdiff.h"
#include "catalogue/record_frame.h"
#include "field_text.h"
#include "text/files.h"
#include "text/plural.h"
#include "transfer_view.h"
#include "reports.h"
#include "widgets.h"
#include "worklog.h"

CableRecord InstrumentBefore[CATALOGUE_SLOTS];
CableRecord InstrumentAfter[CATALOGUE_SLOTS];

namespace {

std::string CopyName;
std::time_t CopyAt = 0;

// Records named in the box; the log names them all.
constexpr size_t NAMED_IN_BOX = 12;

void ReportCopyFailed() {
    Report("ОШИБКА", "Копия прибора не сохранена\nЗаписи в прибор не переданы\n",
           "Копия прибора не сохранена. Записи в прибор не переданы\n");
}

void ReportReadFailed() {
    Report("ОШИБКА", "Записи прибора не прочитаны\nЗаписи в прибор не переданы\n",
           "Записи прибора перед передачей не прочитаны. Записи в прибор не переданы\n");
}

// Reads into `into`, shown on the send page's bar as `what`; a port
// failure is reported and ends the read.
bool ReadInto(CableRecord* into, uint32_t count, uint32_t* got, const char* what) {
    try {
        return ReadInstrument(count, into, nullptr, nullptr, got, SendProgress, what);
    } catch (const TTYException& e) {
        ReportPortFailure(e.reason);
        return false;
    }
}

// One log line for a difference, texts converted for the window.
std::string DifferenceLine(const CatDiffEntry& d) {
    std::string title = ToUTF8(CatColumnTitle(d.column).c_str());
    std::string a = ToUTF8(d.a.c_str());
    std::string b = ToUTF8(d.b.c_str());
    char head[32];
    std::snprintf(head, sizeof head, "Запись %u, ", d.record);
    return head + title + ": передано '" + a + "', в приборе '" + b + "'\n";
}

void ReportDifferences(const std::vector<CatDiffEntry>& diffs, const std::vector<uint32_t>& records) {
    std::string named;
    char number[16];
    for (size_t i = 0; i < records.size() && i < NAMED_IN_BOX; ++i) {
        std::snprintf(number, sizeof number, i ? " %u" : "%u", records[i] + 1);
        named += number;
    }
    if (records.size() > NAMED_IN_BOX) named += " ...";
    std::string log = "Проверка: записи в приборе отличаются от переданных: " + std::to_string(records.size()) + "\n";
    for (const CatDiffEntry& d : diffs) log += DifferenceLine(d);
    Report("ОШИБКА",
           Format("Проверка: записи в приборе отличаются от переданных: %u\n%s\nПодробности - в протоколе\n",
                  static_cast<unsigned>(records.size()), named.c_str()),
           log);
}

}  // namespace

bool ReadBeforeSend(uint32_t count) {
    uint32_t got = 0;
    if (ReadInto(InstrumentBefore, count, &got, "Чтение записей прибора перед передачей")) return true;
    ReportReadFailed();
    return false;
}

bool SaveCopy(uint32_t count) {
    CopyName = TimedFileName(COPY_FILE_PREFIX);
    CopyAt = std::time(nullptr);
    static OutputFile out;
    if (!OpenOutput(&out, CopyName.c_str())) {
        ReportUnusable(out.name, UnusableLineBox(out.name));
        ReportOutputFailure(out);
        ReportCopyFailed();
        return false;
    }
    for (uint32_t i = 0; i < count && out.ok; ++i) OutputRecord(&out, InstrumentBefore[i]);
    const OutputEnd end = FinishOutput(&out, out.ok);
    if (end == OutputEnd::InPlace) {
        LogEntry("ИНФОРМАЦИЯ", Format("Копия прибора: %s в файле '%s'\n", Counted(count, RECORDS).c_str(),
                                      CopyName.c_str()));
        return true;
    }
    ReportOutputFailure(out);
    ReportCopyFailed();
    return false;
}

const std::string& CopyFileName() { return CopyName; }

std::time_t CopyTime() { return CopyAt; }

void DropCopy() {
    if (CopyName.empty()) return;
    if (FileRemove(CopyName.c_str()))
        LogEntry("ИНФОРМАЦИЯ", Format("Передача ничего не записала: копия '%s' удалена\n", CopyName.c_str()));
    CopyName.clear();
}

int32_t VerifySent(const CableRecord* table, const SlotMarks& marks, uint32_t span) {
    uint32_t got = 0;
    if (!ReadInto(InstrumentAfter, span, &got, "Проверка: чтение записей прибора")) {
        Report("ОШИБКА", "Проверка не выполнена: записи из прибора не прочитаны\n");
        return -1;
    }
    std::vector<CatDiffEntry> diffs;
    std::vector<uint32_t> records;
    uint32_t checked = 0;
    for (uint32_t i = 0; i < span; ++i) {
        if (!marks[i]) continue;
        ++checked;
        const size_t before = diffs.size();
        const CableRecord& r = table[i];
        DiffWrittenFields(i + 1, AsWritten(r, static_cast<uint8_t>(MetalIndexPrefix(r.metal))), InstrumentAfter[i],
                          &diffs);
        if (diffs.size() != before) records.push_back(i);
    }
    if (records.empty()) {
        Report("ИНФОРМАЦИЯ", Format("Проверка: прибор хранит переданные записи: %u\n", checked));
    } else {
        ReportDifferences(diffs, records);
    }
    return static_cast<int32_t>(records.size());
}

void ResetSendOptions() {
    std::memset(InstrumentBefore, 0, sizeof InstrumentBefore);
    std::memset(InstrumentAfter, 0, sizeof InstrumentAfter);
    CopyName.clear();
    CopyAt = 0;
}
