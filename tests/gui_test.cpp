// The window under Xvfb: its callbacks driven the way the toolkit drives
// them, with the catalogue, the widgets, the log and the message boxes
// checked; connections and transfers against the simulated instrument.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catfile.h"
#include "catalogue/record.h"
#include "devlink/discovery_linux.h"
#include "devlink/serialports_linux.h"
#include "fake_sysfs.h"
#include "gui/gui.h"
#include "gui/platform.h"
#include "gui/worklog.h"
#include "sim/instrument.h"
#include "sim_process.h"
#include "test_util.h"

namespace {

struct Message {
    std::string title, text;
};
std::vector<Message> Messages;
// Runs once when a box is shown (the box is modal: the flow waits in it).
void (*OnMessage)(const Message&) = nullptr;

void RecordMessage(const char* title, const char* text) {
    Messages.push_back({title, text});
    if (OnMessage) OnMessage(Messages.back());
}

std::string Trimmed(const char* text) {
    std::string s = text;
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a);
}

class WindowEnv : public testing::Environment {
public:
    void SetUp() override {
        SetFonts(FIELD_FONT);
        BuildMainWindow();
        MainWindow->show();
        Fl::check();
    }
};
testing::Environment* const env = testing::AddGlobalTestEnvironment(new WindowEnv);

class Gui : public testing::Test {
protected:
    WorkDir dir;
    std::string old_cwd;
    void SetUp() override {
        char cwd[4096];
        old_cwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        MessageHook = RecordMessage;
        OnMessage = nullptr;
        Messages.clear();
        Port.Disconnect();
        std::memset(&Catalogue, 0, sizeof Catalogue);
        Catalogue.count = 100;
        CurrentRecord = 0;
        ManualPortNumber = 0;
        Identity = {0, 0, 0};
        WorkLog = WORKLOG_FIRST_LINE;
        PortModeChoice->value("АВТО");
        PortModeCallback(PortModeChoice, nullptr);
        CableList->clear();
        unsetenv("VIST_PORTS");
        setenv("VIST_PORTS_FILE", "/nonexistent/vist_ports", 1);
    }
    void TearDown() override {
        Port.Disconnect();
        SysfsRoot = "/";
        DiscoveryHwdb = UdevHwdbLookup;
        ChooseFileHook = nullptr;
        if (chdir(old_cwd.c_str()) != 0) ADD_FAILURE();
    }
    // Types `text` into `field` and leaves it, as the toolkit then calls.
    static void Enter(Fl_Input* field, const char* text) {
        field->value(text);
        field->do_callback();
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> t;
        for (const Message& m : Messages) t.push_back(m.title);
        return t;
    }
};

using Strings = std::vector<std::string>;

// --- Texts -------------------------------------------------------------------

TEST_F(Gui, AlignmentAndConversions) {
    EXPECT_STREQ(AlignRight11("100"), "        100");
    EXPECT_STREQ(AlignRight11(""), "           ");
    EXPECT_STREQ(AlignRight11("12345678901"), "12345678901");
    EXPECT_STREQ(AlignRight11("10000000000.00"), "10000000000.00");   // longer: whole
    EXPECT_EQ(std::string(AlignRight23("медь")), std::string(15, ' ') + "медь");
    EXPECT_STREQ(ToCP1251("медь"), "\xEC\xE5\xE4\xFC");
    EXPECT_STREQ(ToUTF8("\xEC\xE5\xE4\xFC"), "медь");
    ToCP1251("длинный текст, а затем короткий");
    EXPECT_STREQ(ToCP1251("ок"), "\xEE\xEA");
    EXPECT_STREQ(ToCP1251("a中b"), "a?b");
    std::string huge(5000, 'x');
    EXPECT_EQ(std::strlen(ToCP1251(huge.c_str())), 1023u);   // cut, never past the buffer
}

// --- Settings ------------------------------------------------------------------

TEST_F(Gui, RecordCountIsForcedIntoRange) {
    struct Case {
        const char* typed;
        const char* shown;
        uint32_t count;
    } cases[] = {{"1500", "        999", 999}, {"0", "          1", 1}, {"", "          1", 1},
                 {"-5", "        999", 999}, {"42", "         42", 42}, {"abc", "          1", 1}};
    for (const Case& c : cases) {
        Enter(RecordCountField, c.typed);
        EXPECT_STREQ(RecordCountField->value(), c.shown) << c.typed;
        EXPECT_EQ(Catalogue.count, c.count) << c.typed;
    }
}

TEST_F(Gui, PortModeAndManualNumber) {
    EXPECT_FALSE(PortNumberField->active());
    EXPECT_STREQ(PortNumberField->value(), "          0");
    PortModeChoice->value("РУЧН");
    PortModeChoice->do_callback();
    EXPECT_TRUE(PortNumberField->active());
    struct Case {
        const char* typed;
        const char* shown;
        uint32_t number;
    } cases[] = {{"300", "        256", 256}, {"0", "          1", 1}, {"-1", "        256", 256},
                 {"7", "          7", 7}};
    for (const Case& c : cases) {
        Enter(PortNumberField, c.typed);
        EXPECT_STREQ(PortNumberField->value(), c.shown) << c.typed;
        EXPECT_EQ(ManualPortNumber, c.number) << c.typed;
    }
    PortModeChoice->value("АВТО");
    PortModeChoice->do_callback();
    EXPECT_FALSE(PortNumberField->active());
    EXPECT_STREQ(PortNumberField->value(), "          0");
    PortModeChoice->value("РУЧН");
    PortModeChoice->do_callback();
    EXPECT_STREQ(PortNumberField->value(), "          7");   // the number given before
    // Text that is neither: the field is active but typed numbers are not taken.
    PortModeChoice->value("РУЧ");
    PortModeChoice->do_callback();
    EXPECT_TRUE(PortNumberField->active());
    Enter(PortNumberField, "12");
    EXPECT_STREQ(PortNumberField->value(), "12");
    EXPECT_EQ(ManualPortNumber, 7u);
}

TEST_F(Gui, RangeTexts) {
    const char* want[] = {"от    0.01 до   25.00", "от  0.0001 до 490.874", "от   1.000 до   6.999",
                          "от 0.00000 до 999.0000", "от 0.00000 до 0.99999", "от 0.00000 до 0.99999",
                          "от   1.000 до   2.000"};
    Fl_Output* fields[] = {DiameterRange, SectionRange, KuRange, RkmRange, RcuRange, RalRange, TwistRange};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(fields[i]->value(), want[i]) << i;
}

// --- Parameter panel ---------------------------------------------------------------

TEST_F(Gui, DiameterAndSectionFollowEachOther) {
    struct Case {
        Fl_Input* field;
        const char* typed;
        const char* diameter;
        const char* section;
        float stored_d, stored_s;
    } cases[] = {
        {DiameterField, "30", "25.00", "490.874", 25.0f, 490.874f},
        {DiameterField, "0", "0.01", "0.0001", 0.01f, 0.0001f},
        {DiameterField, "0.03", "0.03", "0.0007", 0.03f, 0.0007f},
        {DiameterField, "0.04", "0.04", "0.001", 0.04f, 0.001f},
        {DiameterField, "1.234", "1.23", "1.196", 1.23f, 1.196f},   // section from 1.234
        {DiameterField, "1.23", "1.23", "1.188", 1.23f, 1.188f},
        {SectionField, "1000", "25.00", "490.874", 25.0f, 490.874f},
        {SectionField, "1", "1.13", "1.000", 1.13f, 1.0f},
        {SectionField, "-1", "0.01", "0.0001", 0.01f, 0.0001f},
    };
    CurrentRecord = 3;
    for (const Case& c : cases) {
        Enter(c.field, c.typed);
        EXPECT_EQ(Trimmed(DiameterField->value()), c.diameter) << c.typed;
        EXPECT_EQ(Trimmed(SectionField->value()), c.section) << c.typed;
        EXPECT_EQ(std::strlen(DiameterField->value()), 11u);
        EXPECT_EQ(Catalogue.records[3].diameter, c.stored_d) << c.typed;
        EXPECT_EQ(Catalogue.records[3].section, c.stored_s) << c.typed;
    }
    EXPECT_EQ(Catalogue.records[0].diameter, 0.0f);   // only the current record changes
}

TEST_F(Gui, PlainParameters) {
    struct Case {
        Fl_Input* field;
        const char* typed;
        const char* shown;
        float CableRecord::*member;
        float stored;
    } cases[] = {
        {KuField, "abc", "1.000", &CableRecord::ku, 1.0f},
        {KuField, "7", "6.999", &CableRecord::ku, 6.999f},
        {KuField, "3", "3.000", &CableRecord::ku, 3.0f},
        {RkmField, "-5", "0.0000", &CableRecord::r_per_km, 0.0f},
        {RkmField, "1234", "999.0000", &CableRecord::r_per_km, 999.0f},
        {RkmField, "12.34567", "12.3457", &CableRecord::r_per_km, 12.3457f},
        {RcuField, "0.0175", "0.01750", &CableRecord::rcu, 0.0175f},
        {RalField, "2", "0.99999", &CableRecord::ral, 0.99999f},
        {TwistField, "2.5", "2.000", &CableRecord::twist, 2.0f},
        {TwistField, "1.23456", "1.235", &CableRecord::twist, 1.235f},
        {TwistField, "0", "1.000", &CableRecord::twist, 1.0f},
    };
    for (const Case& c : cases) {
        Enter(c.field, c.typed);
        EXPECT_EQ(Trimmed(c.field->value()), c.shown) << c.typed;
        EXPECT_EQ(Catalogue.records[0].*c.member, c.stored) << c.typed;
    }
}

TEST_F(Gui, MetalPickedOrTyped) {
    Catalogue.records[0].twist = 1.5f;
    struct Case {
        int entry;
        const char* stored;
        int send_index;
    } cases[] = {{5, "алюминий AM", 5}, {0, "медь", 0}, {4, "алюминий", 4}};
    for (const Case& c : cases) {
        MetalChoice->value(c.entry);
        MetalChoice->do_callback();
        EXPECT_EQ(Utf(Catalogue.records[0].metal), c.stored);
        EXPECT_EQ(MetalIndexPrefix(Catalogue.records[0].metal), c.send_index);
        EXPECT_EQ(std::string(MetalChoice->value()),
                  std::string(23 - std::strlen(c.stored), ' ') + c.stored);
    }
    EXPECT_EQ(Catalogue.records[0].twist, 1.5f);
    // Typed text: stored without the alignment blanks, and it does not grow.
    MetalChoice->value("латунь");
    for (int key = 0; key < 5; ++key) MetalChoice->do_callback();
    EXPECT_EQ(Utf(Catalogue.records[0].metal), "латунь");
    EXPECT_EQ(std::strlen(MetalChoice->value()), 23u);
    // A text longer than the field is cut safely; twist is untouched.
    MetalChoice->value("очень длинное название металла");
    MetalChoice->do_callback();
    EXPECT_EQ(std::strlen(Catalogue.records[0].metal), 11u);
    EXPECT_EQ(Catalogue.records[0].twist, 1.5f);
}

// Fills slots 0..n-1 with names "Кабель k" and distinct diameters.
void FillSlots(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        CableRecord& r = Catalogue.records[i];
        std::strcpy(r.name, Cp("Кабель " + std::to_string(i)).c_str());
        r.diameter = 1.0f + static_cast<float>(i);
        r.section = 2.0f;
        r.ku = 1.5f;
        r.r_per_km = 10.0f;
        r.rcu = 0.0175f;
        r.ral = 0.028f;
        std::strcpy(r.metal, MetalTable[0]);
        r.twist = 1.0f;
    }
    Catalogue.count = n;
}

TEST_F(Gui, ShowRecordAndFillCableList) {
    FillSlots(5);
    Catalogue.selection[3] = 1;
    FillCableList();
    EXPECT_EQ(CableList->size(), 5);
    EXPECT_TRUE(CableList->selected(1));
    EXPECT_FALSE(CableList->selected(4));
    EXPECT_EQ(Catalogue.selection[0], 1);   // what the list shows selected
    EXPECT_EQ(Catalogue.selection[3], 0);
    EXPECT_EQ(CurrentRecord, 0);
    EXPECT_STREQ(NameField->value(), "Кабель 0");
    EXPECT_STREQ(DiameterField->value(), "       1.00");
    EXPECT_STREQ(SectionField->value(), "      2.000");
    EXPECT_STREQ(RkmField->value(), "    10.0000");
    EXPECT_EQ(std::string(MetalChoice->value()), "       медь");   // 11 CP1251 characters
    // Values from the instrument are shown as they are, however long.
    Catalogue.records[2].diameter = 1e10f;
    ShowRecord(2);
    EXPECT_STREQ(DiameterField->value(), "10000000000.00");
}

// Clicks at `y` in the cable list with modifier `state`, as the mouse does.
void ClickAt(int y, int state) {
    Fl::check();   // the list lays its lines out when it draws
    int x = CableList->x() + 20;
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = x + MainWindow->x();
    Fl::e_y_root = y + MainWindow->y();
    Fl::e_state = state | FL_BUTTON1;
    Fl::e_keysym = FL_Button + 1;
    Fl::e_clicks = 0;
    Fl::e_is_click = 1;
    CableList->handle(FL_PUSH);
    Fl::e_state = state;
    CableList->handle(FL_RELEASE);
}

// Where list lines begin, found the way a user finds them: the first
// click that lands on line 2, and the first on line 3.  The list must hold
// 3 lines when this first runs.
struct LineGeometry {
    int line2 = 0, height = 0;
};
const LineGeometry& Lines() {
    static LineGeometry g;
    const int top = CableList->y() + Fl::box_dy(CableList->box());
    for (int dy = 1; g.height == 0 && dy < 80; ++dy) {
        ClickAt(top + dy, 0);
        if (CableList->value() == 2 && g.line2 == 0) g.line2 = top + dy;
        if (CableList->value() == 3) g.height = top + dy - g.line2;
    }
    return g;
}

// Clicks line `line` of the cable list with modifier `state`.
void ClickLine(int line, int state = 0) {
    const LineGeometry& g = Lines();
    ClickAt(g.line2 + (line - 2) * g.height + g.height / 2, state);
}

TEST_F(Gui, SelectionFlagsAndEditsFollowTheListAndThePanel) {
    FillSlots(6);
    FillCableList();
    ASSERT_GT(Lines().height, 0);
    FillCableList();
    ClickLine(2);
    ASSERT_EQ(CableList->value(), 2);
    ClickLine(5, FL_CTRL);
    EXPECT_EQ(std::vector<int>(Catalogue.selection, Catalogue.selection + 6),
              (std::vector<int>{0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(CurrentRecord, 4);
    EXPECT_STREQ(NameField->value(), "Кабель 4");
    // Ctrl-click a line above: the panel shows it, and edits go there.
    ClickLine(1, FL_CTRL);
    EXPECT_STREQ(NameField->value(), "Кабель 0");
    Enter(DiameterField, "7.5");
    EXPECT_EQ(Catalogue.records[0].diameter, 7.5f);
    EXPECT_EQ(Catalogue.records[4].diameter, 5.0f);
    // Renaming goes to the shown slot too, and the list keeps its selection.
    NameField->value("Новое имя");
    RenameCallback(RenameButton, nullptr);
    EXPECT_EQ(Utf(Catalogue.records[0].name), "Новое имя");
    EXPECT_STREQ(CableList->text(1), "Новое имя");
    for (int line = 1; line <= 6; ++line)
        EXPECT_EQ(CableList->selected(line) != 0, Catalogue.selection[line - 1] == 1) << line;
}

TEST_F(Gui, RenameCutsLongNamesAndListsRecordCountLines) {
    Catalogue.count = 100;
    std::string long_name(120, 'N');
    NameField->value(long_name.c_str());
    RenameCallback(RenameButton, nullptr);
    EXPECT_EQ(std::string(Catalogue.records[0].name), std::string(100, 'N'));
    EXPECT_EQ(std::string(NameField->value()), std::string(100, 'N'));
    EXPECT_EQ(CableList->size(), 100);
    EXPECT_STREQ(CableList->text(2), "");
    // Cyrillic: 100 CP1251 characters, 200 UTF-8 bytes.
    std::string cyr;
    for (int i = 0; i < 110; ++i) cyr += "Ж";
    NameField->value(cyr.c_str());
    RenameCallback(RenameButton, nullptr);
    EXPECT_EQ(std::strlen(Catalogue.records[0].name), 100u);
    EXPECT_EQ(std::strlen(NameField->value()), 200u);
}

TEST_F(Gui, ClickIntoAnEmptyListShowsNothingOutOfRange) {
    Catalogue.count = 0;
    FillCableList();
    CurrentRecord = 0;
    ClickLine(3);
    EXPECT_EQ(CurrentRecord, 0);
}

// --- Connecting ---------------------------------------------------------------------

// The hardware database of these tests.
bool TestHwdb(const char* modalias, std::string* vendor, std::string* model) {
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

class Connect : public Gui {
protected:
    FakeSys sys;
    void SetUp() override {
        Gui::SetUp();
        SysfsRoot = sys.root;
        DiscoveryHwdb = TestHwdb;
        sys.Builtin("ttyS0", 4);
        sys.Dir("/dev");
    }
    // A CP210x bridge whose node is the simulator's line.
    void Bridge(const std::string& tty, const std::string& port, const Sim& sim) {
        sys.Usb(tty, port, "10c4", "ea60", "CP2102 USB to UART Bridge Controller");
        sys.Link("/dev/" + tty, sim.line);
    }
    void Search() { COM_Search(SearchButton, nullptr); }
};

TEST_F(Connect, AutomaticSearchFindsAndIdentifiesTheInstrument) {
    Sim sim(dir, {"--serial", "1234", "--fw", "2.015", "--no-pace"});
    Bridge("ttyUSB0", "1-1", sim);
    OnMessage = [](const Message& m) {
        if (m.title == "ПОМОЩЬ") {
            EXPECT_FALSE(Port.IsOpen());   // opened only after the box
        }
    };
    Search();
    ASSERT_EQ(Titles(), (Strings{"ПОМОЩЬ", "ИНФОРМАЦИЯ"}));
    EXPECT_EQ(Messages[0].text, "Включите прибор\nПерейдите в режим \"Связь с ПЭВМ\"");
    EXPECT_EQ(Messages[1].text, "Установлена связь с прибором\nVistemar № 01234\nВерсия прошивки 2.015\n\n");
    EXPECT_STREQ(IdentityField->value(), " зав.№ 001234  версия 2.015");
    EXPECT_STREQ(PortField->value(), "COM2:   <Silicon Labs CP210x UART Bridge>");
    EXPECT_TRUE(Port.IsOpen());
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
    Search();
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text, "НЕ обнаружено подключенных приборов\nПодключите прибор");
    EXPECT_NE(WorkLog.find("Общее количество последовательных портов = 2\n"), std::string::npos);
    EXPECT_NE(WorkLog.find("Общее количество обнаруженных приборов = 0\n\n========== ОШИБКА\n"
                           "НЕ обнаружено подключенных приборов\nПодключите прибор\n"),
              std::string::npos);
    // Two bridges: nothing is opened, the field shows the second one.
    Bridge("ttyUSB1", "1-2", sim);
    Bridge("ttyUSB2", "1-3", sim);
    Messages.clear();
    Search();
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text, "Обнаружено приборов: 2\nПодключите только ОДИН прибор");
    EXPECT_STREQ(PortField->value(), "COM4:   <Silicon Labs CP210x UART Bridge>");
    EXPECT_FALSE(Port.IsOpen());
    EXPECT_NE(WorkLog.find("Обнаружено приборов: 2. Подключите только ОДИН прибор\n"), std::string::npos);
    EXPECT_TRUE(sim.Frames(1).empty());
}

TEST_F(Connect, MoreThanTwentyPortsAreAllListed) {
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
    setenv("VIST_PORTS", ("COM7=" + sim.line).c_str(), 1);
    PortList = {{99, "sentinel"}};
    PortModeChoice->value("РУЧН");
    PortModeChoice->do_callback();
    Enter(PortNumberField, "7");
    Search();
    ASSERT_EQ(Titles(), (Strings{"ПОМОЩЬ", "ИНФОРМАЦИЯ"}));
    EXPECT_EQ(PortList.size(), 1u);   // no discovery in manual mode
    EXPECT_STREQ(PortField->value(), "COM7:   <Выбран ручным методом определения номера>");
    EXPECT_NE(WorkLog.find("\n========== Выбран ручной метод определения номера COM-порта\n"
                           "\n========== ПОМОЩЬ\nВключите прибор\nПерейдите в режим \"Связь с ПЭВМ\"\n"),
              std::string::npos);
    EXPECT_STREQ(IdentityField->value(), " зав.№ 000077  версия 2.015");
    // A number no port answers to: a plain message, the old port closed.
    Enter(PortNumberField, "8");
    Messages.clear();
    Search();
    ASSERT_EQ(Titles(), (Strings{"ПОМОЩЬ", "ОШИБКА"}));
    EXPECT_EQ(Messages[1].text.rfind("Порт COM8:\nCOM8 - ", 0), 0u) << Messages[1].text;
    EXPECT_FALSE(Port.IsOpen());
    EXPECT_NE(WorkLog.find("\n========== ОШИБКА\nПорт COM8: "), std::string::npos);
}

TEST_F(Connect, SilentInstrumentLeavesThePortOpen) {
    Sim sim(dir, {"--silent-open", "--no-pace"});
    Bridge("ttyUSB0", "1-1", sim);
    IdentityField->value(" зав.№ 000555  версия 1.001");
    Search();
    ASSERT_EQ(Titles(), (Strings{"ПОМОЩЬ", "ОШИБКА"}));
    EXPECT_EQ(Messages[1].text, "COM_Handeshake(): return (1)\n");
    EXPECT_TRUE(Port.IsOpen());
    EXPECT_STREQ(IdentityField->value(), " зав.№ 000555  версия 1.001");
    EXPECT_EQ(sim.Frames(2), Strings{"23 23 1B FF 00 00 60"});   // no CMD_CONTINUE
    EXPECT_NE(WorkLog.find("\n========== ОШИБКА\nCOM_Handeshake(): return (1)\n"), std::string::npos);
}

// --- Receive, save, load and send --------------------------------------------------------

// The simulator's built-in records, copied out before the window's
// catalogue is used again.
std::vector<CableRecord> BuiltinRecords(uint32_t n) {
    FillBuiltinCatalogue(CATALOGUE_SLOTS);
    std::vector<CableRecord> out(Catalogue.records, Catalogue.records + n);
    std::memset(&Catalogue, 0, sizeof Catalogue);
    return out;
}

std::string FileFor(const std::vector<CableRecord>& records) {
    static char line[CATLINE_MAX];
    std::string s(line, FormatHeader(line, sizeof line));
    s += "\r\n";
    for (const CableRecord& r : records) s += std::string(line, FormatRecordLine(line, sizeof line, r)) + "\r\n";
    return s;
}

class Transfer : public Gui {
protected:
    // Opens the simulator's line through the manual port and identifies it.
    void ConnectTo(const Sim& sim) {
        setenv("VIST_PORTS", ("COM9=" + sim.line).c_str(), 1);
        PortModeChoice->value("РУЧН");
        PortModeChoice->do_callback();
        Enter(PortNumberField, "9");
        COM_Search(SearchButton, nullptr);
        ASSERT_TRUE(Port.IsOpen());
        Messages.clear();
    }
    // Old contents, to see what a flow leaves alone.
    void MarkSlots(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) std::strcpy(Catalogue.records[i].name, ("old" + std::to_string(i)).c_str());
    }
};

TEST_F(Transfer, ReceiveFillsTheCatalogueAndTheFile) {
    std::vector<CableRecord> want = BuiltinRecords(5);
    Sim sim(dir, {"--serial", "1234"});
    ConnectTo(sim);
    Enter(RecordCountField, "5");
    ReceiveCallback(ReceiveButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    EXPECT_EQ(Messages[0].text, "Прочитано из прибора 5 записей\n");
    EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.txt"), FileFor(want));
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(std::memcmp(&Catalogue.records[i], &want[i], sizeof want[i]), 0) << i;
    EXPECT_EQ(CableList->size(), 5);
    EXPECT_TRUE(CableList->selected(1));
    EXPECT_EQ(Catalogue.selection[0], 1);
    EXPECT_EQ(ReceiveProgress->value(), 5.0f);
    EXPECT_EQ(ReceiveProgress->maximum(), 5.0f);
    Strings frames = sim.Frames(8);
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[2], "23 23 1B FF 00 05 01 00 00 00 05 6B");
    EXPECT_NE(WorkLog.find("\n========== ИНФОРМАЦИЯ\nПрочитано из прибора 5 записей\n"), std::string::npos);
    EXPECT_TRUE(ReceiveButton->active());   // usable again afterwards
}

TEST_F(Transfer, DamagedSecondRecordOfFive) {
    std::vector<CableRecord> want = BuiltinRecords(1);
    Sim sim(dir, {"--bad-record", "1"});
    ConnectTo(sim);
    Catalogue.count = 5;
    MarkSlots(5);
    ReceiveCallback(ReceiveButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ОШИБКА", "ОШИБКА"}));
    EXPECT_EQ(Messages[0].text.rfind("Запись 001 - КС НЕ совпадают:\nКСp=0x", 0), 0u);
    EXPECT_NE(Messages[0].text.find("\nполучено в посылке 638 байт\n"), std::string::npos);
    EXPECT_EQ(Messages[1].text, "Повторите сеанс Vistemar<-->ПК\n");
    EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.txt"), FileFor(want));
    EXPECT_STREQ(Catalogue.records[0].name, want[0].name);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(std::string(Catalogue.records[i].name), "old" + std::to_string(i));
    EXPECT_EQ(CableList->size(), 5);
    EXPECT_EQ(sim.Frames(5).size(), 4u);   // the damaged record is not acknowledged
}

TEST_F(Transfer, SilentInstrumentAndNoPort) {
    // No port: nothing is touched, the earlier file included.
    Spit(dir / "From_Vistemar_N_000000.txt", "earlier");
    ReceiveCallback(ReceiveButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text, "Прибор не подключен\nСначала выполните \"Поиск...\"");
    EXPECT_EQ(Slurp(dir / "From_Vistemar_N_000000.txt"), "earlier");
    SendCallback(SendButton, nullptr);
    EXPECT_EQ(Titles(), (Strings{"ОШИБКА", "ОШИБКА"}));
    // A silent instrument: the no-answer box, a file with the header only.
    Sim sim(dir, {"--silent-from", "0"});
    ConnectTo(sim);
    Catalogue.count = 3;
    ReceiveCallback(ReceiveButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text, "Нет ответа от прибора\nПовторите сеанс Vistemar<-->ПК\n");
    EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.txt"), FileFor({}));
    EXPECT_NE(WorkLog.find("Нет ответа от прибора\nПовторить сеанс 'Vistemar<-->ПК'\n"), std::string::npos);
}

TEST_F(Transfer, PortFailureMidTransferIsToldAndTheProgramGoesOn) {
    Sim sim(dir, {"--hangup-at", "2"});
    ConnectTo(sim);
    Catalogue.count = 4;
    ReceiveCallback(ReceiveButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text.rfind("Порт COM9 (" + sim.line + "):\n", 0), 0u) << Messages[0].text;
    EXPECT_FALSE(Port.IsOpen());
    EXPECT_EQ(Lines(Slurp(dir / "From_Vistemar_N_001234.txt")).size(), 3u);   // what arrived
    EXPECT_TRUE(SendButton->active());
}

TEST_F(Transfer, SaveWritesTheSelectedLinesUnderAFreeName) {
    FillSlots(5);
    Catalogue.selection[1] = Catalogue.selection[3] = 1;
    Identity.serial = 1234;
    SaveCallback(SaveButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    std::string text = Messages[0].text;
    const std::string head = "Сохранено записей: 2\nв файле: ";
    ASSERT_EQ(text.rfind(head, 0), 0u);
    std::string name = text.substr(head.size(), text.size() - head.size() - 1);
    EXPECT_EQ(text.back(), ' ');
    EXPECT_EQ(name.rfind("From_Vistemar_N_001234_", 0), 0u);
    std::vector<CableRecord> want = {Catalogue.records[1], Catalogue.records[3]};
    EXPECT_EQ(Slurp(dir / name), FileFor(want));
    // The same second again: a new name, the first file kept.
    Spit(dir / name, "keep");
    SaveCallback(SaveButton, nullptr);
    std::string second = Messages.back().text.substr(head.size());
    EXPECT_NE(second.find("_2.txt"), std::string::npos) << second;
    EXPECT_EQ(Slurp(dir / name), "keep");
}

TEST_F(Transfer, LoadFiles) {
    struct Case {
        std::string file;
        uint32_t count;
        const char* first_name;
        Strings titles;
    } cases[] = {
        {FileFor(BuiltinRecords(12)), 12, nullptr, {}},
        {FileFor({}), 0, nullptr, {}},
        {FileFor({}) + Cp("2,5 мм\t1,5\t1\t1\t1\t0\t0\tмедь\t1\r\n"), 1, "2.5 мм", {}},
        {FileFor({}) + "short\t1\r\n", 1, "short", {"ОШИБКА"}},
    };
    for (const Case& c : cases) {
        Messages.clear();
        Spit(dir / "load.txt", c.file);
        static std::string path;
        path = dir / "load.txt";
        ChooseFileHook = [] { return path; };
        LoadCallback(LoadButton, nullptr);
        EXPECT_EQ(Titles(), c.titles);
        EXPECT_EQ(Catalogue.count, c.count);
        EXPECT_EQ(Trimmed(RecordCountField->value()), std::to_string(c.count));
        EXPECT_EQ(CableList->size(), static_cast<int>(c.count));
        if (c.first_name) {
            EXPECT_STREQ(NameField->value(), c.first_name);
        }
    }
    // More lines than slots: the first 999, and a message says how many were left out.
    std::string big = FileFor({});
    for (int i = 0; i < 1005; ++i) big += "n" + std::to_string(i) + "\t1\t1\t1\t1\t0\t0\tx\t1\r\n";
    Spit(dir / "load.txt", big);
    Messages.clear();
    LoadCallback(LoadButton, nullptr);
    EXPECT_EQ(Catalogue.count, 999u);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_NE(Messages[0].text.find("(больше 999): 6"), std::string::npos) << Messages[0].text;
    // A file that cannot be opened is told in the window; cancelling changes nothing.
    ChooseFileHook = [] { return std::string("/nonexistent/catalogue.txt"); };
    Messages.clear();
    LoadCallback(LoadButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_NE(Messages[0].text.find("файл не может быть использован"), std::string::npos);
    EXPECT_EQ(Catalogue.count, 999u);
    ChooseFileHook = [] { return std::string(); };
    Messages.clear();
    LoadCallback(LoadButton, nullptr);
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Catalogue.count, 999u);
}

TEST_F(Transfer, SendWritesEverySlotAndPadsTheNames) {
    Sim sim(dir, {"--count", "10"});
    ConnectTo(sim);
    FillSlots(3);
    std::strcpy(Catalogue.records[2].metal, MetalTable[4]);   // "алюминий": byte 04
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    EXPECT_EQ(Messages[0].text, "Записано в прибор 3 записей\n");
    Strings frames = sim.Frames(5);
    ASSERT_EQ(frames.size(), 5u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frames[2 + i].substr(0, 26), "23 23 1B FF 00 85 02 00 0" + std::to_string(i));
    EXPECT_EQ(frames[4].substr(134 * 3, 2), "04");
    EXPECT_EQ(std::strlen(Catalogue.records[0].name), 100u);   // padded in the slot
    EXPECT_EQ(SendProgress->value(), 3.0f);
    // What the instrument now holds is what the window holds.
    std::vector<CableRecord> window(Catalogue.records, Catalogue.records + 3);
    LoadCatalogueFile(sim.save.c_str());
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(Catalogue.records[i].name, window[i].name);
        EXPECT_EQ(Catalogue.records[i].diameter, window[i].diameter);
        EXPECT_STREQ(Catalogue.records[i].metal, window[i].metal);
    }
}

TEST_F(Transfer, SendStopsAtADamagedOrMissingReply) {
    struct Case {
        std::vector<std::string> fault;
        Strings titles;
        const char* first;
        const char* info;
    } cases[] = {
        {{"--bad-write-reply", "2"}, {"ОШИБКА", "ОШИБКА", "ИНФОРМАЦИЯ"}, "Запись 002 - КС НЕ совпадают:",
         "Записано в прибор 2 записей\n"},
        {{"--silent-from", "0"}, {"ОШИБКА", "ИНФОРМАЦИЯ"}, "Нет ответа от прибора", "Записано в прибор 0 записей\n"},
    };
    for (const Case& c : cases) {
        Sim sim(dir, c.fault);
        ConnectTo(sim);
        FillSlots(4);
        SendCallback(SendButton, nullptr);
        ASSERT_EQ(Titles(), c.titles);
        EXPECT_EQ(Messages[0].text.rfind(c.first, 0), 0u);
        EXPECT_EQ(Messages.back().text, c.info);
        Port.Disconnect();
    }
}

TEST_F(Transfer, StrayBytesAreLoggedAndToldOnceTheFlowEnds) {
    // A copy of the start of record 1's frame after it, and of the header
    // of write 2's reply: each run still carries every record.
    std::vector<CableRecord> want = BuiltinRecords(3);
    {
        Sim sim(dir, {"--extra-after", "1:10", "--extra-gap", "20"});
        ConnectTo(sim);
        Enter(RecordCountField, "3");
        ReceiveCallback(ReceiveButton, nullptr);
        ASSERT_EQ(Titles(), (Strings{"ИНФОРМАЦИЯ", "ОШИБКА"}));
        EXPECT_EQ(Messages[1].text, "Ответов с лишними байтами: 1\nПодробности - в протоколе\n");
        EXPECT_NE(WorkLog.find("\n========== ОШИБКА\nЗапись 002: байты вне кадра ответа: перед кадром 10 0x23 0x23"),
                  std::string::npos)
            << WorkLog;
        EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.txt"), FileFor(want));
        Port.Disconnect();
    }
    Messages.clear();
    Sim sim(dir, {"--extra-after", "2:6", "--extra-gap", "20"});
    ConnectTo(sim);
    FillSlots(4);
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ОШИБКА", "ИНФОРМАЦИЯ"}));
    EXPECT_EQ(Messages[1].text, "Записано в прибор 4 записей\n");
    EXPECT_NE(WorkLog.find("Запись 003: байты вне кадра ответа: перед кадром 6 0x23 0x23 0x1B 0xFF 0x00 0x03;"),
              std::string::npos);
}

TEST_F(Transfer, UnknownMetalIsRefusedBeforeAnythingIsSent) {
    Sim sim(dir, {});
    ConnectTo(sim);
    FillSlots(3);
    std::strcpy(Catalogue.records[1].metal, Cp("латунь").c_str());
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text.rfind("Запись 001: металл 'латунь' не из списка", 0), 0u);
    EXPECT_EQ(sim.Frames(3).size(), 2u);
}

// Runs during the per-record event handling of a transfer.
void TryToInterfere(void*) {
    EXPECT_TRUE(TransferRunning);
    for (Fl_Widget* w : {static_cast<Fl_Widget*>(SearchButton), static_cast<Fl_Widget*>(EndButton),
                         static_cast<Fl_Widget*>(ReceiveButton), static_cast<Fl_Widget*>(SaveButton),
                         static_cast<Fl_Widget*>(LoadButton), static_cast<Fl_Widget*>(SendButton)})
        EXPECT_FALSE(w->active_r()) << w->label();
    ReceiveCallback(ReceiveButton, nullptr);   // refused while the first runs
    SendCallback(SendButton, nullptr);
}

TEST_F(Transfer, NothingElseStartsDuringATransfer) {
    Sim sim(dir, {});
    ConnectTo(sim);
    Catalogue.count = 3;
    Fl::add_timeout(0.0, TryToInterfere);
    ReceiveCallback(ReceiveButton, nullptr);
    EXPECT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    Strings frames = sim.Frames(6);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "23 23 1B FF 00 05 01 00 00 00 03 69"), 1);
    EXPECT_EQ(frames.size(), 6u);   // one request, three acknowledgements
    EXPECT_TRUE(LoadButton->active());
}

}  // namespace
