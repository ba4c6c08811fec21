// Receiving the catalogue from the instrument, saving selected records,
// loading a catalogue file and sending the catalogue to the instrument.
//
// How this works: each flow runs inside its button's callback.  Receive
// and send move one record per frame and let the toolkit redraw and handle
// events after each record (Fl::check); while they run, the buttons that
// would start another exchange, a load or the end of the session are
// inactive, so nothing can interleave with the transfer.  A port that is
// not open, or that fails, ends the flow with a plain message; the port is
// then closed and the program goes on.  Received and saved files are
// written beside their final name and put in place only when complete; a
// receive that ends early leaves the old file as it was, keeps what
// arrived under the partial name, and leaves in use only the records it
// brought.  A receive asks for the download count, never more than the
// catalogue's 999 slots; a send writes record indexes 0..count-1 within
// them.  Bytes that come with a reply but belong to no frame are logged for
// each reply, and one box at the end of the flow tells how many replies
// brought them.  The send's options, a copy of the records it overwrites
// and a check of what it wrote, are in send_options.cpp.
#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <string>

#include "catalogue/catfile.h"
#include "catalogue/transfer.h"
#include "text/files.h"
#include "gui.h"
#include "worklog.h"

FileChooser ChooseFileHook = nullptr;
bool TransferRunning = false;

namespace {

// The box asks the user to repeat the session; the log says it was to be
// repeated.
const char REPEAT_BOX[] = "Повторите сеанс Vistemar<-->ПК\n";
const char REPEAT_LOG[] = "Повторить сеанс 'Vistemar<-->ПК'\n";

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
    static std::array<Fl_Widget*, 6> Buttons() {
        return {SearchButton, EndButton, ReceiveButton, SaveButton, LoadButton, SendButton};
    }
};

// Tells the user that no instrument is connected.  Returns false then.
bool PortReady() {
    if (Port.IsOpen()) return true;
    Report("ОШИБКА", "Прибор не подключен\nСначала выполните \"Поиск...\"",
           "Прибор не подключен. Сначала выполните \"Поиск...\"\n");
    return false;
}

void ReportNoAnswer() {
    const char what[] = "Нет ответа от прибора\n";
    Report("ОШИБКА", std::string(what) + REPEAT_BOX, std::string(what) + REPEAT_LOG);
}

void ReportDamaged(unsigned position, const Exchange& ex) {
    Report("ОШИБКА", Format("Запись %03u - КС НЕ совпадают:\nКСp=0x%02X КСс= 0x%02X\n"
                            "получено в посылке %u байт\n",
                            position, ex.check.computed, ex.check.received, static_cast<unsigned>(ex.count)));
    Report("ОШИБКА", REPEAT_BOX, REPEAT_LOG);
}

}  // namespace

void ReportWriteError(const char* name) { Report("ОШИБКА", Format("'%s' - ошибка записи в файл\n", name)); }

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

// Reports that `name` cannot be used; `box` says it to the user.
void ReportUnusable(const char* name, const std::string& box) {
    Report("ОШИБКА", box, UnusableLog(name) + "\n");
}

namespace {

// Replies of the current receive or send that brought stray bytes.
unsigned StrayReplies = 0;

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

void LogStrayRecord(unsigned position, const Exchange& ex) {
    char what[32];
    std::snprintf(what, sizeof what, "Запись %03u", position);
    if (LogStray(what, ex)) ++StrayReplies;
}

// The box that closes a flow in which replies brought stray bytes.
void ReportStrayReplies() {
    if (StrayReplies == 0) return;
    ShowMessage("ОШИБКА", "Ответов с лишними байтами: %u\nПодробности - в протоколе\n", StrayReplies);
    LogAppendf("\n========== ОШИБКА\nОтветов с лишними байтами: %u\n", StrayReplies);
}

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

std::string TimedFileName(const char* prefix) {
    std::time_t t = std::time(nullptr);
    std::tm* now = std::localtime(&t);
    char stem[96];
    std::snprintf(stem, sizeof stem, "%s_N_%06u_%02d-%02d-%02d", prefix, Identity.serial,
                  now ? now->tm_hour : 0, now ? now->tm_min : 0, now ? now->tm_sec : 0);
    return FreeName(stem);
}

// Reads `count` records from record 1 into `into`, each also written to
// `out` unless it is null, counting them in `*got` and showing the
// progress in `bar`.  Returns true when all arrived (and were written).
bool ReadRecords(uint32_t count, CableRecord* into, OutputFile* out, uint32_t* got, Fl_Progress* bar) {
    static CableRecord record;
    Port.Write(SendBuffer, static_cast<uint32_t>(BuildReadRequest(SendBuffer, 1, static_cast<int32_t>(count))));
    bar->maximum(static_cast<float>(count));
    float progress = 0;
    for (uint32_t remaining = count; remaining != 0; --remaining) {
        Exchange ex = ReadRecordReply(Port, ReceiveBuffer);
        if (ex.result == Reply::NoAnswer) {
            ReportNoAnswer();
            return false;
        }
        LogStrayRecord(count - remaining, ex);
        if (ex.result == Reply::Bad) {
            ReportDamaged(count - remaining, ex);
            return false;
        }
        DecodeRecordFrame(ReceiveBuffer, ex.count, &record);
        into[(*got)++] = record;
        if (out && !OutputRecord(out, record)) {
            ReportWriteError(out->partial);
            return false;
        }
        Port.Write(SendBuffer, static_cast<uint32_t>(BuildContinueFrame(SendBuffer)));
        bar->value(progress);
        progress += 1;
        Fl::check();
    }
    return true;
}

namespace {

// Receives `count` records into the catalogue and `out`, counting them in
// `*stored`.  Returns true when all arrived and were written.
bool ReceiveRecords(OutputFile* out, uint32_t count, uint32_t* stored) {
    return ReadRecords(count, Catalogue.records, out, stored, ReceiveProgress);
}

// The first slot whose metal text begins no table entry, or -1.
int32_t SlotWithUnknownMetal(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (MetalIndexPrefix(Catalogue.records[i].metal) < 0) return static_cast<int32_t>(i);
    return -1;
}

// Sends slots 0..count-1, counting in `*sent` the records whose reply
// passed.
void SendRecords(uint32_t count, unsigned* sent) {
    SendProgress->maximum(static_cast<float>(count));
    for (uint32_t i = 0; i < count; ++i) {
        CableRecord& r = Catalogue.records[i];
        PadName(r.name);
        uint8_t metal = static_cast<uint8_t>(MetalIndexPrefix(r.metal));
        size_t len = BuildWriteFrame(SendBuffer, static_cast<int32_t>(i), r, metal);
        Exchange ex = WriteAndRead(Port, SendBuffer, len, ReceiveBuffer);
        if (ex.result == Reply::NoAnswer) {
            ReportNoAnswer();
            break;
        }
        LogStrayRecord(i, ex);
        if (ex.result == Reply::Bad) {
            ReportDamaged(i, ex);
            break;
        }
        SendProgress->value(static_cast<float>(*sent));
        ++*sent;
        Fl::check();
    }
}

std::string ChooseFile() {
    if (ChooseFileHook) return ChooseFileHook();
    Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_FILE);
    chooser.title("Открыть файл...");
    if (chooser.show() != 0 || !chooser.filename()) return "";
    return chooser.filename();
}

// Most refused lines a box lists; the log lists them all.
constexpr uint32_t REFUSALS_IN_BOX = 12;

// One box that lists what a load left out: refused lines (their slots stay
// empty and hold no data) and lines beyond the catalogue's 999 slots.
void ReportLoadProblems(const LoadResult& r) {
    if (r.left_out == 0 && r.refused == 0) return;
    std::string box, log;
    if (r.refused) {
        const std::string head = Format("Строк файла не загружено: %u - их записи пусты, "
                                        "передача их не запишет\n", r.refused);
        box += head;
        log += head;
        char why[128];
        const uint32_t kept = r.refused < LOAD_REFUSALS_KEPT ? r.refused : static_cast<uint32_t>(LOAD_REFUSALS_KEPT);
        for (uint32_t i = 0; i < kept; ++i) {
            const LoadRefusal& f = r.refusals[i];
            const std::string line = Format("Строка %u (запись %u): %s\n", f.line_no, f.slot + 1,
                                            LineFaultText(f.fault, f.column, why, sizeof why));
            if (i < REFUSALS_IN_BOX) box += line;
            log += line;
        }
        if (r.refused > REFUSALS_IN_BOX)
            box += Format("... и еще %u (все - в протоколе)\n", r.refused - REFUSALS_IN_BOX);
    }
    if (r.left_out) {
        const std::string more = "Загружено " + std::to_string(r.loaded) + " записей; не поместились (больше 999): " +
                                 std::to_string(r.left_out) + "\n";
        box += more;
        log += more;
    }
    Report("ОШИБКА", box, log);
}

// Tells the user that the file `name` is refused whole: nothing loaded.
void ReportRefusedFile(const char* name, FileFault fault) {
    std::string why = FileFaultText(fault);
    if (fault == FileFault::UnknownShape) why += Format(":\n%s", SAVE_AS_TAB_TEXT);
    Report("ОШИБКА", Format("'%s'\n%s\nФайл не загружен\n", name, why.c_str()),
           Format("'%s' - %s. Файл не загружен\n", name, why.c_str()));
}

}  // namespace

namespace {

// Tells the user that a receive ended early: the old file untouched, what
// arrived kept under the partial name and the only records now in use.
void ReportReceiveKept(const OutputFile& out) {
    Report("ОШИБКА", Format("Прием не завершен: файл '%s' не изменен.\n"
                            "Принятые записи (%u) сохранены в файле '%s'.\n"
                            "В работе только они: %u записей\n",
                            out.name, out.records, out.partial, Catalogue.count));
}

// Tells the user that a save failed, naming the file that holds what was
// written.
void ReportSaveFailed(const OutputFile& out) {
    const std::string written =
        Format("Записано до ошибки: %u записей, в файле '%s'", out.records, out.partial);
    Report("ОШИБКА", UnusableBox(out.name) + "\n" + written, UnusableLog(out.name) + ". " + written + "\n");
}

}  // namespace

bool LogStray(const char* what, const Exchange& ex) {
    if (!HasStray(ex)) return false;
    LogAppendf("\n========== ОШИБКА\n%s: байты вне кадра ответа: перед кадром %u%s; после кадра %u%s\n",
               what, static_cast<unsigned>(ex.stray.before),
               StrayHex(ex.stray.first_before, ex.stray.before).c_str(),
               static_cast<unsigned>(ex.stray.after), StrayHex(ex.stray.first_after, ex.stray.after).c_str());
    return true;
}

void ReceiveCallback(Fl_Widget*, void*) {
    if (TransferRunning || !PortReady() || !ConfirmDiscardEdits()) return;
    TransferGuard guard;
    char name[64];
    std::snprintf(name, sizeof name, "From_Vistemar_N_%06u.txt", Identity.serial);
    static OutputFile out;
    if (!OpenOutput(&out, name)) {
        ReportUnusable(out.partial, UnusableLineBox(out.partial));
        return;
    }
    const uint32_t count = Catalogue.download < CATALOGUE_SLOTS ? Catalogue.download : CATALOGUE_SLOTS;
    for (uint32_t i = 0; i < Catalogue.count && i < CATALOGUE_SLOTS; ++i) Catalogue.selection[i] = 0;
    uint32_t stored = 0;
    bool complete = false;
    StrayReplies = 0;
    try {
        complete = out.ok && ReceiveRecords(&out, count, &stored);
        ReceiveProgress->value(static_cast<float>(stored));
        Fl::check();
    } catch (const TTYException& e) {
        ReportPortFailure(e.reason);
    }
    Catalogue.count = stored;
    if (complete && CommitOutput(&out)) {
        Report("ИНФОРМАЦИЯ", Format("Прочитано из прибора %u записей\n", count));
    } else {
        if (complete) ReportWriteError(out.partial);
        KeepPartial(&out);
        ReportReceiveKept(out);
    }
    ReportStrayReplies();
    FillCableList();
}

void SaveCallback(Fl_Widget*, void*) {
    if (TransferRunning) return;
    std::string name = TimedFileName("From_Vistemar");
    static OutputFile out;
    if (!OpenOutput(&out, name.c_str())) {
        ReportUnusable(out.partial, UnusableBox(out.partial));
        return;
    }
    unsigned written = 0;
    for (uint32_t i = 0; i < Catalogue.count && i < CATALOGUE_SLOTS; ++i) {
        if (!Catalogue.selection[i]) continue;
        if (!OutputRecord(&out, Catalogue.records[i])) break;
        ++written;
    }
    if (!CommitOutput(&out)) {
        KeepPartial(&out);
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
    r = LoadCatalogueFile(chosen.c_str(), &Catalogue);
    if (!r.opened) {
        ReportUnusable(chosen.c_str(), UnusableBox(chosen.c_str()));
        return;
    }
    if (r.fault != FileFault::NoFault) {
        ReportRefusedFile(chosen.c_str(), r.fault);
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%3u", Catalogue.count);
    RecordCountField->value(AlignRight11(text).c_str());
    FillCableList();
    ReportLoadProblems(r);
}

void SendCallback(Fl_Widget*, void*) {
    if (TransferRunning || !PortReady()) return;
    const uint32_t count = Catalogue.count < CATALOGUE_SLOTS ? Catalogue.count : CATALOGUE_SLOTS;
    int32_t unknown = SlotWithUnknownMetal(count);
    if (unknown >= 0) {
        const std::string what = Format("Запись %03d: металл '%s' не из списка", unknown,
                                        ToUTF8(Catalogue.records[unknown].metal).c_str());
        Report("ОШИБКА", what + "\nВыберите металл из списка", what + ". Ничего не передано\n");
        return;
    }
    TransferGuard guard;
    StrayReplies = 0;
    if (CopyBeforeSendCheck->value() && !SaveInstrumentCopy(count)) {
        ReportStrayReplies();
        return;
    }
    unsigned sent = 0;
    try {
        SendRecords(count, &sent);
    } catch (const TTYException& e) {
        ReportPortFailure(e.reason);
    }
    ForgetEdits(sent);
    ReportStrayReplies();
    SendProgress->value(static_cast<float>(sent));
    Fl::check();
    Report("ИНФОРМАЦИЯ", Format("Записано в прибор %u записей\n", sent));
    if (VerifyAfterSendCheck->value() && sent > 0 && Port.IsOpen()) VerifySent(sent);
}
