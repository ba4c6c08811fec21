// The console tool end to end: what each fault of the line or the
// instrument makes of a read and of a write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sim/instrument.h"
#include "console_files.h"
#include "e2e_fixture.h"
#include "pty.h"
#include "sim_process.h"
#include "test_util.h"

namespace {

// --- A line that misbehaves --------------------------------------------------

// True when no reply of an instrument whose replies announce `off` more
// payload bytes checks out by chance at the length it announces, through
// the handshake and `records` record frames: the case where a frame that
// understates its length can still be told from a shorter one.
bool UnderstatementShows(int32_t off, int records) {
    SimFaults f;
    f.length_off = off;
    static Instrument sim;
    const auto held = BuiltinCatalogue(CATALOGUE_SLOTS);
    SimInit(&sim, held.get(), SimIdentity{1234, 2, 15}, f);
    uint8_t frame[FRAME_READ_REQUEST_SIZE];
    std::vector<std::vector<uint8_t>> sent = {
        {frame, frame + BuildOpeningFrame(frame)}, {frame, frame + BuildContinueFrame(frame)},
        {frame, frame + BuildReadRequest(frame, 1, records)}};
    for (int k = 1; k < records; ++k) sent.push_back({frame, frame + BuildContinueFrame(frame)});
    for (const std::vector<uint8_t>& f : sent) {
        SimAction a{};
        SimPush(&sim, f.data(), f.size());
        if (!SimNext(&sim, &a)) return false;
        const int32_t announced = AnnouncedFrameSize(a.reply, static_cast<int32_t>(a.reply_len));
        if (announced < static_cast<int32_t>(a.reply_len) &&
            FrameChecksum(a.reply, static_cast<size_t>(announced - 1)) == a.reply[announced - 1])
            return false;
    }
    return true;
}

// The stray bytes that the run's reports count, before and after frames.
int StrayReported(const std::string& out) {
    int total = 0;
    const std::string head = Cp("байты вне кадра ответа: перед кадром ");
    for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1)) {
        int before = 0, after = 0;
        std::sscanf(out.c_str() + at + head.size(), "%d", &before);
        size_t later = out.find(Cp("после кадра "), at);
        if (later != std::string::npos) std::sscanf(out.c_str() + later + Cp("после кадра ").size(), "%d", &after);
        total += before + after;
    }
    return total;
}

// --- Faults: what each one makes of a run ---------------------------------------

// Whatever a case leaves unchecked.
constexpr int UNCHECKED = -2;
// The file a read replaces is left as it was (an earlier file is put there first).
constexpr int KEPT = -1;
// No partial file is left.
constexpr int NONE = -1;

// One run of the console tool against an instrument with a fault, and what
// it must come to.  Texts are UTF-8; the console writes them in CP1251.
struct FaultCase {
    std::string name;
    std::vector<std::string> sim;   // the simulator's options
    int to_write;                   // lines of To_Vistemar.txt (FileToWrite), 0: none
    std::string mode;               // the console's second argument
    int status;
    std::vector<std::string> has = {}, lacks = {};   // in the console's output
    std::string ends = "";          // the output's last characters
    int file = UNCHECKED;           // From_Vistemar.txt: the first N records, or KEPT
    int partial = UNCHECKED;        // From_Vistemar.partial.txt: the first N records, or NONE
    size_t frames_awaited = 0;      // the frames the instrument received, awaited up
    size_t frames = 0;              // to frames_awaited: exactly this many (0: unchecked)
    int stray = UNCHECKED;          // bytes that belong to no reply, as the reports count them
    int saved_names = 0;            // the instrument holds "Кабель k" in slots 0..N-1
    std::string writes = "";        // To_Vistemar.txt itself, in place of to_write lines
    std::string killed = "";        // a run with this mode killed just before, once the
    size_t killed_after = 0;        // instrument had received this many frames

    FaultCase& Has(std::vector<std::string> t) { has = std::move(t); return *this; }
    FaultCase& Lacks(std::vector<std::string> t) { lacks = std::move(t); return *this; }
    FaultCase& Ends(std::string t) { ends = std::move(t); return *this; }
    FaultCase& File(int n) { file = n; return *this; }
    FaultCase& Partial(int n) { partial = n; return *this; }
    FaultCase& Frames(size_t awaited, size_t n) { frames_awaited = awaited; frames = n; return *this; }
    FaultCase& Stray(int n) { stray = n; return *this; }
    FaultCase& SavedNames(int n) { saved_names = n; return *this; }
    FaultCase& Writes(std::string t) { writes = std::move(t); return *this; }
    FaultCase& AfterKilled(std::string mode, size_t frames) {
        killed = std::move(mode);
        killed_after = frames;
        return *this;
    }
};

const char NO_ANSWER[] = "\nНет ответа от прибора\nПовторите сеанс Vistemar<-->ПК\n";

// What a read that did not put its file in place says of the partial
// file, with `kept` records received.
std::string KeptRecords(int kept) {
    if (kept == 0) return "Ни одна запись не принята: в файле 'From_Vistemar.partial.txt' только строка заголовка\n";
    return "Принятые записи (" + std::to_string(kept) + ") сохранены в файле 'From_Vistemar.partial.txt'\n";
}

// A read of five records that stopped early with `kept` of them received,
// in a folder that held a From_Vistemar.txt (`had`) or none.
std::string KeptReport(int kept, bool had = true) {
    return std::string("\nСеанс не завершен: файл 'From_Vistemar.txt' ") +
           (had ? "оставлен без изменений" : "не создан") + "\n" + KeptRecords(kept);
}

// What the console adds to the fixed report of a damaged handshake reply
// of the step `step`: the connection not made, nothing changed, what to check.
std::string HandshakeDamaged(const std::string& step) {
    return step + " поврежден: связь с прибором не установлена, в приборе и в файлах ничего не изменено.\n"
                  "Проверьте кабель и USB-разъем и что прибор в режиме \"Связь с ПЭВМ\", и повторите сеанс "
                  "Vistemar<-->ПК\n";
}

// The whole report of a handshake reply `frame` of `n` bytes whose checksum
// the simulated instrument damaged, from the end of the summary line on.
std::string DamagedReplyReport(const uint8_t* frame, size_t n) {
    char text[128];
    std::snprintf(text, sizeof text, "Файл: From_Vistemar.txt\nКС НЕ совпадают: КСp=0x%02X КСс= 0x%02X \n",
                  frame[n - 1], frame[n - 1] ^ SIM_CHECKSUM_DAMAGE);
    return Cp(text + HandshakeDamaged("Ответ с номером прибора"));
}

std::string DamagedIdentReport() {
    uint8_t frame[SIM_IDENT_SIZE];
    const size_t n = BuildIdentReply(frame, SimIdentity{1234, 2, 15});
    return DamagedReplyReport(frame, n);
}

// Three lines for records 1..3, the second of them too short to send.
std::string FileWithASkippedLine() {
    return FileToWrite(1) + "broken\t1\t2\r\n" + FileToWrite(2).substr(FileToWrite(1).size());
}

// The identity of the simulated instrument, as the console reports it.
const char IDENTIFIED[] = "\nУстановлена связь с прибором VISTEMAR № 01234\nВерсия прошивки 2.015\n\n";
// A record frame that an earlier session left on its way, thrown away.
const char RECORD_DISCARDED[] = "\nОтброшено байт, оставшихся на линии от прошлого сеанса: 638\n";

const char UNCERTAIN_12[] = "\nПрибор подтвердил записей: 2\nЗапись 12 (кадр 002): ответ не получен - она могла "
                            "быть записана в прибор, а могла и нет\n";

std::vector<FaultCase> FaultCases() {
    return {
        // A damaged handshake reply ends the run at once, with nothing after the report.
        // Beside the fixed report, our words: no connection, nothing changed,
        // what to check.
        FaultCase{"bad open reply", {"--bad-open-reply"}, 0, "R", 5}
            .Has({"КС НЕ совпадают: КСp=0x"}).Lacks({"Время", "Читаю"})
            .Ends(Cp(" \n" + HandshakeDamaged("Ответ на открывающий кадр"))),
        FaultCase{"bad ident reply", {"--bad-ident-reply"}, 0, "R", 5}
            .Lacks({"Время", "Читаю"}).Ends(DamagedIdentReport()),
        // No identification reply is no answer, not a damaged reply.
        FaultCase{"silent identification reply", {"--silent-ident"}, 0, "R:1:5", 3}
            .Has({NO_ANSWER}).Lacks({"КС НЕ совпадают", "Читаю"}).File(KEPT).Partial(NONE).Frames(2, 2),
        // A read that stops early leaves the old file byte for byte as it
        // was and keeps what arrived beside it, under a name the console
        // gives with the count of records it holds.
        FaultCase{"silent before the session", {"--silent-open"}, 0, "R:1:5", 3}
            .Has({NO_ANSWER}).File(KEPT).Partial(NONE),
        FaultCase{"instrument goes silent", {"--silent-from", "2"}, 0, "R:1:5", 3}
            .Has({NO_ANSWER, KeptReport(2)}).File(KEPT).Partial(2),
        FaultCase{"port goes away", {"--hangup-at", "2"}, 0, "R:1:5", 2}
            .Has({"\nСвязь с прибором прервана: порт ", "\nПроверьте кабель и USB-разъем", KeptReport(2)})
            .File(KEPT).Partial(2),
        // A folder that had no file: none is made, and none is said to be kept.
        FaultCase{"port goes away, no earlier file", {"--hangup-at", "2"}, 0, "R:1:5", 2}
            .Has({KeptReport(2, false)}).Lacks({"оставлен без изменений"}).Partial(2),
        FaultCase{"silent after the handshake", {"--silent-from", "0"}, 0, "R:1:5", 3}
            .Has({NO_ANSWER, KeptReport(0)}).File(KEPT).Partial(0),
        // A reply that checks out but is not a whole record frame is never
        // a record: a short frame of its own, or a record frame whose
        // understated length happens to check out.  The read stops there
        // with a status of its own, the old file kept.
        FaultCase{"short frame for a record", {"--sealed-record", "1:8"}, 0, "R:1:5", 9}
            .Has({"\nЗапись 2 (кадр 001): ответ не является кадром записи - получено 8 байт вместо 638. "
                  "Чтение остановлено\nBad_KC = 1 0x23 0x23 0x1B 0xFF 0x00 0x01 ",
                  KeptReport(1)})
            .Lacks({"Прочитано из прибора"}).File(KEPT).Partial(1).Frames(4, 4),
        FaultCase{"record frame cut where it checks out", {"--sealed-record", "2:300"}, 0, "R:1:5", 9}
            .Has({"\nЗапись 3 (кадр 002): ответ не является кадром записи - получено 300 байт вместо 638",
                  KeptReport(2)})
            .File(KEPT).Partial(2),
        // Reads come out right whatever the line does, nothing asked twice.
        FaultCase{"length +5", {"--length-off", "5"}, 0, "R:1:5", 0}.File(5).Frames(8, 8),
        FaultCase{"length -2", {"--length-off", "-2"}, 0, "R:1:5", 0}.File(5).Frames(8, 8),
        FaultCase{"pause after 1", {"--pause-after", "1:100"}, 0, "R:1:5", 0}.File(5).Frames(8, 8),
        FaultCase{"pause after 5", {"--pause-after", "5:100"}, 0, "R:1:5", 0}.File(5).Frames(8, 8),
        FaultCase{"pause after 300", {"--pause-after", "300:100"}, 0, "R:1:5", 0}.File(5).Frames(8, 8),
        FaultCase{"jitter", {"--jitter", "100", "--seed", "7"}, 0, "R:1:5", 0}.File(5).Frames(8, 8),
        FaultCase{"jitter and length", {"--jitter", "40", "--seed", "8", "--length-off", "3"}, 0, "R:1:5", 0}
            .File(5).Frames(8, 8),
        // A stalled line: a frame is a frame by its bytes, not by when they
        // come.  Pauses inside a reply of up to a second, once or several
        // times, are waited out: every record whole and exact, none
        // acknowledged before its frame was whole (eight frames in all).
        FaultCase{"stall 200 ms", {"--stall", "2:200:300"}, 0, "R:1:5", 0}.File(5).Frames(8, 8),
        FaultCase{"stall 600 ms", {"--stall", "2:600:300"}, 0, "R:1:5", 0}.File(5).Frames(8, 8),
        FaultCase{"stall 900 ms", {"--stall", "2:900:300"}, 0, "R:1:5", 0}.File(5).Frames(8, 8),
        FaultCase{"two pauses in one reply", {"--stall", "2:200:100:200:300"}, 0, "R:1:5", 0}.File(5).Frames(8, 8),
        FaultCase{"three pauses of 600 ms in one reply", {"--stall", "1:600:100:600:300:600:500"}, 0, "R:1:5", 0}
            .File(5).Frames(8, 8),
        FaultCase{"four pauses of 160 ms in one reply", {"--stall", "3:160:100:160:250:160:400:160:550"}, 0,
                  "R:1:5", 0}
            .File(5).Frames(8, 8),
        FaultCase{"stalls at three records", {"--stall", "0:400:50", "--stall", "2:300:600", "--stall", "4:500:320"},
                  0, "R:1:5", 0}
            .File(5).Frames(8, 8),
        FaultCase{"stall before the last byte of the last record", {"--stall", "4:600:637"}, 0, "R:1:5", 0}
            .File(5).Frames(8, 8),
        FaultCase{"every reply paused 170 ms", {"--pause-after", "100:170"}, 0, "R:1:5", 0}.File(5).Frames(8, 8),
        FaultCase{"pauses of up to 400 ms", {"--jitter", "400", "--seed", "5"}, 0, "R:1:20", 0}
            .File(20).Frames(23, 23),
        // A line quiet past the limit inside a frame, or a frame that never
        // comes whole: no one can tell which record the next bytes are, so
        // the read stops there, nothing acknowledged after it.
        FaultCase{"stall past the limit", {"--stall", "2:1500:300"}, 0, "R:1:5", 9}
            .Has({"\nЗапись 3 (кадр 002): кадр записи пришел не целиком - получено 300 байт, затем линия молчала "
                  "1000 мс.\n"
                  "Нельзя знать, какой записи принадлежат следующие байты. Чтение остановлено\n",
                  KeptReport(2)})
            .Lacks({"КС НЕ совпадают", "Прочитано из прибора"}).File(KEPT).Partial(2).Frames(5, 5),
        FaultCase{"a record frame cut short", {"--short-record", "2"}, 0, "R:1:5", 9}
            .Has({"\nЗапись 3 (кадр 002): кадр записи пришел не целиком - получено 300 байт", KeptReport(2)})
            .Lacks({"КС НЕ совпадают"}).File(KEPT).Partial(2).Frames(5, 5),
        // A damaged record is asked for again on its own once the pass has
        // ended; what then comes whole takes its place.  One still damaged
        // keeps the old file.
        FaultCase{"damaged record read again", {"--bad-record", "2"}, 0, "R:1:5", 0}
            .Has({"\nЗапись 002 - КС НЕ совпадают: КСp=0x", "Bad_KC = 1 0x23 ",
                  "\nЗапись 3 (кадр 002): читаю повторно .\nЗапись 3 (кадр 002) прочитана повторно: КС совпадают\n",
                  "\nПрочитано из прибора 5 записей\n"})
            .File(5).Partial(NONE).Frames(10, 10),
        // The session ran to its end: it says so, why the file was not
        // replaced, which record's copy in the partial file is the damaged
        // one, and what to do.
        FaultCase{"damaged again when read again", {"--bad-record", "0"}, 0, "R:1:5", 6}
            .Has({"\nЗапись 000 - КС НЕ совпадают", "Bad_KC = 2 ",
                  "\nЗаписи с ошибкой КС и после повторного чтения: 1\n"
                  "\nСеанс завершен, но файл 'From_Vistemar.txt' не заменен: в принятых записях есть запись с "
                  "ошибкой КС\n" + KeptRecords(5) +
                  "Запись 1 в файле 'From_Vistemar.partial.txt' - поврежденная копия, как она пришла\n"
                  "Повторите чтение; если ошибка повторится, проверьте кабель и USB-разъем\n"})
            .Lacks({"Прочитано из прибора", "прочитана повторно", "Сеанс не завершен"})
            .File(KEPT).Partial(5).Frames(10, 10),
        FaultCase{"damaged again when read again, no earlier file", {"--bad-record", "0"}, 0, "R:1:5", 6}
            .Has({"\nСеанс завершен, но файл 'From_Vistemar.txt' не создан: в принятых записях есть запись с "
                  "ошибкой КС\n" + KeptRecords(5) +
                  "Запись 1 в файле 'From_Vistemar.partial.txt' - поврежденная копия, как она пришла\n"})
            .Partial(5),
        // So do writes.
        FaultCase{"write, length +5", {"--length-off", "5", "--count", "3"}, 3, "W", 0}
            .Has({"...\nЗаписано в прибор 3 записей\n"}).Frames(5, 5).SavedNames(3),
        FaultCase{"write, pause after 3", {"--pause-after", "3:100", "--count", "3"}, 3, "W", 0}
            .Has({"...\nЗаписано в прибор 3 записей\n"}).Frames(5, 5).SavedNames(3),
        FaultCase{"write, jitter", {"--jitter", "100", "--seed", "9", "--count", "3"}, 3, "W", 0}
            .Has({"...\nЗаписано в прибор 3 записей\n"}).Frames(5, 5).SavedNames(3),
        // A reply that stalls is waited for before the next record goes; one
        // cut past the limit stops the write, the record named as uncertain.
        FaultCase{"write, a reply paused 600 ms twice", {"--stall", "1:600:4:600:9", "--count", "3"}, 3, "W", 0}
            .Has({"...\nЗаписано в прибор 3 записей\n"}).Frames(5, 5).SavedNames(3),
        FaultCase{"write, a reply cut past the limit", {"--stall", "1:1500:4", "--count", "3"}, 3, "W", 9}
            .Has({"\nЗапись 2 (кадр 001): ответ прибора пришел не целиком - получено 4 байт, затем линия молчала "
                  "1000 мс.\n"
                  "Нельзя знать, какой записи принадлежат следующие байты. Запись остановлена\n",
                  "\nПрибор подтвердил записей: 1\nЗапись 2 (кадр 001): ответ получен не целиком - она могла быть записана "
                  "в прибор, а могла и нет\n"})
            .Lacks({"Записано в прибор"}).Frames(4, 4),
        // Bytes that belong to no reply are reported.  In a read they leave
        // the line out of step (the next frame could be any record's): the
        // read stops before the record that came with them, as a stopped
        // read does.
        FaultCase{"stray with the last packet", {"--extra-after", "1:2", "--count", "4"}, 3, "R:1:4", 9}
            .Stray(2)
            .Has({"\nЗапись 2 (кадр 001) - байты вне кадра ответа: перед кадром 0; после кадра 2 0x23 0x23\n",
                  "\nЗапись 2 (кадр 001): вместе с кадром пришли байты вне кадра ответа.\nНельзя знать, "
                  "какой записи принадлежат следующие байты. Чтение остановлено\n", KeptReport(1)})
            .Lacks({"КС НЕ совпадают"}).File(KEPT).Partial(1).Frames(4, 4),
        // Every line of ours names the instrument's record and, where it is
        // about a frame, the frame's place as the fixed reports count it.
        FaultCase{"stray bytes in a read from record 10", {"--extra-after", "2:2", "--count", "20"}, 0, "R:10:5", 9}
            .Stray(2)
            .Has({"\nЗапись 12 (кадр 002) - байты вне кадра ответа: перед кадром 0; после кадра 2 0x23 0x23\n",
                  "\nЗапись 12 (кадр 002): вместе с кадром пришли байты вне кадра ответа."})
            .File(KEPT),
        FaultCase{"stray after a gap", {"--extra-after", "1:10", "--extra-gap", "20", "--count", "4"}, 3,
                  "R:1:4", 9}
            .Stray(10).Has({"0x23 0x23 0x1B 0xFF 0x02 0x77", KeptReport(2)}).Lacks({"КС НЕ совпадают"})
            .File(KEPT).Partial(2),
        FaultCase{"a whole second copy", {"--extra-after", "1:638", "--count", "4"}, 3, "R:1:4", 9}
            .Stray(2).Has({"0x23 0x23", KeptReport(1)}).Lacks({"КС НЕ совпадают"}).File(KEPT).Partial(1),
        // Bytes that begin no frame, then silence: no answer, never a record.
        FaultCase{"stray bytes, then silence", {"--extra-after", "1:2", "--extra-gap", "20", "--silent-from", "2"},
                  0, "R:1:5", 3}
            .Stray(2).Has({NO_ANSWER, KeptReport(2)}).Lacks({"КС НЕ совпадают"}).File(KEPT).Partial(2),
        FaultCase{"stray after a write reply", {"--extra-after", "1:4", "--extra-gap", "20", "--count", "4"}, 3,
                  "W", 8}
            .Stray(4).Has({"0x23 0x23 0x1B 0xFF"}).Lacks({"КС НЕ совпадают"}),
        // A damaged write reply is reported and the next line follows;
        // nothing is sent twice.  It confirms nothing: the record is named
        // as uncertain, by its number, and left out of the count, with how
        // to check it.
        FaultCase{"damaged write reply", {"--bad-write-reply", "1", "--count", "3"}, 3, "W:5", 6}
            .Has({"\nЗапись 001 - КС НЕ совпадают: КСp=0x", "Bad_KC = 1 0x23 ",
                  "\nЗапись 6 (кадр 001): ответ поврежден - она могла быть записана в прибор, а могла и нет\n",
                  "\nЗаписано в прибор 2 записей\nОтвет прибора поврежден - запись 6 могла быть записана в прибор, "
                  "а могла и нет\nПроверьте: прочитайте ее из прибора (R:6:1) и сравните с тем, что записывали, "
                  "программой vist_diff - или запишите ее еще раз\n"})
            .Lacks({"Записано в прибор 3"}).Frames(5, 5),
        // A write that stops early says how many records the instrument
        // confirmed and which record may or may not have been stored.
        FaultCase{"write, instrument goes silent", {"--silent-from", "2"}, 5, "W:10:5", 3}
            .Has({UNCERTAIN_12}).Lacks({"Записано в прибор"}),
        FaultCase{"write, port goes away", {"--hangup-at", "2"}, 5, "W:10:5", 2}
            .Has({UNCERTAIN_12}).Lacks({"Записано в прибор"}),
        // Only replies that checked out count as confirmed.
        FaultCase{"write, damaged reply, then silence", {"--bad-write-reply", "1", "--silent-from", "2"}, 3, "W", 3}
            .Has({"\nПрибор подтвердил записей: 1\nЗапись 3 (кадр 002): ответ не получен - она могла быть записана в "
                  "прибор, а могла и нет\nПроверьте: прочитайте ее из прибора (R:3:1)",
                  "\nОтвет прибора поврежден - запись 2 могла быть записана в прибор, а могла и нет\n"}),
        FaultCase{"write, silent instrument", {"--silent-from", "1"}, 3, "W", 3}.Has({".\nНет ответа от прибора\n"}),
        // Several outcomes in one run: the status of the first in the order
        // an early end (9), damaged frames (6), lines not sent (7), stray
        // bytes (8).
        FaultCase{"read, a damaged frame, then stray bytes", {"--extra-after", "2:4", "--extra-gap", "20",
                  "--bad-record", "1", "--count", "4"}, 0, "R:1:4", 9}
            .Stray(4).Has({"Bad_KC = 1 ", KeptReport(3)}).Lacks({"Прочитано из прибора", "повторно"})
            .File(KEPT).Partial(3),
        FaultCase{"write, a damaged reply and a skipped line", {"--bad-write-reply", "0", "--count", "3"}, 0, "W", 6}
            .Writes(FileWithASkippedLine())
            .Has({"Bad_KC = 1 ", "\nСтрока 3: меньше девяти полей", "Записано в прибор 1 записей"}),
        FaultCase{"write, stray bytes and a skipped line", {"--extra-after", "0:4", "--extra-gap", "20",
                  "--count", "3"}, 0, "W", 7}
            .Writes(FileWithASkippedLine())
            .Stray(4).Has({"\nСтрока 3: меньше девяти полей", "Записано в прибор 2 записей"}),
        // A run right after a killed read: the record frame that was on its
        // way arrives once the port is open again; it is thrown away before
        // the opening frame, so the identity, every confirmation and every
        // record are this run's own.  The killed read asked for record 4
        // (K 3) after six frames.
        FaultCase{"write right after a killed read", {"--late-reply", "3", "--count", "10"}, 5, "W", 0}
            .AfterKilled("R:1:40", 6)
            .Has({RECORD_DISCARDED, IDENTIFIED, "\nПишу записи в прибор. Записей: 999 , начиная с номера: 1.\n"
                  "(количество не задано: передаются строки файла 'To_Vistemar.txt' до конца файла, "
                  "не больше 999)\n.....\nЗаписано в прибор 5 записей\n"})
            .Lacks({"КС НЕ", "не является"}).Frames(13, 13).SavedNames(5),
        FaultCase{"read right after a killed read", {"--late-reply", "3"}, 0, "R:1:5", 0}
            .AfterKilled("R:1:40", 6)
            .Has({RECORD_DISCARDED, IDENTIFIED, ".....\nПрочитано из прибора 5 записей\n"})
            .File(5).Frames(14, 14),
        // The instrument goes away at the fifth write: four confirmed, the
        // fifth uncertain, never "written".
        FaultCase{"write right after a killed read, port goes away", {"--late-reply", "3", "--hangup-at", "4"},
                  5, "W", 2}
            .AfterKilled("R:1:40", 6)
            .Has({RECORD_DISCARDED, IDENTIFIED, "\nПрибор подтвердил записей: 4\nЗапись 5 (кадр 004): ответ не получен"})
            .Lacks({"Записано в прибор"}).SavedNames(4),
    };
}

// Checks the files of a read run `c` against what it must leave.
void CheckReadFiles(const FaultCase& c, const WorkDir& dir, const std::string& old) {
    const std::string file = Slurp(dir / "From_Vistemar.txt");
    const std::string partial = dir / "From_Vistemar.partial.txt";
    if (c.file == KEPT) {
        EXPECT_EQ(file, old);
    } else if (c.file >= 0) {
        EXPECT_EQ(file, ExpectedFile(0, static_cast<uint32_t>(c.file)));
    }
    if (c.partial == NONE) {
        EXPECT_EQ(access(partial.c_str(), F_OK), -1);
    } else if (c.partial >= 0) {
        EXPECT_EQ(Slurp(partial), ExpectedFile(0, static_cast<uint32_t>(c.partial)));
    }
}

// Checks what the instrument of run `c` received and stored.
void CheckInstrument(const FaultCase& c, const Sim& sim) {
    if (c.frames > 0) {
        EXPECT_EQ(sim.Frames(c.frames_awaited).size(), c.frames);
    }
    if (c.saved_names == 0) return;
    const auto saved = LoadSaved(sim);
    for (int k = 0; k < c.saved_names; ++k) {
        const std::string name = Cp("Кабель") + " " + std::to_string(k);
        EXPECT_EQ(std::string(saved->records[k].name).substr(0, name.size() + 1), name + " ");
    }
}

// Checks the console's output of run `c`.
void CheckOutput(const FaultCase& c, const std::string& out) {
    for (const std::string& t : c.has) {
        EXPECT_TRUE(Has(out, t)) << t << "\n" << Utf(out);
    }
    for (const std::string& t : c.lacks) {
        EXPECT_FALSE(Has(out, t)) << t;
    }
    if (!c.ends.empty()) {
        ASSERT_GE(out.size(), c.ends.size());
        EXPECT_EQ(out.substr(out.size() - c.ends.size()), c.ends);
    }
    if (c.stray != UNCHECKED) {
        EXPECT_EQ(StrayReported(out), c.stray) << Utf(out);
    }
}

// Runs every case of the table whose mode starts with `kind` ('R' or 'W').
void RunFaultCases(char kind) {
    const std::string old = ExpectedFile(20, 10);
    for (const FaultCase& c : FaultCases()) {
        if (c.mode[0] != kind) continue;
        SCOPED_TRACE(c.name);
        WorkDir dir;
        if (c.to_write > 0) Spit(dir / "To_Vistemar.txt", FileToWrite(c.to_write));
        if (!c.writes.empty()) Spit(dir / "To_Vistemar.txt", c.writes);
        if (c.file == KEPT) Spit(dir / "From_Vistemar.txt", old);
        Sim sim(dir, c.sim);
        if (!c.killed.empty()) {
            const pid_t killed = StartIn(dir, {VIST_COM_EXE, sim.line, c.killed});
            EXPECT_EQ(sim.Frames(c.killed_after).size(), c.killed_after);
            kill(killed, SIGKILL);
            EXPECT_EQ(FinishIn(dir, killed).status, 128 + SIGKILL);
        }
        Result r = Exec(dir, {sim.line, c.mode});
        EXPECT_EQ(r.status, c.status) << Utf(r.out);
        CheckOutput(c, r.out);
        CheckReadFiles(c, dir, old);
        CheckInstrument(c, sim);
    }
}

TEST(Faults, EachFaultEndsAReadAsDesigned) {
    // The "length -2" case tells a frame that understates its length from a
    // shorter one only where no reply checks out at the length it announces.
    ASSERT_TRUE(UnderstatementShows(-2, 5));
    RunFaultCases('R');
}

TEST(Faults, EachFaultEndsAWriteAsDesigned) { RunFaultCases('W'); }

// The `n` bytes the console sends next, read at the far end of `pty`
// (waiting as long as a slow start may take); fewer if it sends no more.
std::vector<uint8_t> SentFrame(const Pty& pty, size_t n) {
    std::vector<uint8_t> got(n);
    size_t have = 0;
    for (pollfd p{pty.master, POLLIN, 0}; have < n && poll(&p, 1, 30000) == 1;) {
        const ssize_t r = read(pty.master, got.data() + have, n - have);
        if (r <= 0) break;
        have += static_cast<size_t>(r);
    }
    got.resize(have);
    return got;
}

// A handshake reply that checks out but is not the one asked for, or one
// that a stalled line cuts, ends the run with status 5, naming the step
// whose reply it was.  The test plays the instrument: each frame the
// console sends gets the next reply (a cut one: its first bytes, then
// silence).
TEST(Faults, AHandshakeReplyThatIsWrongOrCutNamesItsStep) {
    const auto cat = BuiltinCatalogue(1);
    std::vector<uint8_t> record(FRAME_RECORD_SIZE);
    BuildRecordFrame(record.data(), cat->records[0]);
    uint8_t frame[FRAME_OPENING_SIZE + 1];
    frame[FRAME_PAYLOAD_AT] = 0;
    const std::vector<uint8_t> opening(frame, frame + SealFrame(frame, 1));
    uint8_t ident[SIM_IDENT_SIZE];
    const std::vector<uint8_t> ident_cut(ident, ident + BuildIdentReply(ident, SimIdentity{1234, 2, 15}) - 3);
    const std::string opening_step = "Ответ на открывающий кадр не тот, что ожидался";
    const std::string identity_step = "Ответ с номером прибора не тот, что ожидался";
    const std::string cut = " пришел не целиком: получено ";
    const std::string silence = " байт, затем линия молчала 1000 мс\n"
                                "Проверьте кабель и USB-разъем и повторите сеанс Vistemar<-->ПК\n";
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> replies;   // to the opening frame, then to the next
        std::string said, not_said;
    } const cases[] = {
        {"a record frame for the opening reply", {record},
         "\n" + opening_step + ": получено 638 байт\nПохоже, прибор еще передает данные прошлого сеанса.\n",
         identity_step},
        {"the opening reply for the identity", {opening, opening},
         "\n" + identity_step + ": получено " + std::to_string(opening.size()) +
             " байт\nПохоже, прибор еще передает данные прошлого сеанса.\n",
         opening_step},
        {"the opening reply cut", {{opening.begin(), opening.begin() + 4}},
         "\nОтвет на открывающий кадр" + cut + "4" + silence, "Ответ с номером прибора"},
        {"the identity reply cut", {opening, ident_cut},
         "\nОтвет с номером прибора" + cut + std::to_string(ident_cut.size()) + silence, "Нет ответа"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        Pty pty;
        // Held open, so that reading the far end waits for the console
        // instead of failing before it has opened the line.
        const int held = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        const pid_t run = StartIn(dir, {VIST_COM_EXE, pty.slave, "R:1:1"});
        bool answered = true;
        for (size_t k = 0; answered && k < c.replies.size(); ++k) {
            const size_t n = k == 0 ? FRAME_OPENING_SIZE : FRAME_CONTINUE_SIZE;
            const std::vector<uint8_t>& reply = c.replies[k];
            answered = SentFrame(pty, n).size() == n &&
                       write(pty.master, reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
        }
        const Result r = FinishIn(dir, run);
        close(held);
        EXPECT_TRUE(answered);
        EXPECT_EQ(r.status, 5) << Utf(r.out);
        EXPECT_TRUE(Has(r.out, c.said)) << Utf(r.out);
        EXPECT_FALSE(Has(r.out, c.not_said)) << Utf(r.out);
        int more = -1;   // nothing sent after the reply that failed
        ASSERT_EQ(ioctl(pty.master, FIONREAD, &more), 0);
        EXPECT_EQ(more, 0);
    }
}

}  // namespace
