// A port that cannot be opened: the kind of failure TTY::Connect finds,
// the programs that hold a busy port, and the words the user gets.  The
// cases run on pseudo-terminals; the cases of an ordinary user run in a
// child process that gives up root (user and group 65534, no extra groups)
// when the tests run as root.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "devlink/portfault.h"
#include "devlink/tty.h"
#include "pty.h"

namespace {

constexpr uid_t NOBODY = 65534;

// Runs `body` in a child process as an ordinary user and returns what it
// returned.
std::string AsOrdinaryUser(const std::function<std::string()>& body) {
    int p[2];
    if (pipe(p) != 0) return "pipe failed";
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        dup2(p[1], 1);   // "Error <path>" too
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
            _exit(2);
        const std::string out = body();
        if (write(p[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(3);
        _exit(0);
    }
    close(p[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(p[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return out;
}

// Connects to `device`; returns the failure's kind as a digit, then the
// words for it, or "opened".
std::string TryConnect(const std::string& device) {
    TTY t;
    try {
        t.Connect(device.c_str(), 115200, TTY_QUEUE_CLI);
    } catch (const TTYException& e) {
        return std::to_string(static_cast<int>(e.open_fault)) + ":" +
               PortOpenAdvice(e, device.c_str(), device.c_str());
    }
    return "opened";
}

std::string Kind(PortOpenFault f) { return std::to_string(static_cast<int>(f)) + ":"; }

// A process that holds `device` under the command name `name` as a
// program of ours holds a port (TTY::Connect: the lock and TIOCEXCL), or
// with `exclusive_only`, with TIOCEXCL alone, as other programs do.
struct Holder {
    pid_t pid = -1;
    Holder(const std::string& device, const char* name, bool exclusive_only) {
        int ready[2];
        if (pipe(ready) != 0) return;
        fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            prctl(PR_SET_NAME, name);
            TTY t;
            int fd = -1;
            if (exclusive_only) {
                fd = open(device.c_str(), O_RDWR | O_NOCTTY);
                if (fd < 0 || ioctl(fd, TIOCEXCL) != 0) _exit(1);
            } else {
                t.Connect(device.c_str(), 115200, TTY_QUEUE_CLI);
            }
            if (write(ready[1], "r", 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char c = 0;
        if (read(ready[0], &c, 1) != 1) ADD_FAILURE() << "the holder did not start";
        close(ready[0]);
    }
    ~Holder() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

std::string UnpluggedWords(const std::string& device) {
    return Kind(PortOpenFault::Missing) + "Порт " + device +
           " не найден: прибор не подключён.\nПодключите кабель прибора к компьютеру";
}

TEST(PortOpen, AMissingDeviceIsUnplugged) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(TryConnect("/nonexistent/ttyUSB9"), UnpluggedWords("/nonexistent/ttyUSB9"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error /nonexistent/ttyUSB9\n");
}

// The numbers listed in `/proc/<table>` under `section` (the first
// number of each line; every line when `section` is empty).
std::vector<int> ProcNumbers(const char* table, const std::string& section) {
    std::vector<int> out;
    std::ifstream f(std::string("/proc/") + table);
    bool in = section.empty();
    for (std::string line; std::getline(f, line);) {
        if (!section.empty() && line.find(':') != std::string::npos && !std::isdigit(static_cast<unsigned char>(line[line.find_first_not_of(' ')])))
            in = line.compare(0, section.size(), section) == 0;
        else if (in && !line.empty())
            out.push_back(std::atoi(line.c_str()));
    }
    return out;
}

// The first of `from`..`to` that `taken` lacks, or -1.
int FreeNumber(int from, int to, const std::vector<int>& taken) {
    for (int n = from; n <= to; ++n)
        if (std::find(taken.begin(), taken.end(), n) == taken.end()) return n;
    return -1;
}

// A node left behind by a bridge that was pulled: a character device whose
// driver is gone (ENXIO: no driver has its major number) or whose driver
// no longer has it (ENODEV: the misc driver, asked for a minor number no
// device holds).  Both are an unplugged instrument, not "не открывается".
// Making device nodes needs root and a file system that allows them.
TEST(PortOpen, ANodeWhoseDeviceIsGoneIsUnplugged) {
    if (geteuid() != 0) GTEST_SKIP() << "skipped: making device nodes needs root";
    // Majors 60-63 and misc minors 240-254 are set aside for local use.
    const int major = FreeNumber(60, 63, ProcNumbers("devices", "Character devices:"));
    const int minor = FreeNumber(240, 254, ProcNumbers("misc", ""));
    ASSERT_GE(major, 0) << "every local-use major is taken";
    ASSERT_GE(minor, 0) << "every local-use misc minor is taken";
    char tmpl[] = "/tmp/vist_nodeXXXXXX";
    const std::string dir = mkdtemp(tmpl);
    struct Case {
        const char* what;
        dev_t node;
        int err;   // what opening it gives
    } cases[] = {
        {"ttyUSB7", makedev(static_cast<unsigned>(major), 0), ENXIO},
        {"ttyUSB8", makedev(10, static_cast<unsigned>(minor)), ENODEV},
    };
    std::string skipped;
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.what;
        if (mknod(path.c_str(), S_IFCHR | 0600, c.node) != 0) {
            skipped += std::string(" mknod ") + c.what + ": " + std::strerror(errno) + ";";
            continue;
        }
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const int err = fd < 0 ? errno : 0;
        if (fd >= 0) close(fd);
        if (err != c.err) {   // a file system mounted nodev, a device filter
            skipped += std::string(" ") + c.what + " opens with \"" + std::strerror(err) + "\";";
            unlink(path.c_str());
            continue;
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(TryConnect(path), UnpluggedWords(path)) << std::strerror(c.err);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error " + path + "\n");
        unlink(path.c_str());
    }
    rmdir(dir.c_str());
    if (!skipped.empty()) GTEST_SKIP() << "skipped:" << skipped;
}

TEST(PortOpen, ADeviceTheUserMayNotOpenNamesTheGroupAndTheRule) {
    Pty pty;
    ASSERT_EQ(chmod(pty.slave.c_str(), 0), 0);
    const std::string got = AsOrdinaryUser([&] { return TryConnect(pty.slave); });
    EXPECT_EQ(got, "Error " + pty.slave + "\n" + Kind(PortOpenFault::Denied) +
                       "Нет доступа к порту " + pty.slave +
                       ": у пользователя нет прав на это устройство.\n"
                       "Добавьте пользователя в группу dialout (sudo usermod -aG dialout ИМЯ;\n"
                       "действует после нового входа в систему) или установите пакет vistemar\n"
                       "с правилом udev /usr/lib/udev/rules.d/70-vistemar.rules,\n"
                       "которое открывает мост CP210x вошедшему пользователю");
}

// Busy: held by a program of ours (the lock; as root, TIOCEXCL alone does
// not keep root out), named from /proc, with the ModemManager advice when
// it is the holder.
TEST(PortOpen, ABusyPortNamesTheProgramThatHoldsIt) {
    struct Case {
        const char* program;
        std::string advice_tail;
    } cases[] = {
        {"vist_holder", "Закройте её"},
        {"ModemManager",
         "Закройте её\nModemManager не тронет прибор с правилом udev\n"
         "/usr/lib/udev/rules.d/70-vistemar.rules (пакет vistemar; затем переподключите прибор)\n"
         "или после sudo systemctl stop ModemManager"},
    };
    for (const Case& c : cases) {
        Pty pty;
        Holder holder(pty.slave, c.program, false);
        const std::vector<PortHolder> holders = FindPortHolders(pty.slave.c_str());
        ASSERT_EQ(holders.size(), 1u) << c.program;
        EXPECT_EQ(holders[0].pid, holder.pid);
        EXPECT_EQ(holders[0].program, c.program);
        testing::internal::CaptureStdout();
        EXPECT_EQ(TryConnect(pty.slave), Kind(PortOpenFault::Busy) + "Порт " + pty.slave +
                                             " занят другой программой: " + c.program + " (pid " +
                                             std::to_string(holder.pid) + ").\n" + c.advice_tail);
        testing::internal::GetCapturedStdout();
    }
}

// Busy for an ordinary user: another user's program set TIOCEXCL; the
// user cannot see who it is, and is told who it usually is.
TEST(PortOpen, APortHeldExclusivelyByAnotherUserIsBusyWithoutAName) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to play two users";
    Pty pty;
    ASSERT_EQ(chmod(pty.slave.c_str(), 0666), 0);
    Holder holder(pty.slave, "vist_holder", true);
    EXPECT_EQ(AsOrdinaryUser([&] { return TryConnect(pty.slave); }),
              "Error " + pty.slave + "\n" + Kind(PortOpenFault::Busy) + "Порт " + pty.slave +
                  " занят другой программой.\nЗакройте её\n"
                  "Программы других пользователей и системные службы здесь не видны.\n"
                  "Чаще всего порт держит ModemManager: он опрашивает новый порт\n"
                  "несколько секунд после подключения. Правило udev\n"
                  "/usr/lib/udev/rules.d/70-vistemar.rules (пакет vistemar) велит ему не "
                  "трогать прибор");
}

TEST(PortOpen, TheWordsForEachKind) {
    const std::vector<PortHolder> five = {{12, "minicom"}, {40, "screen"}, {41, "picocom"}, {57, "cu"}, {60, "tio"}};
    auto first = [&](size_t n) { return std::vector<PortHolder>(five.begin(), five.begin() + n); };
    const std::vector<PortHolder> two = first(2);
    struct Case {
        PortOpenFault fault;
        const char* port;
        const char* device;
        std::vector<PortHolder> holders;
        const char* words;
    } cases[] = {
        {PortOpenFault::NoFault, "COM5", "/dev/ttyUSB0", {}, ""},
        {PortOpenFault::Missing, "COM5", "/dev/ttyUSB0", {},
         "Порт COM5 (/dev/ttyUSB0) не найден: прибор не подключён.\n"
         "Подключите кабель прибора к компьютеру"},
        {PortOpenFault::Missing, "COM5", "\\\\.\\COM5", {},
         "Порт COM5 не найден: прибор не подключён.\nПодключите кабель прибора к компьютеру"},
        {PortOpenFault::Busy, "COM5", "/dev/ttyUSB0", two,
         "Порт COM5 (/dev/ttyUSB0) занят другой программой: minicom (pid 12), screen (pid 40).\n"
         "Закройте их"},
        // Four holders are named; the ellipsis only where one is left out.
        {PortOpenFault::Busy, "COM5", "/dev/ttyUSB0", first(3),
         "Порт COM5 (/dev/ttyUSB0) занят другой программой: minicom (pid 12), screen (pid 40), "
         "picocom (pid 41).\nЗакройте их"},
        {PortOpenFault::Busy, "COM5", "/dev/ttyUSB0", first(4),
         "Порт COM5 (/dev/ttyUSB0) занят другой программой: minicom (pid 12), screen (pid 40), "
         "picocom (pid 41), cu (pid 57).\nЗакройте их"},
        {PortOpenFault::Busy, "COM5", "/dev/ttyUSB0", five,
         "Порт COM5 (/dev/ttyUSB0) занят другой программой: minicom (pid 12), screen (pid 40), "
         "picocom (pid 41), cu (pid 57), ....\nЗакройте их"},
        {PortOpenFault::Other, "/dev/ttyS0", "/dev/ttyS0", {}, "Порт /dev/ttyS0 не открывается"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortOpenAdvice(c.fault, c.port, c.device, c.holders), c.words) << c.words;
}

TEST(PortOpen, NoHolderForAFreeOrMissingDevice) {
    Pty pty;
    EXPECT_TRUE(FindPortHolders(pty.slave.c_str()).empty());
    EXPECT_TRUE(FindPortHolders("/nonexistent/ttyUSB9").empty());
}

TEST(PortOpen, FailuresOfAnOpenPortAreNoOpenFaults) {
    TTY t;
    uint8_t buf[TTY_READ_SIZE];
    try {
        t.Read(buf);
        ADD_FAILURE() << "no exception";
    } catch (const TTYException& e) {
        EXPECT_EQ(e.open_fault, PortOpenFault::NoFault);
        EXPECT_EQ(PortOpenAdvice(e, "COM5", "/dev/ttyUSB0"), "");
    }
}

}  // namespace
