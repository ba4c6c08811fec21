// What a send will change, shown before it writes, and putting back the
// records it overwrote.

#include <fcntl.h>
#include <sys/stat.h>

#include "gui_fixture.h"

// --- What a send will change, and putting it back ---------------------------

// The sends of these tests show their changes first and keep a copy, as
// the window starts.
class Preview : public Transfer {
protected:
    void SetUp() override {
        Transfer::SetUp();
        PreviewBeforeSendCheck->value(1);
        CopyBeforeSendCheck->value(1);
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

// Writes `records` with two of them changed (the second's diameter, the
// fifth's name), as a user's edited file, into `dir`; returns its path.
std::string EditedFile(const WorkDir& dir, std::vector<CableRecord> records) {
    records[1].diameter = 9.25f;
    CopyText(records[4].name, NAME_SIZE, Cp("Другой кабель").c_str());
    Spit(dir / "to_send.txt", FileFor(records));
    return dir / "to_send.txt";
}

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
                             "Останутся как есть: 3 записи\n"
                             "Перед записью будет сохранена копия прибора:\n"
                             "передачу можно будет отменить: \"Вернуть как было\" (F7)\n";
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
    // The one read served the copy as well.
    EXPECT_EQ(FilesStartingWith(dir.path, "Vistemar_Copy_N_001234_").size(), 1u);
}

// Without the copy, the box says that the send cannot be undone; the
// records of the range that the send does not write at all (after "Нет")
// are counted with those that stay as they are.
TEST_F(Preview, SaysWhenTheSendCannotBeUndoneAndCountsEveryRecordLeftAsItIs) {
    Sim sim(dir, {"--count", "10", "--no-pace"});
    ConnectTo(sim);
    ReceiveAll(3);
    Enter(RecordCountField, "6");   // records 4-6 hold no data
    Catalogue.records[1].diameter = 7.5f;
    Slots.edited[1] = true;
    CopyBeforeSendCheck->value(0);
    Answer = false;   // "Нет" to writing 4-6 empty, then "Отмена"
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ВОПРОС", "ВОПРОС"}));
    const std::string& box = Messages[1].text;
    EXPECT_NE(box.find("Передача изменит записи в приборе: 1\n"), std::string::npos) << box;
    EXPECT_NE(box.find("Останутся как есть: 5 записей\n"), std::string::npos) << box;
    EXPECT_NE(box.find("Копия прибора выключена: передачу нельзя будет отменить\n"), std::string::npos) << box;
}

// The send page's bar shows the read before the send as a read, stands
// empty while the preview waits, and then counts the writes from zero to
// the records written.
float BarAtPreview = -1;
std::string CaptionAtPreview;
bool AnswerAndNoteTheBar(const char* title, const char* text) {
    BarAtPreview = SendProgress->value();
    CaptionAtPreview = SendCaption->label() ? SendCaption->label() : "";
    return RecordQuestion(title, text);
}

TEST_F(Preview, TheBarShowsTheReadAsAReadAndTheSendFromZero) {
    Sim sim(dir, {"--count", "10", "--no-pace"});
    ConnectTo(sim);
    ReceiveAll(6);
    EXPECT_EQ(std::string(ReceiveCaption->label()), "Прием из прибора: 6 из 6");
    Catalogue.records[2].ku = 2.5f;
    Slots.edited[2] = true;
    QuestionHook = AnswerAndNoteTheBar;
    Answer = true;
    SendCallback(SendButton, nullptr);
    EXPECT_EQ(BarAtPreview, 0.0f);
    EXPECT_EQ(CaptionAtPreview, "Прочитано записей прибора: 6 - запись в прибор не начата");
    // One record written: the bar full at one.
    EXPECT_EQ(SendProgress->maximum(), 1.0f);
    EXPECT_EQ(SendProgress->value(), 1.0f);
    EXPECT_EQ(std::string(SendCaption->label()), "Запись в прибор: 1 из 1");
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
    // Nothing was written: no copy is kept.
    EXPECT_EQ(FilesStartingWith(dir.path, "Vistemar_Copy_"), Strings{});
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
    // A send cancelled at its preview keeps no copy, and leaves nothing to
    // undo.
    EXPECT_EQ(FilesStartingWith(dir.path, "Vistemar_Copy_"), Strings{});
    Messages.clear();
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text, "Возвращать нечего: в рабочей папке нет копии прибора N 001234\n");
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
// focus), and Escape or the window's close button cancels as well.  From
// the keyboard: Return gives the default, Tab moves the focus to the
// other button and Return then presses that one.
int PreviewPick = 0;   // 0: Escape, 1: "Передать", 2: Return, 3: Tab and Return
Strings PreviewButtons;
std::string PreviewFocus;
void PressKey(Fl_Window* w, int key) {
    static char nothing[] = "";
    Fl::e_keysym = key;
    Fl::e_state = 0;
    Fl::e_text = nothing;
    Fl::e_length = 0;
    Fl::handle(FL_KEYBOARD, w);
}
void AnswerPreviewBox(void*) {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        if (w == MainWindow || !w->modal()) continue;
        ButtonLabels(w, &PreviewButtons);
        PreviewFocus = Fl::focus() && Fl::focus()->label() ? Fl::focus()->label() : "";
        if (PreviewPick == 0) {
            w->do_callback();
            return;
        }
        if (PreviewPick >= 2) {
            if (PreviewPick == 3) PressKey(w, FL_Tab);
            PressKey(w, FL_Enter);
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
    for (int pick : {0, 1, 2, 3}) {
        SCOPED_TRACE(pick);
        PreviewPick = pick;
        PreviewButtons.clear();
        Fl::add_timeout(0.05, AnswerPreviewBox);
        const bool yes = ShowPreviewBox("Передача изменит записи в приборе: 1\nЗапись 1: 'a@b' -> 'c'\n");
        Fl::remove_timeout(AnswerPreviewBox);
        EXPECT_EQ(yes, pick == 1 || pick == 3);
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
        CopyBeforeSendCheck->value(0);
        SendCallback(SendButton, nullptr);
        PreviewBeforeSendCheck->value(1);
        CopyBeforeSendCheck->value(1);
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
    ChooseFile(EditedFile(dir, {Catalogue.records, Catalogue.records + 6}));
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
    // The undo's preview names its copy and counts the other four records
    // of the send's range as staying as they are.
    const std::string& box = Messages[0].text;
    EXPECT_EQ(box.rfind("Возврат записей прибора N 001234 из копии '" + copies[0] + "'\n(копия снята ", 0), 0u) << box;
    EXPECT_NE(box.find("Возврат изменит записи в приборе: 2\n"), std::string::npos) << box;
    EXPECT_NE(box.find("'Другой кабель' -> 'Кабель 4'"), std::string::npos) << box;
    EXPECT_NE(box.find("Останутся как есть: 4 записи\n"), std::string::npos) << box;
    EXPECT_NE(WorkLog.find("Ответ: Вернуть\n"), std::string::npos);
    EXPECT_EQ(Messages[1].text, "Возвращено из копии записей: 2\n");
    EXPECT_EQ(Messages[2].text, "Проверка: прибор хранит переданные записи: 2\n");
    EXPECT_EQ(Stored(sim), held);   // byte for byte as the simulator stored them
    EXPECT_NE(WorkLog.find("Возврат записей прибора из копии '" + copies[0] + "'\n"), std::string::npos);
    const Strings frames = sim.Frames(before + 1 + 6 + 2 + 1 + 6);
    ASSERT_GT(frames.size(), before);
    EXPECT_EQ(WritesIn(Strings(frames.begin() + static_cast<long>(before), frames.end())),
              (std::vector<int>{1, 4}));
    // The undo used its point up, and says so.
    Messages.clear();
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text.rfind("Возвращать нечего: последняя передача уже отменена\n(записи прибора N 001234 "
                                     "возвращены из копии '" + copies[0] + "' в ", 0),
              0u)
        << Messages[0].text;
}

// A user's day: send, undo, receive, a send that changes nothing,
// another instrument; the undo names the true reason: it was used.
TEST_F(Undo, AfterTheUndoWasUsedTheRefusalSaysSo) {
    {
        Sim sim(dir, {"--count", "10", "--no-pace", "--serial", "1234"});
        ConnectTo(sim);
        ReceiveAll(4);
        Enter(KuField, "2");
        Answer = true;
        SendCallback(SendButton, nullptr);
        UndoCallback(UndoButton, nullptr);
        Messages.clear();
        ReceiveAll(4);
        Messages.clear();
        SendCallback(SendButton, nullptr);
        ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});   // nothing to change
        Port.Disconnect();
    }
    WorkDir other_dir;
    Sim other(other_dir, {"--count", "10", "--no-pace", "--serial", "5678"});
    ConnectTo(other);
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text.rfind("Возвращать нечего: последняя передача уже отменена\n", 0), 0u)
        << Messages[0].text;
    EXPECT_EQ(Messages[0].text.find("без копии"), std::string::npos) << Messages[0].text;
    EXPECT_EQ(WritesIn(other.Frames()), std::vector<int>{});
}

// A send made without the copy cannot be undone; the refusal says so, and
// advises the setting only while it is off.
TEST_F(Undo, ASendWithoutTheCopyIsRefusedWithAdviceOnlyWhileTheCopyIsOff) {
    Sim sim(dir, {"--count", "10", "--no-pace", "--serial", "1234"});
    ConnectTo(sim);
    FillSlots(2);
    CopyBeforeSendCheck->value(0);
    PreviewBeforeSendCheck->value(0);
    SendCallback(SendButton, nullptr);
    Messages.clear();
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text.rfind("Возвращать нечего: последняя передача (прибор N 001234, ", 0), 0u)
        << Messages[0].text;
    EXPECT_NE(Messages[0].text.find(")\nсделана без копии прибора\nЧтобы передачу можно было отменить, включите"),
              std::string::npos)
        << Messages[0].text;
    CopyBeforeSendCheck->value(1);
    Messages.clear();
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ОШИБКА"});
    EXPECT_EQ(Messages[0].text.find("Чтобы передачу"), std::string::npos) << Messages[0].text;
}

// After each send that wrote with a copy, the working folder keeps the
// newest COPIES_KEPT copies of the instrument; the log names those removed.
// Another instrument's copies and other files are left alone.
TEST_F(Undo, OnlyTheNewestCopiesAreKept) {
    Sim sim(dir, {"--count", "10", "--no-pace", "--serial", "1234"});
    ConnectTo(sim);
    const time_t base = 1700000000;
    Strings old;
    for (uint32_t k = 0; k < COPIES_KEPT; ++k) {
        const std::string name = Format("Vistemar_Copy_N_001234_00-00-%02u.txt", k);
        Spit(dir / name, FileFor(BuiltinRecords(2)));
        const timespec at[2] = {{base + k, 0}, {base + k, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), at, 0), 0) << name;
        old.push_back(name);
    }
    Spit(dir / "Vistemar_Copy_N_005678_00-00-00.txt", FileFor(BuiltinRecords(2)));
    FillSlots(2);
    PreviewBeforeSendCheck->value(0);
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    Strings kept = FilesStartingWith(dir.path, "Vistemar_Copy_N_001234_");
    EXPECT_EQ(kept.size(), COPIES_KEPT);
    // The oldest one went, the copy just taken stayed.
    EXPECT_EQ(std::count(kept.begin(), kept.end(), old[0]), 0);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), CopyFileName()), 1);
    EXPECT_EQ(FilesStartingWith(dir.path, "Vistemar_Copy_N_005678_").size(), 1u);
    EXPECT_NE(WorkLog.find("В рабочей папке хранятся 20 последних копий прибора N 001234\nУдалены старые копии:\n'" +
                           old[0] + "'\n"),
              std::string::npos)
        << WorkLog;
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
    EXPECT_EQ(Messages[1].text.rfind("Возврат записей прибора N 001234 из копии '" + copies[0] + "'\n", 0), 0u)
        << Messages[1].text;
    EXPECT_EQ(Messages[2].text, "Возвращено из копии записей: 1\nУже были такими, как в копии: 3\n");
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

// --- After an undo: the window shows what the instrument holds -------------

// Saves every line of the list with "Сохранить в файл"; returns the lines
// of the file it wrote.
Strings SaveEveryLine(const WorkDir& dir) {
    Messages.clear();
    for (uint32_t i = 0; i < Catalogue.count; ++i) Catalogue.selection[i] = 1;
    SaveCallback(SaveButton, nullptr);
    const std::string head = "в файле: ";
    const size_t at = Messages.empty() ? std::string::npos : Messages.back().text.find(head);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no save";
        return {};
    }
    const std::string& text = Messages.back().text;
    return Lines(Slurp(dir / text.substr(at + head.size(), text.size() - at - head.size() - 1)));
}

// The header and the first `n` record lines of the simulator's stored
// catalogue: what the instrument holds, as a file carries it.
Strings StoredLines(const Sim& sim, uint32_t n) {
    Strings lines = Lines(Slurp(sim.save));
    if (lines.size() > n + 1) lines.resize(n + 1);
    return lines;
}

// The name of record `slot` in the simulator's stored catalogue, as the
// window shows it.
std::string StoredName(const Sim& sim, uint32_t slot) {
    const Strings lines = Lines(Slurp(sim.save));
    return slot + 1 < lines.size() ? Utf(TabFields(lines[slot + 1])[0]) : "?";
}

// The send of a file with two records changed (records 2 and 5) over six
// records the instrument holds, made with the copy; record 2 is shown in
// the panel, as when the user clicked it.
class UndoShown : public Undo {
protected:
    void SendTheEditedFile() {
        ASSERT_NO_FATAL_FAILURE(FirstSend(6));
        ChooseFile(EditedFile(dir, {Catalogue.records, Catalogue.records + 6}));
        LoadCallback(LoadButton, nullptr);
        ASSERT_EQ(Catalogue.count, 6u);
        Answer = true;
        SendCallback(SendButton, nullptr);
        ASSERT_EQ(Titles(), (Strings{"ВОПРОС", "ИНФОРМАЦИЯ"}));
        CableList->value(2);
        ListCallback(CableList, nullptr);
        ASSERT_EQ(CurrentRecord, 1);
        ASSERT_EQ(Trimmed(DiameterField->value()), "9.25");
        Messages.clear();
    }
    // The list's lines, the panel's record 2 and a save of every line hold
    // the instrument's records 1-6 as the simulator stores them: the
    // records put back (2 and 5) whole, items and all; the others in the
    // fields a send writes (their items are the loaded file's, never sent).
    void ExpectTheWindowShows(const Sim& sim) {
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(CableList->text(static_cast<int>(i) + 1), "@." + StoredName(sim, i)) << "line " << i + 1;
        EXPECT_EQ(NameField->value(), StoredName(sim, 1));
        const double diameter = std::stod(TabFields(Lines(Slurp(sim.save))[2])[1]);
        EXPECT_EQ(DiameterField->value(), FieldNumber(ParamFormat(PARAMS[PARAM_DIAMETER], diameter), diameter));
        const Strings saved = SaveEveryLine(dir), held = StoredLines(sim, 6);
        ASSERT_EQ(saved.size(), held.size());
        for (size_t line = 1; line < held.size(); ++line) {
            const Strings a = TabFields(saved[line]), b = TabFields(held[line]);
            ASSERT_GE(std::min(a.size(), b.size()), WRITTEN_FIELDS) << line;
            EXPECT_EQ(Strings(a.begin(), a.begin() + WRITTEN_FIELDS), Strings(b.begin(), b.begin() + WRITTEN_FIELDS))
                << "line " << line;
        }
        EXPECT_EQ(saved[2], held[2]);
        EXPECT_EQ(saved[5], held[5]);
    }
    // The name, the six values, the metal and the twist.
    static constexpr size_t WRITTEN_FIELDS = 9;
};

// After the undo the list, the panel and a save show what the instrument
// holds, and a send finds nothing to write: the slots hold the
// instrument's records, marked as holding data and not edited.
TEST_F(UndoShown, TheWindowShowsWhatTheInstrumentHolds) {
    Sim sim(dir, {"--count", "10", "--no-pace", "--serial", "1234"});
    ConnectTo(sim);
    ASSERT_NO_FATAL_FAILURE(SendTheEditedFile());
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ВОПРОС", "ИНФОРМАЦИЯ", "ИНФОРМАЦИЯ"}));
    EXPECT_NE(Lines(Slurp(sim.save))[5].find(Cp("Кабель 4")), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowShows(sim));
    EXPECT_NE(WorkLog.find("Список показывает записи прибора после возврата: 2\n"), std::string::npos) << WorkLog;
    EXPECT_FALSE(HasUnsavedEdits());
    Messages.clear();
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    EXPECT_EQ(Messages[0].text, "Прибор уже хранит передаваемые записи (6)\nНичего не записано\n");
}

// An undo that stops at its second record: the first is shown as the
// instrument holds it; the second is left as the list showed it and named
// as not known, whether the instrument stored it (its reply damaged) or
// not (the line hung up before it).
TEST_F(UndoShown, AnUndoThatStopsNamesTheRecordItCannotKnow) {
    // Six writes of the first send, two of the file's, then the undo's.
    const char* const faults[] = {"--bad-write-reply", "--hangup-at"};
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        WorkDir run;
        ASSERT_EQ(chdir(run.path.c_str()), 0);
        ResetWindow();
        PreviewBeforeSendCheck->value(1);
        CopyBeforeSendCheck->value(1);
        Sim sim(run, {"--count", "10", "--no-pace", "--serial", "1234", fault, "9"});
        ConnectTo(sim);
        ASSERT_NO_FATAL_FAILURE(SendTheEditedFile());
        const Strings sent = StoredLines(sim, 6);
        UndoCallback(UndoButton, nullptr);
        ASSERT_FALSE(Messages.empty());
        EXPECT_EQ(Messages.back().title, "ОШИБКА");
        EXPECT_EQ(Messages.back().text, "Возврат прерван на записи 5: неизвестно, записана ли она в прибор из копии\n"
                                        "В списке эта запись не изменена\n"
                                        "Повторите \"Вернуть как было\" (F7) или примите данные из прибора\n");
        // Record 2 is back, in the instrument and in the window.
        EXPECT_NE(Lines(Slurp(sim.save))[2], sent[2]);
        EXPECT_EQ(CableList->text(2), "@." + StoredName(sim, 1));
        EXPECT_EQ(NameField->value(), StoredName(sim, 1));
        EXPECT_EQ(std::string(CableList->text(5)).rfind("@.Другой кабель ", 0), 0u) << CableList->text(5);
        const Strings saved = SaveEveryLine(run);
        ASSERT_EQ(saved.size(), 7u);
        EXPECT_EQ(saved[2], Lines(Slurp(sim.save))[2]);
        EXPECT_EQ(saved[5].rfind(Cp("Другой кабель "), 0), 0u);
        Port.Disconnect();
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
    }
}

// In a run that has written nothing, the newest copy put back fills the
// window with the instrument's records, the list's count raised to cover
// them: those it wrote and those it found already as in the copy.
TEST_F(UndoShown, TheCopyPutBackAfterARestartFillsTheList) {
    Sim sim(dir, {"--count", "10", "--no-pace", "--serial", "1234"});
    ConnectTo(sim);
    ASSERT_NO_FATAL_FAILURE(FirstSend(4));
    Catalogue.records[2].ku = 3.5f;
    Answer = true;
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ВОПРОС", "ИНФОРМАЦИЯ"}));
    // As after the window was closed and opened again with a count of 2.
    ResetUndo();
    StartCatalogue(2);
    RecordCountField->value("2");
    Messages.clear();
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ВОПРОС", "ВОПРОС", "ИНФОРМАЦИЯ", "ИНФОРМАЦИЯ"}));
    EXPECT_EQ(Messages[2].text, "Возвращено из копии записей: 1\nУже были такими, как в копии: 3\n");
    ASSERT_EQ(CableList->size(), 4);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(CableList->text(static_cast<int>(i) + 1), "@." + StoredName(sim, i)) << "line " << i + 1;
    EXPECT_EQ(Trimmed(RecordCountField->value()), "4");
    EXPECT_EQ(NameField->value(), StoredName(sim, 0));
    EXPECT_EQ(SaveEveryLine(dir), StoredLines(sim, 4));
}

// Edits not yet saved or sent in a record the undo puts back are not
// replaced silently: the undo asks first, and "Нет" keeps them.
TEST_F(UndoShown, AsksBeforeReplacingEdits) {
    Sim sim(dir, {"--count", "10", "--no-pace", "--serial", "1234"});
    ConnectTo(sim);
    ASSERT_NO_FATAL_FAILURE(SendTheEditedFile());
    const std::string held = Slurp(sim.save);
    Enter(DiameterField, "8");   // record 2, which the undo puts back
    Answer = false;
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ВОПРОС"});
    EXPECT_EQ(Messages[0].text, "Изменения не сохранены в файл и не переданы в прибор. Продолжить?");
    EXPECT_EQ(Slurp(sim.save), held);
    EXPECT_TRUE(HasUnsavedEdits());
    EXPECT_EQ(Trimmed(DiameterField->value()), "8.00");
}

// The window as it starts, no setting touched: the instrument found by the
// automatic search (a CP210x bridge whose node is the simulator's line).
class Fresh : public Gui {
protected:
    FakeSys sys;
    void SetUp() override {
        Gui::SetUp();
        SysfsRoot = sys.root;
        DiscoveryHwdb = [](const char* modalias, std::string* vendor, std::string* model) {
            if (std::string(modalias) != "usb:v10C4pEA60") return false;
            *vendor = "Silicon Labs";
            *model = "CP210x UART Bridge";
            return true;
        };
        sys.Dir("/dev");
    }
    void Search(const Sim& sim) {
        sys.Usb("ttyUSB0", "1-1", "10c4", "ea60", "CP2102 USB to UART Bridge Controller");
        sys.Link("/dev/ttyUSB0", sim.line);
        COM_Search(SearchButton, nullptr);
        ASSERT_TRUE(Identified) << WorkLog;
        Messages.clear();
    }
};

// Undo on by default: with the settings as the window starts, a loaded
// file's changes sent and then undone leave the instrument's records as
// they were, byte for byte.
TEST_F(Fresh, ASendIsUndoneWithTheSettingsAsTheWindowStarts) {
    EXPECT_EQ(PreviewBeforeSendCheck->value(), 1);
    EXPECT_EQ(CopyBeforeSendCheck->value(), 1);
    EXPECT_EQ(VerifyAfterSendCheck->value(), 0);
    // The instrument holds six records, their names padded as every write
    // leaves them (and no items: a write does not carry them).
    FillSlots(6);
    std::vector<CableRecord> held(Catalogue.records, Catalogue.records + 6);
    for (CableRecord& r : held) PadName(r.name);
    StartCatalogue(100);
    Spit(dir / "instrument.txt", FileFor(held));
    Sim sim(dir, {"--records", dir / "instrument.txt", "--no-pace", "--serial", "1234"});
    ASSERT_NO_FATAL_FAILURE(Search(sim));
    ChooseFile(EditedFile(dir, held));
    LoadCallback(LoadButton, nullptr);
    ASSERT_EQ(Catalogue.count, 6u);
    Answer = true;
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ВОПРОС", "ИНФОРМАЦИЯ"}));
    EXPECT_NE(Messages[0].text.find("передачу можно будет отменить: \"Вернуть как было\" (F7)\n"),
              std::string::npos)
        << Messages[0].text;
    ASSERT_NE(Slurp(sim.save), FileFor(held));
    Messages.clear();
    UndoCallback(UndoButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ВОПРОС", "ИНФОРМАЦИЯ", "ИНФОРМАЦИЯ"}));
    EXPECT_EQ(Slurp(sim.save), FileFor(held));
    EXPECT_EQ(CopyBeforeSendCheck->value(), 1);
}
