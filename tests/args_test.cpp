// The console tool's command line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/args.h"
#include "devlink/portname.h"

namespace {

ArgsResult Parse(std::vector<const char*> argv, RunParams* p) {
    return ParseArgs(static_cast<int>(argv.size()), argv.data(), p);
}

TEST(Args, ArgumentCount) {
    RunParams p;
    EXPECT_EQ(Parse({"Vist_COM"}, &p).action, ArgsAction::Usage);
    EXPECT_EQ(Parse({"Vist_COM", "COM3"}, &p).action, ArgsAction::Usage);
    EXPECT_EQ(Parse({"Vist_COM", "COM3", "R", "x", "y"}, &p).action, ArgsAction::TooMany);
    EXPECT_EQ(Parse({}, &p).action, ArgsAction::NoArgv);
    ASSERT_EQ(Parse({"Vist_COM", "COM3", "R", "ignored"}, &p).action, ArgsAction::Run);
    EXPECT_STREQ(p.port, "COM3");
}

TEST(Args, ModeGrammar) {
    struct Case {
        const char* arg;
        char mode;
        int32_t num, count;
        const char* file;
    } cases[] = {
        {"R", 'R', 1, 999, "From_Vistemar.txt"},
        {"W", 'W', 1, 999, "To_Vistemar.txt"},
        {"W:5:3", 'W', 5, 3, "To_Vistemar.txt"},
        {"w", 'w', 1, 999, "From_Vistemar.txt"},   // only a capital W writes
        {"X", 'X', 1, 999, "From_Vistemar.txt"},
        {"", 0, 1, 999, "From_Vistemar.txt"},
        {"R:abc:2", 'R', 0, 2, "From_Vistemar.txt"},
        {"R:2:5:9", 'R', 2, 5, "From_Vistemar.txt"},
        {"R::2:5", 'R', 2, 5, "From_Vistemar.txt"},
        {":R:2:5", 'R', 2, 5, "From_Vistemar.txt"},
        {"R:10", 'R', 10, 999, "From_Vistemar.txt"},
        {"R:1:0", 'R', 1, 0, "From_Vistemar.txt"},
        {"R: -3:+4", 'R', -3, 4, "From_Vistemar.txt"},
    };
    for (const Case& c : cases) {
        RunParams p;
        ArgsResult r = Parse({"Vist_COM", "/dev/null", c.arg}, &p);
        ASSERT_EQ(r.action, ArgsAction::Run) << c.arg << ": " << r.why;
        EXPECT_EQ(p.mode, c.mode) << c.arg;
        EXPECT_EQ(p.num, c.num) << c.arg;
        EXPECT_EQ(p.count, c.count) << c.arg;
        EXPECT_STREQ(p.file, c.file) << c.arg;
    }
}

TEST(Args, RefusedBeforeAnythingOpens) {
    std::string long_mode = "R:1:" + std::string(96, '1');   // 100 characters
    const char* cases[][2] = {
        {"COM3", "RR:1:2"},            // a mode of two letters
        {"COM3", "::"},                // no mode at all
        {"COM3", long_mode.c_str()},
        {"COM1234567890123", "R"},     // 16 characters
        {"printer", "R"},              // neither COMn nor a path
        {"COM", "R"},
        {"/etc/passwd", "R"},          // a path, but not a device
    };
    for (auto& c : cases) {
        RunParams p;
        ArgsResult r = Parse({"Vist_COM", c[0], c[1]}, &p);
        EXPECT_EQ(r.action, ArgsAction::Refused) << c[0] << " " << c[1];
        EXPECT_NE(r.why[0], 0);
    }
}

TEST(PortName, ComNames) {
    struct Case {
        const char* name;
        int n;
    } cases[] = {{"COM3", 3}, {"com3", 3}, {"CoM10", 10}, {"COM", -1},
                 {"COM3:", -1}, {"LPT1", -1}, {"COM99999999999", -1}, {"COM0", 0}};
    for (const Case& c : cases) EXPECT_EQ(ParseComName(c.name), c.n) << c.name;
}

TEST(PortName, OverridesThenBuiltInPorts) {
    char path[256], why[256];
    setenv("VIST_PORTS_FILE", "/nonexistent/ports", 1);
    setenv("VIST_PORTS", "COM5=/dev/pts/77, com7=/dev/ttyUSB0;COM70=/dev/x", 1);
    struct Case {
        const char* arg;
        const char* path;
    } cases[] = {{"COM5", "/dev/pts/77"}, {"COM7", "/dev/ttyUSB0"}, {"com70", "/dev/x"},
                 {"COM1", "/dev/ttyS0"},  {"COM12", "/dev/ttyS11"}, {"/dev/pts/3", "/dev/pts/3"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ResolvePortPath(c.arg, path, sizeof path, why, sizeof why)) << why;
        EXPECT_STREQ(path, c.path) << c.arg;
    }
    unsetenv("VIST_PORTS");
    // The same list from a file.
    char tmpl[] = "/tmp/portsXXXXXX";
    int fd = mkstemp(tmpl);
    const char text[] = "# COM ports\nCOM5=/dev/pts/9\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    setenv("VIST_PORTS_FILE", tmpl, 1);
    ASSERT_TRUE(ResolvePortPath("COM5", path, sizeof path, why, sizeof why));
    EXPECT_STREQ(path, "/dev/pts/9");
    unsetenv("VIST_PORTS_FILE");
    std::remove(tmpl);
}

}  // namespace
