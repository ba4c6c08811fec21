// The window under Xvfb: its callbacks driven the way the toolkit drives
// them, with the catalogue, the widgets, the log and the message boxes
// checked; connections and transfers against the simulated instrument.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/fl_draw.H>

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

}  // namespace
