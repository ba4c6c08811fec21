// The console tool end to end against the simulated instrument.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/catfile.h"
#include "sim/instrument.h"
#include "console_files.h"
#include "sim_process.h"
#include "test_util.h"

namespace {

// Runs `exe` with `args` in `dir` (see RunIn).
Result Exec(const WorkDir& dir, std::vector<std::string> args, const char* exe = VIST_COM_EXE,
            const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), exe);
    return RunIn(dir, args, env);
}

bool Has(const std::string& haystack, const std::string& utf8) {
    return haystack.find(Cp(utf8)) != std::string::npos;
}

const char BANNER[] = "Коммуникационная программа для связи прибора VISTEMAR и PC\n"
                      "версия 1.1 (12.01.2018)\n\n";

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
        s += b;
    }
    return s;
}

const std::string OPENING = "23 23 1B FF 00 00 60";
const std::string CONTINUE = "23 23 1B FF 00 01 00 61";

TEST(Console, UsageAndArgumentCounts) {
    WorkDir dir;
    for (auto args : {std::vector<std::string>{}, std::vector<std::string>{"COM3"}}) {
        Result r = Exec(dir, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.substr(0, Cp(BANNER).size()), Cp(BANNER));
        EXPECT_TRUE(Has(r.out, "Использование:\n    Vist_COM.exe COMx R[:x:x]|W[:x:x]\n\n"));
        EXPECT_TRUE(Has(r.out, "\tс именем 'To_Vistemar.txt'\n\n"));
        // "СОМ" of the usage text is Cyrillic.
        EXPECT_NE(r.out.find("\xD1\xCE\xCC"), std::string::npos);
    }
    Result r = Exec(dir, {"COM3", "R", "x", "y"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Cp(std::string(BANNER) + "Слишком много параметров\n\n"));
}

TEST(Console, RefusedArgumentsOpenNothing) {
    WorkDir dir;
    struct Case {
        std::vector<std::string> args;
    } cases[] = {{{"COM1234567890123", "R"}}, {{"printer", "R"}}, {{"COM3", "READ"}}};
    for (const Case& c : cases) {
        Result r = Exec(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out.find(Cp("СОМ:")), std::string::npos);   // no summary line
        EXPECT_GT(r.out.size(), Cp(BANNER).size());            // but a reason
    }
}

TEST(Console, MissingPort) {
    WorkDir dir;
    Result r = Exec(dir, {"/dev/vistnone", "R"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.out, "СОМ: /dev/vistnone  Режим: R  С записи: 1  Записей: 999  "
                           "Файл: From_Vistemar.txt\n"
                           "Error /dev/vistnone\n"));
    EXPECT_FALSE(Has(r.out, "Время"));
    EXPECT_NE(r.err.find("No such file"), std::string::npos);
}

TEST(Read, RecordsReachTheFileByteForByte) {
    WorkDir dir;
    Sim sim(dir, {"--serial", "1234", "--fw", "2.015"});
    Result r = Exec(dir, {sim.line, "R:10:5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(9, 5));
    std::vector<std::string> want = {OPENING, CONTINUE, "23 23 1B FF 00 05 01 00 09 00 05 74"};
    want.insert(want.end(), 5, CONTINUE);
    EXPECT_EQ(sim.Frames(want.size()), want);
    EXPECT_TRUE(Has(r.out, "\nУстановлена связь с прибором VISTEMAR № 01234\nВерсия прошивки 2.015\n\n"
                           "\nЧитаю записи из прибора. Записей: 5 , начиная с номера: 10.\n"
                           ".....\nПрочитано из прибора 5 записей\nВремя начала работы "));
    EXPECT_TRUE(Has(r.out, "\nВремя завершения    "));
}

TEST(Read, CountZeroAndIdentityFormats) {
    WorkDir dir;
    Sim sim(dir, {"--serial", "7", "--fw", "3.300"});
    Result r = Exec(dir, {sim.line, "R:1:0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 0));
    EXPECT_EQ(sim.Frames(3).back(), "23 23 1B FF 00 05 01 00 00 00 00 66");
    EXPECT_TRUE(Has(r.out, "№ 00007\nВерсия прошивки 3.044\n"));   // minor kept in 8 bits
    EXPECT_TRUE(Has(r.out, "Прочитано из прибора 0 записей"));
}

TEST(Read, DamagedRecordsAreReportedWrittenAndAcknowledged) {
    WorkDir dir;
    Sim sim(dir, {"--bad-record", "1", "--short-record", "2"});
    Result r = Exec(dir, {sim.line, "R:1:4"});
    EXPECT_EQ(r.status, 6);
    // Record 1: the checksum byte was damaged, the data is whole.
    FillBuiltinCatalogue(CATALOGUE_SLOTS);
    uint8_t frame[FRAME_RECORD_SIZE];
    BuildRecordFrame(frame, Catalogue.records[1]);
    uint8_t good = frame[637];
    char head[200];
    std::snprintf(head, sizeof head,
                  "\nЗапись 001 - КС НЕ совпадают: КСp=0x%02X КСс= 0x%02X получено в посылке 638 байт\n"
                  "Bad_KC = 1 0x23 0x23 0x1B 0xFF 0x02 0x77 ",
                  good, good ^ SIM_CHECKSUM_DAMAGE);
    EXPECT_TRUE(Has(r.out, head)) << r.out;
    EXPECT_TRUE(Has(r.out, "получено в посылке 300 байт\nBad_KC = 2 "));
    std::vector<std::string> lines = Lines(Slurp(dir / "From_Vistemar.txt"));
    std::vector<std::string> want = Lines(ExpectedFile(0, 4));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], want[1]);
    EXPECT_EQ(lines[2], want[2]);   // the damaged record, written as it came
    EXPECT_EQ(lines[4], want[4]);
    EXPECT_EQ(lines[3].substr(0, 8), want[3].substr(0, 8));   // the cut one: its name
    std::vector<std::string> frames = sim.Frames(8);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), CONTINUE), 5);   // 1 + every record
}

TEST(Read, DamagedHandshakeRepliesEndWithStatus5) {
    for (const char* fault : {"--bad-open-reply", "--bad-ident-reply"}) {
        WorkDir dir;
        Sim sim(dir, {fault});
        Result r = Exec(dir, {sim.line, "R"});
        EXPECT_EQ(r.status, 5) << fault;
        EXPECT_TRUE(Has(r.out, "КС НЕ совпадают: КСp=0x")) << fault;
        EXPECT_EQ(r.out.substr(r.out.size() - 2), " \n");   // nothing after it
        EXPECT_FALSE(Has(r.out, "Время")) << fault;
        EXPECT_FALSE(Has(r.out, "Читаю")) << fault;
    }
}

TEST(Read, SilentInstrumentEndsTheRunWithStatus3) {
    struct Case {
        const char* fault;
        const char* value;
        size_t lines_in_file;   // 0: no file at all
    } cases[] = {{"--silent-open", nullptr, 0}, {"--silent-from", "2", 3}};
    for (const Case& c : cases) {
        WorkDir dir;
        std::vector<std::string> opts = {c.fault};
        if (c.value) opts.push_back(c.value);
        Sim sim(dir, opts);
        Result r = Exec(dir, {sim.line, "R:1:5"});
        EXPECT_EQ(r.status, 3) << c.fault;
        EXPECT_TRUE(Has(r.out, "\nНет ответа от прибора\nПовторите сеанс Vistemar<-->ПК\n"));
        EXPECT_EQ(Lines(Slurp(dir / "From_Vistemar.txt")).size(), c.lines_in_file);
    }
}

TEST(Read, LineGoingAwayIsAPortFailure) {
    WorkDir dir;
    Sim sim(dir, {"--hangup-at", "1"});
    Result r = Exec(dir, {sim.line, "R:1:3"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, "Порт " + sim.line));
    EXPECT_FALSE(Has(r.out, "Время"));
}

TEST(Read, FileThatCannotBeCreated) {
    WorkDir dir;
    mkdir((dir / "From_Vistemar.txt").c_str(), 0755);   // a directory in the way
    Sim sim(dir, {});
    Result r = Exec(dir, {sim.line, "R:1:2"});
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(Has(r.out, "'From_Vistemar.txt' - файл не может быть использован "
                           "(отсутствует, занят и т.п.)\n"));
    EXPECT_EQ(sim.Frames(3), (std::vector<std::string>{OPENING, CONTINUE}));   // nothing asked
    EXPECT_TRUE(Has(r.out, "Время завершения"));
}

TEST(Read, ComNameThroughTheOverrideList) {
    WorkDir dir;
    Sim sim(dir, {});
    Result r = Exec(dir, {"COM5", "R:1:1"}, VIST_COM_EXE, {"VIST_PORTS=COM5=" + sim.line});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "СОМ: COM5  Режим: R"));
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 1));
}

// Loads the instrument's saved catalogue into Catalogue.
void LoadSaved(const Sim& sim) { ASSERT_TRUE(LoadCatalogueFile(sim.save.c_str()).opened); }

// --- A line that misbehaves --------------------------------------------------

// True when no reply of an instrument whose replies announce `off` more
// payload bytes checks out by chance at the length it announces, through
// the handshake and `records` record frames: the case where a frame that
// understates its length can still be told from a shorter one.
bool UnderstatementShows(int32_t off, int records) {
    SimFaults f;
    f.length_off = off;
    static Instrument sim;
    SimInit(&sim, SimIdentity{1234, 2, 15}, f);
    FillBuiltinCatalogue(CATALOGUE_SLOTS);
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

TEST(Line, ReadsComeOutRightWhateverTheLineDoes) {
    ASSERT_TRUE(UnderstatementShows(-2, 5));
    const std::vector<std::string> cases[] = {
        {"--length-off", "5"},       {"--length-off", "-2"},      {"--pause-after", "1:100"},
        {"--pause-after", "5:100"},  {"--pause-after", "300:100"}, {"--jitter", "100", "--seed", "7"},
        {"--jitter", "40", "--seed", "8", "--length-off", "3"}};
    for (const std::vector<std::string>& faults : cases) {
        WorkDir dir;
        Sim sim(dir, faults);
        Result r = Exec(dir, {sim.line, "R:1:5"});
        EXPECT_EQ(r.status, 0) << faults[0] << " " << faults[1] << "\n" << Utf(r.out);
        EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 5)) << faults[0] << " " << faults[1];
        EXPECT_EQ(sim.Frames(8).size(), 8u);   // nothing asked twice
    }
}

TEST(Line, WritesComeOutRightWhateverTheLineDoes) {
    const std::vector<std::string> cases[] = {
        {"--length-off", "5"}, {"--pause-after", "3:100"}, {"--jitter", "100", "--seed", "9"}};
    for (const std::vector<std::string>& faults : cases) {
        WorkDir dir;
        Spit(dir / "To_Vistemar.txt", FileToWrite(3));
        std::vector<std::string> opts = faults;
        opts.insert(opts.end(), {"--count", "3"});
        Sim sim(dir, opts);
        Result r = Exec(dir, {sim.line, "W"});
        EXPECT_EQ(r.status, 0) << faults[0] << "\n" << Utf(r.out);
        EXPECT_TRUE(Has(r.out, "...\nЗаписано в прибор 3 записей\n")) << faults[0];
        EXPECT_EQ(sim.Frames(5).size(), 5u);
        LoadSaved(sim);
        for (int k = 0; k < 3; ++k) {
            const std::string name = Cp("Кабель") + " " + std::to_string(k);
            EXPECT_EQ(std::string(Catalogue.records[k].name).substr(0, name.size() + 1), name + " ") << faults[0];
        }
    }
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

TEST(Line, BytesThatBelongToNoReplyAreReportedAndTheRunIsNotClean) {
    struct Case {
        std::vector<std::string> faults;
        const char* mode;
        int stray;
        const char* first;   // the start of the stray bytes, as the report shows them
    } cases[] = {
        {{"--extra-after", "1:2"}, "R:1:4", 2, "0x23 0x23"},                       // with the reply's last packet
        {{"--extra-after", "1:10", "--extra-gap", "20"}, "R:1:4", 10, "0x23 0x23 0x1B 0xFF 0x02 0x77"},
        {{"--extra-after", "1:638"}, "R:1:4", 638, "0x23 0x23"},                   // a whole second copy
        {{"--extra-after", "1:4", "--extra-gap", "20"}, "W", 4, "0x23 0x23 0x1B 0xFF"},
    };
    for (const Case& c : cases) {
        WorkDir dir;
        Spit(dir / "To_Vistemar.txt", FileToWrite(3));
        std::vector<std::string> opts = c.faults;
        opts.insert(opts.end(), {"--count", "4"});
        Sim sim(dir, opts);
        Result r = Exec(dir, {sim.line, c.mode});
        const std::string what = c.faults[1] + " " + c.mode;
        EXPECT_EQ(r.status, 8) << what << "\n" << Utf(r.out);
        EXPECT_EQ(StrayReported(r.out), c.stray) << what << "\n" << Utf(r.out);
        EXPECT_TRUE(Has(r.out, c.first)) << what;
        EXPECT_FALSE(Has(r.out, "КС НЕ совпадают")) << what;
        if (c.mode[0] == 'R') {
            EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 4)) << what;
        }
    }
}


TEST(Write, LinesGoToRecordsFromNum) {
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", FileToWrite(10));
    Sim sim(dir, {"--count", "20"});
    Result r = Exec(dir, {sim.line, "W:5:3"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "\nПишу записи в прибор. Записей: 3 , начиная с номера: 5.\n"
                           "...\nЗаписано в прибор 3 записей\n"));
    std::vector<std::string> frames = sim.Frames(5);
    ASSERT_EQ(frames.size(), 5u);
    for (int k = 0; k < 3; ++k) {
        std::string f = frames[2 + k];
        EXPECT_EQ(f.substr(0, 26), "23 23 1B FF 00 85 02 00 0" + std::to_string(4 + k));
    }
    // The first frame in full: name padded to 100, floats, metal index.
    SendLine line{};
    std::strcpy(line.record.name, (Cp("Кабель") + " 0").c_str());
    line.record.diameter = 1.5f;
    line.record.section = 1.25f;
    line.record.ku = 2;
    line.record.r_per_km = 12.5f;
    line.record.rcu = 0.0175f;
    line.record.ral = 0.028f;
    line.record.twist = 1.25f;
    uint8_t want[FRAME_WRITE_SIZE];
    BuildWriteFrame(want, 4, line.record, 0);
    EXPECT_EQ(frames[2], Hex(std::vector<uint8_t>(want, want + sizeof want)));
    LoadSaved(sim);
    EXPECT_EQ(Catalogue.count, 20u);
    std::string name6 = Cp("Кабель") + " 1";
    EXPECT_EQ(std::string(Catalogue.records[5].name), name6 + std::string(100 - name6.size(), ' '));
    EXPECT_EQ(Catalogue.records[5].diameter, 2.5f);
    EXPECT_EQ(Utf(Catalogue.records[5].metal), "медь A");   // index 1
    EXPECT_EQ(Catalogue.records[6].twist, 1.25f);
}

TEST(Write, WholeFileAndEmptyFiles) {
    struct Case {
        std::string file;
        size_t frames;
        const char* end;
    } cases[] = {{FileToWrite(4), 4, "Записано в прибор 4 записей"},
                 {FileToWrite(0), 0, "Записано в прибор 0 записей"},
                 {"", 0, "Записано в прибор 0 записей"}};
    for (const Case& c : cases) {
        WorkDir dir;
        Spit(dir / "To_Vistemar.txt", c.file);
        Sim sim(dir, {});
        Result r = Exec(dir, {sim.line, "W"});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(Has(r.out, c.end));
        std::vector<std::string> frames = sim.Frames(2 + c.frames);
        ASSERT_EQ(frames.size(), 2 + c.frames);
        for (size_t k = 0; k < c.frames; ++k)
            EXPECT_EQ(frames[2 + k].substr(0, 26), "23 23 1B FF 00 85 02 00 0" + std::to_string(k));
    }
}

TEST(Write, MissingFile) {
    WorkDir dir;
    Sim sim(dir, {});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(Has(r.out, "'To_Vistemar.txt' - файл не может быть использован"));
    EXPECT_EQ(sim.Frames(3).size(), 2u);
}

TEST(Write, DamagedReplyIsReportedAndTheNextLineFollows) {
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", FileToWrite(3));
    Sim sim(dir, {"--bad-write-reply", "1", "--count", "3"});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 6);
    EXPECT_TRUE(Has(r.out, "\nЗапись 001 - КС НЕ совпадают: КСp=0x"));
    EXPECT_TRUE(Has(r.out, "Bad_KC = 1 0x23 "));
    EXPECT_TRUE(Has(r.out, "Записано в прибор 3 записей"));
    EXPECT_EQ(sim.Frames(5).size(), 5u);   // nothing sent twice
}

TEST(Write, ShortAndBlankLines) {
    WorkDir dir;
    std::string file = FileToWrite(2) + "broken\t1\t2\r\n" + FileToWrite(1).substr(FileToWrite(0).size()) +
                       "\r\n\r\n";
    Spit(dir / "To_Vistemar.txt", file);
    Sim sim(dir, {});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(Has(r.out, "\nСтрока 4: меньше девяти полей - не передана\n"));
    EXPECT_FALSE(Has(r.out, "Строка 6"));   // trailing blank lines pass silently
    EXPECT_TRUE(Has(r.out, "Записано в прибор 3 записей"));
    std::vector<std::string> frames = sim.Frames(5);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[4].substr(0, 26), "23 23 1B FF 00 85 02 00 02");   // no gap left
}

TEST(Write, SilentInstrument) {
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", FileToWrite(3));
    Sim sim(dir, {"--silent-from", "1"});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(Has(r.out, ".\nНет ответа от прибора\n"));
}

TEST(DecimalComma, TheCommaBuildReadsItsOwnFilesAndThePointBuildReadsThemToo) {
    WorkDir dir;
    Sim sim(dir, {"--count", "4"});
    Result r = Exec(dir, {sim.line, "R:1:2"}, VIST_COM_COMMA_EXE);
    ASSERT_EQ(r.status, 0);
    std::string file = Slurp(dir / "From_Vistemar.txt");
    std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 3u);
    std::string numbers = lines[1].substr(lines[1].find('\t'), 60);   // after the name
    EXPECT_EQ(numbers.find('.'), std::string::npos) << numbers;
    EXPECT_NE(numbers.find(','), std::string::npos);
    FillBuiltinCatalogue(4);
    CableRecord first = Catalogue.records[0], second = Catalogue.records[1];
    // Write the two lines back to records 3 and 4, once with each build.
    Spit(dir / "To_Vistemar.txt", file);
    for (const char* exe : {VIST_COM_COMMA_EXE, VIST_COM_EXE}) {
        r = Exec(dir, {sim.line, "W:3:2"}, exe);
        ASSERT_EQ(r.status, 0) << exe;
        LoadSaved(sim);
        for (int k = 0; k < 2; ++k) {
            const CableRecord& want = k ? second : first;
            const CableRecord& got = Catalogue.records[2 + k];
            EXPECT_NEAR(got.diameter, want.diameter, 1e-6) << exe;
            EXPECT_NEAR(got.section, want.section, 1e-6) << exe;
            EXPECT_NEAR(got.r_per_km, want.r_per_km, 1e-5) << exe;
            EXPECT_NEAR(got.twist, want.twist, 1e-6) << exe;
        }
    }
}

}  // namespace
