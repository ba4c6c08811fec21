// Receiving the catalogue from the instrument, saving selected records,
// loading a catalogue file and sending the catalogue to the instrument.
//
// How this works: each flow runs inside its button's callback.  Receive and
// send run the transfer engine (catalogue/transfer_engine.h), which moves one
// record per frame; the window's view of it moves the bar and lets the
// toolkit redraw and handle events after each record (Fl::check), and tells
// a missing or damaged reply in boxes (transfer_view.h).  While they run, the
// buttons that would start another exchange, a load or the end of the
// session are inactive, so nothing can interleave with the transfer.  A port that is not
// open, or that fails, ends the flow with a plain message; the port is then
// closed and the program goes on.  Received and saved files are written
// beside their final name and put in place only when complete; a receive
// that ends early leaves the old file as it was, keeps what arrived under
// the partial name (or one of its own when another run's partial file holds
// that name: catalogue/catwrite.h), names the file, and leaves in use only
// the records it brought; one that did its job removes the earlier partial
// file it found at its start.  A receive
// asks for the download count, never more than the catalogue's 999 slots; a
// send covers record indexes 0..count-1 within them and writes only the
// slots that hold data given in this run (Slots.filled), the others
// only when the user agrees, in a question that names them, to write them as
// empty records.  Receive and send need an instrument identified since the
// port was opened.  Bytes that come with a reply but belong to no frame are
// logged for each reply, and one box at the end of the flow tells how many
// replies brought them.  A send and "Вернуть как было" run one write
// (RunWrite): the read of the records it will overwrite, for the copy and
// the preview (send_options.cpp), the preview of what changes (preview.h),
// the copy saved once the write is sure to happen, the writes of only the
// records that change, the summary, the check of what was written, and the
// undo point it leaves and the copies it keeps (undo.h); after an undo the
// window shows what the instrument then holds (undo.h).  The buttons of
// the main flows also answer to F2-F7 (keyboard.h).
#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "callbacks.h"
#include "catalogue/catline.h"
#include "catalogue/catload.h"
#include "catalogue/catread.h"
#include "catalogue/catwrite.h"
#include "catalogue/transfer_engine.h"
#include "catalogue_state.h"
#include "text/plural.h"
#include "field_text.h"
#include "preview.h"
#include "transfer_view.h"
#include "reports.h"
#include "send_options.h"
#include "session.h"
#include "toolkit_texts.h"
#include "undo.h"
#include "widgets.h"
#include "worklog.h"

FileChooser ChooseFileHook = nullptr;
bool TransferRunning = false;

void ResetTransfers() {
    ChooseFileHook = nullptr;
    TransferRunning = false;
}

namespace {

// Keeps the window from starting anything else while a transfer runs.
class TransferGuard {
public:
    TransferGuard() {
        TransferRunning = true;
        for (Fl_Widget* w : Buttons()) w->deactivate();
    }
    ~TransferGuard() {
        TransferRunning = false;
        for (Fl_Widget* w : Buttons()) w->activate();
    }
    TransferGuard(const TransferGuard&) = delete;
    TransferGuard& operator=(const TransferGuard&) = delete;

private:
    static std::array<Fl_Widget*, 7> Buttons() {
        return {SearchButton, EndButton, ReceiveButton, SaveButton, LoadButton, SendButton, UndoButton};
    }
};

// Tells the user that no instrument is connected, or that the one on the
// port has not been identified since the port was opened.  Returns false
// then.
bool PortReady() {
    if (!Port.IsOpen()) {
        Report("ОШИБКА", "Прибор не подключен\nСначала выполните \"Поиск...\"",
               "Прибор не подключен. Сначала выполните \"Поиск...\"\n");
        return false;
    }
    if (Identified) return true;
    Report("ОШИБКА", "Прибор не опознан: номер прибора не получен\nПовторите \"Поиск...\"",
           "Прибор не опознан: номер прибора не получен. Повторите \"Поиск...\"\n");
    return false;
}

// Receives `count` records into the catalogue and `out`, counting them in
// `*stored`; each slot received holds data.  Returns true when all arrived
// and were written.
bool ReceiveRecords(OutputFile* out, uint32_t count, uint32_t* stored) {
    return ReadInstrument(count, Catalogue.records, &Slots.filled, out, stored, ReceiveProgress, "Прием из прибора");
}

// The first slot to be written whose metal text begins no table entry, or
// -1.
int32_t SlotWithUnknownMetal(uint32_t count, const SlotMarks& write) {
    for (uint32_t i = 0; i < count; ++i)
        if (write[i] && MetalIndexPrefix(Catalogue.records[i].metal) < 0) return static_cast<int32_t>(i);
    return -1;
}

// The slots of `table` marked in `write`, from slot 0 up to the count;
// each is padded in the slot itself and written to the record of its
// number.
class SlotSource : public RecordSource {
public:
    SlotSource(CableRecord* table, uint32_t count, const SlotMarks& write)
        : table_(table), count_(count), write_(write) {}
    SourceItem Next(uint32_t slot, WriteItem* item) override {
        if (slot >= count_) return SourceItem::End;
        if (!write_[slot]) return SourceItem::Skip;
        CableRecord& r = table_[slot];
        PadName(r.name);
        *item = WriteItem{static_cast<int32_t>(slot) + 1, &r, static_cast<uint8_t>(MetalIndexPrefix(r.metal))};
        return SourceItem::Write;
    }

private:
    CableRecord* table_;
    uint32_t count_;
    const SlotMarks& write_;
};

// Sends the slots of `table` marked in `write` among 0..count-1, marking
// in `sent` those whose reply passed and counting them in `*confirmed`.
// The bar counts the records to write, from zero.
void SendRecords(CableRecord* table, uint32_t count, const SlotMarks& write, SlotMarks& sent,
                 unsigned* confirmed) {
    SlotSource source(table, count, write);
    WindowView view(SendProgress, CountMarked(write, count), "Запись в прибор", false, &sent);
    TransferTally tally;
    try {
        WriteRecords(WindowPort(), count, source, view, &tally);
    } catch (const TTYException&) {
        *confirmed = tally.confirmed;
        throw;
    }
    *confirmed = tally.confirmed;
}

// "4-6, 9, 12-20" for the 1-based numbers of the slots marked in `marked`
// among 0..count-1; after `shown` runs the rest is " ...".
std::string RecordRuns(const SlotMarks& marked, uint32_t count, size_t shown) {
    std::string text;
    size_t runs = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!marked[i]) continue;
        uint32_t end = i;
        while (end + 1 < count && marked[end + 1]) ++end;
        if (runs == shown) return text + " ...";
        if (runs++) text += ", ";
        text += std::to_string(i + 1);
        if (end > i) text += "-" + std::to_string(end + 1);
        i = end;
    }
    return text;
}

// Runs of record numbers named in the question.
constexpr size_t RUNS_IN_QUESTION = 12;

// Marks in `write` the slots among 0..count-1 that hold data.  Returns
// false (told in a box) when none does, or when one has a metal the send
// cannot turn into a table index.
bool SlotsWithData(uint32_t count, SlotMarks& write) {
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        write[i] = Slots.filled[i] ? 1 : 0;
        any = any || write[i];
    }
    if (!any) {
        Report("ОШИБКА", "Нет данных для передачи в прибор:\nпримите данные из прибора или выберите файл\n",
               "Нет данных для передачи в прибор: примите данные из прибора или выберите файл. "
               "Ничего не передано\n");
        return false;
    }
    const int32_t unknown = SlotWithUnknownMetal(count, write);
    if (unknown < 0) return true;
    const std::string what = Format("Запись %d: металл '%s' не из списка", unknown + 1,
                                    ToUTF8(Catalogue.records[unknown].metal).c_str());
    Report("ОШИБКА", what + "\nВыберите металл из списка", what + ". Ничего не передано\n");
    return false;
}

// Asks whether the slots among 0..count-1 not marked in `write` are to be
// written as empty records; on "Да" they are emptied and marked.
void AskAboutEmptySlots(uint32_t count, SlotMarks& write) {
    SlotMarks empty;
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        empty[i] = !write[i];
        any = any || empty[i];
    }
    if (!any) return;
    const std::string question =
        "Записи без данных (не приняты из прибора, не загружены из файла и не изменены): " +
        RecordRuns(empty, count, RUNS_IN_QUESTION) +
        "\nЗаписать их в прибор пустыми?\n\"Нет\" - эти записи в приборе останутся как есть";
    if (!AskQuestion(question.c_str(), QuestionDefault::ReturnSaysNo)) return;
    for (uint32_t i = 0; i < count; ++i) {
        if (!empty[i]) continue;
        std::memset(&Catalogue.records[i], 0, sizeof Catalogue.records[i]);
        write[i] = 1;
    }
    ListCatalogue();
}

std::string ChooseFile() {
    if (ChooseFileHook) return ChooseFileHook();
    Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_FILE);
    chooser.title("Открыть файл...");
    FitChooserLabelsWhileOpen();
    const int shown = chooser.show();
    StopFittingChooserLabels();
    if (shown != 0 || !chooser.filename()) return "";
    return chooser.filename();
}

// Most refused lines a box lists; the log lists them all.
constexpr uint32_t REFUSALS_IN_BOX = 12;

// Adds `line` to the log, and to the box while it lists fewer than
// REFUSALS_IN_BOX of its kind.
void ListLine(const std::string& line, uint32_t i, std::string* box, std::string* log) {
    if (i < REFUSALS_IN_BOX) *box += line;
    *log += line;
}

// One box that lists what a load left out (refused lines, whose slots stay
// empty and hold no data, and lines beyond the catalogue's 999 slots) and
// what the line rules changed in the lines it took (values brought to a
// bound, cut names, look-alikes).
void ReportLoadProblems(const LoadResult& r) {
    if (r.left_out == 0 && r.refused == 0 && r.noted == 0) return;
    std::string box, log;
    char why[1024];
    if (r.refused) {
        const std::string head = Format("Строк файла не загружено: %u - их записи пусты, "
                                        "передача их не запишет\n", r.refused);
        box += head;
        log += head;
        const uint32_t kept = r.refused < LOAD_REFUSALS_KEPT ? r.refused : static_cast<uint32_t>(LOAD_REFUSALS_KEPT);
        uint32_t listed = 0, in_box = 0;   // lines listed; refused lines they name in the box
        for (uint32_t i = 0, run; i < kept; i += run, ++listed) {
            const LoadRefusal& f = r.refusals[i];
            // A run of blank lines is one line of the report.
            run = 1;
            while (f.fault == LineFault::Blank && i + run < kept && r.refusals[i + run].fault == LineFault::Blank &&
                   r.refusals[i + run].line_no == f.line_no + run)
                ++run;
            if (listed < REFUSALS_IN_BOX) in_box += run;
            if (run > 1) {
                ListLine(Format("Строки %u-%u (записи %u-%u): пустые строки\n", f.line_no, f.line_no + run - 1,
                                f.slot + 1, f.slot + run),
                         listed, &box, &log);
                continue;
            }
            const char* text = LineFaultText(f.fault, f.column, f.code_point, f.cell, why, sizeof why);
            ListLine(Format("Строка %u (запись %u): %s\n", f.line_no, f.slot + 1, text), listed, &box, &log);
        }
        if (r.refused > in_box) box += Format("... и еще %u (все - в протоколе)\n", r.refused - in_box);
    }
    if (r.noted) {
        const std::string head = Format("Загружено с изменениями: %u\n", r.noted);
        box += head;
        log += head;
        const uint32_t kept = r.noted < LOAD_NOTES_KEPT ? r.noted : static_cast<uint32_t>(LOAD_NOTES_KEPT);
        for (uint32_t i = 0; i < kept; ++i) {
            const LoadNote& n = r.notes[i];
            const char* text = LineNoteText(n.note, Catalogue.records[n.slot].name, why, sizeof why);
            ListLine(Format("Строка %u (запись %u): %s\n", n.line_no, n.slot + 1, text), i, &box, &log);
        }
        if (r.noted > REFUSALS_IN_BOX)
            box += Format("... и еще %u (все - в протоколе)\n", r.noted - REFUSALS_IN_BOX);
    }
    if (r.left_out) {
        const std::string more = "Загружено " + Counted(r.loaded, RECORDS) + "; не поместились (больше 999): " +
                                 std::to_string(r.left_out) + Format(" - строки %u-%u не загружены и не будут переданы\n",
                                                                      r.left_out_first, r.left_out_last);
        box += more;
        log += more;
    }
    Report(r.left_out || r.refused ? "ОШИБКА" : "ИНФОРМАЦИЯ", box, log);
}

// Tells the user that the file `name` is refused whole: nothing loaded.
void ReportRefusedFile(const char* name, FileFault fault) {
    std::string why = FileFaultText(fault);
    if (fault == FileFault::UnknownShape) why += Format(":\n%s", SAVE_AS_TAB_TEXT);
    Report("ОШИБКА", Format("'%s'\n%s\nФайл не загружен\n", name, why.c_str()),
           Format("'%s' - %s. Файл не загружен\n", name, why.c_str()));
}

// Tells the user that a receive ended early: the old file untouched, the
// file that holds what arrived and the only records now in use.
void ReportReceiveKept(const OutputFile& out) {
    Report("ОШИБКА", Format("Прием не завершен: файл '%s' не изменен.\n"
                            "Принятые записи (%u) сохранены в файле '%s'.\n"
                            "В работе только они: %s\n",
                            out.name, out.records, out.kept, Counted(Catalogue.count, RECORDS).c_str()));
}

// Tells the user that a save failed, naming the file that holds what was
// written.
void ReportSaveFailed(const OutputFile& out) {
    ReportOutputFailure(out);
    const std::string written =
        Format("Записано до ошибки: %s, в файле '%s'", Counted(out.records, RECORDS).c_str(), out.kept);
    Report("ОШИБКА", UnusableBox(out.name) + "\n" + written, UnusableLog(out.name) + ". " + written + "\n");
}

// One write to the instrument: the slots of `table` marked in `write`
// among the first `count`, each to the record of its number.
struct WriteJob {
    CableRecord* table = nullptr;
    SlotMarks* write = nullptr;
    uint32_t count = 0;
    bool from_catalogue = false;   // the window's catalogue: the edits it delivers are forgotten
    bool preview = false;  // show the changes first, write only those
    bool copy = false;     // save a copy of the records it overwrites
    bool verify = false;   // read the records back afterwards
    const UndoPlan* undo = nullptr;   // the undo of this plan, not a send
};

// The slots a write may have changed: those confirmed, and the one it
// stopped at (its reply missing or damaged).  Returns true when there is
// any.
bool MarkTouched(const SlotMarks& write, const SlotMarks& sent, uint32_t count, SlotMarks& touched) {
    bool stop_found = false, any = false;
    for (uint32_t i = 0; i < count; ++i) {
        touched[i] = sent[i];
        if (write[i] && !sent[i] && !stop_found) {
            touched[i] = 1;
            stop_found = true;
        }
        any = any || touched[i];
    }
    return any;
}

// The slot a write stopped at, touched but not confirmed, or -1.
int32_t StoppedAt(const SlotMarks& touched, const SlotMarks& sent, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (touched[i] && !sent[i]) return static_cast<int32_t>(i);
    return -1;
}

// What the preview box says around the changes: for the undo, the copy it
// puts back; for a send, whether it can be undone.
PreviewWords WordsFor(const WriteJob& job) {
    PreviewWords words;
    if (job.undo) {
        words.head = Format("Возврат записей прибора N %06u из копии '%s'\n(копия снята %s)\n",
                            job.undo->serial, job.undo->file.c_str(), ClockText(job.undo->taken, true).c_str());
        words.what = "Возврат";
        words.yes = "Вернуть";
    } else if (job.copy) {
        words.foot = "Перед записью будет сохранена копия прибора:\n"
                     "передачу можно будет отменить: \"Вернуть как было\" (F7)\n";
    } else {
        words.foot = "Копия прибора выключена: передачу нельзя будет отменить\n"
                     "(Настройки: \"Сохранять копию прибора перед передачей\")\n";
    }
    return words;
}

// The summary of a write that wrote `sent` records and found `unchanged`
// the same.
std::string WriteSummary(const WriteJob& job, unsigned sent, uint32_t unchanged) {
    if (job.undo) {
        std::string summary = Format("Возвращено из копии записей: %u\n", sent);
        if (unchanged) summary += Format("Уже были такими, как в копии: %u\n", unchanged);
        return summary;
    }
    std::string summary = Format("Записано в прибор %u записей\n", sent);
    if (job.preview) summary += Format("Уже были такими же и не записаны: %u\n", unchanged);
    return summary;
}

// Runs `job`: the read before it (for the copy and the preview), the
// preview, the copy, the write, its summary and the check; then the undo
// point and the copies kept.
void RunWrite(const WriteJob& job) {
    SlotMarks& write = *job.write;
    const uint32_t span = MarkedSpan(write, job.count);
    SlotMarks same = {};
    uint32_t unchanged = 0;
    // The copy and the preview read records 1 up to the last one written,
    // so that loading the copy and sending it back puts every record where
    // it was.
    if ((job.copy || job.preview) && !ReadBeforeSend(span)) {
        ReportStrayReplies();
        return;
    }
    // The bar has shown the read; the write has not begun.
    if (job.copy || job.preview)
        ShowBar(SendProgress, 0, Format("Прочитано записей прибора: %u - запись в прибор не начата", span));
    if (job.preview) {
        const uint32_t changed = KeepChanges(job.table, write, span, InstrumentBefore, same, &unchanged);
        if (changed == 0) {
            ReportNoChanges(unchanged, job.undo ? "записи копии" : "передаваемые записи");
            ShowBar(SendProgress, 0, "Ничего не записано: прибор уже хранит эти записи");
            ReportStrayReplies();
            if (job.undo) ShowUndoneRecords(*job.undo, SlotMarks{}, same, -1, 0);
            return;
        }
        if (!ConfirmChanges(job.table, write, span, InstrumentBefore, job.count - changed, WordsFor(job))) {
            ShowBar(SendProgress, 0, "Ничего не записано: отменено");
            ReportStrayReplies();
            return;
        }
    }
    // The copy is kept only for a send that writes.
    if (job.copy && !SaveCopy(span)) {
        ShowBar(SendProgress, 0, "Ничего не записано: копия прибора не сохранена");
        ReportStrayReplies();
        return;
    }
    SlotMarks sent_slots = {};
    unsigned sent = 0;
    bool failed = false;
    try {
        SendRecords(job.table, job.count, write, sent_slots, &sent);
    } catch (const TTYException& e) {
        failed = true;
        ReportPortFailure(e.reason);
    }
    const bool complete = !failed && sent == CountMarked(write, job.count);
    if (job.from_catalogue) {
        ForgetSentEdits(sent_slots);
        ForgetSentEdits(same);
    }
    ReportStrayReplies();
    Report("ИНФОРМАЦИЯ", WriteSummary(job, sent, unchanged));
    // The check covers every record of the range: those written and those
    // found the same.
    SlotMarks checked;
    for (uint32_t i = 0; i < CATALOGUE_SLOTS; ++i) checked[i] = sent_slots[i] || same[i];
    const uint32_t check_span = MarkedSpan(checked, job.count);
    uint32_t read_back = 0;   // records 1..read_back read back by the check
    if (job.verify && sent > 0 && Port.IsOpen() && VerifySent(job.table, checked, check_span) >= 0)
        read_back = check_span;
    SlotMarks touched = {};
    const bool wrote = MarkTouched(write, sent_slots, job.count, touched);
    if (!wrote) {
        if (job.copy) DropCopy();
        return;
    }
    if (job.undo) {
        ShowUndoneRecords(*job.undo, sent_slots, same, StoppedAt(touched, sent_slots, job.count), read_back);
        AfterUndo(*job.undo, complete);
        return;
    }
    AfterSend(touched, job.count, job.copy);
    if (job.copy && complete) KeepNewestCopies(Identity.serial);
}

}  // namespace

void ReceiveCallback(Fl_Widget*, void*) {
    if (TransferRunning || !PortReady() || !ConfirmDiscardEdits()) return;
    TransferGuard guard;
    char name[64];
    std::snprintf(name, sizeof name, "From_Vistemar_N_%06u.txt", Identity.serial);
    static OutputFile out;
    if (!OpenOutput(&out, name)) {
        ReportUnusable(out.name, UnusableLineBox(out.name));
        ReportOutputFailure(out);
        return;
    }
    const uint32_t count = Slots.download < CATALOGUE_SLOTS ? Slots.download : CATALOGUE_SLOTS;
    for (uint32_t i = 0; i < Catalogue.count && i < CATALOGUE_SLOTS; ++i) Catalogue.selection[i] = 0;
    uint32_t stored = 0;
    bool complete = false;
    ResetStrayReplies();
    try {
        complete = out.ok && ReceiveRecords(&out, count, &stored);
    } catch (const TTYException& e) {
        ReportPortFailure(e.reason);
    }
    Catalogue.count = stored;
    const OutputEnd end = FinishOutput(&out, complete);
    if (end == OutputEnd::InPlace) {
        Report("ИНФОРМАЦИЯ", Format("Прочитано из прибора %u записей\n", count));
    } else {
        ReportOutputFailure(out);
        ReportReceiveKept(out);
    }
    ReportStrayReplies();
    FillCableList();
}

void SaveCallback(Fl_Widget*, void*) {
    if (TransferRunning) return;
    // No instrument's number is claimed when none is identified on the port.
    std::string name = TimedFileName("From_Vistemar", Identified);
    static OutputFile out;
    if (!OpenOutput(&out, name.c_str())) {
        ReportUnusable(out.name, UnusableBox(out.name));
        ReportOutputFailure(out);
        return;
    }
    unsigned written = 0;
    for (uint32_t i = 0; i < Catalogue.count && i < CATALOGUE_SLOTS; ++i) {
        if (!Catalogue.selection[i]) continue;
        if (!OutputRecord(&out, Catalogue.records[i])) break;
        ++written;
    }
    if (FinishOutput(&out, true) != OutputEnd::InPlace) {
        ReportSaveFailed(out);
        return;
    }
    ForgetSelectedEdits();
    Report("ИНФОРМАЦИЯ", Format("Сохранено записей: %u\nв файле: %s ", written, name.c_str()));
}

void LoadCallback(Fl_Widget*, void*) {
    if (TransferRunning || !ConfirmDiscardEdits()) return;
    static std::string chosen;
    std::string name = ChooseFile();
    if (name.empty()) return;
    chosen = name;
    static LoadResult r;
    r = LoadCatalogueFile(chosen.c_str(), &Catalogue, &Slots.filled);
    // The file's lines are in the catalogue when it was read to its end or
    // a read error stopped it there; then a receive asks for as many.
    if (r.fault == FileFault::NoFault || r.fault == FileFault::ReadError) Slots.download = Catalogue.count;
    if (!r.opened) {
        ReportUnusable(chosen.c_str(), UnusableBox(chosen.c_str()));
        return;
    }
    if (r.fault != FileFault::NoFault) {
        ReportRefusedFile(chosen.c_str(), r.fault);
        return;
    }
    RecordCountField->value(CountText(Catalogue.count).c_str());
    FillCableList();
    // The log names every file loaded; what a load left out or changed
    // follows in its box.
    LogEntry("ИНФОРМАЦИЯ", "Загружен файл '" + chosen + "': " + Counted(r.loaded - r.refused, RECORDS) + "\n");
    ReportLoadProblems(r);
}

void SendCallback(Fl_Widget*, void*) {
    if (TransferRunning || !PortReady()) return;
    const uint32_t count = Catalogue.count < CATALOGUE_SLOTS ? Catalogue.count : CATALOGUE_SLOTS;
    // Only what the user gave is written: the slots that hold data, and
    // the others only when the user agrees.
    SlotMarks write = {};
    if (!SlotsWithData(count, write)) return;
    AskAboutEmptySlots(count, write);
    TransferGuard guard;
    ResetStrayReplies();
    WriteJob job;
    job.table = Catalogue.records;
    job.write = &write;
    job.count = count;
    job.from_catalogue = true;
    job.preview = PreviewBeforeSendCheck->value() != 0;
    job.copy = CopyBeforeSendCheck->value() != 0;
    job.verify = VerifyAfterSendCheck->value() != 0;
    RunWrite(job);
}

void UndoCallback(Fl_Widget*, void*) {
    if (TransferRunning || !PortReady()) return;
    static UndoPlan plan;
    if (!PlanUndo(&plan)) return;
    TransferGuard guard;
    ResetStrayReplies();
    LogEntry("ИНФОРМАЦИЯ", Format("Возврат записей прибора из копии '%s'\n", plan.file.c_str()));
    // The undo always shows what it changes and checks what it wrote.
    WriteJob job;
    job.table = plan.records;
    job.write = &plan.marks;
    job.count = plan.count;
    job.preview = true;
    job.verify = true;
    job.undo = &plan;
    RunWrite(job);
}
