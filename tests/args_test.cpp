// The console tool's command line.
#include <gtest/gtest.h>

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
    ASSERT_EQ(Parse({"Vist_COM", "/dev/null", "R", "ignored"}, &p).action, ArgsAction::Run);
    EXPECT_STREQ(p.port, "/dev/null");
}

TEST(Args, ModeGrammar) {
    struct Case {
        const char* arg;
        char mode;
        int32_t num, count;
        const char* file;
        int32_t asked = -1;   // the count as typed, where it was cut
    } cases[] = {
        {"R", 'R', 1, 999, "From_Vistemar.txt"},
        {"W", 'W', 1, 999, "To_Vistemar.txt"},
        {"W:5:3", 'W', 5, 3, "To_Vistemar.txt"},
        {"w", 'w', 1, 999, "From_Vistemar.txt"},   // only a capital W writes
        {"X", 'X', 1, 999, "From_Vistemar.txt"},
        {"", 0, 1, 999, "From_Vistemar.txt"},
        {"R:2:5:9", 'R', 2, 5, "From_Vistemar.txt"},
        {"R::2:5", 'R', 2, 5, "From_Vistemar.txt"},
        {":R:2:5", 'R', 2, 5, "From_Vistemar.txt"},
        {"R:1:0", 'R', 1, 0, "From_Vistemar.txt"},
        {"R: 3:+4", 'R', 3, 4, "From_Vistemar.txt"},
        {"R:999:1", 'R', 999, 1, "From_Vistemar.txt"},
        // A count that reaches past record 999 is cut there.
        {"R:10", 'R', 10, 990, "From_Vistemar.txt", 999},
        {"W:998:5", 'W', 998, 2, "To_Vistemar.txt", 5},
    };
    for (const Case& c : cases) {
        RunParams p;
        ArgsResult r = Parse({"Vist_COM", "/dev/null", c.arg}, &p);
        ASSERT_EQ(r.action, ArgsAction::Run) << c.arg << ": " << r.why;
        EXPECT_EQ(p.mode, c.mode) << c.arg;
        EXPECT_EQ(p.num, c.num) << c.arg;
        EXPECT_EQ(p.count, c.count) << c.arg;
        EXPECT_STREQ(p.file, c.file) << c.arg;
        EXPECT_EQ(p.asked_count, c.asked < 0 ? c.count : c.asked) << c.arg;
    }
}

TEST(Args, RefusedBeforeAnythingOpens) {
    std::string long_mode = "R:1:" + std::string(96, '1');   // 100 characters
    const char* cases[][2] = {
        {"COM3", "RR:1:2"},            // a mode of two letters
        {"COM3", "::"},                // no mode at all
        {"COM3", long_mode.c_str()},
        {"/dev/null", "R:abc:2"},      // num 0
        {"/dev/null", "W:65536:2"},    // would wrap to record 1
        {"/dev/null", "R:1000:1"},
        {"/dev/null", "R: -3:4"},
        {"/dev/null", "R:1:-1"},       // a negative count
        {"COM1234567890123", "R"},     // 16 characters
        {"printer", "R"},              // neither COMn nor a path
        {"COM", "R"},
        {"COM0", "R"},                 // port numbers run 1-256
        {"COM257", "R"},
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

// A port argument of up to PORT_ARG_MAX characters (not bytes) is taken; a
// longer one is refused with its first 40 bytes shown, cut at a whole
// character, and "..." only where it was cut.
TEST(PortName, ArgumentsUpToTheLengthLimit) {
    struct Case {
        std::string arg;
        bool taken;
        std::string why;
    } const cases[] = {
        {"COM123456789012", true, ""},   // 15 characters
        {"COM1234567890123", false, "имя порта длиннее 15 символов: COM1234567890123"},   // shown whole
        {"/dev/ttyЖЖЖЖЖЖЖ", true, ""},   // 15 characters in 22 bytes
        {"/dev/ttyЖЖЖЖЖЖЖЖ", false, "имя порта длиннее 15 символов: /dev/ttyЖЖЖЖЖЖЖЖ"},
        {"", false, "не указан порт"},
        // 40 bytes shown at most: a character the 40th byte ends is shown,
        // one it splits is not.
        {std::string(38, 'z') + "жж", false, "имя порта длиннее 15 символов: " + std::string(38, 'z') + "ж..."},
        {std::string(39, 'z') + "жж", false, "имя порта длиннее 15 символов: " + std::string(39, 'z') + "..."},
    };
    for (const Case& c : cases) {
        char why[256] = "";
        EXPECT_EQ(CheckPortArg(c.arg.c_str(), why, sizeof why), c.taken) << c.arg;
        EXPECT_EQ(std::string(why), c.why) << c.arg;
    }
}

}  // namespace
