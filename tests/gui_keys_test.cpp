// The window from the keyboard: the Tab order and its wrapping, the tab
// rows, the keys of the main flows, and Return on a focused button.

// The fixture first: the toolkit's X11 headers, on FLTK 1.3, define None,
// which the test framework's headers must not see.
#include "gui_fixture.h"

#include <FL/Fl_Input_Choice.H>

#include "gui/guide.h"
#include "gui/keyboard.h"

namespace {

Fl_Tabs* MainTabs() { return static_cast<Fl_Tabs*>(MainWindow->child(0)); }
Fl_Tabs* TransferTabs() { return static_cast<Fl_Tabs*>(ReceiveButton->parent()->parent()); }

// A key pressed in the main window, with `state` (FL_SHIFT, FL_CTRL) held.
void Key(int key, int state = 0) {
    static char nothing[] = "";
    Fl::e_keysym = key;
    Fl::e_state = state;
    Fl::e_text = nothing;
    Fl::e_length = 0;
    Fl::handle(FL_KEYBOARD, MainWindow);
    Fl::e_state = 0;
}

// What has the focus, by name.
std::string Focused() {
    const Fl_Widget* f = Fl::focus();
    if (f == MainTabs()) return "main tabs";
    if (f == TransferTabs()) return "transfer tabs";
    if (f == MetalChoice->input()) return "metal";
    if (f == MetalChoice->menubutton()) return "metal menu";
    if (f == PortModeChoice->input()) return "port mode";
    if (f == PortModeChoice->menubutton()) return "port mode menu";
    if (f == NameField) return "name";
    if (f == CableList) return "list";
    if (f == LogDisplay) return "log";
    if (f == LookChoice) return "look";
    if (f && f->label()) return f->label();
    return f ? "unnamed" : "none";
}

// The focus after each of `n` presses of `key`.
Strings Walk(int n, int key = FL_Tab, int state = 0) {
    Strings seen;
    for (int i = 0; i < n; ++i) {
        Key(key, state);
        seen.push_back(Focused());
    }
    return seen;
}

class Keys : public Gui {
protected:
    void SetUp() override {
        Gui::SetUp();
        MainTabs()->value(MainTabs()->child(0));
        TransferTabs()->value(TransferTabs()->child(0));
        static_cast<Fl_Widget*>(MainTabs())->take_focus();
        Fl::check();
    }
};

}  // namespace

// From the tab row, Tab visits every control of "Соединение" top down, the
// fields that only show left out, and comes back round to the row.
TEST_F(Keys, TabVisitsTheConnectionPageInOrderAndWrapsRound) {
    ASSERT_EQ(Focused(), "main tabs");
    const Strings forward = {"Поиск...",        "Конец связи",      "name",           "list",
                             "Изменить имя кабеля", "Диаметр (мм)",  "Сечение (мм2)",  "КУ",
                             "Rпогон (Ом/км)",  "Rcu (Ом*мм2/м)",   "Ral (Ом*мм2/м)", "Укрутка (К1*К2)",
                             "metal",           "metal menu",       "transfer tabs",  "Принять данные",
                             "Сохранить в файл", "main tabs"};
    EXPECT_EQ(Walk(static_cast<int>(forward.size())), forward);
    // Shift+Tab goes the same way back.
    Strings back(forward.rbegin() + 1, forward.rend());
    back.push_back("main tabs");
    EXPECT_EQ(Walk(static_cast<int>(back.size()), FL_Tab, FL_SHIFT), back);
}

// On a tab row, Right and Left choose the tab; Tab then goes into the page
// chosen.  The transfer page "ПК -------> Прибор" is reached this way.
TEST_F(Keys, ArrowsOnATabRowChooseThePage) {
    Key(FL_Right);
    EXPECT_EQ(MainTabs()->value(), LogDisplay->parent()->parent());
    EXPECT_EQ(Focused(), "main tabs");
    EXPECT_EQ(Walk(2), (Strings{"log", "main tabs"}));
    Key(FL_Right);   // "Настройки"
    EXPECT_EQ(Walk(9), (Strings{"look", "Количество скачиваемых записей (1-999):", "port mode", "port mode menu",
                                "Показывать изменения перед передачей", "Проверять после передачи",
                                "Сохранять копию прибора перед передачей", "main tabs", "look"}));
    Key(FL_Tab, FL_SHIFT);
    Key(FL_Left);
    Key(FL_Left);   // back to "Соединение"
    EXPECT_EQ(MainTabs()->value(), MainTabs()->child(0));
    // To the transfer tabs' row, then the send page.
    while (Focused() != "transfer tabs") Key(FL_Tab);
    Key(FL_Right);
    EXPECT_EQ(TransferTabs()->value(), SendButton->parent());
    EXPECT_EQ(Walk(4), (Strings{"Выбрать файл", "Передать данные", "Вернуть как было", "main tabs"}));
    // Arrows inside a page move between its controls, not its tabs.
    Key(FL_Tab, FL_SHIFT);
    EXPECT_EQ(Focused(), "Вернуть как было");
    Key(FL_Right);
    EXPECT_EQ(TransferTabs()->value(), SendButton->parent());
}

// Ctrl+Tab, Ctrl+Page Down and their reverses move along the main tabs from
// anywhere, the focus on the row.
TEST_F(Keys, CtrlTabMovesAlongTheMainTabs) {
    static_cast<Fl_Widget*>(DiameterField)->take_focus();
    Key(FL_Tab, FL_CTRL);
    EXPECT_EQ(MainTabs()->value(), MainTabs()->child(1));
    EXPECT_EQ(Focused(), "main tabs");
    Key(FL_Page_Down, FL_CTRL);
    EXPECT_EQ(MainTabs()->find(MainTabs()->value()), 2);
    Key(FL_Tab, FL_CTRL | FL_SHIFT);
    EXPECT_EQ(MainTabs()->find(MainTabs()->value()), 1);
    Key(FL_Page_Up, FL_CTRL);
    EXPECT_EQ(MainTabs()->value(), MainTabs()->child(0));
    Key(FL_Page_Up, FL_CTRL);   // round to the last tab
    EXPECT_EQ(MainTabs()->find(MainTabs()->value()), MainTabs()->children() - 1);
}

// F2 to F7 press the buttons of the main flows from anywhere: the pages
// that hold the button are shown, the focus moves to it (a field being
// edited takes its value first) and it runs.
TEST_F(Keys, TheFlowKeysPressTheirButtonsFromAnywhere) {
    struct Case {
        int key;
        Fl_Button* button;
        std::string says;
    } const cases[] = {
        {FL_F + 3, ReceiveButton, "Прибор не подключен\nСначала выполните \"Поиск...\""},
        {FL_F + 6, SendButton, "Прибор не подключен\nСначала выполните \"Поиск...\""},
        {FL_F + 7, UndoButton, "Прибор не подключен\nСначала выполните \"Поиск...\""},
        {FL_F + 4, SaveButton, "Сохранено записей: 0\nв файле: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->label());
        MainTabs()->value(MainTabs()->child(2));   // "Настройки"
        TransferTabs()->value(c.button == ReceiveButton ? TransferTabs()->child(1) : TransferTabs()->child(0));
        Messages.clear();
        Key(c.key);
        EXPECT_EQ(MainTabs()->value(), MainTabs()->child(0));
        EXPECT_EQ(TransferTabs()->value(), c.button->parent());
        EXPECT_EQ(Fl::focus(), c.button);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].text.rfind(c.says, 0), 0u) << Messages[0].text;
    }
    // The record count being typed is taken before the flow runs.
    MainTabs()->value(MainTabs()->child(2));
    static_cast<Fl_Widget*>(RecordCountField)->take_focus();
    RecordCountField->value("7");
    RecordCountField->set_changed();   // as typing leaves it
    Messages.clear();
    Key(FL_F + 3);
    EXPECT_EQ(Slots.download, 7u);
    EXPECT_EQ(Messages.size(), 1u);
}

// An inactive button (a transfer under way) is left alone, and so are the
// keys while a box is open.
// F1 runs the help action (the window's: the user's guide) from any page
// and field; with a modifier it is no help key.
int HelpRuns = 0;
void CountHelp() { ++HelpRuns; }

TEST_F(Keys, F1RunsTheHelpFromAnywhere) {
    SetHelpKey(CountHelp);
    HelpRuns = 0;
    Key(FL_F + 1);
    EXPECT_EQ(HelpRuns, 1);
    MainTabs()->value(MainTabs()->child(2));
    static_cast<Fl_Widget*>(NameField)->take_focus();
    Key(FL_F + 1);
    EXPECT_EQ(HelpRuns, 2);
    Key(FL_F + 1, FL_SHIFT);
    EXPECT_EQ(HelpRuns, 2);
    SetHelpKey(ShowGuide);
}

TEST_F(Keys, AFlowKeyLeavesAnInactiveButtonAlone) {
    SendButton->deactivate();
    MainTabs()->value(MainTabs()->child(2));
    Key(FL_F + 6);
    SendButton->activate();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(MainTabs()->value(), MainTabs()->child(2));
}

// Return presses the focused button, as Space does: the focus shows what
// Return will do.
TEST_F(Keys, ReturnPressesTheFocusedButton) {
    TransferTabs()->value(TransferTabs()->child(1));
    static_cast<Fl_Widget*>(SendButton)->take_focus();
    Key(FL_Enter);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].text, "Прибор не подключен\nСначала выполните \"Поиск...\"");
}

// The keys are named where the user looks: each flow button's tooltip,
// and the help.
TEST_F(Keys, TheFlowKeysAreNamedInTooltipsAndTheHelp) {
    const std::pair<Fl_Button*, const char*> keys[] = {
        {SearchButton, "F2"}, {ReceiveButton, "F3"}, {SaveButton, "F4"},
        {LoadButton, "F5"},   {SendButton, "F6"},    {UndoButton, "F7"},
    };
    for (const auto& [button, key] : keys) {
        ASSERT_NE(button->tooltip(), nullptr) << button->label();
        const std::string tip = button->tooltip();
        EXPECT_EQ(tip.substr(tip.size() - std::strlen(key) - 3), std::string(" - ") + key) << tip;
    }
    Fl_Group* help = LabelledGroup("Краткое описание работы с программой");
    ASSERT_NE(help, nullptr);
    Fl_Text_Display* text = dynamic_cast<Fl_Text_Display*>(help->child(0));
    ASSERT_NE(text, nullptr);
    char* shown = text->buffer()->text();
    const std::string helptext = shown;
    free(shown);
    for (const char* named : {"F1 - руководство", "\"Поиск...\" (F2)", "\"Принять данные\" (F3", "\"Сохранить в файл\" (F4)",
                              "\"Выбрать файл\" (F5)", "\"Передать данные\" (F6)", "\"Вернуть как было\" (F7)"})
        EXPECT_NE(helptext.find(named), std::string::npos) << named;
}
