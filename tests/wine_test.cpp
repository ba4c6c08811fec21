// The Windows build of the console tool under Wine, against the simulated
// instrument: each test links a COM port of the Wine prefix
// ($WINEPREFIX/dosdevices/comN) to a simulator's pseudo-terminal and runs
// the exe there.  The exes come from the environment: VIST_WIN_EXE (the
// x86-64 build) and VIST_WIN_COMMA_EXE (the same with the decimal comma of
// the 32-bit build).  Run by scripts/wine-tests.sh.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/catload.h"
#include "console_files.h"
#include "sim_process.h"
#include "test_util.h"

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Console output with the line ends of the Windows runtime made plain.
std::string Plain(const std::string& out) {
    std::string s;
    for (char c : out)
        if (c != '\r') s += c;
    return s;
}

// A working folder "Иван/Кабели" inside a fresh one, as in a Russian
// user's profile; removed with the fresh one.
struct CyrillicDir : WorkDir {
    std::string root;
    CyrillicDir() {
        root = path;
        path += "/Иван/Кабели";
        std::system(("mkdir -p '" + path + "'").c_str());
    }
    ~CyrillicDir() { path = root; }
};
// Wine maps Unix names (the working folder, the prefix's user "Иван" that
// scripts/wine-tests.sh sets) to Windows with the locale's character set,
// so every run is made in a UTF-8 locale; the programs' output is bytes in
// a file all the same.
const std::string UTF8_LOCALE = "LC_ALL=C.UTF-8";

class Wine : public testing::Test {
protected:
    WorkDir dir;
    std::string com;   // "COMn", linked to this test's simulator
    void SetUp() override {
        if (Env("WINEPREFIX").empty() || Env("VIST_WIN_EXE").empty())
            GTEST_SKIP() << "set WINEPREFIX and VIST_WIN_EXE (scripts/wine-tests.sh does)";
        com = NextCom();
    }
    // A COM port no test has used yet in this run.
    static std::string NextCom() {
        static int next = 10;
        return "COM" + std::to_string(next++);
    }
    // Links this test's COM port to `sim`.
    void Link(const Sim& sim) { LinkAs(sim, com); }
    // Links port `name` ("COMn") to `sim`.
    void LinkAs(const Sim& sim, const std::string& name) {
        std::string link = Env("WINEPREFIX") + "/dosdevices/com" + name.substr(3);
        unlink(link.c_str());
        ASSERT_EQ(symlink(sim.line.c_str(), link.c_str()), 0) << link;
    }
    // Runs `exe` under Wine.  The tool always prints its banner first, so
    // a run with no output at all never reached it: Wine itself failed to
    // start the process, and the run is tried again (at most twice more).
    Result Run(std::vector<std::string> args, const std::string& exe = Env("VIST_WIN_EXE"),
               std::vector<std::string> env = {}) {
        return RunAt(dir, args, exe, env);
    }
    // The same in the working folder `where`.
    Result RunAt(const WorkDir& where, std::vector<std::string> args, const std::string& exe = Env("VIST_WIN_EXE"),
                 std::vector<std::string> env = {}) {
        Result r;
        for (int attempt = 0; attempt < 3; ++attempt) {
            r = FinishIn(where, StartAt(where, args, exe, env), 60);
            if (!r.out.empty()) break;
            std::fprintf(stderr, "wine did not start the tool (status %d): %s\n", r.status, r.err.c_str());
        }
        return r;
    }
    // Starts the tool under Wine in `where`, its output in `where`'s files
    // (FinishIn collects it).
    static pid_t StartAt(const WorkDir& where, std::vector<std::string> args,
                         const std::string& exe = Env("VIST_WIN_EXE"), std::vector<std::string> env = {}) {
        args.insert(args.begin(), {"wine", exe});
        env.insert(env.end(), {"WINEDEBUG=-all", "DISPLAY=", UTF8_LOCALE});
        return StartIn(where, args, env);
    }
};

const std::string OPENING = "23 23 1B FF 00 00 60";
const std::string CONTINUE = "23 23 1B FF 00 01 00 61";

TEST_F(Wine, ReadWritesTheSameFileAsTheLinuxBuild) {
    Sim sim(dir, {});
    Link(sim);
    Spit(dir / "From_Vistemar.txt", "an older file, replaced by the new one");
    Result r = Run({com, "R:1:3"});
    ASSERT_EQ(r.status, 0) << Plain(r.out) << r.err;
    std::string windows = Slurp(dir / "From_Vistemar.txt");
    EXPECT_EQ(windows, ExpectedFile(0, 3));
    EXPECT_EQ(sim.Frames(6), (std::vector<std::string>{OPENING, CONTINUE, "23 23 1B FF 00 05 01 00 00 00 03 69",
                                                       CONTINUE, CONTINUE, CONTINUE}));
    EXPECT_TRUE(Has(Plain(r.out), "Коммуникационная программа для связи прибора VISTEMAR и PC\nверсия 1.1 (12.01.2018)\n\n"
                           "СОМ: " + com + "  Режим: R  С записи: 1  Записей: 3  Файл: From_Vistemar.txt\n\n"
                           "Установлена связь с прибором VISTEMAR № 01234\nВерсия прошивки 2.015\n\n"
                           "\nЧитаю записи из прибора. Записей: 3 , начиная с номера: 1.\n...\n"
                           "Прочитано из прибора 3 записей\nЗаписи сохранены в файле 'From_Vistemar.txt'\n"
                           "Время начала работы "))
        << Plain(r.out);
    // The Linux build, on the same instrument, writes the same bytes.
    WorkDir linux_dir;
    Result l = RunIn(linux_dir, {VIST_COM_EXE, sim.line, "R:1:3"});
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(Slurp(linux_dir / "From_Vistemar.txt"), windows);
}

TEST_F(Wine, WriteSendsTheSameFramesAsTheLinuxBuild) {
    Spit(dir / "To_Vistemar.txt", FileToWrite(10));
    Sim sim(dir, {"--count", "20"});
    Link(sim);
    Result r = Run({com, "W:5:3"});
    ASSERT_EQ(r.status, 0) << Plain(r.out);
    EXPECT_TRUE(Has(Plain(r.out), "\nПишу записи в прибор. Записей: 3 , начиная с номера: 5.\n...\nЗаписано в прибор 3 записей\n"));
    std::vector<std::string> windows = sim.Frames(5);
    ASSERT_EQ(windows.size(), 5u);
    WorkDir linux_dir;
    Spit(linux_dir / "To_Vistemar.txt", FileToWrite(10));
    Sim linux_sim(linux_dir, {"--count", "20"});
    ASSERT_EQ(RunIn(linux_dir, {VIST_COM_EXE, linux_sim.line, "W:5:3"}).status, 0);
    EXPECT_EQ(linux_sim.Frames(5), windows);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(windows[2 + k].substr(0, 26), "23 23 1B FF 00 85 02 00 0" + std::to_string(4 + k));
}

// A line that holds two records (a lone CR or a tab between them) is
// refused as on Linux: status 7, the same frames, no later line moved.
TEST_F(Wine, ALineWithTwoRecordsIsRefusedAsOnLinux) {
    for (const std::string& joint : {std::string("\r"), std::string(201, '\t')}) {
        WorkDir here, linux_dir;
        const std::string file = TenLinesJoined(1, joint);
        Spit(here / "To_Vistemar.txt", file);
        Spit(linux_dir / "To_Vistemar.txt", file);
        Sim sim(here, {"--count", "20"});
        LinkAs(sim, com);
        Result r = RunAt(here, {com, "W"});
        EXPECT_EQ(r.status, 7) << Plain(r.out);
        EXPECT_TRUE(Has(Plain(r.out), "\nСтрока 3: ")) << Plain(r.out);
        Sim linux_sim(linux_dir, {"--count", "20"});
        Result l = RunIn(linux_dir, {VIST_COM_EXE, linux_sim.line, "W"});
        EXPECT_EQ(l.status, 7);
        const size_t frames = 2 + 8;   // the handshake and the eight lines that hold one record each
        const std::vector<std::string> windows = sim.Frames(frames);
        EXPECT_EQ(windows.size(), frames);
        EXPECT_EQ(linux_sim.Frames(frames), windows);
        com = NextCom();
    }
}

TEST_F(Wine, FaultsAndExitStatuses) {
    struct Case {
        std::vector<std::string> fault;
        int status;
        const char* text;
        int kept;   // -1: the file replaced by the three records; else the old file kept, N in the partial
    } cases[] = {
        // A damaged record is read again; one still damaged keeps the old file.
        {{"--bad-record", "1"}, 0, "\nЗапись 2 (кадр 001) прочитана повторно: КС совпадают\n", -1},
        // The session ran to its end: said so, the damaged copy named, what to do.
        {{"--bad-record", "0"}, 6,
         "\nЗаписи с ошибкой КС и после повторного чтения: 1\n\nСеанс завершен, но файл 'From_Vistemar.txt' не "
         "заменен: в принятых записях есть запись с ошибкой КС\nПринятые записи (3) сохранены в файле "
         "'From_Vistemar.partial.txt'\nЗапись 1 в файле 'From_Vistemar.partial.txt' - поврежденная копия, как она "
         "пришла\nПовторите чтение",
         3},
        {{"--bad-open-reply"}, 5,
         "КС НЕ совпадают: КСp=0x61 КСс= 0x3B \nОтвет на открывающий кадр поврежден: связь с прибором не установлена, в приборе и в файлах ничего не "
         "изменено.\n",
         -2},
        {{"--bad-ident-reply"}, 5, "КС НЕ совпадают: КСp=0x", -2},
        {{"--silent-from", "1"}, 3, "\nНет ответа от прибора\nПовторите сеанс Vistemar<-->ПК\n", 1},
        // The Windows read loop bridges pauses, outlasts a lying length
        // field, waits out a stalled line up to its limit and stops a read
        // at bytes that belong to no reply.
        {{"--pause-after", "3:100"}, 0, "...\nПрочитано из прибора 3 записей\n", -1},
        {{"--length-off", "5"}, 0, "...\nПрочитано из прибора 3 записей\n", -1},
        {{"--stall", "1:600:300"}, 0, "...\nПрочитано из прибора 3 записей\n", -1},
        {{"--stall", "0:200:100:200:300", "--stall", "2:600:100:600:300:600:500"}, 0,
         "...\nПрочитано из прибора 3 записей\n", -1},
        {{"--pause-after", "100:170"}, 0, "...\nПрочитано из прибора 3 записей\n", -1},
        {{"--stall", "1:1500:300"}, 9,
         "\nЗапись 2 (кадр 001): кадр записи пришел не целиком - получено 300 байт, затем линия молчала 1000 мс.\n", 1},
        {{"--extra-after", "1:10", "--extra-gap", "20"}, 9,
         "\nЗапись 3 (кадр 002) - байты вне кадра ответа: перед кадром 10 0x23 0x23 0x1B 0xFF", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault[0] + (c.fault.size() > 1 ? " " + c.fault[1] : ""));
        Sim sim(dir, c.fault);
        Link(sim);
        const std::string old = "the file of an earlier read";
        Spit(dir / "From_Vistemar.txt", old);
        const std::string earlier_partial = "the partial file of an earlier read";
        Spit(dir / "From_Vistemar.partial.txt", earlier_partial);
        auto start = std::chrono::steady_clock::now();
        Result r = Run({com, "R:1:3"});
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, c.status) << Plain(r.out);
        EXPECT_TRUE(Has(Plain(r.out), c.text)) << Plain(r.out);
        EXPECT_LT(s, 50.0);   // the wait for an answer ends, well before the run is killed
        if (c.status == 5) {
            EXPECT_FALSE(Has(Plain(r.out), "Время"));
        }
        // A run that did its job replaced the file with every record byte
        // for byte and removed the earlier partial file; one that did not
        // kept the old file and the whole records that came before it
        // stopped, in place of the earlier partial file; one that stopped
        // before it began its file touched neither.
        if (c.kept == -1) {
            EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 3));
            EXPECT_EQ(access((dir / "From_Vistemar.partial.txt").c_str(), F_OK), -1);
        } else if (c.kept == -2) {
            EXPECT_EQ(Slurp(dir / "From_Vistemar.partial.txt"), earlier_partial);
        } else {
            EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), old);
            EXPECT_EQ(Slurp(dir / "From_Vistemar.partial.txt"), ExpectedFile(0, static_cast<uint32_t>(c.kept)));
        }
    }
}

// A port that is not there is status 2 with the same words as on Linux
// (e2e_console_test.cpp: MissingPort), up to the highest number a port may
// have.
TEST_F(Wine, MissingPort) {
    for (const char* port : {"COM99", "COM256"}) {
        SCOPED_TRACE(port);
        Result r = Run({port, "R"});
        EXPECT_EQ(r.status, 2) << Plain(r.out) << r.err;
        EXPECT_TRUE(Has(Plain(r.out), std::string("Error \\\\.\\") + port + "\nПорт " + port +
                                          " не найден: прибор не подключён.\n"
                                          "Подключите кабель прибора к компьютеру\n"))
            << Plain(r.out);
        EXPECT_FALSE(Has(Plain(r.out), "Время"));
    }
}

// Two runs in one folder, each reading its own instrument (the second
// started while the first runs): each writes a file of its own, and
// From_Vistemar.txt ends as one run's whole file, never a mix; every line
// either run prints is true (e2e_read_test.cpp: TwoRunsInOneFolderNeverMixTheirFiles).
TEST_F(Wine, TwoRunsInOneFolderNeverMixTheirFiles) {
    Spit(dir / "From_Vistemar.txt", ExpectedFile(7, 3));
    Sim a(dir, {"--count", "60"});
    Link(a);
    WorkDir other;   // the second instrument's logs and the second run's console output
    Sim b(other, {"--count", "60", "--serial", "77"});
    const std::string com_b = NextCom();
    LinkAs(b, com_b);
    const pid_t first = StartAt(dir, {com, "R:1:40"});
    a.Frames(10);   // the first run is under way
    Result second = FinishIn(other, StartIn(other, {"sh", "-c", "cd \"$0\" && exec \"$@\"", dir.path, "wine",
                                                    Env("VIST_WIN_EXE"), com_b, "R:1:20"},
                                            {"WINEDEBUG=-all", "DISPLAY=", UTF8_LOCALE}),
                             60);
    Result r = FinishIn(dir, first, 60);
    EXPECT_EQ(second.status, 0) << Plain(second.out);
    EXPECT_EQ(r.status, 0) << Plain(r.out);
    EXPECT_TRUE(Has(Plain(second.out), "Прочитано из прибора 20 записей"));
    EXPECT_TRUE(Has(Plain(r.out), "Прочитано из прибора 40 записей"));
    // The run that finished last (under Wine either may) put its whole
    // file in place.
    const std::string file = Slurp(dir / "From_Vistemar.txt");
    EXPECT_TRUE(file == ExpectedFile(0, 40) || file == ExpectedFile(0, 20))
        << "From_Vistemar.txt is neither run's whole file: " << Lines(file).size() << " lines";
    EXPECT_EQ(access((dir / "From_Vistemar.partial.txt").c_str(), F_OK), -1);
    EXPECT_TRUE(TempFiles(dir).empty());
}

// Two reads started together in one folder, one stopped by silence at
// record 50, the other at 80: each keeps what arrived in a file of its
// own, and each says truly which file holds how many records
// (e2e_read_test.cpp: TwoRunsThatStopInOneFolderEachKeepTheirOwnRecords).
TEST_F(Wine, TwoRunsThatStopInOneFolderEachKeepTheirOwnRecords) {
    const std::string old = ExpectedFile(7, 3);
    Spit(dir / "From_Vistemar.txt", old);
    Sim a(dir, {"--silent-from", "50"});
    Link(a);
    WorkDir other;   // the second instrument's logs and the second run's console output
    Sim b(other, {"--silent-from", "80", "--serial", "77"});
    const std::string com_b = NextCom();
    LinkAs(b, com_b);
    const auto start = std::chrono::steady_clock::now();
    const pid_t first = StartAt(dir, {com, "R:1:100"});
    a.Frames(10);   // the first run is under way
    const pid_t second = StartIn(other, {"sh", "-c", "cd \"$0\" && exec \"$@\"", dir.path, "wine",
                                         Env("VIST_WIN_EXE"), com_b, "R:1:100"},
                                 {"WINEDEBUG=-all", "DISPLAY=", UTF8_LOCALE});
    const Result r1 = FinishIn(dir, first, 60), r2 = FinishIn(other, second, 60);
    std::fprintf(stderr, "two stopped reads under Wine: %.1f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_EQ(r1.status, 3) << Plain(r1.out);
    EXPECT_EQ(r2.status, 3) << Plain(r2.out);
    ExpectEachStoppedReadKeptItsOwn(dir, Plain(r1.out), Plain(r2.out), old);
}

// A disk that fills (a limit on file size the Windows runtime meets as a
// failed write): the session stops at the write error and says so; the
// partial file holds whole lines only, as many as the report says; the old
// file stays byte for byte (e2e_read_test.cpp: FileThatCannotBeCreatedOrPutInPlace).
TEST_F(Wine, AFullDiskKeepsTheOldFileAndWholeLines) {
    const std::string old = ExpectedFile(7, 6);
    Spit(dir / "From_Vistemar.txt", old);
    Sim sim(dir, {"--no-pace"});
    Link(sim);
    Spit(dir / ".out", "");   // the console's output goes to files made before the limit
    Spit(dir / ".err", "");
    pid_t pid;
    {
        FileSizeLimit limit(8000);   // the header and a few records
        pid = StartAt(dir, {com, "R:1:20"});
    }
    Result r = FinishIn(dir, pid, 60);
    const std::string out = Plain(r.out);
    EXPECT_EQ(r.status, 4) << out;
    EXPECT_TRUE(Has(out, "Файл: запись в файл 'From_Vistemar.")) << out;
    EXPECT_FALSE(Has(out, "Прочитано из прибора"));
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), old);
    const std::string partial = Slurp(dir / "From_Vistemar.partial.txt");
    const size_t whole = Lines(partial).size() - 1;
    EXPECT_GT(whole, 0u);
    EXPECT_EQ(partial, ExpectedFile(0, static_cast<uint32_t>(whole)));
    EXPECT_TRUE(Has(out, "Принятые записи (" + std::to_string(whole) +
                             ") сохранены в файле 'From_Vistemar.partial.txt'"))
        << out;
    EXPECT_TRUE(TempFiles(dir).empty());
}

// A name no serial port has is refused before anything opens, status 1,
// in the same words as on Linux (e2e_console_test.cpp: RefusedArgumentsOpenNothing).
TEST_F(Wine, NamesNoPortHasAreRefusedAsOnLinux) {
    struct Case {
        const char* name;
        const char* words;
    } cases[] = {
        {"COM0", "'COM0' - не имя последовательного порта: укажите COM1-COM256\n"},
        {"com257", "'COM257' - не имя последовательного порта: укажите COM1-COM256\n"},
        {"COM99999", "'COM99999' - не имя последовательного порта: укажите COM1-COM256\n"},
    };
    for (const Case& c : cases) {
        Result r = Run({c.name, "R"});
        EXPECT_EQ(r.status, 1) << c.name << Plain(r.out) << r.err;
        EXPECT_TRUE(Has(Plain(r.out), c.words)) << Plain(r.out);
        EXPECT_FALSE(Has(Plain(r.out), "СОМ:")) << Plain(r.out);   // refused before the summary line
    }
}

TEST_F(Wine, DecimalCommaBuildWritesAndReadsItsOwnFile) {
    if (Env("VIST_WIN_COMMA_EXE").empty()) GTEST_SKIP() << "VIST_WIN_COMMA_EXE not set";
    Sim sim(dir, {"--count", "6"});
    Link(sim);
    Result r = Run({com, "R:1:2"}, Env("VIST_WIN_COMMA_EXE"));
    ASSERT_EQ(r.status, 0) << Plain(r.out);
    std::string file = Slurp(dir / "From_Vistemar.txt");
    std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 3u);
    std::string numbers = lines[1].substr(lines[1].find('\t'), 60);
    EXPECT_EQ(numbers.find('.'), std::string::npos) << numbers;
    EXPECT_TRUE(std::regex_search(numbers, std::regex("^\t[0-9]+,[0-9]{6}\t[0-9]+,[0-9]{6}\t"))) << numbers;
    Spit(dir / "To_Vistemar.txt", file);
    r = Run({com, "W:4:2"}, Env("VIST_WIN_COMMA_EXE"));
    ASSERT_EQ(r.status, 0) << Plain(r.out);
    const auto builtin = BuiltinCatalogue(6);
    const CableRecord* want = builtin->records;
    const auto saved = std::make_unique<CableCatalogue>();
    ASSERT_TRUE(LoadCatalogueFile(sim.save.c_str(), saved.get()).opened);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(saved->records[3 + k].diameter, want[k].diameter, 1e-6);
        EXPECT_NEAR(saved->records[3 + k].r_per_km, want[k].r_per_km, 1e-5);
        EXPECT_NEAR(saved->records[3 + k].twist, want[k].twist, 1e-6);
    }
}

// A run in a folder with a Cyrillic name (a Russian user's profile) writes
// and reads its files there, the trace under a name that no single-byte
// code page holds included, byte for byte as the Linux build.
TEST_F(Wine, CyrillicWorkingFolder) {
    CyrillicDir here;
    Sim sim(dir, {"--count", "20"});
    Link(sim);
    Spit(here / "From_Vistemar.txt", "an older file, replaced by the new one");
    Result r = RunAt(here, {com, "R:1:3"}, Env("VIST_WIN_EXE"), {"VIST_TRACE=трасса Ω.txt"});
    ASSERT_EQ(r.status, 0) << Plain(r.out) << r.err;
    EXPECT_EQ(Slurp(here / "From_Vistemar.txt"), ExpectedFile(0, 3));
    EXPECT_FALSE(std::ifstream(here / "From_Vistemar.partial.txt").good());
    const std::vector<std::string> trace = Lines(Plain(Slurp(here / "трасса Ω.txt")));
    ASSERT_EQ(trace.size(), 11u);   // handshake 4, request and 3 records, 3 acknowledgements
    EXPECT_NE(trace[4].find("\tread request num 1 count 3"), std::string::npos) << trace[4];

    Spit(here / "To_Vistemar.txt", FileToWrite(10));
    r = RunAt(here, {com, "W:5:3"});
    ASSERT_EQ(r.status, 0) << Plain(r.out) << r.err;
    EXPECT_TRUE(Has(Plain(r.out), "Записано в прибор 3 записей\n")) << Plain(r.out);
    WorkDir linux_dir;
    Spit(linux_dir / "To_Vistemar.txt", FileToWrite(10));
    Sim linux_sim(linux_dir, {"--count", "20"});
    ASSERT_EQ(RunIn(linux_dir, {VIST_COM_EXE, linux_sim.line, "W:5:3"}).status, 0);
    EXPECT_EQ(Slurp(sim.save), Slurp(linux_sim.save));
}

// Every pause of a run goes on at once when standard input is no console:
// NUL in a .bat, and a pipe that stays open (a task started without a
// console).  The damaged frames and the end of the run all pause.
TEST_F(Wine, PausesDoNotWaitWithoutAConsole) {
    Spit(dir / "Vist_COM.exe", Slurp(Env("VIST_WIN_EXE")));
    ASSERT_EQ(mkfifo((dir / "input").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::vector<std::string> argv;
        std::string input;   // "" for /dev/null
    } cases[] = {
        {".bat with < nul", {"wine", "cmd", "/c", "run.bat"}, ""},
        {"a pipe that stays open", {"wine", "Vist_COM.exe", com, "R:1:3"}, dir / "input"},
    };
    for (const Case& c : cases) {
        Sim sim(dir, {"--bad-record", "0"});   // damaged again when read again
        Link(sim);
        Spit(dir / "run.bat", "Vist_COM.exe " + com + " R:1:3 < nul\r\nexit /b %errorlevel%\r\n");
        auto start = std::chrono::steady_clock::now();
        Result r = FinishIn(dir, StartIn(dir, c.argv, {"WINEDEBUG=-all", "DISPLAY=", UTF8_LOCALE}, false, c.input), 60);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, 6) << c.what << Plain(r.out) << r.err;
        EXPECT_TRUE(Has(Plain(r.out), "Время завершения")) << c.what << Plain(r.out);
        EXPECT_EQ(Plain(r.out).find("Press any key"), std::string::npos) << c.what << Plain(r.out);
        EXPECT_LT(s, 50.0) << c.what;   // no pause waits until the run is killed
    }
}

// The Windows port traces the same lines as the simulator logs, all but
// the time.
TEST_F(Wine, TraceMatchesTheSimulatorsLog) {
    Sim sim(dir, {});
    Link(sim);
    Result r = Run({com, "R:2:2"}, Env("VIST_WIN_EXE"), {"VIST_TRACE=trace.txt"});
    ASSERT_EQ(r.status, 0) << Plain(r.out) << r.err;
    const std::vector<std::string> pc = Lines(Plain(Slurp(dir / "trace.txt")));
    ASSERT_EQ(pc.size(), 9u);   // handshake 4, request and 2 records, 2 acknowledgements
    sim.Frames(5);
    const std::vector<std::string> log = sim.TraceLines();
    ASSERT_EQ(log.size(), pc.size());
    for (size_t i = 0; i < pc.size(); ++i)
        EXPECT_EQ(pc[i].substr(pc[i].find('\t')), log[i].substr(log[i].find('\t'))) << i;
    EXPECT_NE(pc[4].find("\tread request num 2 count 2"), std::string::npos) << pc[4];
}

}  // namespace
