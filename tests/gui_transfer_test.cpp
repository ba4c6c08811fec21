// Receive, save, load and send against the simulated instrument: the
// catalogue, the files, the frames, and the send's options and trace.

#include "catalogue/catload.h"
#include "gui_fixture.h"

#include <cstdio>
#include <ctime>

namespace {

// --- Receive, save, load and send --------------------------------------------------------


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
    Catalogue.count = Slots.download = 5;
    MarkSlots(5);
    Spit(dir / "From_Vistemar_N_001234.txt", "earlier receive");
    ReceiveCallback(ReceiveButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ОШИБКА", "ОШИБКА", "ОШИБКА"}));
    EXPECT_EQ(Messages[0].text.rfind("Запись 001 - КС НЕ совпадают:\nКСp=0x", 0), 0u);
    EXPECT_NE(Messages[0].text.find("\nполучено в посылке 638 байт\n"), std::string::npos);
    // Beside the fixed report: the record by its number in the instrument,
    // and what to do.
    EXPECT_NE(Messages[0].text.find("\nЗапись 2 (кадр 001) пришла поврежденной: чтение остановлено на ней, "
                                    "в приборе она не изменена\nЕсли ошибка повторится, проверьте кабель и "
                                    "USB-разъем\n"),
              std::string::npos)
        << Messages[0].text;
    EXPECT_NE(WorkLog.find("Запись 2 (кадр 001) пришла поврежденной"), std::string::npos);
    EXPECT_EQ(Messages[1].text, "Повторите сеанс Vistemar<-->ПК\n");
    // The old file stays; what arrived is kept beside it and named.
    EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.txt"), "earlier receive");
    EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.partial.txt"), FileFor(want));
    EXPECT_EQ(Messages[2].text, "Прием не завершен: файл 'From_Vistemar_N_001234.txt' не изменен.\n"
                                "Принятые записи (1) сохранены в файле "
                                "'From_Vistemar_N_001234.partial.txt'.\nВ работе только они: 1 запись\n");
    EXPECT_NE(WorkLog.find("В работе только они: 1 запись\n"), std::string::npos);
    EXPECT_STREQ(Catalogue.records[0].name, want[0].name);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(std::string(Catalogue.records[i].name), "old" + std::to_string(i));
    // Only the record this receive brought is in use; the download count
    // stays as the user set it.
    EXPECT_EQ(Catalogue.count, 1u);
    EXPECT_EQ(Slots.download, 5u);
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

// A receive that did its job removes the earlier receive's partial file
// it found at its start.
TEST_F(Transfer, AReceiveThatDidItsJobRemovesTheEarlierPartialFile) {
    const std::string partial = dir / "From_Vistemar_N_001234.partial.txt";
    Spit(partial, FileFor(BuiltinRecords(1)));
    Sim sim(dir, {});
    ConnectTo(sim);
    Enter(RecordCountField, "3");
    ReceiveCallback(ReceiveButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.txt"), FileFor(BuiltinRecords(3)));
    EXPECT_EQ(access(partial.c_str(), F_OK), -1);
}

// A receive that stopped while another window put its partial file there
// keeps what arrived under a partial name of its own, names that one, and
// leaves the other's file as it was.
TEST_F(Transfer, AReceiveThatStoppedNeverReplacesAnotherWindowsPartialFile) {
    static std::string partial;
    partial = dir / "From_Vistemar_N_001234.partial.txt";
    Sim sim(dir, {"--bad-record", "1"});
    ConnectTo(sim);
    Catalogue.count = Slots.download = 5;
    OnMessage = [](const Message&) {   // while the first box is up, another window keeps its records
        if (access(partial.c_str(), F_OK) == 0) return;
        Spit(partial + ".tmp", "another window's records\r\n");
        std::rename((partial + ".tmp").c_str(), partial.c_str());
    };
    ReceiveCallback(ReceiveButton, nullptr);
    const std::string own = "From_Vistemar_N_001234.partial." + std::to_string(getpid()) + ".txt";
    ASSERT_EQ(Titles(), (Strings{"ОШИБКА", "ОШИБКА", "ОШИБКА"}));
    EXPECT_EQ(Messages[2].text, "Прием не завершен: файл 'From_Vistemar_N_001234.txt' не изменен.\n"
                                "Принятые записи (1) сохранены в файле '" + own + "'.\n"
                                "В работе только они: 1 запись\n");
    EXPECT_EQ(Slurp(dir / own), FileFor(BuiltinRecords(1)));
    EXPECT_EQ(Slurp(partial), "another window's records\r\n");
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
    Catalogue.count = Slots.download = 3;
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
    Catalogue.count = Slots.download = 4;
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
    Identified = true;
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
    // A name already taken: a new name, the old file kept.  The timed
    // names of this second and the next two are all taken first, so that
    // the second save meets a taken name even on a slow machine where it
    // falls into the next second.
    Spit(dir / name, "keep");
    std::vector<std::string> taken;
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t <= now + 2; ++t) {
        const std::tm* at = std::localtime(&t);
        ASSERT_NE(at, nullptr);
        char stem[64];
        std::snprintf(stem, sizeof stem, "From_Vistemar_N_001234_%02d-%02d-%02d.txt", at->tm_hour, at->tm_min,
                      at->tm_sec);
        taken.push_back(stem);
        Spit(dir / stem, "keep");
    }
    SaveCallback(SaveButton, nullptr);
    std::string second = Messages.back().text.substr(head.size());
    EXPECT_NE(second.find("_2.txt"), std::string::npos) << second;
    EXPECT_EQ(Slurp(dir / name), "keep");
    for (const std::string& t : taken) EXPECT_EQ(Slurp(dir / t), "keep") << t;
    // No instrument identified on the port: no instrument's number is
    // claimed in the name.
    Identified = false;
    SaveCallback(SaveButton, nullptr);
    const std::string unnamed = Messages.back().text.substr(head.size());
    EXPECT_EQ(unnamed.rfind("From_Vistemar_", 0), 0u) << unnamed;
    EXPECT_EQ(unnamed.find("_N_"), std::string::npos) << unnamed;
    EXPECT_EQ(Slurp(dir / unnamed.substr(0, unnamed.size() - 1)), FileFor(want));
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
        // A line ended by a lone CR holds two of the file's lines: both are
        // refused, each on its own slot, and the lines after them keep theirs.
        {FileFor({}) + Cp("A\t1\t1\t1\t1\t0\t0\tмедь\t1\rB\t1\t1\t1\t1\t0\t0\tмедь\t1\r\n") +
             Cp("C\t1\t1\t1\t1\t0\t0\tмедь\t1\r\nD\t1\t1\t1\t1\t0\t0\tмедь\t1\r\n"),
         4, "", {"ОШИБКА"}, "0011",
         "Строка 2 (запись 1): в столбце 9 возврат каретки или перевод строки - похоже, в строке две записи"},
        // A run of blank lines (a sheet with a note far below) is one line of the box.
        {FileFor({}) + Cp("B\t1\t1\t1\t1\t0\t0\tмедь A\t1\r\n\r\n\t\t\r\n \r\nB\t1\t1\t1\t1\t0\t0\tмедь A\t1\r\n"), 5,
         "B", {"ОШИБКА"}, "10001", "Строки 3-5 (записи 2-4): пустые строки\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 60));
        Messages.clear();
        Spit(dir / "load.txt", c.file);
        ChooseFile(dir / "load.txt");
        const size_t logged = WorkLog.size();
        LoadCallback(LoadButton, nullptr);
        EXPECT_EQ(Titles(), c.titles);
        // Every load is in the log, a clean one too, with the records it took.
        const std::string taken = std::to_string(std::count(c.filled.begin(), c.filled.end(), '1'));
        EXPECT_EQ(WorkLog.find("\n========== ИНФОРМАЦИЯ\nЗагружен файл '" + dir / "load.txt" + "': " + taken + " запис",
                               logged),
                  logged)
            << WorkLog.substr(logged);
        EXPECT_EQ(Catalogue.count, c.count);
        EXPECT_EQ(Trimmed(RecordCountField->value()), std::to_string(c.count));
        EXPECT_EQ(CableList->size(), static_cast<int>(c.count));
        if (c.first_name) {
            EXPECT_STREQ(NameField->value(), c.first_name);
        }
        std::string filled;
        for (uint32_t i = 0; i < c.count; ++i) filled += Slots.filled[i] ? '1' : '0';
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
    EXPECT_NE(Messages[0].text.find("Загружено 999 записей; не поместились (больше 999): 6"), std::string::npos)
        << Messages[0].text;
    EXPECT_NE(WorkLog.find("Загружен файл '" + dir / "load.txt" + "': 999 записей\n"), std::string::npos);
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
// The window used as an editor keeps what the file held: the coefficient
// items of each line (the instrument's, never shown) are loaded and saved
// back as they were; a line typed without them is saved with free items.
TEST_F(Transfer, LoadThenSaveKeepsTheItemsOfEachLine) {
    const std::vector<CableRecord> recs = BuiltinRecords(3);
    ASSERT_GT(recs[0].item_count, 0);   // the instrument's items, not free ones
    CableRecord typed = recs[2];
    ResetItems(&typed);
    // The typed line: its first nine cells alone.
    const std::string whole = FileFor({typed});
    std::string nine = whole.substr(whole.find("\r\n") + 2);
    for (size_t at = 0, k = 0; (at = nine.find('\t', at)) != std::string::npos; ++at)
        if (++k == 9) {
            nine.resize(at);
            break;
        }
    const std::string file = FileFor({recs[0], recs[1]}) + nine + "\r\n";
    Spit(dir / "load.txt", file);
    ChooseFile(dir / "load.txt");
    LoadCallback(LoadButton, nullptr);
    ASSERT_EQ(Catalogue.count, 3u);
    for (uint32_t i = 0; i < 3; ++i) Catalogue.selection[i] = 1;
    Identity.serial = 1234;
    Identified = true;
    Messages.clear();
    SaveCallback(SaveButton, nullptr);
    ASSERT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    const std::string head = "Сохранено записей: 3\nв файле: ";
    const std::string text = Messages[0].text;
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    const std::string name = text.substr(head.size(), text.size() - head.size() - 1);
    EXPECT_EQ(Slurp(dir / name), FileFor({recs[0], recs[1], typed}));
}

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
        ChooseFile(dir / "load.txt");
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

TEST_F(Transfer, AStalledLineIsWaitedOutOrEndsTheReceiveBeforeAnythingIsMisplaced) {
    // Pauses inside replies of up to a second bring every record whole; a
    // line quiet for longer inside a frame ends the receive there, with the
    // records before it kept beside the old file.
    struct Case {
        const char* what;
        std::vector<std::string> fault;
        Strings titles;
        const char* first;   // the first box
        uint32_t kept;       // records in the file (whole run) or the partial file
        size_t frames;       // frames the instrument received
    } cases[] = {
        {"one pause of 600 ms", {"--stall", "1:600:300"}, {"ИНФОРМАЦИЯ"}, "Прочитано из прибора 5 записей\n", 5, 8},
        {"pauses at two records", {"--stall", "0:200:100:200:300", "--stall", "2:600:100:600:300:600:500"},
         {"ИНФОРМАЦИЯ"}, "Прочитано из прибора 5 записей\n", 5, 8},
        {"every reply paused", {"--pause-after", "100:170"}, {"ИНФОРМАЦИЯ"}, "Прочитано из прибора 5 записей\n", 5, 8},
        {"a pause past the limit", {"--stall", "2:1500:300"}, {"ОШИБКА", "ОШИБКА", "ОШИБКА"},
         "Запись 3 (кадр 002): ответ прибора пришел не целиком\nполучено 300 байт, затем линия молчала 1000 мс\n"
         "Нельзя знать, какой записи принадлежат следующие байты\nПроверьте кабель и USB-разъем\n",
         2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWindow();
        Messages.clear();
        ASSERT_EQ(std::system(("rm -f " + dir.path + "/*").c_str()), 0);
        Sim sim(dir, c.fault);
        ConnectTo(sim);
        Enter(RecordCountField, "5");
        Spit(dir / "From_Vistemar_N_001234.txt", "earlier receive");
        ReceiveCallback(ReceiveButton, nullptr);
        ASSERT_EQ(Titles(), c.titles);
        EXPECT_EQ(Messages[0].text, c.first);
        const bool whole = c.kept == 5;
        EXPECT_EQ(Slurp(dir / (whole ? "From_Vistemar_N_001234.txt" : "From_Vistemar_N_001234.partial.txt")),
                  FileFor(BuiltinRecords(c.kept)));
        if (!whole) {
            EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.txt"), "earlier receive");
        }
        EXPECT_EQ(sim.Frames(c.frames).size(), c.frames);
        Port.Disconnect();
    }
}

TEST_F(Transfer, StrayBytesAreLoggedAndToldOnceTheFlowEnds) {
    // A copy of the start of record 2's frame after it: the receive cannot
    // tell whose the next frame is and stops before record 3, keeping what
    // came before.  A copy of the header of write 3's reply: the send
    // still carries every record.
    {
        Sim sim(dir, {"--extra-after", "1:10", "--extra-gap", "20"});
        ConnectTo(sim);
        Enter(RecordCountField, "3");
        ReceiveCallback(ReceiveButton, nullptr);
        ASSERT_EQ(Titles(), (Strings{"ОШИБКА", "ОШИБКА", "ОШИБКА", "ОШИБКА"}));
        EXPECT_EQ(Messages[0].text, "Запись 3 (кадр 002): вместе с кадром пришли лишние байты\n"
                                    "Нельзя знать, какой записи принадлежат следующие байты\n");
        EXPECT_EQ(Messages[2].text.rfind("Прием не завершен", 0), 0u) << Messages[2].text;
        EXPECT_EQ(Messages[3].text, "Ответов с лишними байтами: 1\nПодробности - в протоколе\n");
        EXPECT_NE(WorkLog.find("\n========== ОШИБКА\nЗапись 3 (кадр 002): байты вне кадра ответа: перед кадром 10 "
                               "0x23 0x23"),
                  std::string::npos)
            << WorkLog;
        EXPECT_EQ(access((dir / "From_Vistemar_N_001234.txt").c_str(), F_OK), -1);
        EXPECT_EQ(Slurp(dir / "From_Vistemar_N_001234.partial.txt"), FileFor(BuiltinRecords(2)));
        Port.Disconnect();
    }
    Messages.clear();
    Sim sim(dir, {"--extra-after", "2:6", "--extra-gap", "20"});
    ConnectTo(sim);
    FillSlots(4);
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ОШИБКА", "ИНФОРМАЦИЯ"}));
    EXPECT_EQ(Messages[1].text, "Записано в прибор 4 записей\n");
    EXPECT_NE(WorkLog.find("Запись 4 (кадр 003): байты вне кадра ответа: перед кадром 6 0x23 0x23 0x1B 0xFF 0x00 0x03;"),
              std::string::npos)
        << WorkLog;
}

// --- The send's options and the protocol trace ----------------------------------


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
    EXPECT_NE(WorkLog.find("Копия прибора: 3 записи в файле '" + copies[0] + "'\n"), std::string::npos);
    // Then the send itself: the instrument holds the window's records.
    Strings frames = sim.Frames(2 + 4 + 3);
    ASSERT_EQ(frames.size(), 9u);
    EXPECT_EQ(frames[2], "23 23 1B FF 00 05 01 00 00 00 03 69");   // the copy's read
    for (int i = 6; i < 9; ++i) EXPECT_TRUE(IsWriteFrame(frames[i])) << i;
}

// A read before the send that fails stops it before anything is written,
// and leaves no copy: nothing was overwritten.
TEST_F(Transfer, AFailedReadForTheCopyStopsTheSendAndLeavesNoCopy) {
    Sim sim(dir, {"--count", "10", "--bad-record", "1", "--no-pace"});
    ConnectTo(sim);
    FillSlots(3);
    CopyBeforeSendCheck->value(1);
    SendCallback(SendButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ОШИБКА", "ОШИБКА", "ОШИБКА"}));
    EXPECT_EQ(Messages[2].text, "Записи прибора не прочитаны\nЗаписи в прибор не переданы\n");
    EXPECT_EQ(FilesStartingWith(dir.path, "Vistemar_Copy_"), Strings{});
    // The read request and record 0's acknowledgement, no write.
    Strings frames = sim.Frames(4);
    for (const std::string& f : frames) EXPECT_FALSE(IsWriteFrame(f)) << f;
    EXPECT_EQ(Catalogue.count, 3u);   // the catalogue is left as it was
    EXPECT_STREQ(Catalogue.records[0].name, Cp("Кабель 0").c_str());
}

// A copy that cannot be written stops the send before anything is
// written; what was written of it stays under the partial name.
TEST_F(Transfer, ACopyThatCannotBeWrittenStopsTheSend) {
    Sim sim(dir, {"--count", "10", "--serial", "1234", "--no-pace"});
    ConnectTo(sim);
    FillSlots(3);
    CopyBeforeSendCheck->value(1);
    {
        FileSizeLimit limit(1500);   // the header and part of a record
        SendCallback(SendButton, nullptr);
    }
    ASSERT_GE(Messages.size(), 2u) << WorkLog;
    EXPECT_EQ(Messages.back().text, "Копия прибора не сохранена\nЗаписи в прибор не переданы\n");
    const Strings copies = FilesStartingWith(dir.path, "Vistemar_Copy_N_001234_");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0].find(".partial.txt"), std::string::npos) << copies[0];
    EXPECT_EQ(Slurp(dir / copies[0]), FileFor({}));   // whole lines only: the part of a record is cut away
    // The read of the three records, and no write.
    Strings frames = sim.Frames(2 + 4);
    for (const std::string& f : frames) EXPECT_FALSE(IsWriteFrame(f)) << f;
    EXPECT_EQ(sim.Frames(2 + 4 + 1).size(), 2u + 4u);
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

// VIST_TRACE naming a folder: the connection goes on untraced, and the log
// says why in one line.
TEST_F(Transfer, ATraceFileThatCannotBeOpenedIsLogged) {
    Sim sim(dir, {"--count", "10", "--no-pace"});
    setenv("VIST_TRACE", dir.path.c_str(), 1);
    ConnectTo(sim);
    unsetenv("VIST_TRACE");
    EXPECT_EQ(TraceFile, nullptr);
    EXPECT_TRUE(Port.IsOpen());
    EXPECT_NE(WorkLog.find("\n========== ИНФОРМАЦИЯ\nVIST_TRACE: файл '" + dir.path +
                           "' не открывается для записи (Is a directory) - протокол обмена не ведется\n"),
              std::string::npos)
        << WorkLog;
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
    EXPECT_EQ(Slots.filled[0], 1);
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

// A reply to a record read that checks out but is not a whole record frame
// ends the receive like a damaged record; it is never stored.
TEST_F(Transfer, AShortFrameIsNeverARecord) {
    const std::vector<CableRecord> want = BuiltinRecords(1);
    Sim sim(dir, {"--sealed-record", "1:8", "--no-pace"});
    ConnectTo(sim);
    Catalogue.count = Slots.download = 3;
    ReceiveCallback(ReceiveButton, nullptr);
    ASSERT_EQ(Titles(), (Strings{"ОШИБКА", "ОШИБКА", "ОШИБКА"}));
    EXPECT_EQ(Messages[0].text,
              "Запись 2 (кадр 001): ответ прибора не является кадром записи\nполучено в посылке 8 байт вместо 638\n");
    EXPECT_EQ(Messages[1].text, "Повторите сеанс Vistemar<-->ПК\n");
    EXPECT_EQ(Catalogue.count, 1u);
    EXPECT_EQ(Slots.filled[1], 0);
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
        void OutOfStep(uint32_t, int32_t, const Exchange&) override {}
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
    Spit(dir / "load.txt", FileFor(BuiltinRecords(3)));
    ChooseFile(dir / "load.txt");
    Slots.download = 10;   // what the simulator holds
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
    Catalogue.count = Slots.download = 3;
    Fl::add_timeout(0.0, TryToInterfere);
    ReceiveCallback(ReceiveButton, nullptr);
    EXPECT_EQ(Titles(), Strings{"ИНФОРМАЦИЯ"});
    Strings frames = sim.Frames(6);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "23 23 1B FF 00 05 01 00 00 00 03 69"), 1);
    EXPECT_EQ(frames.size(), 6u);   // one request, three acknowledgements
    EXPECT_TRUE(LoadButton->active());
}

}  // namespace
