// The console tool end to end: its arguments and the port it is given.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "e2e_fixture.h"
#include "sim_process.h"
#include "test_util.h"

namespace {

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

// With no arguments the usage names the user's guide of this program: run
// from the build tree, the one in the sources, which must be there.
TEST(Console, UsageNamesTheGuide) {
    WorkDir dir;
    Result r = Exec(dir, {});
    const std::string label = Cp("\tРуководство пользователя: ");
    const size_t at = r.out.find(label);
    ASSERT_NE(at, std::string::npos) << r.out;
    const size_t from = at + label.size();
    const std::string path = r.out.substr(from, r.out.find('\n', from) - from);
    EXPECT_EQ(path.substr(path.size() - std::strlen("/docs/guide/index.html")), "/docs/guide/index.html");
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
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

// Entries of the port list that were not taken are said where the user
// looks: by Vist_COM when the port asked for is not there, and by
// vist_ports, each with the file really read, its line and why.
TEST(Console, PortListEntriesNotTakenAreSaid) {
    WorkDir dir;
    const std::string file = dir / "ports";
    Spit(dir / "ports", "# pinned\nCOM6 = /dev/ttyS7\nCOM300=\n");
    const std::vector<std::string> env = {"VIST_PORTS=", "VIST_PORTS_FILE=" + file,
                                          "VIST_SYSFS_ROOT=" + dir / "no-sysfs"};
    const std::string notes = "Пропущены записи списка портов:\n" + file +
                              ", строка 2: 'COM6' пропущено - нет '=' (запись пишется COMn=/dev/... без пробелов)\n" +
                              file + ", строка 2: '=' пропущено - перед '=' не указан порт\n" + file +
                              ", строка 2: '/dev/ttyS7' пропущено - нет '=' (запись пишется COMn=/dev/... без "
                              "пробелов)\n" +
                              file + ", строка 3: 'COM300=' пропущено - после '=' не указано устройство\n";
    Result r = Exec(dir, {"COM6", "R"}, VIST_COM_EXE, env);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.out, "Порт COM6 не найден: прибор не подключён.\nПодключите кабель прибора к компьютеру\n" +
                               notes))
        << Utf(r.out);
    EXPECT_NE(Utf(r.err).find("задайте COM6=/dev/... в файле " + file + " или в VIST_PORTS)"), std::string::npos)
        << Utf(r.err);
    Result listed = Exec(dir, {}, VIST_PORTS_EXE, env);
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("Последовательных портов: 0, приборов: 0\nСписок портов (COMn=/dev/...): VIST_PORTS и "
                              "файл " + file + "\n" + notes),
              std::string::npos)
        << listed.out;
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

}  // namespace
