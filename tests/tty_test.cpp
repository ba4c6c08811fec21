// The serial port against a pseudo-terminal whose far end the test plays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "devlink/exchange.h"
#include "devlink/tty.h"
#include "pty.h"

namespace {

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


// One write of a writer: `bytes`, sent `after_us` after the previous write.
struct Piece {
    std::vector<uint8_t> bytes;
    long after_us;
};

// Writes the pieces from a child process, each on time.
pid_t Writer(int fd, const std::vector<Piece>& pieces) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    sched_param rt{};
    rt.sched_priority = 10;
    sched_setscheduler(0, SCHED_FIFO, &rt);
    for (const Piece& p : pieces) {
        usleep(static_cast<useconds_t>(p.after_us));
        if (write(fd, p.bytes.data(), p.bytes.size()) != static_cast<ssize_t>(p.bytes.size())) _exit(1);
    }
    _exit(0);
}

// What one ReadReply made of a reply a writer played to a fresh port.
struct Played {
    Exchange ex;
    int writer;   // the writer's exit status
};

// Plays `pieces` to a fresh port and reads one reply into `buf`, of
// `fixed_size` bytes when that is known (0: any frame).
Played PlayAndRead(const std::vector<Piece>& pieces, uint8_t* buf, int32_t fixed_size = 0) {
    Pty pty;
    TTY t;
    t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
    pid_t w = Writer(pty.master, pieces);
    Played p;
    p.ex = ReadReply(t, buf, fixed_size);
    p.writer = Wait(w);
    return p;
}

std::vector<uint8_t> Cut(const std::vector<uint8_t>& v, size_t from, size_t to) {
    return {v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to)};
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TTY, ABurstArrivingInUsbPacketsComesBackWhole) {
    struct Case {
        std::vector<uint8_t> reply;
        size_t packet;
        long gap_us;
    } cases[] = {{Frame(638), 64, 5556}, {Frame(2000), 64, 5556}, {Frame(18), 18, 0},
                 // Bytes that form no frame are handed over as they came
                 // once the wait for a frame has run out.
                 {Pattern(7), 1, 1000}, {Pattern(638), 64, 5556}};
    for (const Case& c : cases) {
        Pty pty;
        TTY t;
        t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
        pid_t w = PacedWriter(pty.master, c.reply, c.packet, c.gap_us, 20000);
        uint8_t buf[TTY_READ_SIZE];
        int32_t n = t.Read(buf);
        ASSERT_EQ(n, static_cast<int32_t>(c.reply.size())) << c.reply.size() << "/" << c.packet;
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), c.reply);
        EXPECT_EQ(Wait(w), 0);
    }
}

TEST(TTY, AWholeFrameEndsTheReadWhileTheLineGoesOnTalking) {
    // Junk follows the frame every 2 ms for a second: a read that waited for
    // a quiet line would take it all in.
    Pty pty;
    TTY t;
    t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
    std::vector<uint8_t> frame = Frame(638);
    std::vector<Piece> pieces = {{frame, 0}};
    for (int i = 0; i < 500; ++i) pieces.push_back({{0x55}, 2000});
    pid_t w = Writer(pty.master, pieces);
    uint8_t buf[TTY_READ_SIZE];
    StrayBytes stray;
    int32_t n = t.Read(buf, FrameRule{0, true}, &stray);
    ASSERT_EQ(n, 638);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), frame);
    kill(w, SIGKILL);
    Wait(w);
}

TEST(TTY, APauseShorterThanAnAttemptIsBridgedAnywhereInAReply) {
    // After the first byte, inside the signature, after the header, and in
    // the middle of a record frame; 100 ms each.
    for (size_t at : {size_t{1}, size_t{3}, size_t{5}, size_t{6}, size_t{300}}) {
        std::vector<uint8_t> frame = Frame(638);
        uint8_t buf[TTY_READ_SIZE];
        const Played p = PlayAndRead({{Cut(frame, 0, at), 0}, {Cut(frame, at, 638), 100000}}, buf);
        EXPECT_EQ(p.ex.result, Reply::Ok) << at;
        ASSERT_EQ(p.ex.count, 638) << at;
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + 638), frame) << at;
        EXPECT_FALSE(HasStray(p.ex)) << at;
        EXPECT_EQ(p.writer, 0);
    }
}

TEST(TTY, AFrameThatHasBegunIsWaitedForUpToTheStallLimit) {
    // A USB bridge on a busy PC may hold a reply back for hundreds of
    // milliseconds, once or several times; a frame is whole by its bytes,
    // not by when they come.  Only a line quiet past the limit cuts it.
    const std::vector<uint8_t> frame = Frame(638);
    const long cut_us = (TTY_STALL_LIMIT_MS + 300) * 1000L;
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        Reply result;
        int32_t count;
    } cases[] = {
        {"one pause of 400 ms", {{Cut(frame, 0, 100), 0}, {Cut(frame, 100, 638), 400000}}, Reply::Ok, 638},
        {"three pauses of 600 ms",
         {{Cut(frame, 0, 100), 0}, {Cut(frame, 100, 300), 600000}, {Cut(frame, 300, 500), 600000},
          {Cut(frame, 500, 638), 600000}},
         Reply::Ok, 638},
        {"a pause before the checksum byte", {{Cut(frame, 0, 637), 0}, {Cut(frame, 637, 638), 600000}}, Reply::Ok,
         638},
        // Before the signature is whole no frame has begun: the wait for a
        // reply goes on.
        {"a pause inside the signature", {{Cut(frame, 0, 2), 0}, {Cut(frame, 2, 638), 600000}}, Reply::Ok, 638},
        {"a line quiet past the limit", {{Cut(frame, 0, 100), 0}, {Cut(frame, 100, 638), cut_us}}, Reply::Cut, 100},
    };
    for (const Case& c : cases) {
        uint8_t buf[TTY_READ_SIZE];
        const Exchange ex = PlayAndRead(c.pieces, buf, static_cast<int32_t>(FRAME_RECORD_SIZE)).ex;
        EXPECT_EQ(ex.result, c.result) << c.what;
        ASSERT_EQ(ex.count, c.count) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + c.count), Cut(frame, 0, static_cast<size_t>(c.count))) << c.what;
        EXPECT_FALSE(HasStray(ex)) << c.what;
    }
}

TEST(TTY, BytesAmongWhichNoFrameBeginsAreNoReply) {
    // They are noted as stray; the wait for a frame goes on, and a silent
    // line then means no answer, never a damaged reply.
    const std::vector<uint8_t> frame = Frame(20), noise = {0x23, 0x23, 0x00, 0x55, 0xAA};
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        Reply result;
        int32_t count, before;
    } cases[] = {
        {"noise, then a frame 400 ms later", {{noise, 0}, {frame, 400000}}, Reply::Ok, 20, 5},
        {"noise, then silence", {{noise, 0}}, Reply::NoAnswer, 0, 5},
        {"the start of a signature, then silence", {{Cut(frame, 0, 2), 0}}, Reply::NoAnswer, 0, 2},
    };
    for (const Case& c : cases) {
        uint8_t buf[TTY_READ_SIZE];
        const Exchange ex = PlayAndRead(c.pieces, buf).ex;
        EXPECT_EQ(ex.result, c.result) << c.what;
        EXPECT_EQ(ex.count, c.count) << c.what;
        EXPECT_EQ(ex.stray.before, c.before) << c.what;
        EXPECT_EQ(ex.stray.first_before[0], c.pieces[0].bytes[0]) << c.what;
    }
}

TEST(TTY, BytesAroundTheFrameAreNotedNotGlued) {
    std::vector<uint8_t> frame = Frame(20);
    std::vector<uint8_t> junk = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    std::vector<uint8_t> start_copy = Cut(frame, 0, 10);   // a copy of the frame's start
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        int32_t before, after;
        std::vector<uint8_t> first_before, first_after;
    } cases[] = {
        {"junk on both sides, one burst", {{Join(Join(Cut(junk, 0, 3), frame), Cut(junk, 0, 2)), 0}}, 3, 2,
         {1, 2, 3}, {1, 2}},
        {"junk as its own burst ahead", {{junk, 0}, {frame, 30000}}, 9, 0, Cut(junk, 0, 8), {}},
        {"a frame's start ahead of it", {{Join(start_copy, frame), 0}}, 10, 0, Cut(start_copy, 0, 8), {}},
    };
    for (const Case& c : cases) {
        uint8_t buf[TTY_READ_SIZE];
        const Exchange ex = PlayAndRead(c.pieces, buf).ex;
        EXPECT_EQ(ex.result, Reply::Ok) << c.what;
        ASSERT_EQ(ex.count, 20) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + 20), frame) << c.what;
        EXPECT_EQ(ex.stray.before, c.before) << c.what;
        EXPECT_EQ(ex.stray.after, c.after) << c.what;
        EXPECT_EQ(Cut(std::vector<uint8_t>(ex.stray.first_before, ex.stray.first_before + STRAY_SHOWN), 0,
                      c.first_before.size()),
                  c.first_before)
            << c.what;
        EXPECT_EQ(Cut(std::vector<uint8_t>(ex.stray.first_after, ex.stray.first_after + STRAY_SHOWN), 0,
                      c.first_after.size()),
                  c.first_after)
            << c.what;
    }
}

// A reply whose header announces `off` more bytes than it has; the
// checksum is right for the bytes sent.
std::vector<uint8_t> Lying(std::vector<uint8_t> frame, int off) {
    PutU16BE(frame.data() + 4, static_cast<uint16_t>(frame.size() - 7 + off));
    frame.back() = FrameChecksum(frame.data(), frame.size() - 1);
    return frame;
}

TEST(TTY, ALyingLengthFieldIsWaitedOnTwicePerSessionAtMost) {
    // Each reply announces 5 bytes more than it has.  While the length is
    // believed a read waits one attempt for them; once two replies have
    // shown it wrong, a reply ends with the quiet line, so bytes arriving
    // 80 ms later are the next read's.  A new session believes it again.
    Pty pty;
    TTY t;
    t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
    const std::vector<uint8_t> reply = Lying(Frame(10), 5), late = {0x11, 0x22};
    uint8_t buf[TTY_READ_SIZE];
    for (int session = 0; session < 2; ++session) {
        ResetLengthTrust(t);
        for (int k = 0; k < 4; ++k) {
            const bool trusted = k < FRAME_LENGTH_LIES_ALLOWED;
            ASSERT_EQ(LengthTrusted(t), trusted) << k;
            pid_t w = trusted ? Writer(pty.master, {{reply, 0}})
                              : Writer(pty.master, {{reply, 0}, {late, 80000}});
            auto start = std::chrono::steady_clock::now();
            Exchange ex = ReadReply(t, buf);
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start).count();
            EXPECT_EQ(ex.result, Reply::Ok) << k;
            EXPECT_EQ(ex.count, 10) << k;
            if (trusted) {
                EXPECT_GE(ms, TTY_TIMEOUT_MS - 10) << k;   // waited for the rest
            } else {
                EXPECT_EQ(t.Read(buf), 2) << k;   // not glued on
            }
            EXPECT_EQ(Wait(w), 0);
        }
    }
}

TEST(TTY, TwoFramesSeparatedByAPauseAreTwoReads) {
    Pty pty;
    TTY t;
    t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
    std::vector<uint8_t> first = Frame(8), second = Frame(12);
    pid_t w = Writer(pty.master, {{first, 0}, {second, 60000}});
    uint8_t buf[TTY_READ_SIZE];
    EXPECT_EQ(t.Read(buf), 8);
    EXPECT_EQ(t.Read(buf), 12);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 12), second);
    Wait(w);
}

TEST(TTY, ARecordFrameEndsAtItsSizeWhateverItsLengthSays) {
    // Overstated, and understated where the checksum does not happen to
    // match at the announced end.
    for (int off : {40, -2}) {
        Pty pty;
        TTY t;
        t.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_GUI);
        std::vector<uint8_t> frame = Lying(Frame(638), off);
        if (off < 0) {
            ASSERT_NE(FrameChecksum(frame.data(), 638 + off - 1), frame[638 + off - 1]);
        }
        // Junk 2 ms apart after it: only a read that ends at 638 stops.
        std::vector<Piece> pieces = {{frame, 0}};
        for (int i = 0; i < 100; ++i) pieces.push_back({{0x55}, 2000});
        pid_t w = Writer(pty.master, pieces);
        uint8_t buf[TTY_READ_SIZE];
        StrayBytes stray;
        EXPECT_EQ(t.Read(buf, FrameRule{638, true}, &stray), 638) << off;
        kill(w, SIGKILL);
        Wait(w);
    }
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
    // 25 attempts of 150 ms: about 3.75 s.  The upper bound only guards
    // against a read that never ends, loose enough for a loaded machine.
    EXPECT_GE(ms, 3700);
    EXPECT_LE(ms, 4 * TTY_READ_ATTEMPTS * TTY_TIMEOUT_MS);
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
