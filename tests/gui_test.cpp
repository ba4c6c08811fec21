// The window under Xvfb: its callbacks driven the way the toolkit drives
// them, with the catalogue, the widgets, the log and the message boxes
// checked; connections and transfers against the simulated instrument.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catfile.h"
#include "catalogue/record.h"
#include "catalogue/transfer_engine.h"
#include "devlink/discovery_linux.h"
#include "devlink/serialports_linux.h"
#include "devlink/trace.h"
#include "fake_sysfs.h"
#include "gui/callbacks.h"
#include "gui/catalogue_state.h"
#include "gui/platform.h"
#include "gui/preview.h"
#include "gui/send_options.h"
#include "gui/session.h"
#include "gui/settings.h"
#include "gui/undo.h"
#include "gui/widgets.h"
#include "gui/window.h"
#include "gui/worklog.h"
#include "sim/instrument.h"
#include "sim_process.h"
#include "test_record.h"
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

// Questions are recorded like boxes and answered with Answer.
bool Answer = false;
bool RecordQuestion(const char* title, const char* text) {
    Messages.push_back({title, text});
    return Answer;
}

// The widget labelled `label` in `g` or in a group within it, or null.
// The window keeps no handle to its frames and pages.
Fl_Widget* Labelled(Fl_Group* g, const char* label) {
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* w = g->child(i);
        if (w->label() && std::strcmp(w->label(), label) == 0) return w;
        Fl_Group* inner = w->as_group();
        if (Fl_Widget* found = inner ? Labelled(inner, label) : nullptr) return found;
    }
    return nullptr;
}
Fl_Group* LabelledGroup(const char* label) {
    Fl_Widget* w = Labelled(MainWindow, label);
    return w ? w->as_group() : nullptr;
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
        QuestionHook = RecordQuestion;
        Answer = false;
        OnMessage = nullptr;
        Messages.clear();
        ResetSession();
        StartCatalogue(100);
        ResetSettings();
        WorkLog = WORKLOG_FIRST_LINE;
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
    EXPECT_EQ(AlignRight11("100"), "        100");
    EXPECT_EQ(AlignRight11(""), "           ");
    EXPECT_EQ(AlignRight11("12345678901"), "12345678901");
    EXPECT_EQ(AlignRight11("10000000000.00"), "10000000000.00");   // longer: whole
    EXPECT_EQ(AlignRight23("медь"), std::string(15, ' ') + "медь");
    EXPECT_EQ(ToCP1251("медь"), "\xEC\xE5\xE4\xFC");
    EXPECT_EQ(ToUTF8("\xEC\xE5\xE4\xFC"), "медь");
    ToCP1251("длинный текст, а затем короткий");
    EXPECT_EQ(ToCP1251("ок"), "\xEE\xEA");
    EXPECT_EQ(ToCP1251("a中b"), "a?b");
    std::string huge(5000, 'x');
    EXPECT_EQ(ToCP1251(huge.c_str()).size(), 1023u);   // cut, never past the buffer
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
    Fl_Group* frame = LabelledGroup("Допустимые значения параметров");
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->children(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(static_cast<Fl_Output*>(frame->child(i))->value(), want[i]) << i;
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
        {KuField, "0.5", "1.000", &CableRecord::ku, 1.0f},
        {RkmField, "-5", "0.0000", &CableRecord::r_per_km, 0.0f},
        {RkmField, "1234", "999.0000", &CableRecord::r_per_km, 999.0f},
        {RkmField, "12.34567", "12.3457", &CableRecord::r_per_km, 12.3457f},
        {RcuField, "0.0175", "0.01750", &CableRecord::rcu, 0.0175f},
        {RcuField, "5", "0.99999", &CableRecord::rcu, 0.99999f},
        {RcuField, "-1", "0.00000", &CableRecord::rcu, 0.0f},
        {RalField, "2", "0.99999", &CableRecord::ral, 0.99999f},
        {RalField, "-1", "0.00000", &CableRecord::ral, 0.0f},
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

// Fills slots 0..n-1 with names "Кабель k" and distinct diameters, as a
// load would: each slot holds data.
void FillSlots(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        CableRecord& r = Catalogue.records[i];
        r = TestRecord("Кабель " + std::to_string(i));
        SetParams(&r, {1.0f + static_cast<float>(i), 2.0f, 1.5f, 10.0f, 0.0175f, 0.028f}, 1.0f);
        Catalogue.filled[i] = 1;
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
    RenameCallback(nullptr, nullptr);
    EXPECT_EQ(Utf(Catalogue.records[0].name), "Новое имя");
    EXPECT_STREQ(CableList->text(1), "@.Новое имя");
    for (int line = 1; line <= 6; ++line)
        EXPECT_EQ(CableList->selected(line) != 0, Catalogue.selection[line - 1] == 1) << line;
}

TEST_F(Gui, RenameCutsLongNamesAndListsRecordCountLines) {
    Catalogue.count = 100;
    std::string long_name(120, 'N');
    NameField->value(long_name.c_str());
    RenameCallback(nullptr, nullptr);
    EXPECT_EQ(std::string(Catalogue.records[0].name), std::string(100, 'N'));
    EXPECT_EQ(std::string(NameField->value()), std::string(100, 'N'));
    EXPECT_EQ(CableList->size(), 100);
    EXPECT_STREQ(CableList->text(2), "");   // an empty name, shown empty
    // Cyrillic: 100 CP1251 characters, 200 UTF-8 bytes.
    std::string cyr;
    for (int i = 0; i < 110; ++i) cyr += "Ж";
    NameField->value(cyr.c_str());
    RenameCallback(nullptr, nullptr);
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

// Are all pixels of the window's area (x, y, w, h) of one colour?  Reads
// what the window shows after it has drawn.
bool Blank(int x, int y, int w, int h) {
    Fl::check();
    MainWindow->make_current();
    uchar* image = fl_read_image(nullptr, x, y, w, h);
    bool blank = image != nullptr;
    for (int i = 3; blank && i < w * h * 3; ++i) blank = image[i] == image[i % 3];
    delete[] image;
    return blank;
}

TEST_F(Gui, ListDrawsEmptyNamesEmptyAndNamesAsTheyAre) {
    for (uint32_t i = 0; i < 40; ++i) std::strcpy(Catalogue.records[i].name, std::string(1 + i % 20, 'W').c_str());
    Catalogue.count = 40;
    FillCableList();
    Fl::check();
    const char* names[] = {"", "@b@C1ВВГ", "", "a@", "", "@"};
    std::memset(&Catalogue, 0, sizeof Catalogue);
    for (uint32_t i = 0; i < 6; ++i) std::strcpy(Catalogue.records[i].name, Cp(names[i]).c_str());
    Catalogue.count = 6;
    {
        // Freed memory that reads as text with format codes: a line that
        // is read past its end then shows characters.
        std::vector<std::string> junk(7, std::string(36, 'A') + ".VV");
    }
    FillCableList();
    ASSERT_GT(Lines().height, 0);
    // The middle half of a line: where its characters stand, clear of the
    // descenders of the line above.
    const int x = CableList->x() + Fl::box_dx(CableList->box()) + 2, width = 150;
    auto middle = [](int line) { return Lines().line2 + (line - 2) * Lines().height + Lines().height / 4; };
    for (int line : {3, 5}) EXPECT_TRUE(Blank(x, middle(line), width, Lines().height / 2)) << "line " << line;
    // Format codes in a name are shown as its characters, not obeyed.
    EXPECT_FALSE(Blank(x, middle(4), width, Lines().height / 2));
    EXPECT_EQ(CableList->size(), 6);
}

// Types `text` into the metal choice key by key, as the keyboard does.
void TypeMetal(const std::string& text) {
    Fl_Input* in = MetalChoice->input();
    Fl::focus(in);
    in->value("");
    for (size_t i = 0; i < text.size();) {
        size_t n = (text[i] & 0x80) == 0 ? 1 : (text[i] & 0xE0) == 0xC0 ? 2 : 3;
        static char key[8];
        std::snprintf(key, sizeof key, "%s", text.substr(i, n).c_str());
        Fl::e_text = key;
        Fl::e_length = static_cast<int>(n);
        Fl::e_keysym = n == 1 ? static_cast<unsigned char>(key[0]) : 0;
        Fl::e_state = 0;
        in->handle(FL_KEYBOARD);
        i += n;
    }
}

TEST_F(Gui, MetalNamesWithBlanksCanBeTyped) {
    struct Case {
        const char* typed;
        int send_index;
    } cases[] = {{"алюминий AT", 6}, {"медь B", 2}, {"алюминий AM", 5}, {"медь", 0}};
    std::string before = Utf(Catalogue.records[0].metal);
    for (const Case& c : cases) {
        TypeMetal(c.typed);
        EXPECT_EQ(Utf(Catalogue.records[0].metal), before) << "taken before the field was left";
        Fl::focus(NameField);   // leaving the field
        before = c.typed;
        EXPECT_EQ(Utf(Catalogue.records[0].metal), c.typed);
        EXPECT_EQ(MetalIndexPrefix(Catalogue.records[0].metal), c.send_index) << c.typed;
        EXPECT_EQ(Trimmed(MetalChoice->value()), c.typed);
    }
    // The alignment blanks in front are not part of the metal.
    MetalChoice->value("      медь C");
    MetalChoice->do_callback();
    EXPECT_EQ(Utf(Catalogue.records[0].metal), "медь C");
}

TEST_F(Gui, LongBoxTextsAreWrappedToTheWindow) {
    const int max = 350;
    struct Case {
        std::string text;
        int lines;   // at least
    } cases[] = {
        {"Прочитано из прибора 5 записей\n", 2},
        {"Связь с прибором через COM9 прервана.\nПроверьте кабель прибора и повторите \"Поиск...\"\n"
         "Связь с прибором закрыта COM8 - такого последовательного порта нет (подключите прибор или "
         "задайте COM8=/dev/... в VIST_PORTS)", 5},
        {"'/tmp/" + std::string(120, 'x') + "ж.txt'\nфайл не может быть использован", 3},
    };
    for (const Case& c : cases) {
        std::string wrapped = WrapToWidth(c.text.c_str(), max);
        fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
        std::vector<std::string> lines;
        size_t pos = 0;
        for (size_t end; (end = wrapped.find('\n', pos)) != std::string::npos; pos = end + 1)
            lines.push_back(wrapped.substr(pos, end - pos));
        lines.push_back(wrapped.substr(pos));
        EXPECT_GE(static_cast<int>(lines.size()), c.lines) << wrapped;
        for (const std::string& l : lines) EXPECT_LE(fl_width(l.c_str()), max) << l;
        // Only line breaks were added: the words and their order stay.
        std::string words = wrapped, original = c.text;
        words.erase(std::remove_if(words.begin(), words.end(), [](char ch) { return ch == ' ' || ch == '\n'; }),
                    words.end());
        original.erase(std::remove_if(original.begin(), original.end(),
                                      [](char ch) { return ch == ' ' || ch == '\n'; }),
                       original.end());
        EXPECT_EQ(words, original);
    }
    EXPECT_EQ(WrapToWidth("Прочитано из прибора 5 записей\n", max), "Прочитано из прибора 5 записей\n");
}

// The labels of the buttons in the shown window `w` and in groups within it.
void ButtonLabels(Fl_Group* g, Strings* out) {
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* c = g->child(i);
        if (dynamic_cast<Fl_Button*>(c) && c->visible() && c->label()) out->push_back(c->label());
        if (Fl_Group* inner = c->as_group()) ButtonLabels(inner, out);
    }
}

// Each box that comes up records its buttons, then is closed as the user
// would close it; the main window is not a box.
Strings BoxButtons;
void CloseBoxWithItsButtons(void*) {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        if (w == MainWindow || !w->modal()) continue;
        ButtonLabels(w, &BoxButtons);
        w->hide();
        return;
    }
    Fl::repeat_timeout(0.05, CloseBoxWithItsButtons);
}

// The boxes the user sees (the real ones, not the tests' stand-ins) speak
// Russian: no toolkit English on their buttons.
TEST_F(Gui, BoxesAndTheFileChooserSpeakRussian) {
    MessageHook = nullptr;
    QuestionHook = nullptr;
    struct Case {
        const char* what;
        void (*show)();
        Strings buttons;
    } const cases[] = {
        {"information", [] { Report("ИНФОРМАЦИЯ", "Прочитано из прибора 5 записей\n"); }, {"Закрыть"}},
        {"error", [] { Report("ОШИБКА", "Нет ответа от прибора\n"); }, {"Закрыть"}},
        {"question", [] { AskQuestion("Записать?"); }, {"Нет", "Да"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxButtons.clear();
        Fl::add_timeout(0.05, CloseBoxWithItsButtons);
        c.show();
        Fl::remove_timeout(CloseBoxWithItsButtons);
        Strings got = BoxButtons;
        Strings want = c.buttons;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    // The toolkit's own texts, for the boxes and the file chooser the
    // system's chooser may fall back on.
    EXPECT_STREQ(fl_close, "Закрыть");
    EXPECT_STREQ(fl_ok, "ОК");
    EXPECT_STREQ(fl_cancel, "Отмена");
    for (const char* label : {Fl_File_Chooser::filename_label, Fl_File_Chooser::show_label,
                              Fl_File_Chooser::all_files_label, Fl_File_Chooser::favorites_label,
                              Fl_File_Chooser::preview_label, Fl_File_Chooser::hidden_label})
        EXPECT_FALSE(std::any_of(label, label + std::strlen(label), [](char ch) { return ch >= 'A' && ch <= 'z'; }))
            << label;
}

TEST_F(Gui, FinishedProgressBarsShowAgainstTheirPage) {
    for (Fl_Progress* bar : {ReceiveProgress, SendProgress}) {
        EXPECT_NE(bar->selection_color(), bar->parent()->color());
        EXPECT_NE(bar->selection_color(), bar->color());
    }
}

TEST_F(Gui, LogTabFollowsNewEntriesUnlessScrolledUp) {
    Fl_Group* log_tab = LabelledGroup("Протокол");
    ASSERT_NE(log_tab, nullptr);
    Fl_Tabs* tabs = static_cast<Fl_Tabs*>(log_tab->parent());
    tabs->value(log_tab);
    auto in_view = [](int pos) {
        int x, y;
        Fl::check();
        return LogDisplay->position_to_xy(pos, &x, &y) != 0;
    };
    for (int i = 0; i < 80; ++i) LogAppendf("\n========== ИНФОРМАЦИЯ\nзапись %d\n", i);
    EXPECT_TRUE(in_view(LogBuffer->length() - 1));
    EXPECT_FALSE(in_view(0));
    // Scrolled up to read: new entries leave the view where it is.  The
    // toolkit may apply a scroll at the next redraw, as the event loop does
    // after a user's scroll and before any later entry.
    LogDisplay->scroll(1, 0);
    Fl::check();
    LogAppend("\n========== ИНФОРМАЦИЯ\nещё одна\n");
    EXPECT_TRUE(in_view(0));
    EXPECT_FALSE(in_view(LogBuffer->length() - 1));
    // Back at the end: followed again.
    LogDisplay->scroll(100000, 0);
    Fl::check();
    LogAppend("\n========== ИНФОРМАЦИЯ\nпоследняя\n");
    EXPECT_TRUE(in_view(LogBuffer->length() - 1));
    tabs->value(LabelledGroup("Соединение"));
}

TEST_F(Gui, HelpNamesThePagesByTheirLabels) {
    Fl_Group* help_frame = LabelledGroup("Краткое описание работы с программой");
    ASSERT_NE(help_frame, nullptr);
    char* help = static_cast<Fl_Text_Display*>(help_frame->child(0))->buffer()->text();
    std::string text = help;
    free(help);
    for (Fl_Group* page : {ReceiveProgress->parent(), SendProgress->parent()}) {
        std::string label = Trimmed(page->label());
        label.erase(label.find_last_not_of(' ') + 1);
        EXPECT_NE(text.find("\"" + label + "\""), std::string::npos) << label;
    }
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
    // COM10: a line another program holds (the lock our programs take).
    WorkDir held_dir;
    Sim held(held_dir, {"--no-pace"});
    TTY holder;
    holder.Connect(held.line.c_str(), 115200, TTY_QUEUE_GUI);
    setenv("VIST_PORTS",
           ("COM7=" + sim.line + " COM9=/nonexistent/ttyUSB9 COM10=" + held.line).c_str(), 1);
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
    // A port that cannot be had: the box says what to do in the window's
    // terms, the log keeps the detail, and the session fields are cleared
    // as "Конец связи" clears them.
    struct Case {
        const char* number;
        std::string box;
        std::string detail;
    } cases[] = {
        {"8",
         "COM8 - такого порта нет.\nПодключите прибор или выберите другой\nномер на вкладке "
         "\"Настройки\" и повторите \"Поиск...\"\nСвязь с прибором закрыта",
         "\nПорт COM8: COM8 - такого последовательного порта нет (подключите прибор или задайте "
         "COM8=/dev/... в VIST_PORTS)\n"},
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
        Enter(PortNumberField, "7");
        Search();
        ASSERT_TRUE(Port.IsOpen());
        Enter(PortNumberField, c.number);
        Messages.clear();
        Search();
        ASSERT_EQ(Titles(), (Strings{"ПОМОЩЬ", "ОШИБКА"})) << c.number;
        EXPECT_EQ(Messages[1].text, c.box);
        EXPECT_FALSE(Port.IsOpen());
        EXPECT_STREQ(PortField->value(), "");
        EXPECT_STREQ(IdentityField->value(), " зав.№ 000000  версия 0.000");
        EXPECT_NE(WorkLog.find(std::string("\n========== ОШИБКА\n") + c.box + c.detail), std::string::npos)
            << WorkLog;
    }
}

TEST_F(Connect, ManualModeWithoutANumberPointsToTheSettings) {
    PortModeChoice->value("РУЧН");
    PortModeChoice->do_callback();
    Search();
    ASSERT_EQ(Titles(), (Strings{"ПОМОЩЬ", "ОШИБКА"}));
    EXPECT_EQ(Messages[1].text,
              "Номер COM-порта не выбран.\nВыберите номер на вкладке \"Настройки\"\n"
              "и повторите \"Поиск...\"\nСвязь с прибором закрыта");
    EXPECT_STREQ(PortField->value(), "");
    EXPECT_NE(WorkLog.find("Порт COM0: COM0 - такого последовательного порта нет (подключите прибор или "
                           "задайте COM0=/dev/... в VIST_PORTS)\n"),
              std::string::npos);
}

// No reply to the opening frame is result 1 (nothing more is sent), none
// to the identification frame result 2; either way the port stays open and
// the identity field as it was.
TEST_F(Connect, SilentInstrumentLeavesThePortOpen) {
    struct Case {
        const char* fault;
        const char* box;
        Strings frames;
    } const cases[] = {
        {"--silent-open", "COM_Handeshake(): return (1)\n", {"23 23 1B FF 00 00 60"}},
        {"--silent-ident", "COM_Handeshake(): return (2)\n", {"23 23 1B FF 00 00 60", "23 23 1B FF 00 01 00 61"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        WorkDir logs;
        Sim sim(logs, {c.fault, "--no-pace"});
        if (&c == cases) {
            Bridge("ttyUSB0", "1-1", sim);
        } else {   // the same bridge, now on this simulator's line
            unlink((sys.root + "/dev/ttyUSB0").c_str());
            sys.Link("/dev/ttyUSB0", sim.line);
        }
        IdentityField->value(" зав.№ 000555  версия 1.001");
        Messages.clear();
        WorkLog = WORKLOG_FIRST_LINE;
        Search();
        ASSERT_EQ(Titles(), (Strings{"ПОМОЩЬ", "ОШИБКА"}));
        EXPECT_EQ(Messages[1].text, c.box);
        EXPECT_TRUE(Port.IsOpen());
        EXPECT_STREQ(IdentityField->value(), " зав.№ 000555  версия 1.001");
        EXPECT_EQ(sim.Frames(c.frames.size() + 1), c.frames);
        EXPECT_NE(WorkLog.find(std::string("\n========== ОШИБКА\n") + c.box), std::string::npos);
        Port.Disconnect();
    }
}

// --- Receive, save, load and send --------------------------------------------------------

// The first `n` of the simulator's built-in records.
std::vector<CableRecord> BuiltinRecords(uint32_t n) {
    const auto builtin = NewCatalogue();
    FillBuiltinCatalogue(builtin.get(), CATALOGUE_SLOTS);
    return {builtin->records, builtin->records + n};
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
    // The send's steps one by one: these tests write without the preview,
    // which the preview's own tests below turn on.
    void SetUp() override {
        Gui::SetUp();
        PreviewBeforeSendCheck->value(0);
        ResetUndo();
    }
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
    Catalogue.count = Catalogue.download = 5;
    MarkSlots(5);
    Spit(dir / "From_Vistemar_N_001234.txt", "earlier receive");
    ReceiveCallback(ReceiveButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ОШИБКА", "ОШИБКА", "ОШИБКА"}));
    EXPECT_EQ(Messages[0].text.rfind("Запись 001 - КС НЕ совпадают:\nКСp=0x", 0), 0u);
    EXPECT_NE(Messages[0].text.find("\nполучено в посылке 638 байт\n"), std::string::npos);
    EXPECT_EQ(Messages[1].text, "Повторите сеанс Vistemar<-->ПК\n");
    // The old file stays; what arrived is kept beside it and named.
    EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.txt"), "earlier receive");
    EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.partial.txt"), FileFor(want));
    EXPECT_EQ(Messages[2].text, "Прием не завершен: файл 'From_Vistemar_N_001234.txt' не изменен.\n"
                                "Принятые записи (1) сохранены в файле "
                                "'From_Vistemar_N_001234.partial.txt'.\nВ работе только они: 1 записей\n");
    EXPECT_NE(WorkLog.find("В работе только они: 1 записей"), std::string::npos);
    EXPECT_STREQ(Catalogue.records[0].name, want[0].name);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(std::string(Catalogue.records[i].name), "old" + std::to_string(i));
    // Only the record this receive brought is in use; the download count
    // stays as the user set it.
    EXPECT_EQ(Catalogue.count, 1u);
    EXPECT_EQ(Catalogue.download, 5u);
    EXPECT_EQ(CableList->size(), 1);
    EXPECT_EQ(sim.Frames(5).size(), 4u);   // the damaged record is not acknowledged
}

// A receive whose file stops growing after some records (a limit on file
// size): the error is told, the old file stays byte for byte.
TEST_F(Transfer, AFileThatFailsWhileWrittenNeverReplacesTheOldOne) {
    Sim sim(dir, {"--serial", "1234", "--no-pace"});
    ConnectTo(sim);
    Enter(RecordCountField, "20");
    const std::string old = FileFor(BuiltinRecords(6));
    Spit(dir / "From_Vistemar_N_001234.txt", old);
    {
        FileSizeLimit limit(8000);   // about five records
        ReceiveCallback(ReceiveButton, nullptr);
    }
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages[0].title, "ОШИБКА");
    EXPECT_NE(WorkLog.find("From_Vistemar_N_001234.partial.txt"), std::string::npos) << WorkLog;
    EXPECT_EQ(WorkLog.find("Прочитано из прибора"), std::string::npos) << WorkLog;
    EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.txt"), old);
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
    Catalogue.count = Catalogue.download = 3;
    ReceiveCallback(ReceiveButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ОШИБКА", "ОШИБКА"}));
    EXPECT_EQ(Messages[0].text, "Нет ответа от прибора\nПовторите сеанс Vistemar<-->ПК\n");
    EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.partial.txt"), FileFor({}));
    EXPECT_EQ(access((dir / "From_Vistemar_N_001234.txt").c_str(), F_OK), -1);
    EXPECT_EQ(CableList->size(), 0);
    EXPECT_NE(WorkLog.find("Нет ответа от прибора\nПовторить сеанс 'Vistemar<-->ПК'\n"), std::string::npos);
}

TEST_F(Transfer, PortFailureMidTransferIsToldAndTheProgramGoesOn) {
    Sim sim(dir, {"--hangup-at", "2"});
    ConnectTo(sim);
    Catalogue.count = Catalogue.download = 4;
    ReceiveCallback(ReceiveButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ОШИБКА", "ОШИБКА"}));
    EXPECT_EQ(Messages[0].text,
              "Связь с прибором через COM9 прервана.\nПроверьте кабель прибора и повторите "
              "\"Поиск...\"\nСвязь с прибором закрыта");
    EXPECT_NE(WorkLog.find("\nПорт COM9 (" + sim.line + "): "), std::string::npos);
    EXPECT_FALSE(Port.IsOpen());
    EXPECT_STREQ(PortField->value(), "");   // no longer as if connected
    EXPECT_STREQ(IdentityField->value(), " зав.№ 000000  версия 0.000");
    EXPECT_EQ(Lines(Slurp(dir / "From_Vistemar_N_001234.partial.txt")).size(), 3u);   // what arrived
    EXPECT_NE(Messages[1].text.find("Принятые записи (2)"), std::string::npos);
    EXPECT_EQ(Catalogue.count, 2u);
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
        std::string filled;       // per slot loaded: 1 holds the line, 0 refused
        const char* box_has;      // a text the box must show, or null
    } cases[] = {
        {FileFor(BuiltinRecords(12)), 12, nullptr, {}, "111111111111", nullptr},
        // A value brought to its bound is loaded and said.
        {FileFor({}) + Cp("D\t30\t1\t1\t1\t0\t0\tмедь\t1\r\n"), 1, "D", {"ИНФОРМАЦИЯ"}, "1",
         "Строка 2 (запись 1): Диаметр(мм) (столбец 2): 30 вне диапазона - взято 25\n"},
        // A cell that is not wholly a number is refused with its column and text.
        {FileFor({}) + Cp("E\t2,25 мм\t1\t1\t1\t0\t0\tмедь\t1\r\n") + Cp("D\t30\t1\t1\t1\t0\t0\tмедь\t1\r\n"), 2, "",
         {"ОШИБКА"}, "01", "Строка 2 (запись 1): Диаметр(мм) (столбец 2): не число «2,25 мм»\n"},
        // A comma in the name stays; the numbers take the decimal comma.
        {FileFor({}) + Cp("ВВГнг 3х2,5\t1,5\t1\t1\t1\t0\t0\tмедь\t1\r\n"), 1, "ВВГнг 3х2,5", {}, "1", nullptr},
        // A line that cannot be used keeps its slot, empty and not filled.
        {FileFor({}) + "short\t1\r\n", 1, "", {"ОШИБКА"}, "0",
         "Строка 2 (запись 1): меньше девяти полей\n"},
        // A numeric metal is the table's entry; a blank middle line is
        // refused; blank lines at the end pass silently.
        {FileFor({}) + Cp("A,1\t1\t1\t1\t1\t0\t0\t4\t1\r\n\r\nB\t1\t1\t1\t1\t0\t0\tмедь A\t1\r\n\r\n"), 3, "A,1",
         {"ОШИБКА"}, "101", "Строка 3 (запись 2): пустая строка\n"},
        {FileFor({}) + Cp("C\t1\t1\t1\t1\t0\t0\tМедь\t1\r\n"), 1, "", {"ОШИБКА"}, "0",
         "Строка 2 (запись 1): металл (столбец 8) не число и не название из списка\n"},
        // A run of blank lines (a sheet with a note far below) is one line of the box.
        {FileFor({}) + Cp("B\t1\t1\t1\t1\t0\t0\tмедь A\t1\r\n\r\n\t\t\r\n \r\nB\t1\t1\t1\t1\t0\t0\tмедь A\t1\r\n"), 5,
         "B", {"ОШИБКА"}, "10001", "Строки 3-5 (записи 2-4): пустые строки\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 60));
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
        std::string filled;
        for (uint32_t i = 0; i < c.count; ++i) filled += Catalogue.filled[i] ? '1' : '0';
        EXPECT_EQ(filled, c.filled);
        if (c.box_has) {
            ASSERT_FALSE(Messages.empty());
            EXPECT_NE(Messages[0].text.find(c.box_has), std::string::npos) << Messages[0].text;
            EXPECT_NE(WorkLog.find(c.box_has), std::string::npos);
        }
        if (c.count == 3) {
            EXPECT_EQ(ToUTF8(Catalogue.records[0].metal), "алюминий");   // metal "4"
        }
    }
    // More lines than slots: the first 999, and a message says how many were left out.
    std::string big = FileFor({});
    for (int i = 0; i < 1005; ++i) big += "n" + std::to_string(i) + "\t1\t1\t1\t1\t0\t0\t0\t1\r\n";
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

// A file the loader refuses whole leaves the catalogue as it was and says
// why in one box: no header line, no record line, or a shape the readers
// cannot split.
TEST_F(Transfer, LoadRefusesAFileWithoutHeaderOrInAnUnknownShape) {
    FillSlots(4);
    FillCableList();
    struct Case {
        std::string file;
        const char* box_has;
    } cases[] = {
        {Cp("A\t1\t1\t1\t1\t0\t0\tмедь\t1\r\nB\t1\t1\t1\t1\t0\t0\tмедь\t1\r\n"), "нет строки заголовка"},
        {Cp("Название кабеля,Диаметр(мм),#\r\nA,1,1,1,1,0,0,0,1\r\n"),
         "сохраните таблицу как «Текст (разделитель — табуляция)»"},
        // A file with no record line: a save that went wrong, never an empty list.
        {FileFor({}), "в файле нет ни одной строки записи, только заголовок"},
        {"", "файл пуст - в нем нет ни одной записи"},
    };
    for (const Case& c : cases) {
        Messages.clear();
        Spit(dir / "load.txt", c.file);
        static std::string path;
        path = dir / "load.txt";
        ChooseFileHook = [] { return path; };
        LoadCallback(LoadButton, nullptr);
        ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
        EXPECT_NE(Messages[0].text.find(c.box_has), std::string::npos) << Messages[0].text;
        EXPECT_NE(Messages[0].text.find("Файл не загружен"), std::string::npos);
        EXPECT_EQ(Catalogue.count, 4u);
        EXPECT_EQ(CableList->size(), 4);
    }
}

TEST_F(Transfer, SendWritesEverySlotAndPadsTheNames) {
    Sim sim(dir, {"--count", "10"});
    ConnectTo(sim);
    FillSlots(4);
    // Each slot's metal as the panel stores it, picked from the menu or
    // typed, and the metal byte (offset 134) its frame must carry.
    struct Metal {
        int entry;
        const char* typed;
        const char* byte;
    } metals[] = {
        {0, nullptr, "00"},       // "медь", not "медь A"
        {5, nullptr, "05"},       // "алюминий AM"
        {-1, "алюм", "04"},       // the first entry that begins with it
        {-1, "медь B", "02"},
    };
    for (int i = 0; i < 4; ++i) {
        CurrentRecord = i;
        if (metals[i].typed)
            MetalChoice->value(metals[i].typed);
        else
            MetalChoice->value(metals[i].entry);
        MetalChoice->do_callback();
    }
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    EXPECT_EQ(Messages[0].text, "Записано в прибор 4 записей\n");
    Strings frames = sim.Frames(6);
    ASSERT_EQ(frames.size(), 6u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frames[2 + i].substr(0, 26), "23 23 1B FF 00 85 02 00 0" + std::to_string(i));
        EXPECT_EQ(frames[2 + i].substr(134 * 3, 2), metals[i].byte) << "slot " << i;
    }
    EXPECT_EQ(std::strlen(Catalogue.records[0].name), 100u);   // padded in the slot
    EXPECT_EQ(SendProgress->value(), 4.0f);
    // What the instrument now holds is what the window holds.
    std::vector<CableRecord> window(Catalogue.records, Catalogue.records + 4);
    const auto saved = NewCatalogue();
    ASSERT_TRUE(LoadCatalogueFile(sim.save.c_str(), saved.get()).opened);
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(saved->records[i].name, window[i].name);
        EXPECT_EQ(saved->records[i].diameter, window[i].diameter);
        if (!metals[i].typed) {
            EXPECT_STREQ(saved->records[i].metal, window[i].metal);
        }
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
        EXPECT_NE(WorkLog.find("\n========== ОШИБКА\nЗапись 3: байты вне кадра ответа: перед кадром 10 0x23 0x23"),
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
    EXPECT_NE(WorkLog.find("Запись 4: байты вне кадра ответа: перед кадром 6 0x23 0x23 0x1B 0xFF 0x00 0x03;"),
              std::string::npos);
}

// --- The send's options and the protocol trace ----------------------------------

// The files in `dir` whose names begin with `prefix`.
Strings FilesStartingWith(const std::string& dir, const std::string& prefix) {
    Strings names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

bool IsWriteFrame(const std::string& hex) { return hex.rfind("23 23 1B FF 00 85 02", 0) == 0; }

TEST_F(Transfer, VerifyAfterSendPassesOrNamesTheRecordsThatDiffer) {
    struct Case {
        const char* what;
        std::vector<std::string> fault;
        const char* metal;   // typed into slot 1's metal (UTF-8), or none
        Strings titles;
        const char* box;
        const char* log;
    } const cases[] = {
        {"no fault", {}, nullptr, {"ИНФОРМАЦИЯ", "ИНФОРМАЦИЯ"}, "Проверка: прибор хранит переданные записи: 4\n",
         "\n========== ИНФОРМАЦИЯ\nПроверка: прибор хранит переданные записи: 4\n"},
        // A metal typed as the start of a name is sent, and compared, as that name.
        {"metal typed as a prefix", {}, "алюм", {"ИНФОРМАЦИЯ", "ИНФОРМАЦИЯ"},
         "Проверка: прибор хранит переданные записи: 4\n",
         "\n========== ИНФОРМАЦИЯ\nПроверка: прибор хранит переданные записи: 4\n"},
        {"wrong write", {"--wrong-write", "2"}, nullptr, {"ИНФОРМАЦИЯ", "ОШИБКА"},
         "Проверка: записи в приборе отличаются от переданных: 1\n3\nПодробности - в протоколе\n",
         "\n========== ОШИБКА\nПроверка: записи в приборе отличаются от переданных: 1\n"
         "Запись 3, Диаметр(мм): передано '3.000000', в приборе '4.000000'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> options = {"--count", "10", "--no-pace"};
        options.insert(options.end(), c.fault.begin(), c.fault.end());
        WorkDir logs;   // each simulator's frame log of its own
        Sim sim(logs, options);
        ConnectTo(sim);
        WorkLog = WORKLOG_FIRST_LINE;
        FillSlots(4);
        Catalogue.records[1].item_count = 2;   // items are not sent, so not compared
        if (c.metal) CopyText(Catalogue.records[0].metal, METAL_SIZE, Cp(c.metal).c_str());
        VerifyAfterSendCheck->value(1);
        SendCallback(SendButton, nullptr);
        ASSERT_EQ(Titles(), c.titles);
        EXPECT_EQ(Messages[0].text, "Записано в прибор 4 записей\n");
        EXPECT_EQ(Messages[1].text, c.box);
        EXPECT_NE(WorkLog.find(c.log), std::string::npos) << WorkLog;
        // Four writes, then the four records read back, each acknowledged.
        Strings frames = sim.Frames(11);
        ASSERT_EQ(frames.size(), 11u);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(IsWriteFrame(frames[2 + i])) << i;
        EXPECT_EQ(frames[6], "23 23 1B FF 00 05 01 00 00 00 04 6A");
        Port.Disconnect();
        Messages.clear();
    }
}

// A send that stopped at a damaged reply: the check reads back only the
// records the instrument confirmed, and finds them as sent.
TEST_F(Transfer, VerifyAfterAnEarlyStopReadsOnlyTheConfirmedRecords) {
    Sim sim(dir, {"--count", "10", "--no-pace", "--bad-write-reply", "2"});
    ConnectTo(sim);
    FillSlots(4);
    VerifyAfterSendCheck->value(1);
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ОШИБКА", "ОШИБКА", "ИНФОРМАЦИЯ", "ИНФОРМАЦИЯ"}));
    EXPECT_EQ(Messages[2].text, "Записано в прибор 2 записей\n");
    EXPECT_EQ(Messages[3].text, "Проверка: прибор хранит переданные записи: 2\n");
    // Three writes (the third one's reply damaged), then two records read
    // back, each acknowledged, and nothing more.
    Strings frames = sim.Frames(9);
    ASSERT_EQ(frames.size(), 8u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsWriteFrame(frames[2 + i])) << i;
    EXPECT_EQ(frames[5], "23 23 1B FF 00 05 01 00 00 00 02 68");
}

TEST_F(Transfer, CopyBeforeSendHoldsExactlyTheOverwrittenRecords) {
    const std::vector<CableRecord> held = BuiltinRecords(10);
    Sim sim(dir, {"--count", "10", "--serial", "1234", "--no-pace"});
    ConnectTo(sim);
    FillSlots(3);
    CopyBeforeSendCheck->value(1);
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    EXPECT_EQ(Messages[0].text, "Записано в прибор 3 записей\n");
    Strings copies = FilesStartingWith(dir.path, "Vistemar_Copy_N_001234_");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].size(), std::string("Vistemar_Copy_N_001234_HH-MM-SS.txt").size()) << copies[0];
    EXPECT_EQ(Slurp(dir / copies[0]), FileFor({held.begin(), held.begin() + 3}));
    EXPECT_NE(WorkLog.find("Копия прибора: 3 записей в файле '" + copies[0] + "'\n"), std::string::npos);
    // Then the send itself: the instrument holds the window's records.
    Strings frames = sim.Frames(2 + 4 + 3);
    ASSERT_EQ(frames.size(), 9u);
    EXPECT_EQ(frames[2], "23 23 1B FF 00 05 01 00 00 00 03 69");   // the copy's read
    for (int i = 6; i < 9; ++i) EXPECT_TRUE(IsWriteFrame(frames[i])) << i;
}

TEST_F(Transfer, AFailedCopyStopsTheSend) {
    Sim sim(dir, {"--count", "10", "--bad-record", "1", "--no-pace"});
    ConnectTo(sim);
    FillSlots(3);
    CopyBeforeSendCheck->value(1);
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ОШИБКА", "ОШИБКА", "ОШИБКА"}));
    EXPECT_EQ(Messages[2].text, "Копия прибора не сохранена\nЗаписи в прибор не переданы\n");
    const Strings copies = FilesStartingWith(dir.path, "Vistemar_Copy_N_001234_");
    ASSERT_EQ(copies.size(), 1u);   // only what arrived, under the partial name
    EXPECT_NE(copies[0].find(".partial.txt"), std::string::npos) << copies[0];
    // The copy's read request and record 0's acknowledgement, no write.
    Strings frames = sim.Frames(4);
    for (const std::string& f : frames) EXPECT_FALSE(IsWriteFrame(f)) << f;
    EXPECT_EQ(Catalogue.count, 3u);   // the catalogue is left as it was
    EXPECT_STREQ(Catalogue.records[0].name, Cp("Кабель 0").c_str());
}

// The window's trace of a short receive and send, line by line the
// simulator's log of the same frames but for the time.
TEST_F(Transfer, TraceMatchesTheSimulatorsLog) {
    Sim sim(dir, {"--count", "10", "--no-pace"});
    ConnectTo(sim);
    const std::string path = dir / "trace.txt";
    TraceFile = std::fopen(path.c_str(), "w");
    ASSERT_NE(TraceFile, nullptr);
    Enter(RecordCountField, "2");
    ReceiveCallback(ReceiveButton, nullptr);
    FillSlots(2);
    SendCallback(SendButton, nullptr);
    std::fclose(TraceFile);
    TraceFile = nullptr;
    const Strings pc = Lines(Slurp(path));
    const Strings want = {"PC->\tread request num 1 count 2", "PC<-\trecord frame, checksum ok",
                          "PC->\tcontinue",   "PC<-\trecord frame, checksum ok",
                          "PC->\tcontinue",   "PC->\twrite record index 0",
                          "PC<-\treply, checksum ok", "PC->\twrite record index 1",
                          "PC<-\treply, checksum ok"};
    ASSERT_EQ(pc.size(), want.size());
    sim.Frames(2 + 5);
    const Strings log = sim.TraceLines();
    ASSERT_EQ(log.size(), 4 + pc.size());   // after the handshake's four
    for (size_t i = 0; i < pc.size(); ++i) {
        const std::string untimed = pc[i].substr(pc[i].find('\t') + 1);
        EXPECT_EQ(untimed, log[4 + i].substr(log[4 + i].find('\t') + 1)) << i;
        EXPECT_EQ(untimed.substr(0, 5) + untimed.substr(untimed.rfind('\t') + 1), want[i]);
    }
}

TEST_F(Transfer, UnknownMetalIsRefusedBeforeAnythingIsSent) {
    Sim sim(dir, {});
    ConnectTo(sim);
    FillSlots(3);
    std::strcpy(Catalogue.records[1].metal, Cp("латунь").c_str());
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text.rfind("Запись 2: металл 'латунь' не из списка", 0), 0u);
    EXPECT_EQ(sim.Frames(3).size(), 2u);
}

// The write frames among `frames`, as the record indexes they write.
std::vector<int> WrittenIndexes(const Strings& frames) {
    std::vector<int> indexes;
    for (const std::string& f : frames)
        if (f.rfind("23 23 1B FF 00 85 02", 0) == 0) indexes.push_back(std::stoi(f.substr(21, 5).erase(2, 1), nullptr, 16));
    return indexes;
}

// A send writes only the slots that hold data given in this run; the others
// only when the user agrees, and nothing at all when none holds data.
TEST_F(Transfer, SendWritesOnlyTheRecordsTheUserGave) {
    const std::vector<CableRecord> held = BuiltinRecords(10);
    Sim sim(dir, {"--count", "10", "--no-pace"});
    ConnectTo(sim);
    // Right after "Поиск...": nothing to send, nothing written.
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text, "Нет данных для передачи в прибор:\nпримите данные из прибора или выберите файл\n");
    EXPECT_EQ(sim.Frames(3).size(), 2u);
    // Three received, the count raised to six: the list shows six lines, and
    // the send asks about records 4-6.  "Нет" keeps them in the instrument.
    Enter(RecordCountField, "3");
    ReceiveCallback(ReceiveButton, nullptr);
    Enter(RecordCountField, "6");
    EXPECT_EQ(CableList->size(), 6);
    EXPECT_EQ(Catalogue.count, 6u);
    Messages.clear();
    Answer = false;
    VerifyAfterSendCheck->value(1);
    CopyBeforeSendCheck->value(1);
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ВОПРОС", "ИНФОРМАЦИЯ", "ИНФОРМАЦИЯ"}));
    EXPECT_EQ(Messages[0].text.rfind("Записи без данных (не приняты из прибора, не загружены из файла и не "
                                     "изменены): 4-6\nЗаписать их в прибор пустыми?",
                                     0),
              0u)
        << Messages[0].text;
    EXPECT_EQ(Messages[1].text, "Записано в прибор 3 записей\n");
    EXPECT_EQ(Messages[2].text, "Проверка: прибор хранит переданные записи: 3\n");
    // The copy and the check read exactly the three records written.
    Strings frames = sim.Frames(2 + 4 + 3 + 4 + 4 + 3 + 4);
    EXPECT_EQ(WrittenIndexes(frames), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "23 23 1B FF 00 05 01 00 00 00 03 69"), 3);   // receive, copy, check
    auto saved = NewCatalogue();
    ASSERT_TRUE(LoadCatalogueFile(sim.save.c_str(), saved.get()).opened);
    for (int i = 3; i < 6; ++i) EXPECT_STREQ(saved->records[i].name, held[i].name) << i;
    // "Да" writes them as empty records.
    VerifyAfterSendCheck->value(0);
    CopyBeforeSendCheck->value(0);
    Messages.clear();
    Answer = true;
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ВОПРОС", "ИНФОРМАЦИЯ"}));
    EXPECT_EQ(Messages[1].text, "Записано в прибор 6 записей\n");
    ASSERT_TRUE(LoadCatalogueFile(sim.save.c_str(), saved.get()).opened);
    EXPECT_EQ(Trimmed(saved->records[4].name), "");
    EXPECT_STREQ(saved->records[6].name, held[6].name);
}

// An edit in the panel or a rename gives the slot data; the list follows
// the record count once the catalogue holds data.
TEST_F(Transfer, AnEditedSlotHoldsDataAndTheOthersAreAskedFor) {
    Sim sim(dir, {"--count", "10", "--no-pace"});
    ConnectTo(sim);
    Enter(RecordCountField, "3");
    EXPECT_EQ(CableList->size(), 0);   // nothing to show yet
    NameField->value("Новый");
    RenameCallback(nullptr, nullptr);
    EXPECT_EQ(Catalogue.filled[0], 1);
    EXPECT_EQ(CableList->size(), 3);
    CurrentRecord = 2;
    Enter(DiameterField, "2");
    Answer = false;
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ВОПРОС", "ИНФОРМАЦИЯ"}));
    EXPECT_NE(Messages[0].text.find("): 2\n"), std::string::npos) << Messages[0].text;
    EXPECT_EQ(WrittenIndexes(sim.Frames(4)), (std::vector<int>{0, 2}));
    Enter(RecordCountField, "2");
    EXPECT_EQ(CableList->size(), 2);
}

// Every numeric field of the panel takes a decimal comma as the point.
TEST_F(Gui, DecimalCommaInEveryNumericField) {
    struct Case {
        Fl_Input* field;
        const char* typed;
        float CableRecord::*member;
        float want;
    } const cases[] = {
        {DiameterField, "1,5", &CableRecord::diameter, 1.5f},
        {SectionField, "2,5", &CableRecord::section, 2.5f},
        {KuField, "2,25", &CableRecord::ku, 2.25f},
        {RkmField, "12,125", &CableRecord::r_per_km, 12.125f},
        {RcuField, "0,0175", &CableRecord::rcu, 0.0175f},
        {RalField, "0,028", &CableRecord::ral, 0.028f},
        {TwistField, "1,25", &CableRecord::twist, 1.25f},
    };
    for (const Case& c : cases) {
        Enter(c.field, c.typed);
        EXPECT_EQ(Catalogue.records[0].*c.member, c.want) << c.typed;
    }
    EXPECT_STREQ(DiameterField->value(), "       1.78");   // from the section of 2.5
    EXPECT_EQ(Catalogue.filled[0], 1);
    EXPECT_EQ(CableList->size(), 100);   // the edited slot is in the list, as a send would write it
}

// A reply to a record read that checks out but is not a whole record frame
// ends the receive like a damaged record; it is never stored.
TEST_F(Transfer, AShortFrameIsNeverARecord) {
    const std::vector<CableRecord> want = BuiltinRecords(1);
    Sim sim(dir, {"--sealed-record", "1:8", "--no-pace"});
    ConnectTo(sim);
    Catalogue.count = Catalogue.download = 3;
    ReceiveCallback(ReceiveButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ОШИБКА", "ОШИБКА", "ОШИБКА"}));
    EXPECT_EQ(Messages[0].text, "Запись 2: ответ прибора не является кадром записи\nполучено в посылке 8 байт вместо 638\n");
    EXPECT_EQ(Messages[1].text, "Повторите сеанс Vistemar<-->ПК\n");
    EXPECT_EQ(Catalogue.count, 1u);
    EXPECT_EQ(Catalogue.filled[1], 0);
    EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.partial.txt"), FileFor(want));
    EXPECT_EQ(access((dir / "From_Vistemar_N_001234.txt").c_str(), F_OK), -1);
}

// Another program's read of the instrument, stopped after three records
// the way Ctrl-C stops it: the request for the fourth has gone out, and
// the port is closed before its record frame comes.
void InterruptedRead(const Sim& sim) {
    struct StopAtThree : TransferView {
        uint32_t asked = 0;
        bool StopNow() override { return asked++ == 3; }
        void Stray(uint32_t, int32_t, const Exchange&) override {}
        void NoAnswer(uint32_t, int32_t) override {}
        bool Damaged(uint32_t, int32_t, const Exchange&, const uint8_t*) override { return false; }
        void WrongReply(uint32_t, int32_t, const Exchange&, const uint8_t*) override {}
        void Progress(uint32_t) override {}
    } view;
    struct Drop : RecordSink {
        bool Take(uint32_t, const CableRecord&) override { return true; }
    } sink;
    static uint8_t send[TTY_READ_SIZE], reply[TTY_READ_SIZE];
    TTY other;
    other.Connect(sim.line.c_str(), 115200, TTY_QUEUE_CLI);
    DeviceIdentity id;
    ASSERT_EQ(Handshake(other, send, reply, &id, nullptr), 0);
    TransferTally t;
    ReadRecords(TransferPort{other, send, reply}, 1, 40, sink, view, &t);
    ASSERT_EQ(t.end, TransferEnd::Stopped);
    ASSERT_EQ(t.taken, 3u);
    // The request for the fourth has reached the instrument (opening port
    // empties what has not).
    ASSERT_EQ(sim.Frames(6).size(), 6u);
}

// "Поиск..." right after an interrupted read, then a send and a receive:
// the record frame that was on its way arrives once the port is open
// again and is thrown away (the log says how many bytes) before the
// opening frame, so the identity, every confirmation and every record are
// this session's own.
TEST_F(Transfer, ASessionRightAfterAnInterruptedReadIsInStep) {
    Sim sim(dir, {"--serial", "1234", "--fw", "2.015", "--late-reply", "3"});
    InterruptedRead(sim);
    WorkLog = WORKLOG_FIRST_LINE;
    ConnectTo(sim);
    EXPECT_STREQ(IdentityField->value(), " зав.№ 001234  версия 2.015");
    EXPECT_NE(WorkLog.find("\nОтброшено байт, оставшихся на линии от прошлого сеанса: 638\n"), std::string::npos)
        << WorkLog;
    FillSlots(5);
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    EXPECT_EQ(Messages[0].text, "Записано в прибор 5 записей\n");
    const std::vector<CableRecord> sent(Catalogue.records, Catalogue.records + 5);
    const auto saved = NewCatalogue();
    ASSERT_TRUE(LoadCatalogueFile(sim.save.c_str(), saved.get()).opened);
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(saved->records[i].name, sent[i].name) << i;
        EXPECT_EQ(saved->records[i].diameter, sent[i].diameter) << i;
    }
    Messages.clear();
    std::memset(Catalogue.records, 0, 5 * sizeof Catalogue.records[0]);
    Enter(RecordCountField, "5");
    ReceiveCallback(ReceiveButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    EXPECT_EQ(Messages[0].text, "Прочитано из прибора 5 записей\n");
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(Catalogue.records[i].name, sent[i].name) << i;
        EXPECT_EQ(Catalogue.records[i].diameter, sent[i].diameter) << i;
    }
}

// A receive or send needs an instrument identified since the port was
// opened: after a failed handshake the previous serial number is not used.
TEST_F(Transfer, NoTransferWithoutAFreshIdentification) {
    {
        Sim first(dir, {"--serial", "1234"});
        ConnectTo(first);
        Port.Disconnect();
    }
    Spit(dir / "From_Vistemar_N_001234.txt", "the other instrument's file");
    WorkDir logs;   // the second simulator's frame log of its own
    Sim other(logs, {"--serial", "5678", "--silent-ident"});
    setenv("VIST_PORTS", ("COM9=" + other.line).c_str(), 1);
    COM_Search(SearchButton, nullptr);
    ASSERT_TRUE(Port.IsOpen());
    Messages.clear();
    FillSlots(2);
    for (auto flow : {ReceiveCallback, SendCallback}) {
        Messages.clear();
        flow(nullptr, nullptr);
        ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
        EXPECT_EQ(Messages[0].text, "Прибор не опознан: номер прибора не получен\nПовторите \"Поиск...\"");
    }
    EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.txt"), "the other instrument's file");
    EXPECT_EQ(other.Frames(4).size(), 2u);   // the handshake only
}

const char DISCARD_QUESTION[] = "Изменения не сохранены в файл и не переданы в прибор. Продолжить?";

TEST_F(Transfer, UnsavedEditsAreNotThrownAwayWithoutAsking) {
    Sim sim(dir, {"--count", "10"});
    ConnectTo(sim);
    static std::string path;
    path = dir / "load.txt";
    Spit(path, FileFor(BuiltinRecords(3)));
    ChooseFileHook = [] { return path; };
    Catalogue.download = 10;   // what the simulator holds
    struct Case {
        const char* what;
        void (*action)();
        bool flow_ran_if_yes;
    } cases[] = {
        {"receive", [] { ReceiveCallback(ReceiveButton, nullptr); }, true},
        {"load", [] { LoadCallback(LoadButton, nullptr); }, true},
        {"close", [] { MainWindow->do_callback(); }, true},
    };
    for (const Case& c : cases) {
        for (bool yes : {false, true}) {
            FillSlots(4);
            FillCableList();
            Enter(DiameterField, "7.5");
            Messages.clear();
            Answer = yes;
            c.action();
            ASSERT_GE(Messages.size(), 1u) << c.what;
            EXPECT_EQ(Messages[0].title, "ВОПРОС") << c.what;
            EXPECT_EQ(Messages[0].text, DISCARD_QUESTION);
            EXPECT_NE(WorkLog.find(std::string("\n========== ВОПРОС\n") + DISCARD_QUESTION + "\nОтвет: " +
                                   (yes ? "Да" : "Нет") + "\n"),
                      std::string::npos)
                << c.what;
            if (!yes) {
                EXPECT_EQ(Messages.size(), 1u) << c.what;
                EXPECT_EQ(Catalogue.records[0].diameter, 7.5f) << c.what;   // the edit is still there
                EXPECT_TRUE(MainWindow->shown()) << c.what;
            } else if (std::string(c.what) == "close") {
                EXPECT_FALSE(MainWindow->shown());
                MainWindow->show();
                Fl::check();
            } else {
                EXPECT_NE(Catalogue.records[0].diameter, 7.5f) << c.what;   // replaced, as agreed
            }
        }
    }
    // Nothing to lose: no question.  Edits that were saved or sent count as kept.
    FillSlots(4);
    FillCableList();
    Messages.clear();
    LoadCallback(LoadButton, nullptr);
    EXPECT_EQ(Titles(), Strings{});
    Enter(KuField, "2");   // slot 0, the selected line
    SaveCallback(SaveButton, nullptr);
    EXPECT_FALSE(HasUnsavedEdits());
    MetalChoice->value("медь A");
    MetalChoice->do_callback();
    EXPECT_TRUE(HasUnsavedEdits());
    SendCallback(SendButton, nullptr);
    EXPECT_FALSE(HasUnsavedEdits());
    Messages.clear();
    MainWindow->do_callback();
    EXPECT_EQ(Titles(), Strings{});
    EXPECT_FALSE(MainWindow->shown());
    MainWindow->show();
    Fl::check();
}

// Receive, load the received file, send it back, twice over: the first
// send may pad names with blanks, and from then on nothing changes.
TEST_F(Transfer, ReceiveLoadAndSendBackKeepEveryRecord) {
    Sim sim(dir, {"--round-trip-set", "--serial", "1234"});
    ConnectTo(sim);
    Enter(RecordCountField, std::to_string(ROUND_TRIP_RECORDS).c_str());
    static std::string received;
    received = dir / "From_Vistemar_N_001234.txt";
    ChooseFileHook = [] { return received; };
    std::vector<std::string> reads, stored;
    for (int pass = 0; pass < 3; ++pass) {
        ReceiveCallback(ReceiveButton, nullptr);
        reads.push_back(Slurp(received));
        if (pass == 2) break;
        LoadCallback(LoadButton, nullptr);
        ASSERT_EQ(Catalogue.count, ROUND_TRIP_RECORDS);
        SendCallback(SendButton, nullptr);
        stored.push_back(Slurp(sim.save));
    }
    for (const Message& m : Messages) EXPECT_EQ(m.title, "ИНФОРМАЦИЯ") << m.text;
    EXPECT_EQ(reads[2], reads[1]);
    EXPECT_EQ(stored[1], stored[0]);
    const auto sent = NewCatalogue();
    FillRoundTripCatalogue(sent.get());
    EXPECT_EQ(reads[0], FileFor({sent->records, sent->records + ROUND_TRIP_RECORDS}));
    Strings first = Lines(reads[0]), second = Lines(reads[1]);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 1; i < first.size(); ++i) {
        std::string a = first[i].substr(0, first[i].find('\t')), b = second[i].substr(0, second[i].find('\t'));
        EXPECT_EQ(b.substr(0, b.find_last_not_of(' ') + 1), a.substr(0, a.find_last_not_of(' ') + 1)) << i;
        EXPECT_EQ(second[i].substr(second[i].find('\t')), first[i].substr(first[i].find('\t'))) << i;
    }
}

// Numbers that are not finite never stay in a field or reach a record.
TEST_F(Gui, NonFiniteInputTakesABound) {
    FillSlots(1);
    FillCableList();
    struct Case {
        Fl_Input* field;
        const char* typed;
        const char* shown;
    } cases[] = {
        {KuField, "nan", "1.000"},       {KuField, "inf", "6.999"},
        {KuField, "-inf", "1.000"},      {RkmField, "-nan", "0.0000"},
        {RcuField, "1e39", "0.99999"},   {RalField, "-1e308", "0.00000"},
        {TwistField, "NAN", "1.000"},    {DiameterField, "nan", "0.01"},
        {SectionField, "inf", "490.874"},
    };
    for (const Case& c : cases) {
        Enter(c.field, c.typed);
        EXPECT_EQ(Trimmed(c.field->value()), c.shown) << c.typed;
    }
    const CableRecord& r = Catalogue.records[0];
    for (const ParamSpec& p : PARAMS) EXPECT_TRUE(std::isfinite(r.*p.field));
    EXPECT_EQ(r.ku, 1.0f);
    EXPECT_EQ(r.section, 490.874f);
    EXPECT_EQ(r.diameter, 25.0f);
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
    Catalogue.count = Catalogue.download = 3;
    Fl::add_timeout(0.0, TryToInterfere);
    ReceiveCallback(ReceiveButton, nullptr);
    EXPECT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    Strings frames = sim.Frames(6);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "23 23 1B FF 00 05 01 00 00 00 03 69"), 1);
    EXPECT_EQ(frames.size(), 6u);   // one request, three acknowledgements
    EXPECT_TRUE(LoadButton->active());
}

}  // namespace

// --- What a send will change, and putting it back ---------------------------

// The sends of these tests show their changes first, as the window starts.
class Preview : public Transfer {
protected:
    void SetUp() override {
        Transfer::SetUp();
        PreviewBeforeSendCheck->value(1);
    }
    // Receives `n` records: the catalogue then holds what the instrument does.
    void ReceiveAll(uint32_t n) {
        Enter(RecordCountField, std::to_string(n).c_str());
        ReceiveCallback(ReceiveButton, nullptr);
        ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
        Messages.clear();
        WorkLog = WORKLOG_FIRST_LINE;
    }
};

// The record indexes (from the frames' bytes 7 and 8) of the write frames
// among `frames`.
std::vector<int> WritesIn(const Strings& frames) {
    std::vector<int> indexes;
    for (const std::string& f : frames)
        if (IsWriteFrame(f)) indexes.push_back(std::stoi(f.substr(21, 2) + f.substr(24, 2), nullptr, 16));
    return indexes;
}

std::string Printed(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

TEST_F(Preview, ListsTheChangesAndWritesOnlyThem) {
    const std::vector<CableRecord> held = BuiltinRecords(5);
    Sim sim(dir, {"--count", "10", "--no-pace"});
    ConnectTo(sim);
    ReceiveAll(5);
    Enter(RecordCountField, "5");
    Catalogue.records[1].diameter = 7.5f;
    CopyText(Catalogue.records[3].name, NAME_SIZE, Cp("Новый кабель").c_str());
    CopyText(Catalogue.records[3].metal, METAL_SIZE, Cp("алюминий AT").c_str());
    // Blanks after a name are sent as padding anyway, and a file carries
    // six decimals: neither is a change.
    std::strcat(Catalogue.records[4].name, "  ");
    Catalogue.records[0].section = std::nextafter(Catalogue.records[0].section, 1000.0f);
    VerifyAfterSendCheck->value(1);
    Answer = true;
    const size_t before = sim.Frames().size();
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ВОПРОС", "ИНФОРМАЦИЯ", "ИНФОРМАЦИЯ"}));
    const std::string list = "Передача изменит записи в приборе: 2\n"
                             "Запись 2: '" + Utf(held[1].name) + "' -> '" + Utf(held[1].name) + "'\n"
                             "    Диаметр(мм): " + Printed(held[1].diameter) + " -> 7.500000\n"
                             "Запись 4: '" + Utf(held[3].name) + "' -> 'Новый кабель'\n"
                             "    Металл ТПЖ: " + Utf(held[3].metal) + " -> алюминий AT\n"
                             "Останутся как есть: 3 записей\n";
    EXPECT_EQ(Messages[0].text, list);
    EXPECT_EQ(Messages[1].text, "Записано в прибор 2 записей\nУже были такими же и не записаны: 3\n");
    // The check compares every record of the range, written or not.
    EXPECT_EQ(Messages[2].text, "Проверка: прибор хранит переданные записи: 5\n");
    EXPECT_NE(WorkLog.find("\n========== ВОПРОС\n" + list + "Ответ: Передать\n"), std::string::npos) << WorkLog;
    // One read of the five, then only the two changed records written,
    // then the check's read.
    const Strings frames = sim.Frames(before + 1 + 5 + 2 + 1 + 5);
    ASSERT_GE(frames.size(), before + 9);
    EXPECT_EQ(frames[before], "23 23 1B FF 00 05 01 00 00 00 05 6B");
    EXPECT_EQ(WritesIn(frames), (std::vector<int>{1, 3}));
    EXPECT_EQ(frames[before + 8], "23 23 1B FF 00 05 01 00 00 00 05 6B");
    EXPECT_FALSE(HasUnsavedEdits());
}

TEST_F(Preview, NothingToChangeWritesNothing) {
    Sim sim(dir, {"--count", "10", "--no-pace"});
    ConnectTo(sim);
    ReceiveAll(5);
    const size_t before = sim.Frames().size();
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    EXPECT_EQ(Messages[0].text, "Прибор уже хранит передаваемые записи (5)\nНичего не записано\n");
    const Strings frames = sim.Frames(before + 6);
    EXPECT_EQ(frames.size(), before + 6);   // the read and its acknowledgements only
    EXPECT_EQ(WritesIn(frames), std::vector<int>{});
}

TEST_F(Preview, CancelledWritesNothing) {
    Sim sim(dir, {"--count", "10", "--no-pace"});
    ConnectTo(sim);
    ReceiveAll(3);
    Enter(KuField, "2");   // slot 0, the selected line
    Answer = false;
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ВОПРОС"});
    EXPECT_NE(Messages[0].text.find("Запись 1: "), std::string::npos) << Messages[0].text;
    EXPECT_NE(WorkLog.find("Ответ: Отмена\n"), std::string::npos);
    EXPECT_EQ(WritesIn(sim.Frames(2 + 4 + 4)), std::vector<int>{});
    EXPECT_TRUE(HasUnsavedEdits());   // nothing was delivered
}

// A read before the send that fails or is damaged ends the send before
// anything is written, with the window's usual boxes.
TEST_F(Preview, AReadThatFailsEndsTheSendBeforeAnyWrite) {
    struct Case {
        const char* what;
        std::vector<std::string> fault;
        Strings titles;
    } const cases[] = {
        {"damaged record", {"--bad-record", "1"}, {"ОШИБКА", "ОШИБКА", "ОШИБКА"}},
        {"no answer", {"--silent-from", "1"}, {"ОШИБКА", "ОШИБКА"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir logs;
        std::vector<std::string> options = {"--count", "10", "--no-pace"};
        options.insert(options.end(), c.fault.begin(), c.fault.end());
        Sim sim(logs, options);
        ConnectTo(sim);
        FillSlots(3);
        Answer = true;
        SendCallback(SendButton, nullptr);
        ASSERT_EQ(Titles(), c.titles);
        EXPECT_EQ(Messages.back().text, "Записи прибора не прочитаны\nЗаписи в прибор не переданы\n");
        EXPECT_EQ(WritesIn(sim.Frames(4)), std::vector<int>{});
        Port.Disconnect();
        Messages.clear();
    }
}

// Many changes: the box lists a screenful and counts the rest; the log
// lists them all.
TEST_F(Preview, TheBoxListsAScreenfulAndTheLogAll) {
    Sim sim(dir, {"--count", "100", "--no-pace"});
    ConnectTo(sim);
    FillSlots(60);
    Enter(RecordCountField, "60");
    Answer = false;
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ВОПРОС"});
    const std::string& box = Messages[0].text;
    EXPECT_EQ(box.rfind("Передача изменит записи в приборе: 60\n", 0), 0u) << box;
    EXPECT_LE(std::count(box.begin(), box.end(), '\n'), static_cast<long>(PREVIEW_LINES_IN_BOX) + 3) << box;
    EXPECT_NE(box.find("… и еще "), std::string::npos) << box;
    EXPECT_EQ(box.find("Запись 60:"), std::string::npos);
    EXPECT_NE(WorkLog.find("Запись 60: "), std::string::npos);
    EXPECT_EQ(WorkLog.find("… и еще "), std::string::npos);
}

// The real box: "Отмена" is the default (the Return button, with the
// focus), and Escape or the window's close button cancels as well.
int PreviewPick = 0;   // 0: Escape, 1: "Передать"
Strings PreviewButtons;
std::string PreviewFocus;
void AnswerPreviewBox(void*) {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        if (w == MainWindow || !w->modal()) continue;
        ButtonLabels(w, &PreviewButtons);
        PreviewFocus = Fl::focus() && Fl::focus()->label() ? Fl::focus()->label() : "";
        if (PreviewPick == 0) {
            w->do_callback();
            return;
        }
        for (int i = 0; i < w->children(); ++i)
            if (w->child(i)->label() && std::string(w->child(i)->label()) == "Передать") w->child(i)->do_callback();
        return;
    }
    Fl::repeat_timeout(0.05, AnswerPreviewBox);
}

TEST_F(Gui, ThePreviewBoxDefaultsToCancel) {
    QuestionHook = nullptr;
    for (int pick : {0, 1}) {
        SCOPED_TRACE(pick);
        PreviewPick = pick;
        PreviewButtons.clear();
        Fl::add_timeout(0.05, AnswerPreviewBox);
        const bool yes = ShowPreviewBox("Передача изменит записи в приборе: 1\nЗапись 1: 'a@b' -> 'c'\n");
        Fl::remove_timeout(AnswerPreviewBox);
        EXPECT_EQ(yes, pick == 1);
        EXPECT_EQ(PreviewButtons, (Strings{"Отмена", "Передать"}));
        EXPECT_EQ(PreviewFocus, "Отмена");
    }
}

// The instrument's records after a first send: names padded, as every
// write leaves them.
class Undo : public Preview {
protected:
    std::string Stored(const Sim& sim) { return Slurp(sim.save); }
    void FirstSend(uint32_t n) {
        FillSlots(n);
        Enter(RecordCountField, std::to_string(n).c_str());
        PreviewBeforeSendCheck->value(0);
        SendCallback(SendButton, nullptr);
        PreviewBeforeSendCheck->value(1);
        ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
        Messages.clear();
    }
};

TEST_F(Undo, PutsBackWhatASendOfALoadedFileWrote) {
    Sim sim(dir, {"--count", "10", "--no-pace", "--serial", "1234"});
    ConnectTo(sim);
    ASSERT_NO_FATAL_FAILURE(FirstSend(6));
    const std::string held = Stored(sim);
    // A file with two records changed, loaded and sent with a copy.
    std::vector<CableRecord> file(Catalogue.records, Catalogue.records + 6);
    file[1].diameter = 9.25f;
    CopyText(file[4].name, NAME_SIZE, Cp("Другой кабель").c_str());
    static std::string path;
    path = dir / "to_send.txt";
    Spit(path, FileFor(file));
    ChooseFileHook = [] { return path; };
    LoadCallback(LoadButton, nullptr);
    ASSERT_EQ(Catalogue.count, 6u);
    CopyBeforeSendCheck->value(1);
    VerifyAfterSendCheck->value(1);
    Answer = true;
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ВОПРОС", "ИНФОРМАЦИЯ", "ИНФОРМАЦИЯ"}));
    EXPECT_EQ(Messages[1].text, "Записано в прибор 2 записей\nУже были такими же и не записаны: 4\n");
    ASSERT_NE(Stored(sim), held);
    const Strings copies = FilesStartingWith(dir.path, "Vistemar_Copy_N_001234_");
    ASSERT_EQ(copies.size(), 1u);
    Messages.clear();
    const size_t before = sim.Frames().size();
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ВОПРОС", "ИНФОРМАЦИЯ", "ИНФОРМАЦИЯ"}));
    EXPECT_NE(Messages[0].text.find("Передача изменит записи в приборе: 2\n"), std::string::npos) << Messages[0].text;
    EXPECT_NE(Messages[0].text.find("'Другой кабель' -> 'Кабель 4'"), std::string::npos) << Messages[0].text;
    EXPECT_EQ(Messages[1].text, "Записано в прибор 2 записей\nУже были такими же и не записаны: 0\n");
    EXPECT_EQ(Messages[2].text, "Проверка: прибор хранит переданные записи: 2\n");
    EXPECT_EQ(Stored(sim), held);   // byte for byte as the simulator stored them
    EXPECT_NE(WorkLog.find("Возврат записей прибора из копии '" + copies[0] + "'\n"), std::string::npos);
    const Strings frames = sim.Frames(before + 1 + 6 + 2 + 1 + 6);
    ASSERT_GT(frames.size(), before);
    EXPECT_EQ(WritesIn(Strings(frames.begin() + static_cast<long>(before), frames.end())),
              (std::vector<int>{1, 4}));
    // The undo used its point up.
    Messages.clear();
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text.rfind("Возвращать нечего", 0), 0u) << Messages[0].text;
}

TEST_F(Undo, RefusedForAnotherInstrument) {
    {
        Sim sim(dir, {"--count", "10", "--no-pace", "--serial", "1234"});
        ConnectTo(sim);
        FillSlots(3);
        CopyBeforeSendCheck->value(1);
        PreviewBeforeSendCheck->value(0);
        SendCallback(SendButton, nullptr);
        ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
        Port.Disconnect();
    }
    const Strings copies = FilesStartingWith(dir.path, "Vistemar_Copy_N_001234_");
    ASSERT_EQ(copies.size(), 1u);
    WorkDir other_dir;
    Sim other(other_dir, {"--count", "10", "--no-pace", "--serial", "5678"});
    ConnectTo(other);
    Answer = true;
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text, "Копия '" + copies[0] +
                                    "' снята с прибора N 001234, а подключен прибор N 005678\nВозврат невозможен\n");
    EXPECT_EQ(WritesIn(other.Frames()), std::vector<int>{});
    Strings frames = other.Frames();
    EXPECT_EQ(frames.size(), 2u);   // the handshake only: nothing read, nothing written
}

// In a run that has made no send, the newest copy of the identified
// instrument is offered after a question, and put back whole.
TEST_F(Undo, AfterARestartTheNewestCopyIsOfferedAfterAQuestion) {
    Sim sim(dir, {"--count", "10", "--no-pace", "--serial", "1234"});
    ConnectTo(sim);
    ASSERT_NO_FATAL_FAILURE(FirstSend(4));
    const std::string held = Stored(sim);
    CopyBeforeSendCheck->value(1);
    Catalogue.records[2].ku = 3.5f;
    Answer = true;
    SendCallback(SendButton, nullptr);
    ASSERT_NE(Stored(sim), held);
    const Strings copies = FilesStartingWith(dir.path, "Vistemar_Copy_N_001234_");
    ASSERT_EQ(copies.size(), 1u);
    ResetUndo();   // as after the window was closed and opened again
    Messages.clear();
    Answer = false;
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ВОПРОС"});
    EXPECT_NE(Messages[0].text.find("'" + copies[0] + "'"), std::string::npos) << Messages[0].text;
    EXPECT_NE(Stored(sim), held);
    Messages.clear();
    Answer = true;
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ВОПРОС", "ВОПРОС", "ИНФОРМАЦИЯ", "ИНФОРМАЦИЯ"}));
    EXPECT_EQ(Messages[2].text, "Записано в прибор 1 записей\nУже были такими же и не записаны: 3\n");
    EXPECT_EQ(Stored(sim), held);
}
