// Reading the instrument's records in the window, and the window's view of
// a transfer.
#include "transfer_view.h"

#include <FL/Fl.H>

#include <cstdio>
#include <ctime>

#include "reports.h"
#include "session.h"
#include "text/files.h"
#include "widgets.h"
#include "worklog.h"

namespace {

// The box asks the user to repeat the session; the log says it was to be
// repeated.
const char REPEAT_BOX[] = "Повторите сеанс Vistemar<-->ПК\n";
const char REPEAT_LOG[] = "Повторить сеанс 'Vistemar<-->ПК'\n";

void ReportNoAnswer() {
    const char what[] = "Нет ответа от прибора\n";
    Report("ОШИБКА", std::string(what) + REPEAT_BOX, std::string(what) + REPEAT_LOG);
}

// How the window's own lines name the record `record` (1-based) whose
// frame came at `position` of the transfer: "Запись 3 (кадр 002)", as the
// console's do (transfer_engine.h); the place is the three digits of the
// fixed "Запись 002 - КС НЕ совпадают" report.
std::string RecordFrame(int32_t record, uint32_t position) {
    char what[RECORD_FRAME_LABEL_SIZE];
    return ::RecordFrame(what, sizeof what, record, position);
}

// The fixed report of a damaged frame; in a read, beside it, the record it
// carried by its number in the instrument and what to do.
void ReportDamaged(bool reading, int32_t record, unsigned position, const Exchange& ex) {
    std::string box = Format("Запись %03u - КС НЕ совпадают:\nКСp=0x%02X КСс= 0x%02X\n"
                             "получено в посылке %u байт\n",
                             position, ex.check.computed, ex.check.received, static_cast<unsigned>(ex.count));
    if (reading)
        box += Format("%s пришла поврежденной: чтение остановлено на ней, в приборе она не изменена\n"
                      "Если ошибка повторится, проверьте кабель и USB-разъем\n",
                      RecordFrame(record, position).c_str());
    Report("ОШИБКА", box);
    Report("ОШИБКА", REPEAT_BOX, REPEAT_LOG);
}

// A reply that checks out but is not the one asked for: no record frame
// in a read, a record frame in a send.
void ReportWrongReply(int32_t record, uint32_t position, const Exchange& ex) {
    const std::string what = RecordFrame(record, position);
    if (ex.count == static_cast<int32_t>(FRAME_RECORD_SIZE))
        Report("ОШИБКА", Format("%s: ответ прибора не является подтверждением записи\n"
                                "получен кадр записи (%u байт)\n"
                                "Похоже, прибор еще передает данные прошлого сеанса\n",
                                what.c_str(), static_cast<unsigned>(ex.count)));
    else
        Report("ОШИБКА", Format("%s: ответ прибора не является кадром записи\n"
                                "получено в посылке %u байт вместо %u\n",
                                what.c_str(), static_cast<unsigned>(ex.count),
                                static_cast<unsigned>(FRAME_RECORD_SIZE)));
    Report("ОШИБКА", REPEAT_BOX, REPEAT_LOG);
}

// The line is out of step after the reply to `record` at `position`: it
// was cut, or in a read bytes that belong to no frame came with it.
void ReportOutOfStep(int32_t record, uint32_t position, const Exchange& ex) {
    const std::string what = RecordFrame(record, position);
    if (ex.result == Reply::Cut)
        Report("ОШИБКА", Format("%s: ответ прибора пришел не целиком\n"
                                "получено %u байт, затем линия молчала %d мс\n"
                                "Нельзя знать, какой записи принадлежат следующие байты\n"
                                "Проверьте кабель и USB-разъем\n",
                                what.c_str(), static_cast<unsigned>(ex.count), TTY_STALL_LIMIT_MS));
    else
        Report("ОШИБКА", Format("%s: вместе с кадром пришли лишние байты\n"
                                "Нельзя знать, какой записи принадлежат следующие байты\n",
                                what.c_str()));
    Report("ОШИБКА", REPEAT_BOX, REPEAT_LOG);
}

// Replies of the current receive or send that brought stray bytes.
unsigned StrayReplies = 0;

// `record` is the 1-based record the reply at `position` belongs to.
void LogStrayRecord(int32_t record, uint32_t position, const Exchange& ex) {
    if (LogStray(RecordFrame(record, position).c_str(), ex)) ++StrayReplies;
}

// Stores each record read in `into` and, unless it is null, in `out`.
class TableSink : public RecordSink {
public:
    TableSink(CableRecord* into, SlotMarks* filled, OutputFile* out, uint32_t* got)
        : into_(into), filled_(filled), out_(out), got_(got) {}
    bool Take(uint32_t position, const CableRecord& r) override {
        into_[position] = r;
        if (filled_) (*filled_)[position] = 1;
        ++*got_;
        return !out_ || OutputRecord(out_, r);   // a failure is told with the file's end
    }

private:
    CableRecord* into_;
    SlotMarks* filled_;
    OutputFile* out_;
    uint32_t* got_;
};

bool Exists(const std::string& name) {
    return FileExists(name.c_str());
}

// "<stem>.txt", or "<stem>_2.txt", "<stem>_3.txt" … when it exists.
std::string FreeName(const std::string& stem) {
    std::string name = stem + ".txt";
    for (int k = 2; Exists(name) && k < 1000; ++k) name = stem + "_" + std::to_string(k) + ".txt";
    return name;
}

}  // namespace

WindowView::WindowView(Fl_Progress* bar, uint32_t maximum, const char* what, bool reading, SlotMarks* done)
    : bar_(bar), maximum_(maximum), what_(what), reading_(reading), done_(done) {
    bar_->maximum(static_cast<float>(maximum > 0 ? maximum : 1));
    ShowBar(bar_, 0, Format("%s: 0 из %u", what, maximum));
}

void WindowView::Stray(uint32_t position, int32_t record, const Exchange& ex) {
    LogStrayRecord(record, position, ex);
}

void WindowView::NoAnswer(uint32_t, int32_t) { ReportNoAnswer(); }

bool WindowView::Damaged(uint32_t position, int32_t record, const Exchange& ex, const uint8_t*) {
    ReportDamaged(reading_, record, position, ex);
    return false;
}

void WindowView::WrongReply(uint32_t position, int32_t record, const Exchange& ex, const uint8_t*) {
    ReportWrongReply(record, position, ex);
}

void WindowView::OutOfStep(uint32_t position, int32_t record, const Exchange& ex) {
    ReportOutOfStep(record, position, ex);
}

void WindowView::Progress(uint32_t position) {
    if (done_) (*done_)[position] = 1;
    ++progress_;
    ShowBar(bar_, static_cast<float>(progress_), Format("%s: %u из %u", what_.c_str(), progress_, maximum_));
}

void ShowBar(Fl_Progress* bar, float value, const std::string& text) {
    bar->value(value);
    Fl_Box* caption = bar == ReceiveProgress ? ReceiveCaption : bar == SendProgress ? SendCaption : nullptr;
    if (caption) caption->copy_label(text.c_str());
    Fl::check();
}

TransferPort WindowPort() { return TransferPort{Port, SendBuffer, ReceiveBuffer}; }

bool ReadInstrument(uint32_t count, CableRecord* into, SlotMarks* filled, OutputFile* out, uint32_t* got,
                    Fl_Progress* bar, const char* what) {
    TableSink sink(into, filled, out, got);
    WindowView view(bar, count, what, true);
    TransferTally tally;
    ReadRecords(WindowPort(), 1, count, sink, view, &tally);
    return tally.end == TransferEnd::Done;
}

void ResetStrayReplies() { StrayReplies = 0; }

// The box that closes a flow in which replies brought stray bytes.
void ReportStrayReplies() {
    if (StrayReplies == 0) return;
    ShowMessage("ОШИБКА", "Ответов с лишними байтами: %u\nПодробности - в протоколе\n", StrayReplies);
    LogAppendf("\n========== ОШИБКА\nОтветов с лишними байтами: %u\n", StrayReplies);
}

std::string TimedFileName(const char* prefix, bool numbered) {
    std::time_t t = std::time(nullptr);
    std::tm* now = std::localtime(&t);
    char serial[16] = "";
    if (numbered) std::snprintf(serial, sizeof serial, "_N_%06u", Identity.serial);
    char stem[96];
    std::snprintf(stem, sizeof stem, "%s%s_%02d-%02d-%02d", prefix, serial, now ? now->tm_hour : 0,
                  now ? now->tm_min : 0, now ? now->tm_sec : 0);
    return FreeName(stem);
}
