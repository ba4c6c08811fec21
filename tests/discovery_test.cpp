// Serial port discovery and COMn numbering against a fake sysfs tree.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "devlink/discovery_linux.h"
#include "devlink/portname.h"
#include "devlink/serialports_linux.h"
#include "fake_sysfs.h"
#include "test_util.h"

namespace {

// The hardware database as the tests want it, and what it was asked.
std::map<std::string, std::pair<std::string, std::string>> FakeDb;
std::vector<std::string> Asked;
bool FakeHwdb(const char* modalias, std::string* vendor, std::string* model) {
    Asked.push_back(modalias);
    auto it = FakeDb.find(modalias);
    if (it == FakeDb.end()) return false;
    *vendor = it->second.first;
    *model = it->second.second;
    return true;
}

class Discovery : public testing::Test {
protected:
    FakeSys sys;
    void SetUp() override {
        SysfsRoot = sys.root;
        DiscoveryHwdb = FakeHwdb;
        FakeDb = {{"usb:v10C4pEA60", {"Silicon Labs", "CP210x UART Bridge"}}};
        Asked.clear();
        unsetenv("VIST_PORTS");
        setenv("VIST_PORTS_FILE", (sys.root + "/ports").c_str(), 1);
    }
    void TearDown() override {
        SysfsRoot = "/";
        DiscoveryHwdb = UdevHwdbLookup;
        unsetenv("VIST_PORTS_FILE");
        unsetenv("VIST_PORTS");
    }
    // The list discovery handed back last, as the window keeps it.
    std::vector<PortInfo> PortList;
    // A discovery's list as "COMn:<description in UTF-8>"; kept in PortList.
    std::vector<std::string> List() {
        PortList = DiscoverPorts();
        std::vector<std::string> out;
        for (const PortInfo& p : PortList) out.push_back("COM" + std::to_string(p.number) + ":" + Utf(p.name));
        return out;
    }
    std::string PathOf(const char* arg) {
        char path[256], why[512];
        return ResolvePortPath(arg, path, sizeof path, why, sizeof why) ? path : std::string("!") + why;
    }
};

using Strings = std::vector<std::string>;

TEST_F(Discovery, EmptyMachine) {
    sys.Virtual("tty0");
    sys.Builtin("ttyS0", 0);
    EXPECT_EQ(List(), Strings{});
    EXPECT_EQ(PathOf("COM1")[0], '!');
}

// Numbers follow the index within a family, not the name: ttyS10 comes
// after ttyS2, though its name sorts before it.
TEST_F(Discovery, BuiltInPortsAndABridge) {
    sys.Virtual("tty1");
    sys.Builtin("ttyS10", 4);
    sys.Builtin("ttyS0", 4);
    sys.Builtin("ttyS2", 4);
    for (int i : {1, 3}) sys.Builtin("ttyS" + std::to_string(i), 0);
    sys.Usb("ttyUSB0", "1-1", "10c4", "ea60", "CP2102 USB to UART Bridge Controller");
    EXPECT_EQ(List(), (Strings{"COM1:ttyS0", "COM2:ttyS2", "COM3:ttyS10", "COM4:Silicon Labs CP210x UART Bridge"}));
    EXPECT_EQ(Asked, Strings{"usb:v10C4pEA60"});
    EXPECT_EQ(PathOf("COM4"), sys.root + "/dev/ttyUSB0");   // the node under the same root
    EXPECT_EQ(PathOf("com1"), sys.root + "/dev/ttyS0");
    EXPECT_EQ(PathOf("COM3"), sys.root + "/dev/ttyS10");
}

TEST_F(Discovery, DescriptionsFallBackAsDesigned) {
    sys.Usb("ttyUSB0", "1-1", "0403", "6001", "FT232R USB UART");   // database silent
    sys.Usb("ttyUSB1", "1-2", "1a86", "7523", nullptr);             // no product text either
    FakeDb["usb:v1A86p7523"] = {"QinHeng", ""};                    // vendor alone is not enough
    EXPECT_EQ(List(), (Strings{"COM1:FT232R USB UART", "COM2:ttyUSB1"}));
}

TEST_F(Discovery, TwoBridgesAndGapsInTheFamilies) {
    sys.Builtin("ttyS0", 4);
    sys.Usb("ttyUSB1", "1-2", "10c4", "ea60", "CP2102");   // ttyUSB0 unplugged
    sys.Usb("ttyUSB10", "1-5", "0403", "6001", "FT232R");   // two digits: after ttyUSB3
    sys.Usb("ttyUSB3", "1-3", "10c4", "ea60", "CP2104");
    sys.Usb("ttyACM0", "1-4", "2341", "0043", "Uno");
    EXPECT_EQ(List(), (Strings{"COM1:ttyS0", "COM2:Silicon Labs CP210x UART Bridge",
                               "COM3:Silicon Labs CP210x UART Bridge", "COM4:FT232R", "COM5:Uno"}));
    EXPECT_EQ(PathOf("COM3"), sys.root + "/dev/ttyUSB3");
    EXPECT_EQ(PathOf("COM4"), sys.root + "/dev/ttyUSB10");
    EXPECT_EQ(PathOf("COM5"), sys.root + "/dev/ttyACM0");
}

TEST_F(Discovery, OverridesComeFirstAndKeepTheirNumbers) {
    sys.Builtin("ttyS0", 4);
    sys.Builtin("ttyS4", 4);
    sys.Usb("ttyUSB0", "1-1", "10c4", "ea60", "CP2102");
    sys.Usb("ttyUSB1", "1-2", "0403", "6001", "FT232R");
    sys.Usb("ttyACM0", "1-3", "2341", "0043", "Uno");
    // The environment first; the file's COM10 loses to it.
    setenv("VIST_PORTS", "COM10=/dev/ttyACM0", 1);
    sys.File("/ports", "# pinned\ncom3=/dev/ttyUSB0\nCOM10=/dev/ttyS0\n");
    EXPECT_EQ(List(), (Strings{"COM10:Uno", "COM3:Silicon Labs CP210x UART Bridge", "COM1:ttyS0",
                               "COM2:ttyS4", "COM4:FT232R"}));
    EXPECT_EQ(PathOf("COM10"), "/dev/ttyACM0");
    EXPECT_EQ(PathOf("COM3"), "/dev/ttyUSB0");
    EXPECT_EQ(PathOf("COM4"), sys.root + "/dev/ttyUSB1");
    EXPECT_EQ(PathOf("COM5")[0], '!');
}

TEST_F(Discovery, AnOverrideToADeviceSysfsLacksIsListedByItsPath) {
    sys.File("/fake-pty", "");
    setenv("VIST_PORTS", ("COM7=" + sys.root + "/fake-pty,COM8=/dev/vist-missing").c_str(), 1);
    EXPECT_EQ(List(), Strings{"COM7:" + sys.root + "/fake-pty"});   // the missing one is not present
    EXPECT_EQ(PathOf("COM8"), "/dev/vist-missing");                 // but still opens as named
}

// Each override list in turn: the entries its separators part and the
// numbers it may name (COM1 to COM256), as a COMn name opens them; "!" for
// a name that no entry gives.
TEST_F(Discovery, OverrideEntriesAreSeparatedAndNumberedAsDocumented) {
    struct Case {
        const char* list;
        std::vector<std::pair<const char*, const char*>> opens;
    } const cases[] = {
        {"COM1=/dev/a COM2=/dev/b\tCOM3=/dev/c", {{"COM1", "/dev/a"}, {"COM2", "/dev/b"}, {"COM3", "/dev/c"}}},
        {"COM1=/dev/a,COM2=/dev/b;COM3=/dev/c", {{"COM1", "/dev/a"}, {"COM2", "/dev/b"}, {"COM3", "/dev/c"}}},
        {"COM1=/dev/a\nCOM2=/dev/b\r\nCOM3=/dev/c\n", {{"COM1", "/dev/a"}, {"COM2", "/dev/b"}, {"COM3", "/dev/c"}}},
        {" ;, COM4=/dev/d;;\n", {{"COM4", "/dev/d"}, {"COM1", "!"}}},
        {"COM256=/dev/top", {{"COM256", "/dev/top"}}},
        {"COM0=/dev/zero COM257=/dev/over", {{"COM0", "!"}, {"COM257", "!"}}},
        {"COM5 COM6= =/dev/e COM7=/dev/f", {{"COM5", "!"}, {"COM6", "!"}, {"COM7", "/dev/f"}}},
        {"# COM1=/dev/a\nCOM2=/dev/b # COM3=/dev/c\nCOM4=/dev/d#COM5=/dev/e\n#COM6=/dev/f",
         {{"COM1", "!"}, {"COM2", "/dev/b"}, {"COM3", "!"}, {"COM4", "/dev/d"}, {"COM5", "!"}, {"COM6", "!"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        setenv("VIST_PORTS", c.list, 1);
        for (const auto& o : c.opens) {
            const std::string path = PathOf(o.first);
            EXPECT_EQ(o.second[0] == '!' ? path.substr(0, 1) : path, o.second) << o.first;
        }
    }
}

// Entries of the port list that are not taken are said, each with the
// list it stands in (VIST_PORTS or the file really read), its line and
// why; the advice for a missing COMn and the refusal of a long path name
// that file.
TEST_F(Discovery, EntriesNotTakenAreSaidWithTheirPlaceAndReason) {
    const std::string file = sys.root + "/ports";
    setenv("VIST_PORTS", "COM2=/dev/b junk", 1);
    sys.File("/ports", "# pinned\nCOM6 = /dev/ttyS7\nCOM300=/dev/x COM9=\nCOM2=/dev/c\nCOM3=/dev/d\n");
    const struct {
        const char* source;   // "" for the file
        unsigned line;
        const char* entry;
        const char* why;
    } want[] = {
        {"VIST_PORTS", 1, "junk", "нет '=' (запись пишется COMn=/dev/... без пробелов)"},
        {"", 2, "COM6", "нет '=' (запись пишется COMn=/dev/... без пробелов)"},
        {"", 2, "=", "перед '=' не указан порт"},
        {"", 2, "/dev/ttyS7", "нет '=' (запись пишется COMn=/dev/... без пробелов)"},
        {"", 3, "COM300=/dev/x", "'COM300' - не имя порта COM1-COM256"},
        {"", 3, "COM9=", "после '=' не указано устройство"},
        {"", 4, "COM2=/dev/c", "COM2 уже задан раньше"},
    };
    const std::vector<IgnoredOverride> ignored = IgnoredOverrides();
    ASSERT_EQ(ignored.size(), std::size(want));
    for (size_t i = 0; i < ignored.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ignored[i].source, *want[i].source ? want[i].source : file);
        EXPECT_EQ(ignored[i].line, want[i].line);
        EXPECT_EQ(ignored[i].entry, want[i].entry);
        EXPECT_EQ(ignored[i].why, want[i].why);
    }
    EXPECT_EQ(PathOf("COM3"), "/dev/d");   // the entries after them are taken
    EXPECT_EQ(PortOverrideNotes().substr(0, PortOverrideNotes().find('\n') + 1),
              "VIST_PORTS, строка 1: 'junk' пропущено - нет '=' (запись пишется COMn=/dev/... без пробелов)\n");
    EXPECT_NE(PortOverrideNotes().find(file + ", строка 3: 'COM9=' пропущено - после '=' не указано устройство\n"),
              std::string::npos);
    EXPECT_EQ(PathOf("COM6"), "!COM6 - такого последовательного порта нет (подключите прибор или задайте "
                              "COM6=/dev/... в файле " + file + " или в VIST_PORTS)");
    EXPECT_EQ(PathOf("/dev/serial/by-id/usb-1"), "!имя порта длиннее 15 символов: /dev/serial/by-id/usb-1 - "
                                                 "впишите строку COMn=<этот путь> в файл " + file +
                                                 " (или в VIST_PORTS) и укажите COMn");
    unsetenv("VIST_PORTS");
    sys.File("/ports", "COM1=/dev/a\n");
    EXPECT_EQ(PortOverrideNotes(), "");
}

// The ports file the package installs changes no number as shipped, and
// the example it shows pins the port once its line is uncommented.
TEST_F(Discovery, TheShippedPortsFileIsAHarmlessTemplate) {
    sys.Builtin("ttyS0", 4);
    sys.Usb("ttyUSB0", "1-1", "10c4", "ea60", "CP2102");
    const Strings discovered = List();
    std::ifstream in(VIST_PORTS_TEMPLATE);
    ASSERT_TRUE(in) << VIST_PORTS_TEMPLATE;
    std::string text, line, example;
    while (std::getline(in, line)) {
        if (line.compare(0, 4, "#COM") == 0) example = line.substr(1);
        text += line + "\n";
    }
    const size_t eq = example.find('=');
    ASSERT_NE(eq, std::string::npos) << "no commented example entry";
    const std::string name = example.substr(0, eq), device = example.substr(eq + 1);
    setenv("VIST_PORTS_FILE", VIST_PORTS_TEMPLATE, 1);
    EXPECT_EQ(List(), discovered);
    EXPECT_EQ(PathOf(name.c_str())[0], '!');
    sys.File("/ports", text.replace(text.find("#" + example), 1, ""));
    setenv("VIST_PORTS_FILE", (sys.root + "/ports").c_str(), 1);
    EXPECT_EQ(PathOf(name.c_str()), device);
}

TEST_F(Discovery, RunsDoNotAccumulate) {
    sys.Builtin("ttyS0", 4);
    sys.Usb("ttyUSB0", "1-1", "10c4", "ea60", "CP2102");
    EXPECT_EQ(List().size(), 2u);
    sys.Unplug("ttyUSB0");
    EXPECT_EQ(List(), Strings{"COM1:ttyS0"});
    EXPECT_EQ(PortList.size(), 1u);
}

TEST(Hwdb, TheSystemDatabaseNamesTheBridge) {
    std::string vendor, model;
    ASSERT_TRUE(UdevHwdbLookup("usb:v10C4pEA60", &vendor, &model))
        << "udev's hardware database (package udev) is missing";
    EXPECT_EQ(vendor, "Silicon Labs");
    EXPECT_EQ(model, "CP210x UART Bridge");
}

}  // namespace
