// The console tool: run, handshake and sessions.
#include "sessions.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "catalogue/catline.h"
#include "catalogue/catread.h"
#include "catalogue/catwrite.h"
#include "catalogue/transfer_engine.h"
#include "console.h"
#include "devlink/exchange.h"
#include "devlink/portfault.h"
#include "devlink/portname.h"
#include "devlink/trace.h"
#include "text/files.h"
#include "text/guide.h"

namespace {

const char* const USAGE[] = {
    "Использование:\n",
    "    Vist_COM.exe COMx R[:x:x]|W[:x:x]\n\n",
    "    COMx\t\t\tномер виртуального СОМ-порта\n",
    "    R\t\t\t\tЧтение ВСЕГО списка кабелей из прибора,\n",
    "\t\t\t\tначиная с ПЕРВОГО\n",
    "    R[:num:count]\t\tЧтение 'count'-кабелей из прибора,\n",
    "\t\t\t\tначиная с 'num'\n",
    "    W\t\t\t\tЗапись ВСЕГО списка кабелей в прибор,\n",
    "\t\t\t\tначиная с ПЕРВОГО\n",
    "    W[:num:count]\t\tЗапись 'count'-кабелей в прибор,\n",
    "\t\t\t\tначиная с 'num'\n\n",
    "\tДля режима 'R' прочитанный из прибора список кабелей\n",
    "\tбудет сохранен в текущем каталоге в файле\n",
    "\tс именем 'From_Vistemar.txt'\n",
    "\tДля режима 'W' список кабелей для записи в прибор\n",
    "\tбудет взят из текущего каталога из файла\n",
    "\tс именем 'To_Vistemar.txt'\n\n"};

const char FILE_MESSAGE[] = "'%s' - файл не может быть использован (отсутствует, занят и т.п.)\n";

struct Clock {
    unsigned h, m, s;
};

Clock Now() {
    std::time_t t = std::time(nullptr);
    std::tm* lt = std::localtime(&t);
    Clock c{0, 0, 0};
    if (lt) c = {static_cast<unsigned>(lt->tm_hour), static_cast<unsigned>(lt->tm_min),
                 static_cast<unsigned>(lt->tm_sec)};
    return c;
}

void PrintNoAnswer() {
    ConsolePrintf("\nНет ответа от прибора\nПовторите сеанс Vistemar<-->ПК\n");
}

// The counter of damaged frames and the frame's `bytes`, then our `note`
// on it, then the pause.
void PrintBadFrame(const ConsoleRun& run, const Exchange& ex, const uint8_t* bytes, const char* note = "") {
    ConsolePrintf("Bad_KC = %u ", run.Bad_KC);
    for (int32_t i = 0; i < ex.count; ++i) ConsolePrintf("0x%02X ", bytes[i]);
    ConsolePrintf("\n%s", note);
    ConsolePause();
}

// The report of a frame that failed the checksum check, with its bytes
// and our `note`.
void ReportDamaged(ConsoleRun& run, unsigned position, const Exchange& ex, const uint8_t* bytes,
                   const char* note = "") {
    ++run.Bad_KC;
    ConsolePrintf("\nЗапись %03u - КС НЕ совпадают: КСp=0x%02X КСс= 0x%02X "
                  "получено в посылке %u байт\n",
                  position, ex.check.computed, ex.check.received,
                  static_cast<unsigned>(ex.count));
    PrintBadFrame(run, ex, bytes, note);
}

// Prints `n` bytes of which the first are `shown`, as " 0x.." each.
void PrintStrayBytes(const uint8_t* shown, int32_t n) { ConsolePrintf("%s", StrayHex(shown, n).text); }

// The report of bytes that came with a reply but belong to no frame;
// `what` names the reply.
void ReportStray(ConsoleRun& run, const char* what, const Exchange& ex) {
    if (!HasStray(ex)) return;
    ++run.Replies_With_Stray_Bytes;
    ConsolePrintf("\n%s - байты вне кадра ответа: перед кадром %u", what,
                  static_cast<unsigned>(ex.stray.before));
    PrintStrayBytes(ex.stray.first_before, ex.stray.before);
    ConsolePrintf("; после кадра %u", static_cast<unsigned>(ex.stray.after));
    PrintStrayBytes(ex.stray.first_after, ex.stray.after);
    ConsolePrintf("\n");
}

void ReportStrayRecord(ConsoleRun& run, int32_t record, uint32_t position, const Exchange& ex) {
    char what[64];
    ReportStray(run, RecordFrame(what, sizeof what, record, position), ex);
}

// What to do when the instrument is, or seems to be, still in an earlier
// transfer.
const char WAIT_AND_REPEAT[] =
    "Подождите, пока он закончит (или выключите и включите прибор), и повторите сеанс Vistemar<-->ПК\n";
const char STILL_SENDING[] = "Похоже, прибор еще передает данные прошлого сеанса.\n";

// What to check when the line itself failed or damaged what it carried.
const char CHECK_LINE[] = "Проверьте кабель и USB-разъем и что прибор в режиме \"Связь с ПЭВМ\", "
                          "и повторите сеанс Vistemar<-->ПК";

// Reports, in our words beside the system's reason, the port that failed
// (`e`) during a session.
void ReportPortLost(const RunParams& p, const TTYException& e) {
    ConsolePrintf("\nСвязь с прибором прервана: порт %s отказал (%s: %s)\n%s\n", p.port, e.op, e.reason, CHECK_LINE);
}

// The bytes of an earlier session that the handshake threw away.
void ReportDiscarded(const LineSettle& settle) {
    if (settle.discarded > 0)
        ConsolePrintf("\nОтброшено байт, оставшихся на линии от прошлого сеанса: %d\n", settle.discarded);
}

// The handshake, with the console's reports.  Returns EXIT_OK when
// identified.
int Identify(ConsoleRun& run) {
    uint8_t frame[FRAME_CONTINUE_SIZE];
    DeviceIdentity id;
    HandshakeSteps hs;
    const int result = Handshake(run.port, frame, run.rx, &id, &hs);
    ReportDiscarded(hs.settle);
    if (result == HANDSHAKE_BUSY) {
        ConsolePrintf("\nПрибор еще передает данные: линия не освободилась за %d мс\n%s",
                      TTY_SETTLE_LIMIT_MS, WAIT_AND_REPEAT);
        return EXIT_HANDSHAKE;
    }
    const Exchange* steps = hs.steps;
    ReportStray(run, "Ответ на открывающий кадр", steps[0]);
    if (result != 1) ReportStray(run, "Ответ с номером прибора", steps[1]);
    if (result == 0) {
        ConsolePrintf("\nУстановлена связь с прибором VISTEMAR № %05u\n"
                      "Версия прошивки %u.%03u\n\n",
                      id.serial, id.fw_major, id.fw_minor);
        return EXIT_OK;
    }
    const Exchange& failed = steps[result - 1];
    if (failed.result == Reply::NoAnswer) {
        PrintNoAnswer();
        return EXIT_NO_ANSWER;
    }
    const char* step = result == 1 ? "Ответ на открывающий кадр" : "Ответ с номером прибора";
    if (failed.result == Reply::Unexpected) {
        ConsolePrintf("\n%s не тот, что ожидался: получено %u байт\n%s%s", step,
                      static_cast<unsigned>(failed.count), STILL_SENDING, WAIT_AND_REPEAT);
        return EXIT_HANDSHAKE;
    }
    if (failed.result == Reply::Cut) {
        ConsolePrintf("\n%s пришел не целиком: получено %u байт, затем линия молчала %d мс\n"
                      "Проверьте кабель и USB-разъем и повторите сеанс Vistemar<-->ПК\n",
                      step, static_cast<unsigned>(failed.count), TTY_STALL_LIMIT_MS);
        return EXIT_HANDSHAKE;
    }
    ConsolePrintf("КС НЕ совпадают: КСp=0x%02X КСс= 0x%02X \n", failed.check.computed,
                  failed.check.received);
    ConsolePrintf("%s поврежден: связь с прибором не установлена, в приборе и в файлах ничего не изменено.\n"
                  "%s\n",
                  step, CHECK_LINE);
    return EXIT_HANDSHAKE;
}

// The exit status of a run that a stop signal ended.
int StopStatus() { return 128 + ConsoleStopSignal(); }

// A COMn that no present port answers to: reported as a port the system
// cannot find on opening (status 2, the same words on every platform), the
// platform's reason, `why`, on standard error.
int ReportAbsentPort(const RunParams& p, const char* why) {
    ConsolePrintf("%s\n", PortOpenAdvice(PortOpenFault::Missing, p.port, p.port, {}).c_str());
    char text[sizeof p.port + 600];
    std::snprintf(text, sizeof text, "Порт %s: %s\n", p.port, why);
    ConsoleError(text);
    // Entries of the port list the user wrote but that were not taken may
    // be why the port is not there.
    const std::string notes = PortOverrideNotes();
    if (!notes.empty()) ConsolePrintf("Пропущены записи списка портов:\n");
    for (size_t at = 0, end; at < notes.size(); at = end + 1) {
        end = notes.find('\n', at);
        ConsolePrintf("%s\n", notes.substr(at, end - at).c_str());
    }
    return EXIT_PORT;
}

void PrintStopped() { ConsolePrintf("\nСеанс прерван по запросу (сигнал %d)\n", ConsoleStopSignal()); }

// Reports the step of writing `out` that failed, its file and the
// system's reason, on the console and on standard error.
void ReportFileFailure(const OutputFile& out) {
    char text[512];
    if (*OutputFailureText(out, text, sizeof text) == '\0') return;
    ConsolePrintf("\nФайл: %s\n", text);
    char line[560];
    std::snprintf(line, sizeof line, "Файл: %s\n", text);
    ConsoleError(line);
}

// Prints `text`, one of the run's last words, and keeps it for the log of
// a console that goes away once the run is done (ConsoleRunDone).
void SayOutcome(ConsoleRun& run, const char* text) {
    ConsolePrintf("%s", text);
    const size_t have = std::strlen(run.outcome);
    std::snprintf(run.outcome + have, sizeof run.outcome - have, "%s", text);
}

// The records of the first `count` positions of a session from record
// `num` that are marked damaged (a read: still damaged after their second
// read; a write: their reply was), as "1, 3", into `buf`; returns how many.
unsigned DamagedList(const ConsoleRun& run, int32_t num, unsigned count, char* buf, size_t size) {
    unsigned n = 0;
    size_t used = 0;
    buf[0] = '\0';
    for (unsigned position = 0; position < count; ++position) {
        if (!run.damaged[position]) continue;
        if (used < size)
            used += static_cast<size_t>(std::snprintf(buf + used, size - used, "%s%d", n ? ", " : "",
                                                      num + static_cast<int32_t>(position)));
        ++n;
    }
    return n;
}

// How a read ended that did not put its file in place.
enum class ReadEnd {
    NotStarted,      // its own file could not be made: nothing was asked
    Stopped,         // it stopped early
    StillDamaged,    // it ran to its end, a record still damaged after its second read
    NotPutInPlace    // it ran to its end, but writing or putting the file in place failed
};

// What became of the file a read would have replaced: `was` when it is
// there, else "не создан" (a folder that never had one).
const char* OldFile(const OutputFile& out, const char* was) { return FileExists(out.name) ? was : "не создан"; }

// The first line of the report of a read that ended `end`, into `buf`.
void KeptHead(const OutputFile& out, ReadEnd end, char* buf, size_t size) {
    char why[512];
    switch (end) {
    case ReadEnd::NotStarted:
        std::snprintf(buf, size, "\nЧтение не начато: из прибора ничего не прочитано, файл '%s' %s\n", out.name,
                      OldFile(out, "оставлен без изменений"));
        return;
    case ReadEnd::Stopped:
        std::snprintf(buf, size, "\nСеанс не завершен: файл '%s' %s\n", out.name,
                      OldFile(out, "оставлен без изменений"));
        return;
    case ReadEnd::StillDamaged:
        std::snprintf(buf, size, "\nСеанс завершен, но файл '%s' %s: в принятых записях есть запись с ошибкой КС\n",
                      out.name, OldFile(out, "не заменен"));
        return;
    case ReadEnd::NotPutInPlace:
        std::snprintf(buf, size, "\nСеанс завершен, но файл '%s' %s: %s\n", out.name, OldFile(out, "не заменен"),
                      OutputFailureText(out, why, sizeof why));
        return;
    }
}

// What to do after a read that could not write its file.
const char FIX_AND_READ_AGAIN[] =
    "Устраните причину (место на диске, права на папку, файл открыт в другой программе) и повторите чтение\n";

// Reports a read that did not put its file in place (`end`): the old file
// untouched, what arrived kept where `out` says (the partial name, or one
// of the run's own when another run's partial file holds it, or the run's
// own file when even that rename failed), and what to do next.
void ReportKept(ConsoleRun& run, ReadEnd end) {
    const OutputFile& out = run.out;
    if (end != ReadEnd::NotStarted) ReportFileFailure(out);
    char text[1024];
    KeptHead(out, end, text, sizeof text);
    const size_t n = std::strlen(text);
    if (end == ReadEnd::NotStarted)
        std::snprintf(text + n, sizeof text - n, "%s", FIX_AND_READ_AGAIN);
    else if (out.records == 0)
        std::snprintf(text + n, sizeof text - n, "Ни одна запись не принята: в файле '%s' только строка заголовка\n",
                      out.kept);
    else
        std::snprintf(text + n, sizeof text - n, "Принятые записи (%u) сохранены в файле '%s'\n", out.records,
                      out.kept);
    SayOutcome(run, text);
    if (end == ReadEnd::NotPutInPlace) SayOutcome(run, FIX_AND_READ_AGAIN);
}

// How to learn whether records of a write that no reply confirmed were
// written.
const char CHECK_UNCONFIRMED[] =
    "Проверьте: прочитайте %s из прибора (R:%d:%d) и сравните с тем, что записывали, программой "
    "vist_diff - или запишите %s еще раз\n";

// Reports the records of a write (from record `num`, `taken` positions)
// whose reply came damaged: a damaged reply confirms nothing, so each may
// or may not have been stored; and how to check them.
void ReportDamagedWrites(ConsoleRun& run, int32_t num, uint32_t taken) {
    char list[3000];
    const unsigned n = DamagedList(run, num, taken, list, sizeof list);
    if (n == 0) return;
    int32_t first = 0, last = 0;
    for (uint32_t position = 0; position < taken; ++position)
        if (run.damaged[position]) {
            if (!first) first = num + static_cast<int32_t>(position);
            last = num + static_cast<int32_t>(position);
        }
    char text[3500];
    const char* could = n == 1 ? "могла" : "могли";
    std::snprintf(text, sizeof text, "Ответ прибора поврежден - %s %s %s быть %s в прибор, а %s и нет\n",
                  n == 1 ? "запись" : "записи", list, could, n == 1 ? "записана" : "записаны", could);
    const size_t at = std::strlen(text);
    std::snprintf(text + at, sizeof text - at, CHECK_UNCONFIRMED, n == 1 ? "ее" : "их", first, last - first + 1,
                  n == 1 ? "ее" : "их");
    SayOutcome(run, text);
}

// Reports a write that stopped early: how many records the instrument
// confirmed, and the record whose reply never came, or came `cut` (-1:
// none), with how to check it; the write's first record is `num`.
void ReportUnconfirmed(ConsoleRun& run, unsigned confirmed, int32_t num, int32_t pending, bool cut = false) {
    char text[1024];
    std::snprintf(text, sizeof text, "\nПрибор подтвердил записей: %u\n", confirmed);
    SayOutcome(run, text);
    char what[64];
    if (pending <= 0) return;
    std::snprintf(text, sizeof text, "%s: ответ %s - она могла быть записана в прибор, а могла и нет\n",
                  RecordFrame(what, sizeof what, pending, static_cast<uint32_t>(pending - num)),
                  cut ? "получен не целиком" : "не получен");
    SayOutcome(run, text);
    std::snprintf(text, sizeof text, CHECK_UNCONFIRMED, "ее", pending, 1, "ее");
    SayOutcome(run, text);
}

// Reports a line of the write session that is not sent; its record
// `record` keeps what it held.
void ReportSkipped(unsigned line_no, int32_t record, const char* why) {
    ConsolePrintf("\nСтрока %u: %s - не передана, запись %d не изменена\n", line_no, why, record);
}

// Reports what the line rules changed in a line that is sent as record
// `record`: values brought to a bound, a cut name, look-alikes.
void ReportNotes(const RecordLine& line, int32_t record) {
    char text[1024];
    for (uint8_t i = 0; i < line.note_count; ++i)
        ConsolePrintf("\nСтрока %u (запись %d): %s\n", line.line_no, record,
                      LineNoteText(line.notes[i], line.record.name, text, sizeof text));
}

// Reports a file that the write session refuses whole: nothing is sent.
void ReportRefusedFile(const char* name, FileFault fault) {
    ConsolePrintf("\nФайл '%s': %s - ничего не передано\n", name, FileFaultText(fault));
    if (fault == FileFault::UnknownShape)
        ConsolePrintf("Если файл сохранен в электронной таблице, %s\n", SAVE_AS_TAB_TEXT);
}

// Ends a write whose file `name` is refused (`fault`) before anything is
// sent: what and why, then the pause.  Returns the exit status.
int RefuseWriteFile(const char* name, FileFault fault) {
    if (fault == FileFault::Stopped) {
        PrintStopped();
        return StopStatus();
    }
    if (fault == FileFault::CannotOpen) {
        ConsolePrintf(FILE_MESSAGE, name);
        ConsolePrintf("Файл '%s': открыть для чтения не удалось: %s - ничего не передано\n"
                      "Положите файл '%s' в текущую папку (или дайте право читать его) и повторите запись\n",
                      name, FileFailure(), name);
    } else {
        // An empty file, or a header alone, holds no record: a save that
        // went wrong, never a write of nothing.
        ReportRefusedFile(name, fault);
    }
    ConsolePause();
    return EXIT_FILE;
}

// The usage text, then where the user's guide is.
void PrintUsage() {
    for (const char* text : USAGE) ConsolePrintf("%s", text);
    const std::string guide = GuidePath();
    if (!guide.empty()) ConsolePrintf("\tРуководство пользователя: %s\n\n", guide.c_str());
}

// The words for a line that is out of step after the reply to `record`
// at `position` (`ex`), in a read or a write.
void ReportOutOfStep(bool reading, int32_t record, uint32_t position, const Exchange& ex) {
    const char* stopped = reading ? "Чтение остановлено" : "Запись остановлена";
    char what[64];
    RecordFrame(what, sizeof what, record, position);
    if (ex.result == Reply::Cut)
        ConsolePrintf("\n%s: %s пришел не целиком - получено %u байт, затем линия молчала %d мс.\n"
                      "Нельзя знать, какой записи принадлежат следующие байты. %s\n"
                      "Проверьте кабель и USB-разъем и повторите сеанс Vistemar<-->ПК\n",
                      what, reading ? "кадр записи" : "ответ прибора", static_cast<unsigned>(ex.count),
                      TTY_STALL_LIMIT_MS, stopped);
    else
        ConsolePrintf("\n%s: вместе с кадром пришли байты вне кадра ответа.\n"
                      "Нельзя знать, какой записи принадлежат следующие байты. %s\n"
                      "Повторите сеанс Vistemar<-->ПК\n",
                      what, stopped);
}

// What the console shows of a transfer: a dot per record, a report per
// damaged frame (with a pause), a line per reply with stray bytes.  A read
// marks the positions of damaged records in `damaged` (when given); its
// reports number positions from `first_position`.
class ConsoleView : public TransferView {
public:
    ConsoleView(ConsoleRun& run, bool reading, uint8_t* damaged = nullptr, uint32_t first_position = 0)
        : run_(run), reading_(reading), damaged_(damaged), first_position_(first_position) {}
    bool StopNow() override {
        if (!ConsoleStopSignal()) return false;
        PrintStopped();
        return true;
    }
    void Stray(uint32_t position, int32_t record, const Exchange& ex) override {
        ReportStrayRecord(run_, record, first_position_ + position, ex);
    }
    void NoAnswer(uint32_t, int32_t) override { PrintNoAnswer(); }
    bool Damaged(uint32_t position, int32_t record, const Exchange& ex, const uint8_t* bytes) override {
        char note[256] = "", what[64];
        if (!reading_)   // a damaged reply confirms nothing
            std::snprintf(note, sizeof note, "%s: ответ поврежден - она могла быть записана в прибор, а могла и нет\n",
                          RecordFrame(what, sizeof what, record, first_position_ + position));
        ReportDamaged(run_, first_position_ + position, ex, bytes, note);
        if (damaged_) damaged_[position] = 1;
        return true;
    }
    void OutOfStep(uint32_t position, int32_t record, const Exchange& ex) override {
        ReportOutOfStep(reading_, record, first_position_ + position, ex);
    }
    void WrongReply(uint32_t position, int32_t record, const Exchange& ex, const uint8_t* bytes) override {
        char what[64];
        RecordFrame(what, sizeof what, record, first_position_ + position);
        if (!reading_) {
            ConsolePrintf("\n%s: ответ не является подтверждением записи - получен кадр записи "
                          "(%u байт). Запись остановлена\n%s%s",
                          what, static_cast<unsigned>(ex.count), STILL_SENDING, WAIT_AND_REPEAT);
            return;
        }
        ++run_.Bad_KC;
        ConsolePrintf("\n%s: ответ не является кадром записи - получено %u байт вместо %u. "
                      "Чтение остановлено\n",
                      what, static_cast<unsigned>(ex.count), static_cast<unsigned>(FRAME_RECORD_SIZE));
        PrintBadFrame(run_, ex, bytes);
    }
    void Progress(uint32_t) override { ConsolePrintf("."); }

private:
    ConsoleRun& run_;
    bool reading_;
    uint8_t* damaged_;
    uint32_t first_position_;
};

// Keeps each record in `kept` by position and, unless `out` is null,
// writes it to the output file; a failure ends the read.
class FileSink : public RecordSink {
public:
    FileSink(CableRecord* kept, OutputFile* out) : kept_(kept), out_(out) {}
    bool Take(uint32_t position, const CableRecord& r) override {
        kept_[position] = r;
        return !out_ || OutputRecord(out_, r);   // a failure is told with the file's end
    }

private:
    CableRecord* kept_;
    OutputFile* out_;
};

// The status of a transfer that ended early, or -1 when it ran to its end.
int EarlyStatus(const TransferTally& t) {
    switch (t.end) {
    case TransferEnd::Done: return -1;
    case TransferEnd::NoAnswer: return EXIT_NO_ANSWER;
    case TransferEnd::Damaged: return EXIT_BAD_FRAMES;
    case TransferEnd::WrongReply: return EXIT_WRONG_REPLY;
    case TransferEnd::OutOfStep: return EXIT_WRONG_REPLY;
    case TransferEnd::Stopped: return StopStatus();
    case TransferEnd::SinkFailed: return EXIT_FILE;
    }
    return -1;
}

TransferPort PortOf(ConsoleRun& run) { return TransferPort{run.port, run.tx, run.rx}; }

// True while a frame that failed the checksum check was not made good by
// a second read of its record.
bool DamagedLeft(const ConsoleRun& run) { return run.Bad_KC > run.Read_Again; }

// The exit status of a session that ran to its end, after `more` (a
// session's own reason not to end with EXIT_OK, or EXIT_OK): the one of
// the run's statuses that prevails (exit_status.h).
int FinalStatus(const ConsoleRun& run, ExitStatus more) {
    ExitStatus status = Prevailing(more, run.Replies_With_Stray_Bytes ? EXIT_STRAY_BYTES : EXIT_OK);
    return DamagedLeft(run) ? Prevailing(status, EXIT_BAD_FRAMES) : status;
}

// Reads again, each on its own, the records of the pass (`count` from
// record `num`) that came damaged; one that comes whole takes its place
// and loses its mark.  Returns -1 when every read ran to its end, or the
// status of the one that ended early.
int ReadDamagedAgain(ConsoleRun& run, int32_t num, unsigned count) {
    for (unsigned position = 0; position < count; ++position) {
        if (!run.damaged[position]) continue;
        const int32_t record = num + static_cast<int32_t>(position);
        char what[64];
        RecordFrame(what, sizeof what, record, position);
        ConsolePrintf("\n%s: читаю повторно ", what);
        uint8_t again = 0;
        CableRecord r{};
        ConsoleView view(run, true, &again, position);
        FileSink sink(&r, nullptr);
        TransferTally tally;
        ReadRecords(PortOf(run), record, 1, sink, view, &tally);
        const int status = EarlyStatus(tally);
        if (status >= 0) return status;
        if (again) continue;
        run.received[position] = r;
        run.damaged[position] = 0;
        ++run.Read_Again;
        ConsolePrintf("\n%s прочитана повторно: КС совпадают\n", what);
    }
    return -1;
}

// Writes the file of the read anew from the records kept (after some of
// them were read again).  Returns false on a failure (told with the
// file's end).
bool WriteReadAnew(ConsoleRun& run, unsigned count) {
    OutputFile& out = run.out;
    bool ok = RestartOutput(&out);
    for (unsigned position = 0; ok && position < count; ++position) ok = OutputRecord(&out, run.received[position]);
    return ok;
}

// Reports a read that ran to its end with records still damaged after
// their second read: which, where their damaged copies are, what to do.
void ReportStillDamaged(ConsoleRun& run, int32_t num, unsigned count) {
    char list[3000];
    const unsigned n = DamagedList(run, num, count, list, sizeof list);
    ConsolePrintf("\nЗаписи с ошибкой КС и после повторного чтения: %s\n", list);
    FinishOutput(&run.out, false);
    ReportKept(run, ReadEnd::StillDamaged);
    char text[3500];
    std::snprintf(text, sizeof text,
                  "%s %s в файле '%s' - %s, как %s\n"
                  "Повторите чтение; если ошибка повторится, проверьте кабель и USB-разъем\n",
                  n == 1 ? "Запись" : "Записи", list, run.out.kept,
                  n == 1 ? "поврежденная копия" : "поврежденные копии", n == 1 ? "она пришла" : "они пришли");
    SayOutcome(run, text);
}

// The pass over `count` records and the second reads of the damaged ones.
// Returns -1 when both ran to their end, or the status of the one that
// ended early.
int ReadPasses(ConsoleRun& run, unsigned count) {
    const RunParams& p = run.params;
    ConsoleView view(run, true, run.damaged);
    FileSink sink(run.received, &run.out);
    TransferTally tally;
    ReadRecords(PortOf(run), p.num, count, sink, view, &tally);
    const int status = EarlyStatus(tally);
    if (status >= 0) return status;
    if (run.Bad_KC == 0) return -1;
    return ReadDamagedAgain(run, p.num, count);
}

}  // namespace

// A read's early returns stand apart from FinalStatus: a transfer that
// ended early, a file not put in place and records still damaged each
// end the read with their own report, and none can come with another
// (the file is put in place only when no record is left damaged).
int ReadSession(ConsoleRun& run) {
    const RunParams& p = run.params;
    OutputFile& out = run.out;
    if (!OpenOutput(&out, p.file, p.separator)) {
        ReportFileFailure(out);   // the step that failed and the system's reason come first
        ConsolePrintf(FILE_MESSAGE, p.file);
        ReportKept(run, ReadEnd::NotStarted);
        ConsolePause();
        return EXIT_FILE;
    }
    const unsigned count = static_cast<unsigned>(p.count);
    std::memset(run.damaged, 0, sizeof run.damaged);
    int status;
    try {
        ConsolePrintf("\nЧитаю записи из прибора. Записей: %u , начиная с номера: %u.\n", count,
                      static_cast<unsigned>(p.num));
        status = ReadPasses(run, count);
    } catch (const TTYException& e) {
        ReportPortLost(p, e);
        FinishOutput(&out, false);
        ReportKept(run, ReadEnd::Stopped);
        throw;
    }
    if (status < 0 && run.Read_Again > 0 && !WriteReadAnew(run, count)) {
        FinishOutput(&out, false);
        ReportKept(run, ReadEnd::NotPutInPlace);
        return EXIT_FILE;
    }
    if (status >= 0) {
        FinishOutput(&out, false);
        ReportKept(run, ReadEnd::Stopped);
        return status;
    }
    if (DamagedLeft(run)) {
        ReportStillDamaged(run, p.num, count);
        return EXIT_BAD_FRAMES;
    }
    char text[512];
    std::snprintf(text, sizeof text, "\nПрочитано из прибора %u записей\n", count);
    SayOutcome(run, text);
    if (FinishOutput(&out, true) != OutputEnd::InPlace) {
        ReportKept(run, ReadEnd::NotPutInPlace);
        return EXIT_FILE;
    }
    std::snprintf(text, sizeof text, "Записи сохранены в файле '%s'\n", out.name);
    SayOutcome(run, text);
    return FinalStatus(run, EXIT_OK);
}

namespace {

// A run of blank lines in the middle of the file, reported as one.
struct BlankRun {
    uint32_t first_line = 0, count = 0;
    int32_t first_record = 0;
};

// Reports the run of blank lines `run` (if any) and empties it: one line
// for a single blank line, one line for a whole run.
void ReportBlankRun(BlankRun* run) {
    if (run->count == 1) {
        ReportSkipped(run->first_line, run->first_record, "пустая строка");
    } else if (run->count > 1) {
        const unsigned last = run->first_line + run->count - 1;
        const int32_t last_record = run->first_record + static_cast<int32_t>(run->count) - 1;
        ConsolePrintf("\nСтроки %u-%u: пустые строки - не переданы, записи %d-%d не изменены\n", run->first_line,
                      last, run->first_record, last_record);
    }
    run->count = 0;
}

// Takes the next line of `in` for record `record`: Write when `values` is
// to be sent, Skip when the line was skipped (reported, counted in
// `*skipped`; a blank line joins `run`, reported when the run ends), End at
// the end of the file (blank lines at its end included).
SourceItem NextLine(CatalogueReader* in, int32_t record, RecordLine* values, unsigned* skipped, BlankRun* run) {
    if (!NextRecordLine(in, Bounds::Console, values)) return SourceItem::End;
    if (values->fault == LineFault::Blank) {
        if (run->count && values->line_no != run->first_line + run->count) ReportBlankRun(run);
        if (run->count == 0) *run = BlankRun{values->line_no, 0, record};
        ++run->count;
        ++*skipped;
        return SourceItem::Skip;
    }
    ReportBlankRun(run);
    if (values->fault == LineFault::NoFault) {
        ReportNotes(*values, record);
        return SourceItem::Write;
    }
    char why[512];
    ReportSkipped(values->line_no, record,
                  LineFaultText(values->fault, values->column, values->code_point, values->cell, why, sizeof why));
    ++*skipped;
    return SourceItem::Skip;
}

// The lines of the file, one per position, for records num, num + 1, ...
class FileSource : public RecordSource {
public:
    FileSource(CatalogueReader* in, int32_t num) : in_(in), num_(num) {}
    SourceItem Next(uint32_t position, WriteItem* item) override {
        const int32_t record = num_ + static_cast<int32_t>(position);
        const SourceItem got = NextLine(in_, record, &values_, &skipped_, &blank_);
        if (got == SourceItem::Write) *item = WriteItem{record, &values_.record, values_.metal_index};
        return got;
    }
    unsigned Skipped() const { return skipped_; }
    // Reports the blank lines taken last, if any.
    void EndBlankRun() { ReportBlankRun(&blank_); }

private:
    CatalogueReader* in_;
    int32_t num_;
    unsigned skipped_ = 0;
    BlankRun blank_;
    RecordLine values_;   // the line last taken; the item handed out points into it
};

// After a write that took every position it could: the record lines the
// user wanted sent (the whole file, or the lines of a count that was cut)
// that found no record because the instrument's list ends at record
// RECORD_LAST are named.  Returns true when there were any.
bool ReportLinesPastTheLast(CatalogueReader* in, const RunParams& p) {
    if (!p.whole_list && p.asked_count <= p.count) return false;
    uint32_t wanted = p.whole_list ? UINT32_MAX : static_cast<uint32_t>(p.asked_count - p.count);
    uint32_t first = 0, last = 0, lines = 0;
    RecordLine line;
    while (lines < wanted && NextRecordLine(in, Bounds::Console, &line)) {
        if (lines++ == 0) first = line.line_no;
        last = line.line_no;
    }
    if (lines == 0) return false;
    ConsolePrintf("\nСтроки %u-%u (%u): за последней записью прибора (%d) - не переданы\n", first, last, lines,
                  RECORD_LAST);
    return true;
}

}  // namespace

int WriteSession(ConsoleRun& run) {
    const RunParams& p = run.params;
    CatalogueReader& in = run.in;
    const FileFault fault = OpenCatalogue(&in, p.file);
    if (fault != FileFault::NoFault) return RefuseWriteFile(p.file, fault);
    ConsolePrintf("\nПишу записи в прибор. Записей: %u , начиная с номера: %u.\n",
                  static_cast<unsigned>(p.count), static_cast<unsigned>(p.num));
    if (p.whole_list)   // the count above is only the most there is room for
        ConsolePrintf("(количество не задано: передаются строки файла '%s' до конца файла, не больше %u)\n",
                      p.file, static_cast<unsigned>(p.count));
    FileSource source(&in, p.num);
    std::memset(run.damaged, 0, sizeof run.damaged);
    ConsoleView view(run, false, run.damaged);
    TransferTally tally;
    try {
        WriteRecords(PortOf(run), static_cast<uint32_t>(p.count), source, view, &tally);
    } catch (const TTYException& e) {
        ReportPortLost(p, e);
        CloseCatalogue(&in);
        source.EndBlankRun();
        ReportUnconfirmed(run, tally.confirmed, p.num, tally.pending);
        ReportDamagedWrites(run, p.num, tally.taken);
        throw;
    }
    // A stop signal while the file was read ends its reading early: the
    // run stopped, the rest of the file was not sent.
    if (tally.end == TransferEnd::Done && view.StopNow()) tally.end = TransferEnd::Stopped;
    const bool read_failed = tally.end == TransferEnd::Done && in.f && std::ferror(in.f);
    if (read_failed) ConsolePrintf("\nФайл '%s': ошибка чтения - остальные строки не переданы\n", p.file);
    const bool left_out = tally.end == TransferEnd::Done && !read_failed && ReportLinesPastTheLast(&in, p);
    CloseCatalogue(&in);
    source.EndBlankRun();
    const int status = EarlyStatus(tally);
    if (status >= 0) {
        ReportUnconfirmed(run, tally.confirmed, p.num, tally.pending, tally.end == TransferEnd::OutOfStep);
        ReportDamagedWrites(run, p.num, tally.taken);
        return status;
    }
    // A damaged reply confirms nothing: the count is of replies that checked out.
    char done[128];
    std::snprintf(done, sizeof done, "\nЗаписано в прибор %u записей\n", tally.confirmed);
    SayOutcome(run, done);
    ReportDamagedWrites(run, p.num, tally.taken);
    return FinalStatus(run, read_failed                      ? EXIT_FILE
                            : source.Skipped() || left_out ? EXIT_SKIPPED_LINES
                                                           : EXIT_OK);
}

int RunTool(ConsoleRun& run, int argc, const char* const* argv, ConsoleLocale locale) {
    ConsoleSetup(locale);
    ConsoleCatchSignals();
    SetCatalogueStop([] { return ConsoleStopSignal() != 0; });   // a long file's reading honours a stop too
    const Clock start = Now();
    ConsolePrintf("Коммуникационная программа для связи прибора VISTEMAR и PC\n"
                  "версия 1.1 (12.01.2018)\n\n");
    RunParams& p = run.params;
    ArgsResult args = ParseArgs(argc, argv, &p);
    p.separator = DecimalSeparatorOf(locale);
    switch (args.action) {
    case ArgsAction::NoArgv:
        ConsolePrintf("Ошибка передачи параметров в программу\n");
        return EXIT_BAD_ARGS;
    case ArgsAction::Usage:
        PrintUsage();
        ConsolePause();
        return EXIT_OK;
    case ArgsAction::TooMany:
        ConsolePrintf("Слишком много параметров\n\n");
        return EXIT_OK;
    case ArgsAction::Refused:
        ConsolePrintf("%s\n", args.why);
        return EXIT_BAD_ARGS;
    case ArgsAction::Run:
        break;
    }
    char mode[2] = {p.mode, 0};
    char summary[512];
    std::snprintf(summary, sizeof summary, "СОМ: %s  Режим: %s  С записи: %d  Записей: %d  Файл: %s",
                  p.port, mode, p.num, p.count, p.file);
    ConsolePrintf("%s\n", summary);
    ConsoleLogHeading(summary);
    if (p.asked_count > p.count)
        ConsolePrintf("Записей с номера %d до последней (%d) только %d: "
                      "количество %d уменьшено до %d\n",
                      p.num, RECORD_LAST, p.count, p.asked_count, p.count);
    if (p.port_absent) return ReportAbsentPort(p, args.why);
    // A write's file that cannot be opened is said before the line is
    // opened: the instrument is not kept waiting for nothing.
    if (p.mode == 'W') {
        const FileFault fault = CheckCatalogueFile(p.file);
        if (fault == FileFault::CannotOpen || fault == FileFault::NotAFile || fault == FileFault::Stopped)
            return RefuseWriteFile(p.file, fault);
    }
    int status;
    try {
        run.port.Connect(p.device, 115200, TTY_QUEUE_CLI);
        if (*TraceOpenFault()) ConsoleError((std::string(TraceOpenFault()) + "\n").c_str());
        status = Identify(run);
        if (status == EXIT_HANDSHAKE) return status;
        if (status == EXIT_OK && ConsoleStopSignal()) {
            PrintStopped();
            status = StopStatus();
        } else if (status == EXIT_OK)
            status = p.mode == 'W' ? WriteSession(run) : ReadSession(run);
    } catch (const TTYException& e) {
        const std::string advice = PortOpenAdvice(e, p.port, p.device);
        if (!advice.empty()) ConsolePrintf("%s\n", advice.c_str());
        char text[512];
        std::snprintf(text, sizeof text, "Порт %s: %s (%s)\n", p.device, e.reason, e.op);
        ConsoleError(text);
        return EXIT_PORT;
    }
    ConsoleRunDone(status, run.outcome);
    const Clock end = Now();
    ConsolePrintf("Время начала работы %02u:%02u:%02u\n", start.h, start.m, start.s);
    ConsolePrintf("Время завершения    %02u:%02u:%02u\n", end.h, end.m, end.s);
    run.port.Disconnect();
    ConsolePause();
    return status;
}
