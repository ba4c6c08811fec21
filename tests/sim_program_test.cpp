// vist_sim as a program: the link it makes to its line, and the times of
// its frame log.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/instrument.h"
#include "sim/pacing.h"
#include "sim_process.h"

namespace {

// --link takes the place of a link only: onto a file that is no link the
// simulator refuses to start and leaves the file as it was; an old link
// is replaced, and removed when the simulator ends.
TEST(SimProgram, ALinkTakesThePlaceOfALinkOnly) {
    {
        WorkDir dir;
        const std::string link = dir / "ttyVIST";
        Spit(link, "the user's own file\n");
        Result r = RunIn(dir, {VIST_SIM_EXE, "--link", link}, {}, 10);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "vist_sim: " + link + " exists and is no symlink\n");
        struct stat st {};
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(Slurp(link), "the user's own file\n");
    }
    {
        WorkDir dir;
        const std::string link = dir / "ttyVIST";
        ASSERT_EQ(symlink("/nonexistent/ttyOLD", link.c_str()), 0);
        {
            Sim sim(dir, {"--link", link});
            char target[256] = {};
            ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
            EXPECT_EQ(target, sim.line);
        }
        struct stat st {};
        EXPECT_EQ(lstat(link.c_str(), &st), -1);
    }
}

// Reads `n` bytes from `fd`, waiting up to 3 s for each piece; fewer when
// no more come.
std::vector<uint8_t> ReadBytes(int fd, size_t n) {
    std::vector<uint8_t> got(n);
    size_t have = 0;
    for (pollfd p{fd, POLLIN, 0}; have < n && poll(&p, 1, 3000) == 1;) {
        const ssize_t r = read(fd, got.data() + have, n - have);
        if (r <= 0) break;
        have += static_cast<size_t>(r);
    }
    got.resize(have);
    return got;
}

// The time in milliseconds that `bytes` take on the line.
double LineMs(size_t bytes) { return static_cast<double>(bytes) * BITS_PER_BYTE * 1000.0 / LINE_BAUD; }

// The frame log's times are milliseconds since the simulator started: a
// request's when it was read, a reply's when its last byte is through, so
// the gap between a request and its paced reply is what the pacing makes
// it (here a pause of 300 ms before every reply, then the line's time for
// the request and for the reply).  The test plays the PC.
TEST(SimProgram, TheFrameLogCountsMillisecondsAsPaced) {
    constexpr unsigned long PAUSE_MS = 300;
    WorkDir dir;
    const auto started = std::chrono::steady_clock::now();   // before the simulator starts
    Sim sim(dir, {"--pause-after", "0:" + std::to_string(PAUSE_MS)});
    const int fd = open(sim.line.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    uint8_t frame[FRAME_CONTINUE_SIZE];
    struct Exchange {
        std::vector<uint8_t> request;
        size_t reply;
    } const exchanges[] = {
        {{frame, frame + BuildOpeningFrame(frame)}, FRAME_OPENING_SIZE + 1},
        {{frame, frame + BuildContinueFrame(frame)}, SIM_IDENT_SIZE},
    };
    for (const Exchange& e : exchanges) {
        ASSERT_EQ(write(fd, e.request.data(), e.request.size()), static_cast<ssize_t>(e.request.size()));
        ASSERT_EQ(ReadBytes(fd, e.reply).size(), e.reply);
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    close(fd);
    const std::vector<std::string> log = sim.TraceLines();
    ASSERT_EQ(log.size(), 4u);
    std::vector<long long> ms;   // an unsigned count past LLONG_MAX reads as LLONG_MAX
    for (const std::string& line : log) ms.push_back(std::strtoll(line.c_str(), nullptr, 10));
    for (size_t i = 0; i < ms.size(); ++i) {
        EXPECT_GE(ms[i], 0) << log[i];
        EXPECT_LE(ms[i], std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) << log[i];
        if (i > 0) {
            EXPECT_GE(ms[i], ms[i - 1]) << log[i];
        }
    }
    for (size_t k = 0; k < 2; ++k) {
        const Exchange& e = exchanges[k];
        const double paced = PAUSE_MS + LineMs(e.request.size()) + LineMs(e.reply);
        EXPECT_NEAR(static_cast<double>(ms[2 * k + 1] - ms[2 * k]), paced, 1.0) << log[2 * k + 1];
    }
}

}  // namespace
