// Connecting: the automatic and manual port search against the simulated
// instrument, and what the window tells when none or several answer.

#include "gui_fixture.h"

namespace {

// --- Connecting ---------------------------------------------------------------------

// The hardware database of these tests.
bool TestHwdb(const char* modalias, std::string* vendor, std::string* model) {
    // The keys use upper-case hex digits while the fake device gives 10c4 and ea60, so a match
    // needs the modalias in upper case. For a device not named here the result is false and both
    // strings stay untouched.
    if (std::string(modalias) == "usb:v10C4pEA60") {
        *vendor = "Silicon Labs";
        *model = "CP210x UART Bridge";
        return true;
    }
    if (std::string(modalias) == "usb:v0403p6001") {
        *vendor = "Future Technology Devices International, Ltd";
        *model = "FT232 Serial (UART) IC";
        return true;
    }
    return false;
}

// Each test starts with one built-in port, ttyS0, listed as COM1; USB ports that a test adds
// follow from COM2 on. The search reads this fake tree, so its results do not depend on the
// machine's own ports.
class Connect : public Gui {
protected:
    FakeSys sys;
    void SetUp() override {
        // The base set-up runs first, so nothing it sets can replace the two redirections below.
        Gui::SetUp();
        SysfsRoot = sys.root;
        DiscoveryHwdb = TestHwdb;
        sys.Builtin("ttyS0", 4);
        sys.Dir("/dev");
    }
    // A CP210x bridge whose node is the simulator's line.
    void Bridge(const std::string& tty, const std::string& port, const Sim& sim) {
        // The product text given here differs from the name in TestHwdb. The tests expect the
        // database's "Silicon Labs CP210x UART Bridge" in the window and the log, so that name
        // takes precedence.
        sys.Usb(tty, port, "10c4", "ea60", "CP2102 USB to UART Bridge Controller");
        sys.Link("/dev/" + tty, sim.line);
    }
    // The button's callback is called directly and returns when the search is over, so a test can
    // read boxes, fields and log right after it.
    void Search() { COM_Search(SearchButton, nullptr); }
};

TEST_F(Connect, AutomaticSearchFindsAndIdentifiesTheInstrument) {
    Sim sim(dir, {"--serial", "1234", "--fw", "2.015", "--no-pace"});
    Bridge("ttyUSB0", "1-1", sim);
    // This runs while a box is being shown and so sees the port's state at that moment; after
    // Search the port is open and the order could no longer be told.
    OnMessage = [](const Message& m) {
        if (m.title == "ПОМОЩЬ") {
            EXPECT_FALSE(Port.IsOpen());   // opened only after the box
        }
    };
    Search();
    ASSERT_EQ(Titles(), (Strings{"ПОМОЩЬ", "ИНФОРМАЦИЯ"}));
    EXPECT_EQ(Messages[0].text, "Включите прибор\nПерейдите в режим \"Связь с ПЭВМ\"");
    // The box pads the serial to five digits and the field below to six: 1234 becomes 01234 and
    // 001234.
    EXPECT_EQ(Messages[1].text, "Установлена связь с прибором\nVistemar № 01234\nВерсия прошивки 2.015\n\n");
    EXPECT_STREQ(IdentityField->value(), " зав.№ 001234  версия 2.015");
    EXPECT_STREQ(PortField->value(), "COM2:   <Silicon Labs CP210x UART Bridge>");
    EXPECT_TRUE(Port.IsOpen());
    // The log is compared whole, so an extra, missing or reordered entry fails. The help entry
    // puts into one sentence what the box shows on two lines.
    EXPECT_EQ(WorkLog, std::string(WORKLOG_FIRST_LINE) +
                           "\n========== Полный список последовательных портов\n"
                           "COM1:   <ttyS0>\n"
                           "COM2:   <Silicon Labs CP210x UART Bridge>\n"
                           "Общее количество последовательных портов = 2\n\n"
                           "========== Cписок обнаруженных приборов\n"
                           "COM2:   <Silicon Labs CP210x UART Bridge>\n"
                           "Общее количество обнаруженных приборов = 1\n"
                           "\n========== Есть прибор! На COM2 обнаружен прибор\n"
                           "\n========== ПОМОЩЬ\nВключите прибор и перейдите в режим \"Связь с ПЭВМ\"\n"
                           "\n========== ИНФОРМАЦИЯ\nУстановлена связь с прибором\nVistemar № 01234\n"
                           "Версия прошивки 2.015\n\n");
    // Connecting takes two frames: the opening one and, once that is answered, the one that asks
    // for the identification.
    EXPECT_EQ(sim.Frames(2), (Strings{"23 23 1B FF 00 00 60", "23 23 1B FF 00 01 00 61"}));
    // The log tab shows the whole log.
    char* shown = LogBuffer->text();   // a copy the caller frees
    EXPECT_EQ(std::string(shown), WorkLog);
    free(shown);
    // "Конец связи" resets both fields and closes the port.
    COM_EndSession(EndButton, nullptr);
    EXPECT_STREQ(PortField->value(), "");
    EXPECT_STREQ(IdentityField->value(), " зав.№ 000000  версия 0.000");
    EXPECT_FALSE(Port.IsOpen());
    EXPECT_EQ(Identity.serial, 1234u);   // kept for the file names
}

TEST_F(Connect, NoneOrSeveralInstruments) {
    Sim sim(dir, {"--no-pace"});
    // Only a lower-case "cp210x" in a product text: not an instrument.
    sys.Usb("ttyUSB0", "1-1", "1234", "5678", "generic cp210x clone");
    // The built-in port and the clone make two ports in the list, yet neither counts as an
    // instrument, so the error comes without the help box before it.
    Search();
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text, "НЕ обнаружено подключенных приборов\nПодключите прибор");
    EXPECT_NE(WorkLog.find("Общее количество последовательных портов = 2\n"), std::string::npos);
    EXPECT_NE(WorkLog.find("Общее количество обнаруженных приборов = 0\n\n========== ОШИБКА\n"
                           "НЕ обнаружено подключенных приборов\nПодключите прибор\n"),
              std::string::npos);
    // Two bridges: nothing is opened, the field shows the second one.
    Bridge("ttyUSB1", "1-2", sim);
    // With ttyS0 and the clone as COM1 and COM2, the two bridges become COM3 and COM4.
    Bridge("ttyUSB2", "1-3", sim);
    // Messages keeps the boxes of earlier searches, so the first error has to go before Titles is
    // compared again.
    Messages.clear();
    Search();
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text, "Обнаружено приборов: 2\nПодключите только ОДИН прибор");
    EXPECT_STREQ(PortField->value(), "COM4:   <Silicon Labs CP210x UART Bridge>");
    EXPECT_FALSE(Port.IsOpen());
    EXPECT_NE(WorkLog.find("Обнаружено приборов: 2. Подключите только ОДИН прибор\n"), std::string::npos);
    // Both bridges lead to this simulator, so an empty list shows that neither was addressed.
    EXPECT_TRUE(sim.Frames(1).empty());
}

TEST_F(Connect, MoreThanTwentyPortsAreAllListed) {
    // With ttyS0 as COM1, the 25 USB ports run from COM2 to COM26. The last name and the total of
    // 26 together show that neither the list nor the numbering stops at twenty.
    for (int i = 0; i < 25; ++i)
        sys.Usb("ttyUSB" + std::to_string(i), "1-" + std::to_string(i + 1), "0403", "6001", "FT232R");
    Search();
    EXPECT_NE(WorkLog.find("COM26:   <Future Technology Devices International, Ltd FT232 Serial (UART) IC>\n"),
              std::string::npos);
    EXPECT_NE(WorkLog.find("Общее количество последовательных портов = 26\n"), std::string::npos);
    EXPECT_EQ(Titles(), Strings{"ОШИБКА"});
}

TEST_F(Connect, ManualPortAndItsFailures) {
    Sim sim(dir, {"--no-pace", "--serial", "77"});
    // COM10: a line another program holds (the lock our programs take).
    WorkDir held_dir;
    Sim held(held_dir, {"--no-pace"});
    // The holder keeps the line until the test ends, so COM10 is busy at its attempt below. It is
    // declared after the simulator and is therefore destroyed before it.
    TTY holder;
    holder.Connect(held.line.c_str(), 115200, TTY_QUEUE_GUI);
    // COM7 is a working line, COM9 a path that does not exist and COM10 the held line. COM8 is
    // left out, which makes it the unknown port. The final 1 replaces a value already in the
    // environment.
    setenv("VIST_PORTS",
           ("COM7=" + sim.line + " COM9=/nonexistent/ttyUSB9 COM10=" + held.line).c_str(), 1);
    PortList = {{99, "sentinel"}};
    PortModeChoice->value("РУЧН");
    // Setting an FLTK widget's value from code does not run its callback, so it is called by hand
    // to make the mode take effect.
    PortModeChoice->do_callback();
    Enter(PortNumberField, "7");
    Search();
    ASSERT_EQ(Titles(), (Strings{"ПОМОЩЬ", "ИНФОРМАЦИЯ"}));
    EXPECT_EQ(PortList.size(), 1u);   // no discovery in manual mode
    EXPECT_STREQ(PortField->value(), "COM7:   <Выбран ручным методом определения номера>");
    // The manual search logs its help on two lines, unlike the single sentence of the automatic
    // one.
    EXPECT_NE(WorkLog.find("\n========== Выбран ручной метод определения номера COM-порта\n"
                           "\n========== ПОМОЩЬ\nВключите прибор\nПерейдите в режим \"Связь с ПЭВМ\"\n"),
              std::string::npos);
    EXPECT_STREQ(IdentityField->value(), " зав.№ 000077  версия 2.015");
    // A port that cannot be had: the box says what to do in the window's
    // terms, the log keeps the detail, and the session fields are cleared
    // as "Конец связи" clears them.
    struct Case {
        // The box text is what the user sees; the detail stands only in the log. Number 8 has no
        // line assigned, 9 leads to a missing file and 10 meets the lock.
        const char* number;
        std::string box;
        std::string detail;
    } cases[] = {
        {"8",
         "COM8 - такого порта нет.\nПодключите прибор или выберите другой\nномер на вкладке "
         "\"Настройки\" и повторите \"Поиск...\"\nСвязь с прибором закрыта",
         "\nПорт COM8: COM8 - такого последовательного порта нет (подключите прибор или задайте "
         "COM8=/dev/... в файле /nonexistent/vist_ports или в VIST_PORTS)\n"},
        {"9",
         "Порт COM9 (/nonexistent/ttyUSB9) не найден: прибор не подключён.\nПодключите кабель "
         "прибора к компьютеру\nЗатем повторите \"Поиск...\"\nСвязь с прибором закрыта",
         "\nПорт COM9 (/nonexistent/ttyUSB9): No such file or directory\n"},
        {"10",
         "Порт COM10 (" + held.line + ") занят другой программой: vist_sim (pid " +
             std::to_string(held.pid) + ").\nЗакройте её\nЗатем повторите \"Поиск...\"\n"
             "Связь с прибором закрыта",
         "\nПорт COM10 (" + held.line + "): Device or resource busy\n"},
    };
    for (const Case& c : cases) {
        // Each case first connects through COM7, so the port is open and both fields are filled
        // when the failure comes. Otherwise the checks for a closed port and cleared fields would
        // pass without anything being cleared.
        Enter(PortNumberField, "7");
        Search();
        ASSERT_TRUE(Port.IsOpen());
        Enter(PortNumberField, c.number);
        Messages.clear();
        Search();
        ASSERT_EQ(Titles(), (Strings{"ПОМОЩЬ", "ОШИБКА"})) << c.number;
        // The help box comes before the port is tried, so the failure is the second message.
        EXPECT_EQ(Messages[1].text, c.box);
        EXPECT_FALSE(Port.IsOpen());
        EXPECT_STREQ(PortField->value(), "");
        EXPECT_STREQ(IdentityField->value(), " зав.№ 000000  версия 0.000");
        // Heading, box text and detail are searched as one string, so the detail must follow the
        // box text directly in the same entry.
        EXPECT_NE(WorkLog.find(std::string("\n========== ОШИБКА\n") + c.box + c.detail), std::string::npos)
            << WorkLog;
    }
}

TEST_F(Connect, ManualModeWithoutANumberPointsToTheSettings) {
    PortModeChoice->value("РУЧН");
    PortModeChoice->do_callback();
    // No number was entered, and the log names the port tried as COM0, outside the accepted COM1
    // to COM256. The box leaves that name out and points to the tab where a number is chosen.
    Search();
    ASSERT_EQ(Titles(), (Strings{"ПОМОЩЬ", "ОШИБКА"}));
    EXPECT_EQ(Messages[1].text,
              "Номер COM-порта не выбран.\nВыберите номер на вкладке \"Настройки\"\n"
              "и повторите \"Поиск...\"\nСвязь с прибором закрыта");
    EXPECT_STREQ(PortField->value(), "");
    EXPECT_NE(WorkLog.find("Порт COM0: 'COM0' - не имя последовательного порта: укажите COM1-COM256\n"),
              std::string::npos);
}

// No reply to the opening frame is result 1 (nothing more is sent), none
// to the identification frame result 2; either way the port stays open and
// the identity field as it was.
TEST_F(Connect, SilentInstrumentLeavesThePortOpen) {
    struct Case {
        // The fault is passed to the simulator as an option, and frames lists what it has received
        // when the search gives up: one frame for result 1, two for result 2.
        const char* fault;
        const char* box;
        Strings frames;
    } const cases[] = {
        {"--silent-open", "COM_Handeshake(): return (1)\n", {"23 23 1B FF 00 00 60"}},
        {"--silent-ident", "COM_Handeshake(): return (2)\n", {"23 23 1B FF 00 00 60", "23 23 1B FF 00 01 00 61"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each pass has its own directory and simulator, so frames from the first pass cannot turn
        // up in the second.
        WorkDir logs;
        Sim sim(logs, {c.fault, "--no-pace"});
        // The loop variable is a reference, so its address equals the array's start in the first
        // pass only. With a copy this test would never be true and the bridge would not be
        // created.
        if (&c == cases) {
            Bridge("ttyUSB0", "1-1", sim);
        } else {   // the same bridge, now on this simulator's line
            // The old link still names the first pass's line, and a symbolic link cannot be
            // created over an existing name, so it is removed first.
            unlink((sys.root + "/dev/ttyUSB0").c_str());
            sys.Link("/dev/ttyUSB0", sim.line);
        }
        // This identity is set by hand and differs from the zeros of a cleared field, so either a
        // reset or a newly read identity would show as a change.
        IdentityField->value(" зав.№ 000555  версия 1.001");
        Messages.clear();
        WorkLog = WORKLOG_FIRST_LINE;
        Search();
        ASSERT_EQ(Titles(), (Strings{"ПОМОЩЬ", "ОШИБКА"}));
        EXPECT_EQ(Messages[1].text, c.box);
        EXPECT_TRUE(Port.IsOpen());
        EXPECT_STREQ(IdentityField->value(), " зав.№ 000555  версия 1.001");
        // One frame more than expected is asked for, so a further frame sent after the missing
        // reply would appear in the list and fail the comparison.
        EXPECT_EQ(sim.Frames(c.frames.size() + 1), c.frames);
        EXPECT_NE(WorkLog.find(std::string("\n========== ОШИБКА\n") + c.box), std::string::npos);
        // The port is still open on this pass's line. Closing it here means that the next pass's
        // IsOpen check tells of its own search.
        Port.Disconnect();
    }
}

}  // namespace
