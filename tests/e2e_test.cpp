// The console tool end to end against the simulated instrument.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catfile.h"
#include "sim/instrument.h"
#include "cell_cases.h"
#include "console_files.h"
#include "pty.h"
#include "sim_process.h"
#include "test_record.h"
#include "test_util.h"

namespace {

// Runs `exe` with `args` in `dir` (see RunIn).
Result Exec(const WorkDir& dir, std::vector<std::string> args, const char* exe = VIST_COM_EXE,
            const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), exe);
    return RunIn(dir, args, env);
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
        const char* words;   // the reason, where it is the same on Windows (wine_test.cpp)
    } cases[] = {
        {{"COM1234567890123", "R"}, nullptr},
        {{"printer", "R"}, nullptr},
        {{"COM3", "READ"}, nullptr},
        // No serial port has these names, here or on Windows.
        {{"COM0", "R"}, "'COM0' - не имя последовательного порта: укажите COM1-COM256\n"},
        {{"com257", "W"}, "'COM257' - не имя последовательного порта: укажите COM1-COM256\n"},
        {{"COM99999", "R"}, "'COM99999' - не имя последовательного порта: укажите COM1-COM256\n"},
    };
    for (const Case& c : cases) {
        Result r = Exec(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out.find(Cp("СОМ:")), std::string::npos);   // no summary line
        EXPECT_GT(r.out.size(), Cp(BANNER).size());            // but a reason
        if (c.words) {
            EXPECT_TRUE(Has(r.out, c.words)) << r.out;
        }
    }
}

// A port that is not there, named by its path or as COMn (no port has
// number 256 here), is one fault: status 2 and the same words as on
// Windows (wine_test.cpp: MissingPort), the system's reason on standard
// error.
TEST(Console, MissingPort) {
    struct Case {
        const char* port;
        const char* opened;   // what the opening step prints, if anything
        const char* reason;
    } cases[] = {
        {"/dev/vistnone", "Error /dev/vistnone\n", "No such file"},
        {"COM256", "", "Порт COM256: COM256 - такого последовательного порта нет"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        WorkDir dir;
        Result r = Exec(dir, {c.port, "R"}, VIST_COM_EXE, {"VIST_PORTS=", "VIST_PORTS_FILE=/nonexistent/vist_ports"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(Has(r.out, std::string("СОМ: ") + c.port + "  Режим: R  С записи: 1  Записей: 999  "
                               "Файл: From_Vistemar.txt\n" + c.opened + "Порт " + c.port +
                               " не найден: прибор не подключён.\n"
                               "Подключите кабель прибора к компьютеру\n"))
            << r.out;
        EXPECT_FALSE(Has(r.out, "Время"));
        EXPECT_NE(Utf(r.err).find(c.reason), std::string::npos) << Utf(r.err);
    }
}

// A port the user may not open, and one another program holds: the words
// that say why and what to do on standard output, the system's reason on
// standard error, status 2, nothing sent.
TEST(Console, PortThatCannotBeTaken) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to play an ordinary user and a holder";
    WorkDir dir;
    Sim sim(dir, {"--no-pace"});
    ASSERT_FALSE(sim.line.empty());
    // The simulated instrument keeps its end's device open too.
    std::pair<pid_t, const char*> holders[] = {{getpid(), "e2e_tests"}, {sim.pid, "vist_sim"}};
    std::sort(std::begin(holders), std::end(holders));
    std::string held;
    for (const auto& h : holders)
        held += (held.empty() ? "" : ", ") + std::string(h.second) + " (pid " + std::to_string(h.first) + ")";
    struct Case {
        const char* name;
        mode_t mode;     // of the line's device
        bool held;       // by this test process, locked as our programs lock it
        std::vector<std::string> prefix;
        std::string words;
        const char* reason;
    } cases[] = {
        {"denied", 0, false, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"},
         "Нет доступа к порту " + sim.line + ": у пользователя нет прав на это устройство.\n"
         "Добавьте пользователя в группу dialout (sudo usermod -aG dialout ИМЯ;\n"
         "действует после нового входа в систему) или установите пакет vistemar\n"
         "с правилом udev /usr/lib/udev/rules.d/70-vistemar.rules,\n"
         "которое открывает мост CP210x вошедшему пользователю\n",
         "Permission denied (open)"},
        {"busy", 0620, true, {},
         "Порт " + sim.line + " занят другой программой: " + held + ".\nЗакройте их\n",
         "Device or resource busy (lock)"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(chmod(sim.line.c_str(), c.mode), 0);
        int fd = c.held ? open(sim.line.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
        if (c.held) {
            ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        std::vector<std::string> argv = c.prefix;
        argv.insert(argv.end(), {VIST_COM_EXE, sim.line, "R"});
        Result r = RunIn(dir, argv);
        if (fd >= 0) close(fd);
        EXPECT_EQ(r.status, 2) << c.name << r.err;
        EXPECT_TRUE(Has(r.out, "Error " + sim.line + "\n" + c.words)) << c.name << "\n" << r.out;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << r.err;
        EXPECT_TRUE(sim.Frames(0).empty()) << c.name;
    }
}

// The expected file is kept as it must be on disk (CP1251, CR LF), written
// out once and checked by hand: the header, and records 300 to 302 of the
// simulated instrument's built-in catalogue (metals "медь B" and
// "алюминий AM", three labelled items each).
TEST(Read, RecordsReachTheFileByteForByte) {
    WorkDir dir;
    Sim sim(dir, {"--serial", "1234", "--fw", "2.015"});
    Result r = Exec(dir, {sim.line, "R:300:3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), Slurp(VIST_TEST_DATA "/read_300_3.txt"));
    std::vector<std::string> want = {OPENING, CONTINUE, "23 23 1B FF 00 05 01 01 2B 00 03 95"};
    want.insert(want.end(), 3, CONTINUE);
    EXPECT_EQ(sim.Frames(want.size()), want);
    EXPECT_TRUE(Has(r.out, "\nУстановлена связь с прибором VISTEMAR № 01234\nВерсия прошивки 2.015\n\n"
                           "\nЧитаю записи из прибора. Записей: 3 , начиная с номера: 300.\n"
                           "...\nПрочитано из прибора 3 записей\nВремя начала работы "));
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

TEST(Read, ADamagedRecordIsReportedAcknowledgedAndReadAgain) {
    WorkDir dir;
    Sim sim(dir, {"--bad-record", "1"});
    Result r = Exec(dir, {sim.line, "R:1:4"});
    EXPECT_EQ(r.status, 0) << Utf(r.out);
    // Record 2: the checksum byte was damaged, the data is whole.
    uint8_t frame[FRAME_RECORD_SIZE];
    BuildRecordFrame(frame, BuiltinCatalogue(CATALOGUE_SLOTS)->records[1]);
    uint8_t good = frame[637];
    char head[200];
    std::snprintf(head, sizeof head,
                  "\nЗапись 001 - КС НЕ совпадают: КСp=0x%02X КСс= 0x%02X получено в посылке 638 байт\n"
                  "Bad_KC = 1 0x23 0x23 0x1B 0xFF 0x02 0x77 ",
                  good, good ^ SIM_CHECKSUM_DAMAGE);
    EXPECT_TRUE(Has(r.out, head)) << Utf(r.out);
    EXPECT_TRUE(Has(r.out, "\nЗапись 2 (кадр 001) прочитана повторно: КС совпадают\n")) << Utf(r.out);
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 4));
    // The pass acknowledged every record, the damaged one too; then record
    // 2 alone was asked for and acknowledged.
    std::vector<std::string> frames = sim.Frames(9);
    ASSERT_EQ(frames.size(), 9u);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), CONTINUE), 6);   // 1 + 4 + 1
    EXPECT_EQ(frames[7], "23 23 1B FF 00 05 01 00 01 00 01 68");
}

// A closed standard output (a pager that quit) does not end the transfer.
TEST(Read, ClosedStandardOutputDoesNotEndTheRun) {
    WorkDir dir;
    Sim sim(dir, {});
    Result r = FinishIn(dir, StartIn(dir, {VIST_COM_EXE, sim.line, "R:3:4"}, {}, true));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(2, 4));
}

// Bytes queued on the line; -1 when it cannot be opened.
int QueuedInput(const std::string& line) {
    int fd = open(line.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    int n = -1;
    if (ioctl(fd, FIONREAD, &n) != 0) n = -1;
    close(fd);
    return n;
}

// Starts the console tool as a terminal starts it: in a session of its own
// whose controlling terminal `tty` is its standard input, output and
// error; otherwise as StartIn starts it.
pid_t StartOnTerminal(const WorkDir& dir, std::vector<std::string> args, const std::string& tty) {
    args.insert(args.begin(), VIST_COM_EXE);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0 || setsid() < 0) _exit(126);
        const int fd = open(tty.c_str(), O_RDWR);   // a session leader's first terminal is its own
        if (fd < 0) _exit(126);
        for (int i = 0; i < 3; ++i) dup2(fd, i);
        setenv("LC_ALL", "C", 1);
        setenv("VIST_PORTS_FILE", "/nonexistent/vist_ports", 1);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// A pseudo-terminal for a run; closing it (Close) is closing the terminal
// window: the tool gets SIGHUP and nothing it prints is seen any more.
struct Terminal {
    int master = -1;
    std::string tty;
    Terminal() {
        // Not inherited: the terminal closes only when no process holds it.
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        tty = ptsname(master);
    }
    void Close() {
        if (master >= 0) close(master);
        master = -1;
    }
    ~Terminal() { Close(); }
};

// How a stop request reaches the run.
enum class StopBy { Kill, ClosedTerminal };
struct StopCase {
    const char* what;
    int sig;
    StopBy by;
};
const StopCase STOP_CASES[] = {
    {"Ctrl-C", SIGINT, StopBy::Kill},
    {"SIGTERM", SIGTERM, StopBy::Kill},
    {"Ctrl-\\ (SIGQUIT)", SIGQUIT, StopBy::Kill},
    {"the terminal closed (SIGHUP)", SIGHUP, StopBy::ClosedTerminal},
};

// Starts `args` in `dir` for stop case `c`, on a terminal of its own for a
// terminal to be closed.
pid_t StartForStop(const StopCase& c, const WorkDir& dir, const std::vector<std::string>& args,
                   Terminal* term) {
    if (c.by == StopBy::ClosedTerminal) return StartOnTerminal(dir, args, term->tty);
    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), VIST_COM_EXE);
    return StartIn(dir, argv);
}

void Stop(const StopCase& c, pid_t pid, Terminal* term) {
    if (c.by == StopBy::ClosedTerminal)
        term->Close();
    else
        kill(pid, c.sig);
}

// What the run of stop case `c` told: its console output, or, where the
// terminal was closed, the log (UTF-8) in CP1251 as the console writes it,
// with no log left in the other cases.
std::string StopReport(const StopCase& c, const WorkDir& dir, const Result& r) {
    const std::string log = Slurp(dir / "Vist_COM.log");
    if (c.by != StopBy::ClosedTerminal) {
        EXPECT_EQ(access((dir / "Vist_COM.log").c_str(), F_OK), -1);
        return r.out;
    }
    EXPECT_EQ(log.substr(0, 8), "\xEF\xBB\xBF==== ");   // a new log: UTF-8 for Notepad
    EXPECT_NE(log.find(" Vist_COM: терминал закрыт (SIGHUP), сеанс прерван\nСОМ: "), std::string::npos) << log;
    EXPECT_NE(log.find("Время завершения"), std::string::npos) << log;
    return Cp(log);
}

// SIGINT, SIGTERM, SIGQUIT and SIGHUP (the terminal closed) end a read
// between frames: the old file is kept, the partial one named, the status
// 128 + the signal, the process ending by itself.  Where the terminal is
// gone, all that is said in the log beside the files.  The record that was
// on its way stays queued on the line; the next run empties the queue when
// it opens the port and identifies the instrument as usual.
TEST(Read, StopSignalsEndTheRunBetweenFrames) {
    for (const StopCase& c : STOP_CASES) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        Terminal term;
        ASSERT_FALSE(term.tty.empty());
        const std::string old = ExpectedFile(50, 3);
        Spit(dir / "From_Vistemar.txt", old);
        Sim sim(dir, {});
        pid_t pid = StartForStop(c, dir, {sim.line, "R"}, &term);
        EXPECT_GE(sim.Frames(8).size(), 8u);   // five records acknowledged
        Stop(c, pid, &term);
        Result r = FinishIn(dir, pid);
        EXPECT_EQ(r.status, 128 + c.sig);
        EXPECT_FALSE(r.signalled);
        const std::string said = StopReport(c, dir, r);
        EXPECT_TRUE(Has(said, "\nСеанс прерван по запросу (сигнал " + std::to_string(c.sig) + ")\n")) << Utf(said);
        EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), old);
        size_t kept = Lines(Slurp(dir / "From_Vistemar.partial.txt")).size() - 1;
        EXPECT_GE(kept, 5u);
        EXPECT_EQ(Slurp(dir / "From_Vistemar.partial.txt"), ExpectedFile(0, static_cast<uint32_t>(kept)));
        EXPECT_TRUE(Has(said, "Принятые записи (" + std::to_string(kept) + ") сохранены в файле "
                              "'From_Vistemar.partial.txt'\n")) << Utf(said);
        // Wait for the record that was under way to be queued whole.
        int queued = 0;
        for (int i = 0; i < 300 && queued < static_cast<int>(FRAME_RECORD_SIZE); ++i) {
            queued = QueuedInput(sim.line);
            if (queued < static_cast<int>(FRAME_RECORD_SIZE)) usleep(10000);
        }
        EXPECT_EQ(queued, static_cast<int>(FRAME_RECORD_SIZE));
        Result next = Exec(dir, {sim.line, "R:1:2"});
        EXPECT_EQ(next.status, 0) << next.out;
        EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 2));
    }
}

// nohup: a SIGHUP the run was started to ignore does not stop it.
TEST(Read, AnIgnoredHangUpStaysIgnored) {
    WorkDir dir;
    Sim sim(dir, {});
    pid_t pid = StartIn(dir, {"/bin/sh", "-c", "trap '' HUP; exec " + std::string(VIST_COM_EXE) + " " +
                                                   sim.line + " R:1:30"});
    EXPECT_GE(sim.Frames(8).size(), 8u);   // five records acknowledged
    kill(pid, SIGHUP);
    Result r = FinishIn(dir, pid);
    EXPECT_EQ(r.status, 0) << Utf(r.out);
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 30));
}

// Ctrl-C while the tool waits for a key after a damaged frame: the pause
// ends with the terminal as it was (echo on), and the run stops there.
TEST(Read, StopSignalDuringAPauseRestoresTheTerminal) {
    WorkDir dir;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string tty = ptsname(master);
    auto echo = [&] {
        termios t;
        return tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO) != 0;
    };
    ASSERT_TRUE(echo());
    Sim sim(dir, {"--bad-record", "1"});
    pid_t pid = StartIn(dir, {VIST_COM_EXE, sim.line, "R:1:5"}, {}, false, tty);
    for (int i = 0; i < 300 && echo(); ++i) usleep(10000);   // the pause began
    EXPECT_FALSE(echo());
    kill(pid, SIGINT);
    Result r = FinishIn(dir, pid);
    EXPECT_EQ(r.status, 130);
    EXPECT_TRUE(echo());
    EXPECT_TRUE(Has(r.out, "Bad_KC = 1 "));
    EXPECT_TRUE(Has(r.out, "Принятые записи (2)"));   // the damaged one is still written
    close(master);
}

// Makes the folder `dir` immutable while it lives: no file can be made in
// it, by root either.
struct Immutable {
    std::string path;
    explicit Immutable(const WorkDir& dir) : path(dir.path) { EXPECT_TRUE(Set(FS_IMMUTABLE_FL)) << path; }
    ~Immutable() { Set(0); }
    bool Set(int flag) {
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        bool ok = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = (flags & ~FS_IMMUTABLE_FL) | flag;
        ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0) close(fd);
        return ok;
    }
};

TEST(Read, FileThatCannotBeCreatedOrPutInPlace) {
    {   // The run's own file cannot be created: nothing is asked, and the
        // step, the file and the system's reason are said, on standard
        // error too.
        WorkDir dir;
        Sim sim(dir, {});
        Spit(dir / ".out", "");   // the console's output goes to files made before
        Spit(dir / ".err", "");
        pid_t pid;
        Result r;
        {
            Immutable sealed(dir);   // nothing can be created in it, not even by root
            pid = StartIn(dir, {VIST_COM_EXE, sim.line, "R:1:2"});
            r = FinishIn(dir, pid);
        }
        EXPECT_EQ(r.status, 4) << Utf(r.out);
        EXPECT_TRUE(Has(r.out, "'From_Vistemar.txt' - файл не может быть использован "
                               "(отсутствует, занят и т.п.)\n"));
        const std::string said = "Файл: создать файл 'From_Vistemar." + std::to_string(pid) +
                                 ".tmp' не удалось: Operation not permitted\n";
        EXPECT_TRUE(Has(r.out, said)) << Utf(r.out);
        EXPECT_NE(Utf(r.err).find(said), std::string::npos) << r.err;
        EXPECT_EQ(sim.Frames(3), (std::vector<std::string>{OPENING, CONTINUE}));
        EXPECT_TRUE(Has(r.out, "Время завершения"));
    }
    {   // The file cannot be replaced (a folder by its name): what arrived
        // stays in the partial file, and the failed step is named.
        WorkDir dir;
        mkdir((dir / "From_Vistemar.txt").c_str(), 0755);
        Sim sim(dir, {});
        const pid_t pid = StartIn(dir, {VIST_COM_EXE, sim.line, "R:1:2"});
        Result r = FinishIn(dir, pid);
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(Slurp(dir / "From_Vistemar.partial.txt"), ExpectedFile(0, 2));
        const std::string said = "Файл: замена файла 'From_Vistemar.txt' файлом 'From_Vistemar." +
                                 std::to_string(pid) + ".tmp' не удалась: Is a directory\n";
        EXPECT_TRUE(Has(r.out, said)) << Utf(r.out);
        EXPECT_NE(Utf(r.err).find(said), std::string::npos) << r.err;
        EXPECT_TRUE(Has(r.out, "Принятые записи (2) сохранены в файле 'From_Vistemar.partial.txt'"));
        EXPECT_TRUE(TempFiles(dir).empty());
    }
    {   // A disk that fills (here a limit on file size): the session stops
        // at the write error; the partial file holds whole lines only, as
        // many as the report says; the old file stays byte for byte.
        WorkDir dir;
        const std::string old = ExpectedFile(7, 6);
        Spit(dir / "From_Vistemar.txt", old);
        Sim sim(dir, {"--no-pace"});
        pid_t pid;
        {
            FileSizeLimit limit(8000);   // the header and a few records; the console's output is shorter
            pid = StartIn(dir, {VIST_COM_EXE, sim.line, "R:1:20"});
        }
        Result r = FinishIn(dir, pid);
        EXPECT_EQ(r.status, 4) << Utf(r.out);
        EXPECT_TRUE(Has(r.out, "Файл: запись в файл 'From_Vistemar." + std::to_string(pid) +
                                   ".tmp' не удалась: File too large\n"))
            << Utf(r.out);
        EXPECT_FALSE(Has(r.out, "Прочитано из прибора"));
        EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), old);
        const std::string partial = Slurp(dir / "From_Vistemar.partial.txt");
        const size_t whole = Lines(partial).size() - 1;
        EXPECT_GT(whole, 0u);
        EXPECT_EQ(partial, ExpectedFile(0, static_cast<uint32_t>(whole)));
        EXPECT_TRUE(Has(r.out, "Принятые записи (" + std::to_string(whole) +
                                   ") сохранены в файле 'From_Vistemar.partial.txt'"))
            << Utf(r.out);
    }
}

// Two runs in one folder, each reading its own instrument: each writes a
// file of its own, and From_Vistemar.txt is one run's whole file, never a
// mix; every line either run prints is true.
TEST(Read, TwoRunsInOneFolderNeverMixTheirFiles) {
    WorkDir dir;
    Spit(dir / "From_Vistemar.txt", ExpectedFile(7, 3));
    Sim a(dir, {"--count", "60"});
    WorkDir other;   // the second instrument's logs
    Sim b(other, {"--count", "60", "--serial", "77"});
    const pid_t first = StartIn(dir, {VIST_COM_EXE, a.line, "R:1:40"});
    a.Frames(10);   // the first run is under way
    // The second run in the same folder, its console output kept apart.
    Result second = RunIn(other, {"sh", "-c", "cd \"$0\" && exec \"$@\"", dir.path, VIST_COM_EXE, b.line, "R:1:20"});
    Result r = FinishIn(dir, first);
    EXPECT_EQ(second.status, 0) << Utf(second.out);
    EXPECT_EQ(r.status, 0) << Utf(r.out);
    EXPECT_TRUE(Has(second.out, "Прочитано из прибора 20 записей"));
    EXPECT_TRUE(Has(r.out, "Прочитано из прибора 40 записей"));
    // The run that finished last put its whole file in place.
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 40));
    EXPECT_EQ(access((dir / "From_Vistemar.partial.txt").c_str(), F_OK), -1);
    EXPECT_TRUE(TempFiles(dir).empty());
}

// A test process that dies without running its destructors (a crash, the
// test runner's kill) takes its simulated instrument with it.
TEST(SimProcess, EndsWithTheTestProcessHoweverThatEnds) {
    WorkDir dir;
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(p[0]);
        Sim sim(dir, {"--no-pace"});
        if (write(p[1], &sim.pid, sizeof sim.pid) != sizeof sim.pid) _exit(1);
        raise(SIGKILL);
    }
    close(p[1]);
    pid_t sim = -1;
    ASSERT_EQ(read(p[0], &sim, sizeof sim), static_cast<ssize_t>(sizeof sim));
    close(p[0]);
    ASSERT_GT(sim, 0);
    waitpid(test, nullptr, 0);
    // Gone, or a zombie waiting for whoever adopted it to reap it.
    auto running = [sim] {
        std::string stat = Slurp("/proc/" + std::to_string(sim) + "/stat");
        size_t paren = stat.rfind(')');
        return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
    };
    for (int i = 0; i < 300 && running(); ++i) usleep(10000);
    const bool left = running();
    if (left) kill(sim, SIGKILL);
    EXPECT_FALSE(left) << "vist_sim " << sim << " outlived its test process";
}

TEST(Read, ComNameThroughTheOverrideList) {
    WorkDir dir;
    Sim sim(dir, {});
    Result r = Exec(dir, {"COM5", "R:1:1"}, VIST_COM_EXE, {"VIST_PORTS=COM5=" + sim.line});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "СОМ: COM5  Режим: R"));
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 1));
}

// The instrument's saved catalogue.
std::unique_ptr<CableCatalogue> LoadSaved(const Sim& sim) {
    auto cat = std::make_unique<CableCatalogue>();
    EXPECT_TRUE(LoadCatalogueFile(sim.save.c_str(), cat.get()).opened) << sim.save;
    return cat;
}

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

// A read of five records that stopped early with `kept` of them received.
std::string KeptReport(int kept) {
    return "\nСеанс не завершен: файл 'From_Vistemar.txt' оставлен без изменений\n"
           "Принятые записи (" + std::to_string(kept) + ") сохранены в файле 'From_Vistemar.partial.txt'\n";
}

// The whole report of a handshake reply `frame` of `n` bytes whose checksum
// the simulated instrument damaged, from the end of the summary line on.
std::string DamagedReplyReport(const uint8_t* frame, size_t n) {
    char text[128];
    std::snprintf(text, sizeof text, "Файл: From_Vistemar.txt\nКС НЕ совпадают: КСp=0x%02X КСс= 0x%02X \n",
                  frame[n - 1], frame[n - 1] ^ SIM_CHECKSUM_DAMAGE);
    return Cp(text);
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
        FaultCase{"bad open reply", {"--bad-open-reply"}, 0, "R", 5}
            .Has({"КС НЕ совпадают: КСp=0x"}).Lacks({"Время", "Читаю"}).Ends(" \n"),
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
            .Has({KeptReport(2)}).File(KEPT).Partial(2),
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
        FaultCase{"damaged again when read again", {"--bad-record", "0"}, 0, "R:1:5", 6}
            .Has({"\nЗапись 000 - КС НЕ совпадают", "Bad_KC = 2 ",
                  "\nЗаписи с ошибкой КС и после повторного чтения: 1\n", KeptReport(5)})
            .Lacks({"Прочитано из прибора", "прочитана повторно"}).File(KEPT).Partial(5).Frames(10, 10),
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
        // A damaged write reply is reported and the next line follows; nothing is sent twice.
        FaultCase{"damaged write reply", {"--bad-write-reply", "1", "--count", "3"}, 3, "W", 6}
            .Has({"\nЗапись 001 - КС НЕ совпадают: КСp=0x", "Bad_KC = 1 0x23 ", "Записано в прибор 3 записей"})
            .Frames(5, 5),
        // A write that stops early says how many records the instrument
        // confirmed and which record may or may not have been stored.
        FaultCase{"write, instrument goes silent", {"--silent-from", "2"}, 5, "W:10:5", 3}
            .Has({UNCERTAIN_12}).Lacks({"Записано в прибор"}),
        FaultCase{"write, port goes away", {"--hangup-at", "2"}, 5, "W:10:5", 2}
            .Has({UNCERTAIN_12}).Lacks({"Записано в прибор"}),
        // Only replies that checked out count as confirmed.
        FaultCase{"write, damaged reply, then silence", {"--bad-write-reply", "1", "--silent-from", "2"}, 3, "W", 3}
            .Has({"\nПрибор подтвердил записей: 1\nЗапись 3 (кадр 002): ответ не получен - она могла быть записана в "
                  "прибор, а могла и нет\n"}),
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
            .Has({"Bad_KC = 1 ", "\nСтрока 3: меньше девяти полей", "Записано в прибор 2 записей"}),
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
                  ".....\nЗаписано в прибор 5 записей\n"})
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

// A handshake reply that checks out but is not the one asked for ends the
// run with status 5, naming the step whose reply it was.  The test plays
// the instrument: each frame the console sends gets the next reply.
TEST(Faults, AHandshakeReplyThatIsNotTheOneAskedForNamesItsStep) {
    const auto cat = BuiltinCatalogue(1);
    std::vector<uint8_t> record(FRAME_RECORD_SIZE);
    BuildRecordFrame(record.data(), cat->records[0]);
    uint8_t frame[FRAME_OPENING_SIZE + 1];
    frame[FRAME_PAYLOAD_AT] = 0;
    const std::vector<uint8_t> opening(frame, frame + SealFrame(frame, 1));
    const std::string opening_step = "Ответ на открывающий кадр не тот, что ожидался";
    const std::string identity_step = "Ответ с номером прибора не тот, что ожидался";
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
    RecordLine line{};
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
    const auto saved = LoadSaved(sim);
    EXPECT_EQ(saved->count, 20u);
    std::string name6 = Cp("Кабель") + " 1";
    EXPECT_EQ(std::string(saved->records[5].name), name6 + std::string(100 - name6.size(), ' '));
    EXPECT_EQ(saved->records[5].diameter, 2.5f);
    EXPECT_EQ(Utf(saved->records[5].metal), "медь A");   // index 1
    EXPECT_EQ(saved->records[6].twist, 1.25f);
}

// A file with no record line is a save that went wrong: refused with
// status 4 and a plain line, never "0 records written" with status 0.
TEST(Write, WholeFileAndEmptyFiles) {
    struct Case {
        std::string file;
        size_t frames;
        int status;
        const char* end;
    } cases[] = {{FileToWrite(4), 4, 0, "Записано в прибор 4 записей"},
                 {FileToWrite(0), 0, 4,
                  "Файл 'To_Vistemar.txt': в файле нет ни одной строки записи, только заголовок - ничего не передано\n"},
                 {FileToWrite(0) + "\r\n\t\t\r\n", 0, 4, "в файле нет ни одной строки записи"},
                 {"", 0, 4, "Файл 'To_Vistemar.txt': файл пуст - в нем нет ни одной записи - ничего не передано\n"}};
    for (const Case& c : cases) {
        WorkDir dir;
        Spit(dir / "To_Vistemar.txt", c.file);
        Sim sim(dir, {});
        Result r = Exec(dir, {sim.line, "W"});
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(Has(r.out, c.end)) << r.out;
        if (c.status) {
            EXPECT_FALSE(Has(r.out, "Записано в прибор"));
        }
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

TEST(Write, ShortAndBlankLines) {
    WorkDir dir;
    std::string file = FileToWrite(2) + "broken\t1\t2\r\n" + FileToWrite(1).substr(FileToWrite(0).size()) +
                       "\r\n\r\n";
    Spit(dir / "To_Vistemar.txt", file);
    Sim sim(dir, {});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(Has(r.out, "\nСтрока 4: меньше девяти полей - не передана, запись 3 не изменена\n"));
    EXPECT_FALSE(Has(r.out, "Строка 6"));   // trailing blank lines pass silently
    EXPECT_TRUE(Has(r.out, "Записано в прибор 3 записей"));
    std::vector<std::string> frames = sim.Frames(5);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[4].substr(0, 26), "23 23 1B FF 00 85 02 00 03");   // line 5 to record 4
}

// A run of blank rows in the middle (a sheet with a note far below) is one
// report, its records keep what they held, and the line after it goes to
// its own record.
TEST(Write, ARunOfBlankLinesIsOneReport) {
    const std::string one = FileToWrite(1).substr(FileToWrite(0).size());
    std::string file = FileToWrite(2);
    for (int i = 0; i < 20; ++i) file += "\r\n";
    file += one + "\r\n\t\t\r\n" + " \r\n" + one;   // one blank line alone, then the last record
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", file);
    Sim sim(dir, {"--count", "40"});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(Has(r.out, "\nСтроки 4-23: пустые строки - не переданы, записи 3-22 не изменены\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nСтроки 25-27: пустые строки - не переданы, записи 24-26 не изменены\n")) << r.out;
    EXPECT_FALSE(Has(r.out, "Строка 4"));
    EXPECT_TRUE(Has(r.out, "\nЗаписано в прибор 4 записей\n"));
    std::vector<std::string> frames = sim.Frames(6);
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[4].substr(0, 26), "23 23 1B FF 00 85 02 00 16");   // line 24 to record 23
    EXPECT_EQ(frames[5].substr(0, 26), "23 23 1B FF 00 85 02 00 1A");   // line 28 to record 27
}

// A file the write session cannot take as a whole is refused before any
// record is sent: status 4, one line that says why (and, for a shape the
// readers cannot split, what to do, once).
TEST(Write, FileWithoutHeaderOrInAnUnknownShapeSendsNothing) {
    const std::string lines = FileToWrite(3).substr(FileToWrite(0).size());
    struct Case {
        std::string file;
        const char* says;
    } cases[] = {
        {lines, "Файл 'To_Vistemar.txt': нет строки заголовка (строка 1 - запись кабеля) - ничего не передано\n"},
        {Cp("Название кабеля,#\r\nA,1,1,1,1,0,0,0,1\r\n"),
         "Файл 'To_Vistemar.txt': столбцы не разделены табуляцией или точкой с запятой - ничего не передано\n"
         "Если файл сохранен в электронной таблице, сохраните таблицу как «Текст (разделитель — табуляция)»\n"},
    };
    for (const Case& c : cases) {
        WorkDir dir;
        Spit(dir / "To_Vistemar.txt", c.file);
        Sim sim(dir, {});
        Result r = Exec(dir, {sim.line, "W"});
        EXPECT_EQ(r.status, 4);
        EXPECT_TRUE(Has(r.out, c.says)) << r.out;
        EXPECT_FALSE(Has(r.out, "Пишу записи")) << r.out;
        EXPECT_EQ(sim.Frames(3).size(), 2u);   // the handshake only
    }
}

// A line of exactly the longest length, ending CR LF, is sent.
TEST(Write, LongestLineIsSent) {
    std::string line = FileToWrite(1).substr(FileToWrite(0).size());
    line.resize(line.size() - 2);   // without CR LF
    line += "\t" + std::string(CATLINE_MAX - 2 - line.size(), '7');
    ASSERT_EQ(line.size(), CATLINE_MAX - 1);
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", FileToWrite(0) + line + "\r\n");
    Sim sim(dir, {});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "Записано в прибор 1 записей"));
}

// Lines that the console's reader cannot send as they stand: each is
// reported with its number, its record is left untouched, and it counts
// toward count; the lines after it still go to their own records.
TEST(Write, BadLinesAreReportedAndKeepTheirRecords) {
    struct Case {
        std::string line;        // UTF-8
        const char* report;      // nullptr: sent
        CableRecord want;        // what is sent
        uint8_t metal;
    };
    auto rec = [](const char* name, float d, float rcu, float twist) {
        CableRecord r{};
        std::strcpy(r.name, Cp(name).c_str());
        r.diameter = d;
        r.section = 1;
        r.ku = 2;
        r.r_per_km = 3;
        r.rcu = rcu;
        r.ral = 0.5f;
        r.twist = twist;
        return r;
    };
    const std::vector<Case> cases = {
        {"Первый\t1.5\t1\t2\t3\t0.25\t0.5\tмедь A\t1.5", nullptr, rec("Первый", 1.5f, 0.25f, 1.5f), 1},
        {"   ", "пустая строка", {}, 0},
        {"Второй\t1\t1\t2\t3\t0.25\t0.5\tМедь\t1", "металл (столбец 8) не число и не название из списка",
         {}, 0},
        {"Третий\t1\t1\t2\t3\tnan\t0.5\t0\t1", "в столбце 6 не число (nan, inf) без границы для него", {}, 0},
        {"Четвертый\t1\t1\t2\t3\t0\t-1e308\t0\t1", "в столбце 7 не число (nan, inf) без границы для него",
         {}, 0},
        {" \tdata\t1\t2", "меньше девяти полей", {}, 0},
        // NaN, infinities: forced where the column has a bound.
        {"Пятый\tnan\t1\t2\t3\tinf\t0.5\tалюминий AT\t-inf", nullptr, rec("Пятый", 0.01f, 0.99999f, 1), 6},
        {"\t2.5\t1\t2\t3\t0.25\t0.5\t4\t2", nullptr, rec("", 2.5f, 0.25f, 2), 4},   // empty name
    };
    std::string file = Cp("Название кабеля") + "\t#\r\n";
    for (const Case& c : cases) file += Cp(c.line) + "\r\n";
    file += "\r\n  \r\n";
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", file);
    Sim sim(dir, {"--count", "20"});
    Result r = Exec(dir, {sim.line, "W:5"});
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(Has(r.out, "количество 999 уменьшено до 995\n"));
    std::vector<std::string> want = {OPENING, CONTINUE};
    for (size_t k = 0; k < cases.size(); ++k) {
        const int record = 5 + static_cast<int>(k);
        if (cases[k].report) {
            std::string text = "\nСтрока " + std::to_string(k + 2) + ": " + cases[k].report +
                               " - не передана, запись " + std::to_string(record) + " не изменена\n";
            EXPECT_TRUE(Has(r.out, text)) << text;
            continue;
        }
        uint8_t frame[FRAME_WRITE_SIZE];
        BuildWriteFrame(frame, record - 1, cases[k].want, cases[k].metal);
        want.push_back(Hex(std::vector<uint8_t>(frame, frame + sizeof frame)));
    }
    EXPECT_EQ(sim.Frames(want.size()), want);
    EXPECT_TRUE(Has(r.out, "\nЗаписано в прибор 3 записей\n"));
    // The records of the refused lines keep what they held.
    const auto saved = LoadSaved(sim);
    const auto builtin = BuiltinCatalogue(20);
    for (int slot : {5, 6, 7, 8, 9})
        EXPECT_STREQ(saved->records[slot].name, builtin->records[slot].name) << slot;
}

// The table of cells in the diameter column, one line each: a number is
// sent (brought into range and said), anything else is refused naming its
// line, the column's title and the text; the refused records keep what
// they held and nothing after them moves.
TEST(Write, EveryCellIsSentAsANumberOrRefused) {
    std::string file = FileToWrite(0);
    const size_t n = sizeof CELL_CASES / sizeof CELL_CASES[0];
    for (const CellCase& c : CELL_CASES) file += Cp(std::string("Кабель\t") + c.text + "\t1\t2\t3\t0.5\t0.5\t0\t1.5\r\n");
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", file);
    Sim sim(dir, {"--count", "40"});
    Result r = Exec(dir, {sim.line, "W:1:" + std::to_string(n)});
    EXPECT_EQ(r.status, 7);
    std::vector<std::string> want = {OPENING, CONTINUE};
    unsigned sent = 0;
    for (size_t k = 0; k < n; ++k) {
        const CellCase& c = CELL_CASES[k];
        const std::string line = std::to_string(k + 2), record = std::to_string(k + 1);
        SCOPED_TRACE(c.text);
        if (!c.number) {
            EXPECT_TRUE(Has(r.out, "\nСтрока " + line + ": Диаметр(мм) (столбец 2): не число «" + c.text +
                                       "» - не передана, запись " + record + " не изменена\n"));
            continue;
        }
        CableRecord rec{};
        std::strcpy(rec.name, Cp("Кабель").c_str());
        rec.diameter = c.value > 25 ? 25.0f : static_cast<float>(c.value);
        rec.section = 1;
        rec.ku = 2;
        rec.r_per_km = 3;
        rec.rcu = 0.5f;
        rec.ral = 0.5f;
        rec.twist = 1.5f;
        uint8_t frame[FRAME_WRITE_SIZE];
        BuildWriteFrame(frame, static_cast<uint16_t>(k), rec, 0);
        want.push_back(Hex(std::vector<uint8_t>(frame, frame + sizeof frame)));
        ++sent;
        if (c.value > 25) {
            EXPECT_TRUE(Has(r.out, "\nСтрока " + line + " (запись " + record + "): Диаметр(мм) (столбец 2): " + c.text +
                                       " вне диапазона - взято 25\n"));
        }
    }
    EXPECT_EQ(sim.Frames(want.size()), want);
    EXPECT_TRUE(Has(r.out, "\nЗаписано в прибор " + std::to_string(sent) + " записей\n"));
}

// What a spreadsheet saves and a person types, written as the instrument
// must hold it: a file without its header is refused whole; a name typed on
// two lines is one refused row and no record moves; UTF-8 without a mark
// is read as UTF-8; a character CP1251 lacks takes its look-alike (said)
// or refuses its line; a cut name is said.
TEST(Write, WhatASpreadsheetSavesIsSentAsWrittenOrRefused) {
    const std::string rec = "Первый\t1.5\t1\t2\t3\t0.25\t0.5\t0\t1.5\r\n";
    {
        WorkDir dir;   // no header; the first record has an empty cell
        Spit(dir / "To_Vistemar.txt", Cp("Нулевой\t\t1\t2\t3\t0.25\t0.5\tмедь\t1.5\r\n" + rec));
        Sim sim(dir, {});
        Result r = Exec(dir, {sim.line, "W"});
        EXPECT_EQ(r.status, 4);
        EXPECT_TRUE(Has(r.out, "нет строки заголовка (строка 1 - запись кабеля) - ничего не передано")) << r.out;
        EXPECT_EQ(sim.Frames(3).size(), 2u);
    }
    WorkDir dir;
    const std::string file = "Cable name\tDiameter\t#\r\n"           // a translated header, UTF-8 below
                             "ВВГ 3×1,5 мм²\t1.5\t1\t2\t3\t0.25\t0.5\t0\t1.5\r\n"
                             "\"ВВГ\n3x1,5\"\t1.5\t1\t2\t3\t0.25\t0.5\t0\t1.5\r\n"
                             "Ø 5\t1.5\t1\t2\t3\t0.25\t0.5\t0\t1.5\r\n"
                             "Третий\t1.5\t1\t2\t3\t0.25\t0.5\t0\t1.5\r\n" +
                             std::string(110, 'L') + "\t1.5\t1\t2\t3\t0.25\t0.5\t0\t1.5\r\n";
    Spit(dir / "To_Vistemar.txt", file);
    Sim sim(dir, {"--count", "10"});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(Has(r.out, "\nСтрока 2 (запись 1): символ «×» (U+00D7), которого нет в кодировке Windows-1251, "
                           "заменен на «x»\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nСтрока 3: в названии перевод строки (ячейка из нескольких строк) - не передана, "
                           "запись 2 не изменена\n"));
    EXPECT_TRUE(Has(r.out, "\nСтрока 5: символ «Ø» (U+00D8) не входит в кодировку Windows-1251 - не передана, "
                           "запись 3 не изменена\n"));
    EXPECT_TRUE(Has(r.out, "\nСтрока 7 (запись 5): название длиннее 100 символов - взяты первые 100: «" +
                           std::string(100, 'L') + "»\n"));
    EXPECT_TRUE(Has(r.out, "\nЗаписано в прибор 3 записей\n"));
    const auto saved = LoadSaved(sim);
    const auto builtin = BuiltinCatalogue(10);
    auto name = [&](int slot) {
        std::string n = saved->records[slot].name;
        return Utf(n.substr(0, n.find_last_not_of(' ') + 1));
    };
    EXPECT_EQ(name(0), "ВВГ 3x1,5 мм2");
    EXPECT_STREQ(saved->records[1].name, builtin->records[1].name);   // refused: as it was
    EXPECT_STREQ(saved->records[2].name, builtin->records[2].name);
    EXPECT_EQ(name(3), "Третий");                                    // line 6 to record 4: nothing moved
    EXPECT_EQ(name(4), std::string(100, 'L'));
}

// A name the instrument holds with a tab in it is written quoted, so that
// reading, writing back and reading again gives the same file byte for byte.
TEST(RoundTrip, ANameWithATabComesBackAsItWas) {
    WorkDir dir;
    // Names padded to 100 characters, as the instrument gives them back.
    std::vector<CableRecord> held;
    for (const char* name : {"a\tb", "\"q\"\tz", "plain"}) {
        held.push_back(TestRecord(name));
        std::string padded = std::string(name) + std::string(100 - std::strlen(name), ' ');
        std::strcpy(held.back().name, padded.c_str());
    }
    Spit(dir / "records.txt", ExpectedRecords(held.data(), 3));
    Sim sim(dir, {"--records", dir / "records.txt"});
    Result r = Exec(dir, {sim.line, "R:1:3"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string first = Slurp(dir / "From_Vistemar.txt");
    EXPECT_NE(first.find("\r\n\"a\tb"), std::string::npos);
    Spit(dir / "To_Vistemar.txt", first);
    r = Exec(dir, {sim.line, "W:1:3"});
    ASSERT_EQ(r.status, 0) << r.out;
    r = Exec(dir, {sim.line, "R:1:3"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), first);
}

// Record indexes never wrap and never pass record 999.
TEST(Write, RecordRange) {
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", FileToWrite(5));
    Sim sim(dir, {});
    for (const char* mode : {"W:65536:2", "W:0:1", "R:1:-1", "R:1000"}) {
        Result r = Exec(dir, {sim.line, mode});
        EXPECT_EQ(r.status, 1) << mode;
        EXPECT_FALSE(Has(r.out, "СОМ:")) << mode;
    }
    EXPECT_TRUE(sim.Frames().empty());   // nothing was opened
    // A count cut at the last record: the lines it then leaves unsent are
    // named, and the run is not clean.
    Result r = Exec(dir, {sim.line, "W:998:5"});
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(Has(r.out, "Записей с номера 998 до последней (999) только 2: количество 5 уменьшено до 2\n"));
    EXPECT_TRUE(Has(r.out, "\nСтроки 4-6 (3): за последней записью прибора (999) - не переданы\n")) << Utf(r.out);
    std::vector<std::string> frames = sim.Frames(4);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[2].substr(0, 26), "23 23 1B FF 00 85 02 03 E5");
    EXPECT_EQ(frames[3].substr(0, 26), "23 23 1B FF 00 85 02 03 E6");
}

// The whole file (plain W) with more lines than the instrument has
// records: the lines past record 999 are named as not sent.
TEST(Write, LinesPastTheLastRecordAreNamed) {
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", FileToWrite(1200));
    Sim sim(dir, {"--no-pace"});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 7) << Utf(r.out);
    EXPECT_TRUE(Has(r.out, "\nСтроки 1001-1201 (201): за последней записью прибора (999) - не переданы\n"))
        << Utf(r.out);
    EXPECT_TRUE(Has(r.out, "\nЗаписано в прибор 999 записей\n"));
    // Only the count typed is wanted: the rest of the file is no fault.
    r = Exec(dir, {sim.line, "W:1:5"});
    EXPECT_EQ(r.status, 0) << Utf(r.out);
    EXPECT_FALSE(Has(r.out, "не переданы"));
}

TEST(Write, StopSignalEndsTheRunBetweenFrames) {
    for (const StopCase& c : {STOP_CASES[0], STOP_CASES[3]}) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        Terminal term;
        Spit(dir / "To_Vistemar.txt", FileToWrite(999));
        Sim sim(dir, {});
        pid_t pid = StartForStop(c, dir, {sim.line, "W"}, &term);
        EXPECT_GE(sim.Frames(7).size(), 7u);   // five writes
        Stop(c, pid, &term);
        Result r = FinishIn(dir, pid);
        EXPECT_EQ(r.status, 128 + c.sig);
        const std::string said = StopReport(c, dir, r);
        EXPECT_TRUE(Has(said, "\nСеанс прерван по запросу (сигнал " + std::to_string(c.sig) +
                                  ")\n\nПрибор подтвердил записей: ")) << Utf(said);
        EXPECT_FALSE(Has(said, "ответ не получен"));   // stopped between frames
        Result next = Exec(dir, {sim.line, "W:1:1"});   // the port was released
        EXPECT_EQ(next.status, 0);
    }
}

// Input that never ends: a device is refused at once; a file too long to
// read in a moment (a huge sparse line after the header) is read until a
// stop signal comes, which ends the run at once, the port released.
TEST(Write, InputThatNeverEndsIsRefusedOrStopped) {
    {
        WorkDir dir;
        ASSERT_EQ(symlink("/dev/zero", (dir / "To_Vistemar.txt").c_str()), 0);
        Sim sim(dir, {});
        Result r = Exec(dir, {sim.line, "W"});
        EXPECT_EQ(r.status, 4) << Utf(r.out);
        EXPECT_TRUE(Has(r.out, "\nФайл 'To_Vistemar.txt': это не файл, а устройство или канал - ничего не "
                               "передано\n"))
            << Utf(r.out);
        EXPECT_EQ(sim.Frames(3).size(), 2u);   // the handshake, no write
    }
    for (const StopCase& c : {STOP_CASES[0], STOP_CASES[1], STOP_CASES[3]}) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        Terminal term;
        Spit(dir / "To_Vistemar.txt", FileToWrite(0));
        ASSERT_EQ(truncate((dir / "To_Vistemar.txt").c_str(), 200LL << 30), 0);   // 200 GiB, nearly all a hole
        Sim sim(dir, {});
        pid_t pid = StartForStop(c, dir, {sim.line, "W"}, &term);
        EXPECT_EQ(sim.Frames(2).size(), 2u);   // identified: the file is being read
        usleep(300000);
        Stop(c, pid, &term);
        Result r = FinishIn(dir, pid, 20);   // reading it all would take far longer
        EXPECT_EQ(r.status, 128 + c.sig) << Utf(r.out);
        EXPECT_TRUE(Has(StopReport(c, dir, r), "\nСеанс прерван по запросу (сигнал " + std::to_string(c.sig) + ")\n"));
        EXPECT_EQ(sim.Frames(3).size(), 2u);   // nothing was written
        Result next = Exec(dir, {sim.line, "R:1:1"});   // the port was released
        EXPECT_EQ(next.status, 0);
    }
}

// The name field of a record line, without the blanks a write pads it with.
std::string NameOf(const std::string& line) {
    std::string name = line.substr(0, line.find('\t'));
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

// Read, write back unchanged, read, write, read: the first write-back may
// pad names with blanks, and from then on nothing changes.
TEST(RoundTrip, ConsoleReadAndWriteBackKeepEveryRecord) {
    WorkDir dir;
    Sim sim(dir, {"--round-trip-set"});
    const std::string range = "1:" + std::to_string(ROUND_TRIP_RECORDS);
    std::vector<std::string> reads, stored;
    for (int pass = 0; pass < 3; ++pass) {
        Result r = Exec(dir, {sim.line, "R:" + range});
        ASSERT_EQ(r.status, 0) << r.out;
        reads.push_back(Slurp(dir / "From_Vistemar.txt"));
        if (pass == 2) break;
        Spit(dir / "To_Vistemar.txt", reads.back());
        r = Exec(dir, {sim.line, "W:" + range});
        ASSERT_EQ(r.status, 0) << r.out;
        stored.push_back(Slurp(sim.save));
    }
    EXPECT_EQ(reads[2], reads[1]);
    EXPECT_EQ(stored[1], stored[0]);
    // The first write-back changed nothing but the padding of names.
    const auto sent = std::make_unique<CableCatalogue>();
    FillRoundTripCatalogue(sent.get());
    EXPECT_EQ(reads[0], ExpectedRecords(sent->records, ROUND_TRIP_RECORDS));
    std::vector<std::string> first = Lines(reads[0]), second = Lines(reads[1]);
    ASSERT_EQ(first.size(), ROUND_TRIP_RECORDS + 1);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 1; i < first.size(); ++i) {
        EXPECT_EQ(NameOf(second[i]), NameOf(first[i])) << i;
        EXPECT_EQ(second[i].substr(second[i].find('\t')), first[i].substr(first[i].find('\t'))) << i;
    }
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
    const auto builtin = BuiltinCatalogue(4);
    const CableRecord first = builtin->records[0], second = builtin->records[1];
    // Write the two lines back to records 3 and 4, once with each build.
    Spit(dir / "To_Vistemar.txt", file);
    for (const char* exe : {VIST_COM_COMMA_EXE, VIST_COM_EXE}) {
        r = Exec(dir, {sim.line, "W:3:2"}, exe);
        ASSERT_EQ(r.status, 0) << exe;
        const auto saved = LoadSaved(sim);
        for (int k = 0; k < 2; ++k) {
            const CableRecord& want = k ? second : first;
            const CableRecord& got = saved->records[2 + k];
            EXPECT_NEAR(got.diameter, want.diameter, 1e-6) << exe;
            EXPECT_NEAR(got.section, want.section, 1e-6) << exe;
            EXPECT_NEAR(got.r_per_km, want.r_per_km, 1e-5) << exe;
            EXPECT_NEAR(got.twist, want.twist, 1e-6) << exe;
        }
    }
}

}  // namespace

namespace {

// A trace line without its time: direction, length, hex and reading.
std::string Untimed(const std::string& line) { return line.substr(line.find('\t') + 1); }

// The reading (the last field) of each line.
std::vector<std::string> Readings(const std::vector<std::string>& lines) {
    std::vector<std::string> r;
    for (const std::string& l : lines) r.push_back(l.substr(l.rfind('\t') + 1));
    return r;
}

TEST(Trace, ConsoleTraceMatchesTheSimulatorsLogLineByLine) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> readings;   // "PC->"/"PC<-" and the reading
    };
    const Case cases[] = {
        {{"R:2:2"},
         {"PC-> opening frame", "PC<- reply, checksum ok", "PC-> continue", "PC<- reply, checksum ok",
          "PC-> read request num 2 count 2", "PC<- record frame, checksum ok", "PC-> continue",
          "PC<- record frame, checksum ok", "PC-> continue"}},
        {{"W:5:2"},
         {"PC-> opening frame", "PC<- reply, checksum ok", "PC-> continue", "PC<- reply, checksum ok",
          "PC-> write record index 4", "PC<- reply, checksum ok", "PC-> write record index 5",
          "PC<- reply, checksum ok"}},
    };
    for (const Case& c : cases) {
        WorkDir dir;
        Spit(dir / "To_Vistemar.txt", FileToWrite(3));
        Sim sim(dir, {"--count", "20"});
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), sim.line);
        Result r = Exec(dir, args, VIST_COM_EXE, {"VIST_TRACE=" + (dir / "trace.txt")});
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<std::string> pc = Lines(Slurp(dir / "trace.txt"));
        sim.Frames(c.readings.size() / 2 + 1);   // the last frame may still be on its way
        std::vector<std::string> log = sim.TraceLines();
        ASSERT_EQ(pc.size(), c.readings.size()) << c.args[0];
        ASSERT_EQ(log.size(), pc.size()) << c.args[0];
        std::vector<std::string> got = Readings(pc);
        for (size_t i = 0; i < pc.size(); ++i) {
            EXPECT_EQ(Untimed(pc[i]), Untimed(log[i])) << c.args[0] << " line " << i;
            EXPECT_EQ(pc[i].substr(pc[i].find('\t') + 1, 4) + " " + got[i], c.readings[i]) << c.args[0];
        }
        EXPECT_EQ(Readings(log), got);
    }
}

// VIST_TRACE naming a folder or a file that cannot be created: the run does
// its job untraced and says so in one line on standard error.
TEST(Trace, AFileThatCannotBeOpenedIsSaidAndTheRunGoesOn) {
    WorkDir dir;
    Sim sim(dir, {"--count", "20", "--no-pace"});
    for (const std::string& path : {dir.path, dir / "no-such-folder/trace.txt"}) {
        SCOPED_TRACE(path);
        std::remove((dir / "From_Vistemar.txt").c_str());
        Result r = Exec(dir, {sim.line, "R:1:2"}, VIST_COM_EXE, {"VIST_TRACE=" + path});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 2));
        const std::string words = Cp("VIST_TRACE: файл '" + path + "' не открывается для записи (");
        EXPECT_EQ(r.err.substr(0, words.size()), words) << r.err;
        EXPECT_NE(r.err.find(Cp(") - протокол обмена не ведется\n")), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace
