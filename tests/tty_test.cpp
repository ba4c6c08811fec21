// The serial port against a pseudo-terminal whose far end the test plays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "devlink/frame.h"
#include "devlink/tty.h"

namespace {

// A pseudo-terminal: the test holds the master, TTY opens the slave.
struct Pty {
    int master = -1;
    std::string slave;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        slave = ptsname(master);
        // Raw from the start, as a serial line is.
        int s = open(slave.c_str(), O_RDWR | O_NOCTTY);
        termios t;
        tcgetattr(s, &t);
        cfmakeraw(&t);
        tcsetattr(s, TCSANOW, &t);
        close(s);
    }
    ~Pty() {
        if (master >= 0) close(master);
    }
    std::vector<uint8_t> Drain(size_t want) {
        std::vector<uint8_t> got;
        uint8_t buf[256];
        while (got.size() < want) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) break;
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }
};

// Writes `bytes` to `fd` from a child process in `chunk`-byte pieces,
// `gap_us` apart, after `delay_us`.
pid_t PacedWriter(int fd, const std::vector<uint8_t>& bytes, size_t chunk, long gap_us,
                  long delay_us) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    // Keep the pacing even on a busy machine, as a USB bridge keeps it
    // (allowed for root; otherwise the ordinary priority stands).
    sched_param rt{};
    rt.sched_priority = 10;
    sched_setscheduler(0, SCHED_FIFO, &rt);
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    long long next = t.tv_sec * 1000000000LL + t.tv_nsec + delay_us * 1000LL;
    for (size_t off = 0; off < bytes.size(); off += chunk) {
        timespec at{static_cast<time_t>(next / 1000000000LL), static_cast<long>(next % 1000000000LL)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        size_t n = std::min(chunk, bytes.size() - off);
        if (write(fd, bytes.data() + off, n) != static_cast<ssize_t>(n)) _exit(1);
        next += gap_us * 1000LL;
    }
    _exit(0);
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
    return v;
}

// A frame of `n` bytes with a valid header and checksum.
std::vector<uint8_t> Frame(size_t n) {
    std::vector<uint8_t> f = Pattern(n);
    SealFrame(f.data(), static_cast<uint16_t>(n - 7));
    return f;
}

TEST(TTY, ClosedPortThrowsWithoutTouchingTheSystem) {
    TTY t;
    uint8_t buf[TTY_READ_SIZE];
    EXPECT_FALSE(t.IsOpen());
    EXPECT_THROW(t.Write(buf, 1), TTYException);
    EXPECT_THROW(t.Read(buf), TTYException);
    t.Disconnect();   // harmless when closed
    t.Disconnect();
    EXPECT_FALSE(t.IsOpen());
}

TEST(TTY, MissingDeviceIsReportedAndClosesTheOldPort) {
    Pty pty;
    TTY t;
    t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
    ASSERT_TRUE(t.IsOpen());
    testing::internal::CaptureStdout();
    try {
        t.Connect("/nonexistent/ttyX", 115200, TTY_QUEUE_GUI);
        ADD_FAILURE() << "no exception";
    } catch (const TTYException& e) {
        EXPECT_STRNE(e.reason, "");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error /nonexistent/ttyX\n");
    EXPECT_FALSE(t.IsOpen());
}

TEST(TTY, PortIsExclusive) {
    Pty pty;
    TTY first, second;
    first.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
    testing::internal::CaptureStdout();
    EXPECT_THROW(second.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI), TTYException);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error " + pty.slave + "\n");
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(first.IsOpen());
    first.Disconnect();
    second.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);   // free again
    EXPECT_TRUE(second.IsOpen());
}

TEST(TTY, LineSettingsAreRaw8N1WithoutFlowControl) {
    Pty pty;
    TTY t;
    t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
    termios tio;
    ASSERT_EQ(tcgetattr(static_cast<int>(t.handle), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), B115200);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

TEST(TTY, WriteDeliversEveryByte) {
    Pty pty;
    TTY t;
    t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
    std::vector<uint8_t> frame = Pattern(140);
    frame[5] = '\n';   // no translation of line ends or control bytes
    frame[6] = 0x11;
    t.Write(frame.data(), static_cast<uint32_t>(frame.size()));
    EXPECT_EQ(pty.Drain(frame.size()), frame);
}

// A reply is complete when its header's length has arrived, so the packets
// are taken until then, however the writer's pace slips on a busy machine.
TEST(TTY, ABurstArrivingInUsbPacketsComesBackWhole) {
    struct Case {
        size_t size;
        size_t packet;
        long gap_us;
    } cases[] = {{638, 64, 5556}, {2000, 64, 5556}, {18, 18, 0}, {7, 1, 1000}};
    for (const Case& c : cases) {
        Pty pty;
        TTY t;
        t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
        std::vector<uint8_t> reply = Frame(c.size);
        pid_t w = PacedWriter(pty.master, reply, c.packet, c.gap_us, 20000);
        uint8_t buf[TTY_READ_SIZE];
        Exchange ex = ReadReply(t, buf);
        int32_t n = ex.count;
        ASSERT_EQ(n, static_cast<int32_t>(c.size)) << c.size << "/" << c.packet;
        EXPECT_EQ(ex.result, Reply::Ok);
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), reply);
        EXPECT_EQ(Wait(w), 0);
    }
}

TEST(TTY, TwoRepliesSeparatedByALongPauseAreTwoReads) {
    Pty pty;
    TTY t;
    t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
    std::vector<uint8_t> both = Pattern(16);
    // 8 bytes, then after 60 ms 8 more: the quiet gap ends the first reply.
    pid_t w = PacedWriter(pty.master, both, 8, 60000, 0);
    uint8_t buf[TTY_READ_SIZE];
    EXPECT_EQ(t.Read(buf), 8);
    EXPECT_EQ(t.Read(buf), 8);
    EXPECT_EQ(buf[0], both[8]);
    Wait(w);
}

TEST(TTY, AReplyCutByALongPauseIsJoinedByItsHeader) {
    Pty pty;
    TTY t;
    t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
    std::vector<uint8_t> frame = Frame(638);
    std::vector<uint8_t> next = Frame(20);
    // The first packet, then the rest 40 ms later; then the next reply.
    std::vector<uint8_t> stream = frame;
    stream.insert(stream.end(), next.begin(), next.end());
    pid_t w = fork();
    if (w == 0) {
        if (write(pty.master, stream.data(), 64) != 64) _exit(1);
        usleep(40000);
        if (write(pty.master, stream.data() + 64, stream.size() - 64) < 0) _exit(1);
        _exit(0);
    }
    uint8_t buf[TTY_READ_SIZE];
    Exchange ex = ReadReply(t, buf);
    EXPECT_EQ(ex.result, Reply::Ok);
    ASSERT_EQ(ex.count, 638);   // whole, and nothing of the next reply
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 638), frame);
    ex = ReadReply(t, buf);
    EXPECT_EQ(ex.result, Reply::Ok);
    EXPECT_EQ(ex.count, 20);
    Wait(w);
}

TEST(TTY, AHeaderPromisingTooMuchCostsABoundedWait) {
    Pty pty;
    TTY t;
    t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
    std::vector<uint8_t> frame = Frame(30);
    frame[5] = 200;   // announces 207 bytes; the checksum no longer matches
    ASSERT_EQ(write(pty.master, frame.data(), frame.size()), 30);
    uint8_t buf[TTY_READ_SIZE];
    auto start = std::chrono::steady_clock::now();
    Exchange ex = ReadReply(t, buf);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(ex.count, 30);
    EXPECT_EQ(ex.result, Reply::Bad);
    EXPECT_LE(ms, FRAME_REST_ATTEMPTS * TTY_TIMEOUT_MS + 500);
}

TEST(TTY, SilentLineGivesNoReplyAfterTheAttempts) {
    Pty pty;
    TTY t;
    t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
    uint8_t buf[TTY_READ_SIZE];
    std::memset(buf, 0xA5, sizeof buf);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(t.Read(buf), TTY_NO_REPLY);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start).count();
    // 25 attempts of 150 ms: about 3.75 s.
    EXPECT_GE(ms, 3700);
    EXPECT_LE(ms, 5000);
    for (uint8_t b : buf) ASSERT_EQ(b, 0xA5);
    EXPECT_TRUE(t.IsOpen());
}

TEST(TTY, AReplyStartingInTheLastAttemptIsTaken) {
    Pty pty;
    TTY t;
    t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
    std::vector<uint8_t> reply = Pattern(8);
    long late_us = (TTY_READ_ATTEMPTS - 1) * TTY_TIMEOUT_MS * 1000L + 60000;
    pid_t w = PacedWriter(pty.master, reply, 8, 0, late_us);
    uint8_t buf[TTY_READ_SIZE];
    EXPECT_EQ(t.Read(buf), 8);
    Wait(w);
}

TEST(TTY, HangUpClosesThePortAndThrows) {
    Pty pty;
    TTY t;
    t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
    close(pty.master);
    pty.master = -1;
    uint8_t buf[TTY_READ_SIZE];
    EXPECT_THROW(t.Read(buf), TTYException);
    EXPECT_FALSE(t.IsOpen());
}

}  // namespace
