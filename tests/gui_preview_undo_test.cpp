// What a send will change, shown before it writes, and putting back the
// records it overwrote.

#include <fcntl.h>
#include <sys/stat.h>

#include "gui_fixture.h"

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
    Spit(dir / "to_send.txt", FileFor(file));
    ChooseFile(dir / "to_send.txt");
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

// Of several copies the one written last is offered, whatever order their
// names sort in; another instrument's copy and a copy never completed are
// not, however new.
TEST_F(Undo, AfterARestartTheCopyWrittenLastIsOffered) {
    Sim sim(dir, {"--count", "10", "--no-pace", "--serial", "1234"});
    ConnectTo(sim);
    const time_t base = 1700000000;
    struct Copy {
        const char* name;
        time_t written;
    } const copies[] = {
        {"Vistemar_Copy_N_001234_09-00-00.txt", base + 200},
        {"Vistemar_Copy_N_001234_10-00-00.txt", base + 300},   // the newest
        {"Vistemar_Copy_N_001234_11-00-00.txt", base + 100},
        {"Vistemar_Copy_N_005678_12-00-00.txt", base + 400},
        {"Vistemar_Copy_N_001234_12-00-00.partial.txt", base + 400},
    };
    for (const Copy& c : copies) {
        Spit(dir / c.name, FileFor(BuiltinRecords(2)));
        const timespec at[2] = {{c.written, 0}, {c.written, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, c.name, at, 0), 0) << c.name;
    }
    Answer = false;
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ВОПРОС"});
    EXPECT_NE(Messages[0].text.find("'Vistemar_Copy_N_001234_10-00-00.txt'"), std::string::npos) << Messages[0].text;
}
