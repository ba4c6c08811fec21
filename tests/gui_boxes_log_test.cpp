// The window's message boxes, progress bars, log tab and help: wrapped
// and Russian texts, bars that show, a log that follows new entries.

#include "gui_fixture.h"
#include "gui/reports.h"
#include "text/utf8.h"

namespace {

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
    ResetWorkLog();   // the real boxes and questions, not the recorders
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

// The toolkit's file chooser (where the system offers none) lays out its
// "Show:" choice for the English word; "Показать:" gets the room it needs
// and is not cut at the window's left edge.
bool ChooserLabelFits = false;
bool ChooserSeen = false;
void CheckChooserAndClose(void*) {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        if (w == MainWindow || !w->modal()) continue;
        std::vector<Fl_Widget*> all;
        std::vector<Fl_Group*> groups{w};
        while (!groups.empty()) {
            Fl_Group* g = groups.back();
            groups.pop_back();
            for (int i = 0; i < g->children(); ++i) {
                all.push_back(g->child(i));
                if (g->child(i)->as_group()) groups.push_back(g->child(i)->as_group());
            }
        }
        for (Fl_Widget* c : all) {
            if (!c->label() || std::strcmp(c->label(), "Показать:") != 0) continue;
            ChooserSeen = true;
            fl_font(c->labelfont(), c->labelsize());
            // The label is drawn right-aligned, ending 3 pixels left of its
            // field, and must not reach past the row's left edge.
            ChooserLabelFits = c->x() - 3 - c->parent()->x() >= fl_width(c->label());
        }
        w->hide();
        return;
    }
    Fl::repeat_timeout(0.05, CheckChooserAndClose);
}

TEST_F(Gui, TheFileChoosersShowLabelIsNotCut) {
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
    ChooserSeen = ChooserLabelFits = false;
    Fl::add_timeout(0.3, CheckChooserAndClose);
    LoadCallback(LoadButton, nullptr);
    Fl::remove_timeout(CheckChooserAndClose);
    ASSERT_TRUE(ChooserSeen);
    EXPECT_TRUE(ChooserLabelFits);
    EXPECT_EQ(Catalogue.count, 100u);   // cancelled: nothing loaded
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

// The log's line for bytes that came with a reply but belong to no frame:
// the count, at most STRAY_SHOWN of the bytes, and " ..." only where more
// came than it shows.
TEST_F(Gui, StrayBytesAreLoggedWithDotsOnlyForBytesNotShown) {
    const char* const head = "\n========== ОШИБКА\nЗапись 3: байты вне кадра ответа: ";
    struct Case {
        int32_t before, after;
        const char* line;   // after the head; "" for no entry
    } const cases[] = {
        {7, 0, "перед кадром 7 0x10 0x11 0x12 0x13 0x14 0x15 0x16; после кадра 0\n"},
        {8, 0, "перед кадром 8 0x10 0x11 0x12 0x13 0x14 0x15 0x16 0x17; после кадра 0\n"},
        {9, 0, "перед кадром 9 0x10 0x11 0x12 0x13 0x14 0x15 0x16 0x17 ...; после кадра 0\n"},
        {0, 8, "перед кадром 0; после кадра 8 0xA0 0xA1 0xA2 0xA3 0xA4 0xA5 0xA6 0xA7\n"},
        {1, 638, "перед кадром 1 0x10; после кадра 638 0xA0 0xA1 0xA2 0xA3 0xA4 0xA5 0xA6 0xA7 ...\n"},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + "+" + std::to_string(c.after));
        Exchange ex{};
        ex.stray.before = c.before;
        ex.stray.after = c.after;
        for (size_t i = 0; i < STRAY_SHOWN; ++i) {
            ex.stray.first_before[i] = static_cast<uint8_t>(0x10 + i);
            ex.stray.first_after[i] = static_cast<uint8_t>(0xA0 + i);
        }
        const size_t logged = WorkLog.size();
        EXPECT_EQ(LogStray("Запись 3", ex), c.line[0] != '\0');
        EXPECT_EQ(WorkLog.substr(logged), c.line[0] ? head + std::string(c.line) : "");
    }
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

// The help's width rule: at most 60 characters a line, and every line,
// the last one too, shown without scrolling (no scroll bar comes).
TEST_F(Gui, HelpLinesKeepTheirWidthAndAllShow) {
    const size_t max_chars = 60;
    Fl_Group* help_frame = LabelledGroup("Краткое описание работы с программой");
    ASSERT_NE(help_frame, nullptr);
    auto* display = static_cast<Fl_Text_Display*>(help_frame->child(0));
    Fl_Group* page = help_frame->parent();
    static_cast<Fl_Tabs*>(page->parent())->value(page);
    Fl::check();
    char* help = display->buffer()->text();
    const std::string text = help;
    free(help);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        size_t chars = 0;
        for (size_t i = 0; i < line.size(); ++chars)
            i += Utf8NextCharacter(reinterpret_cast<const unsigned char*>(line.data()) + i, line.size() - i).length;
        EXPECT_LE(chars, max_chars) << line;
        start = end + 1;
    }
    // The end of the text: after a closing line break, the empty line the
    // display adds counts too.
    int x = 0, y = 0;
    EXPECT_NE(display->position_to_xy(static_cast<int>(text.size()), &x, &y), 0)
        << "the help's last line is out of view";
}

}  // namespace
