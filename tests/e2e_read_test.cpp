// The console tool end to end: reading the instrument's catalogue into a
// file, stopped on request, and the files a run leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console_files.h"
#include "e2e_fixture.h"
#include "sim_process.h"
#include "test_util.h"

namespace {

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
                           "...\nПрочитано из прибора 3 записей\nЗаписи сохранены в файле 'From_Vistemar.txt'\n"
                           "Время начала работы "));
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

// A damaged record frame is reported, acknowledged, and its record read
// again on its own once the pass has ended; the file then holds the
// record's true values, whichever byte the line spoiled (the checksum, or
// a value the first pass wrote), and the folder holds the catalogue alone.
TEST(Read, ADamagedRecordIsReportedAcknowledgedAndReadAgain) {
    struct Case {
        const char* option;
        size_t at;      // the byte of record 2's frame that the line spoils...
        uint8_t flip;   // ...xor this
    } const cases[] = {
        {"--bad-record", FRAME_RECORD_SIZE - 1, SIM_CHECKSUM_DAMAGE},
        {"--bad-value", SIM_VALUE_DAMAGED_AT, SIM_VALUE_DAMAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        uint8_t came[FRAME_RECORD_SIZE];
        BuildRecordFrame(came, BuiltinCatalogue(CATALOGUE_SLOTS)->records[1]);
        came[c.at] ^= c.flip;
        WorkDir dir;
        Sim sim(dir, {c.option, "1"});
        Result r = Exec(dir, {sim.line, "R:1:4"});
        EXPECT_EQ(r.status, 0) << Utf(r.out);
        char head[200];
        std::snprintf(head, sizeof head,
                      "\nЗапись 001 - КС НЕ совпадают: КСp=0x%02X КСс= 0x%02X получено в посылке 638 байт\n"
                      "Bad_KC = 1 0x23 0x23 0x1B 0xFF 0x02 0x77 0x%02X ",
                      FrameChecksum(came, FRAME_RECORD_SIZE - 1), came[FRAME_RECORD_SIZE - 1], came[REC_NAME]);
        EXPECT_TRUE(Has(r.out, head)) << Utf(r.out);
        EXPECT_TRUE(Has(r.out, "\nЗапись 2 (кадр 001) прочитана повторно: КС совпадают\n")) << Utf(r.out);
        EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 4));
        // No file of the first pass is left beside it.
        EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{".err", ".out", "From_Vistemar.txt", "sim_frames.txt"}));
        // The pass acknowledged every record, the damaged one too; then record
        // 2 alone was asked for and acknowledged.
        std::vector<std::string> frames = sim.Frames(9);
        ASSERT_EQ(frames.size(), 9u);
        EXPECT_EQ(std::count(frames.begin(), frames.end(), CONTINUE), 6);   // 1 + 4 + 1
        EXPECT_EQ(frames[7], "23 23 1B FF 00 05 01 00 01 00 01 68");
    }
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

// The terminal closed at the last key pause of a read that did its job
// stops nothing: the status stays 0 and the file is in place, and the log
// says that the run was done and what it left, never that it was stopped.
TEST(Read, ATerminalClosedAfterTheRunWasDoneStopsNothing) {
    WorkDir dir;
    Terminal term;
    ASSERT_FALSE(term.tty.empty());
    auto echo = [&] {
        termios t;
        return tcgetattr(term.master, &t) == 0 && (t.c_lflag & ECHO) != 0;
    };
    ASSERT_TRUE(echo());
    Sim sim(dir, {});
    const pid_t pid = StartOnTerminal(dir, {sim.line, "R:1:3"}, term.tty);
    for (int i = 0; i < 3000 && echo(); ++i) usleep(10000);   // the last pause began
    EXPECT_FALSE(echo());
    term.Close();
    const Result r = FinishIn(dir, pid);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 3));
    const std::string log = Slurp(dir / "Vist_COM.log");
    EXPECT_NE(log.find(" Vist_COM: терминал закрыт (SIGHUP), сеанс уже был завершен\nСОМ: "), std::string::npos)
        << log;
    EXPECT_NE(log.find("\nСеанс завершен до того, как консоль закрылась (код завершения 0)\n"
                       "Прочитано из прибора 3 записей\nЗаписи сохранены в файле 'From_Vistemar.txt'\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("прерван"), std::string::npos) << log;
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
    {   // The disk is full before the first record (here a limit on file
        // size below the header): the step and the system's reason come
        // first, then the fixed line, then what became of the files and
        // what to do; nothing is asked of the instrument.
        WorkDir dir;
        Sim sim(dir, {});
        pid_t pid;
        {
            FileSizeLimit limit(720);   // below the header; the console says less
            pid = StartIn(dir, {VIST_COM_EXE, sim.line, "R:1:2"});
        }
        const Result r = FinishIn(dir, pid);
        EXPECT_EQ(r.status, 4) << Utf(r.out);
        const std::string said = "\nФайл: запись в файл 'From_Vistemar." + std::to_string(pid) +
                                 ".tmp' не удалась: File too large\n"
                                 "'From_Vistemar.txt' - файл не может быть использован (отсутствует, занят и т.п.)\n"
                                 "\nЧтение не начато: из прибора ничего не прочитано, файл 'From_Vistemar.txt' не "
                                 "создан\nУстраните причину (место на диске, права на папку, файл открыт в другой "
                                 "программе) и повторите чтение\n";
        EXPECT_TRUE(Has(r.out, said)) << Utf(r.out);
        EXPECT_EQ(sim.Frames(3), (std::vector<std::string>{OPENING, CONTINUE}));
        EXPECT_TRUE(TempFiles(dir).empty());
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
        // The session ran to its end: said so, with why the file was not replaced.
        EXPECT_TRUE(Has(r.out, "\nСеанс завершен, но файл 'From_Vistemar.txt' не заменен: " + said.substr(10)))
            << Utf(r.out);
        EXPECT_FALSE(Has(r.out, "Сеанс не завершен"));
        EXPECT_TRUE(TempFiles(dir).empty());
    }
    {   // A run that stopped early cannot keep what arrived under the
        // partial name (a folder by that name): the records go under a
        // partial name of the run's own, and that is the file named, with
        // their count; the folder is left, and no file of the run's besides.
        WorkDir dir;
        mkdir((dir / "From_Vistemar.partial.txt").c_str(), 0755);
        Sim sim(dir, {"--hangup-at", "2"});
        const pid_t pid = StartIn(dir, {VIST_COM_EXE, sim.line, "R:1:5"});
        Result r = FinishIn(dir, pid);
        EXPECT_EQ(r.status, 2) << Utf(r.out);
        const std::string own = "From_Vistemar.partial." + std::to_string(pid) + ".txt";
        EXPECT_EQ(Slurp(dir / own), ExpectedFile(0, 2));
        EXPECT_TRUE(Has(r.out, "Принятые записи (2) сохранены в файле '" + own + "'\n")) << Utf(r.out);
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

// A partial file is the run's that wrote it.  A read that did its job
// removes the earlier run's partial file that was there when it started,
// and only that one; a read that stopped keeps what arrived under the
// partial name (over that earlier file), or, when another run's partial
// file was put there meanwhile, under a partial name of its own, which it
// names.  "Meanwhile" is a file renamed into place while the run reads.
TEST(Read, APartialFileBelongsToTheRunThatWroteIt) {
    struct Case {
        const char* what;
        std::vector<std::string> sim;
        bool earlier;     // an earlier run's partial file is there at the start
        bool meanwhile;   // another run's partial file is put there while the run reads
        int status;
    } cases[] = {
        {"a read that did its job, beside an earlier run's partial file", {}, true, false, 0},
        {"a read that did its job, the earlier partial file replaced meanwhile", {}, true, true, 0},
        {"a read that stopped, beside an earlier run's partial file", {"--silent-from", "20"}, true, false, 3},
        {"a read that stopped, another run's partial file put there meanwhile", {"--silent-from", "20"}, false,
         true, 3},
    };
    const std::string earlier = ExpectedFile(7, 2), other = ExpectedFile(9, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        const std::string partial = dir / "From_Vistemar.partial.txt";
        if (c.earlier) Spit(partial, earlier);
        Sim sim(dir, c.sim);
        const pid_t pid = StartIn(dir, {VIST_COM_EXE, sim.line, "R:1:30"});
        if (c.meanwhile) {
            sim.Frames(10);   // the run is under way
            Spit(dir / "other.tmp", other);
            ASSERT_EQ(std::rename((dir / "other.tmp").c_str(), partial.c_str()), 0);
        }
        Result r = FinishIn(dir, pid);
        EXPECT_EQ(r.status, c.status) << Utf(r.out);
        const KeptReport kept = KeptReported(r.out);
        if (c.status == 0) {
            EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 30));
            EXPECT_EQ(kept.count, -1);
        } else {
            const std::string own = "From_Vistemar.partial." + std::to_string(pid) + ".txt";
            EXPECT_EQ(kept.file, c.meanwhile ? own : "From_Vistemar.partial.txt") << Utf(r.out);
            EXPECT_EQ(kept.count, 20);
            EXPECT_EQ(Slurp(dir / kept.file), ExpectedFile(0, 20));
        }
        if (c.meanwhile) {
            EXPECT_EQ(Slurp(partial), other);
        } else if (c.status == 0) {
            EXPECT_EQ(access(partial.c_str(), F_OK), -1);
        }
        EXPECT_TRUE(TempFiles(dir).empty());
    }
}

// Two reads started together in one folder, one stopped by silence at
// record 50, the other at 80: each keeps what arrived in a file of its
// own, and each says truly which file holds how many records.
TEST(Read, TwoRunsThatStopInOneFolderEachKeepTheirOwnRecords) {
    WorkDir dir;
    const std::string old = ExpectedFile(7, 3);
    Spit(dir / "From_Vistemar.txt", old);
    Sim a(dir, {"--silent-from", "50"});
    WorkDir other;   // the second instrument's logs and the second run's console output
    Sim b(other, {"--silent-from", "80", "--serial", "77"});
    const pid_t first = StartIn(dir, {VIST_COM_EXE, a.line, "R:1:100"});
    a.Frames(10);   // the first run is under way
    const pid_t second =
        StartIn(other, {"sh", "-c", "cd \"$0\" && exec \"$@\"", dir.path, VIST_COM_EXE, b.line, "R:1:100"});
    const Result r1 = FinishIn(dir, first), r2 = FinishIn(other, second);
    EXPECT_EQ(r1.status, 3) << Utf(r1.out);
    EXPECT_EQ(r2.status, 3) << Utf(r2.out);
    ExpectEachStoppedReadKeptItsOwn(dir, r1.out, r2.out, old);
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

}  // namespace
