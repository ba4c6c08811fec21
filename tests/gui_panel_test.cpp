// The window's settings, cable list and parameter panel: the texts they
// show, the values they force into range and the edits they keep.

#include "gui_fixture.h"

namespace {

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

// --- The window as at start ---------------------------------------------------

// Every file's state, changed as a run changes it, is put back by the one
// reset each window test starts with.
TEST_F(Gui, ResetWindowStatePutsEveryFilesStateBack) {
    PortList = {{5, "CP210x"}};
    ChosenPort = "COM5";
    Enter(RecordCountField, "7");
    PortModeChoice->value(MANUAL_MODE);
    PortModeChoice->do_callback();
    Enter(PortNumberField, "9");
    VerifyAfterSendCheck->value(1);
    CopyBeforeSendCheck->value(0);
    PreviewBeforeSendCheck->value(0);
    FillSlots(3);
    LogAppend("an entry\n");
    ASSERT_TRUE(SaveCopy(3));
    SlotMarks touched = {1};
    AfterSend(touched, 3, false);   // a send without a copy: nothing to undo
    ChooseFile("/nonexistent/catalogue.txt");
    TransferRunning = true;

    ResetWindowState();
    EXPECT_TRUE(PortList.empty());
    EXPECT_TRUE(ChosenPort.empty());
    EXPECT_STREQ(RecordCountField->value(), "        100");
    EXPECT_EQ(Catalogue.count, 100u);
    EXPECT_EQ(Slots.filled[0], 0);
    EXPECT_STREQ(PortModeChoice->value(), AUTOMATIC_MODE);
    EXPECT_EQ(ManualPortNumber, 0u);
    EXPECT_FALSE(PortNumberField->active());
    EXPECT_EQ(VerifyAfterSendCheck->value(), 0);
    EXPECT_EQ(CopyBeforeSendCheck->value(), 1);
    EXPECT_EQ(PreviewBeforeSendCheck->value(), 1);
    EXPECT_EQ(WorkLog, WORKLOG_FIRST_LINE);
    EXPECT_EQ(MessageHook, nullptr);
    EXPECT_EQ(QuestionHook, nullptr);
    EXPECT_EQ(ChooseFileHook, nullptr);
    EXPECT_FALSE(TransferRunning);
    EXPECT_EQ(CopyFileName(), "");

    // The undo offers the newest copy file again, as in a run that has
    // written nothing: the one just saved.
    ResetWindow();
    Messages.clear();
    UndoPlan plan;
    EXPECT_FALSE(PlanUndo(&plan));
    ASSERT_EQ(Titles(), (Strings{"ВОПРОС"}));
    EXPECT_NE(Messages[0].text.find("из последней копии 'Vistemar_Copy_N_"), std::string::npos) << Messages[0].text;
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
    EXPECT_EQ(Slots.filled[0], 1);
    EXPECT_EQ(CableList->size(), 100);   // the edited slot is in the list, as a send would write it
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

}  // namespace
