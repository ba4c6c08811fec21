// The console tool end to end: writing a catalogue file to the instrument,
// line by line, refused lines and stop requests.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catline.h"
#include "cell_cases.h"
#include "console_files.h"
#include "e2e_fixture.h"
#include "sim_process.h"
#include "test_util.h"

namespace {

TEST(Write, LinesGoToRecordsFromNum) {
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", FileToWrite(10));
    Sim sim(dir, {"--count", "20"});
    Result r = Exec(dir, {sim.line, "W:5:3"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "\nПишу записи в прибор. Записей: 3 , начиная с номера: 5.\n"
                           "...\nЗаписано в прибор 3 записей\n"));
    std::vector<std::string> frames = sim.Frames(5);
    ASSERT_EQ(frames.size(), 5u);
    for (int k = 0; k < 3; ++k) {
        std::string f = frames[2 + k];
        EXPECT_EQ(f.substr(0, 26), "23 23 1B FF 00 85 02 00 0" + std::to_string(4 + k));
    }
    // The first frame in full: name padded to 100, floats, metal index.
    RecordLine line{};
    std::strcpy(line.record.name, (Cp("Кабель") + " 0").c_str());
    line.record.diameter = 1.5f;
    line.record.section = 1.25f;
    line.record.ku = 2;
    line.record.r_per_km = 12.5f;
    line.record.rcu = 0.0175f;
    line.record.ral = 0.028f;
    line.record.twist = 1.25f;
    uint8_t want[FRAME_WRITE_SIZE];
    BuildWriteFrame(want, 4, line.record, 0);
    EXPECT_EQ(frames[2], Hex(std::vector<uint8_t>(want, want + sizeof want)));
    const auto saved = LoadSaved(sim);
    EXPECT_EQ(saved->count, 20u);
    std::string name6 = Cp("Кабель") + " 1";
    EXPECT_EQ(std::string(saved->records[5].name), name6 + std::string(100 - name6.size(), ' '));
    EXPECT_EQ(saved->records[5].diameter, 2.5f);
    EXPECT_EQ(Utf(saved->records[5].metal), "медь A");   // index 1
    EXPECT_EQ(saved->records[6].twist, 1.25f);
}

// A file with no record line is a save that went wrong: refused with
// status 4 and a plain line, never "0 records written" with status 0.
TEST(Write, WholeFileAndEmptyFiles) {
    struct Case {
        std::string file;
        size_t frames;
        int status;
        const char* end;
    } cases[] = {{FileToWrite(4), 4, 0, "Записано в прибор 4 записей"},
                 {FileToWrite(0), 0, 4,
                  "Файл 'To_Vistemar.txt': в файле нет ни одной строки записи, только заголовок - ничего не передано\n"},
                 {FileToWrite(0) + "\r\n\t\t\r\n", 0, 4, "в файле нет ни одной строки записи"},
                 {"", 0, 4, "Файл 'To_Vistemar.txt': файл пуст - в нем нет ни одной записи - ничего не передано\n"}};
    for (const Case& c : cases) {
        WorkDir dir;
        Spit(dir / "To_Vistemar.txt", c.file);
        Sim sim(dir, {});
        Result r = Exec(dir, {sim.line, "W"});
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(Has(r.out, c.end)) << r.out;
        // No count typed: 999 is only the most there is room for; the
        // lines go to the end of the file.
        if (c.frames) {
            EXPECT_TRUE(Has(r.out, "Записей: 999 , начиная с номера: 1.\n(количество не задано: передаются строки "
                                   "файла 'To_Vistemar.txt' до конца файла, не больше 999)\n"))
                << r.out;
        }
        if (c.status) {
            EXPECT_FALSE(Has(r.out, "Записано в прибор"));
        }
        std::vector<std::string> frames = sim.Frames(2 + c.frames);
        ASSERT_EQ(frames.size(), 2 + c.frames);
        for (size_t k = 0; k < c.frames; ++k)
            EXPECT_EQ(frames[2 + k].substr(0, 26), "23 23 1B FF 00 85 02 00 0" + std::to_string(k));
    }
}

// A file that cannot be opened is said with the system's reason and what
// to do, before the line is opened: nothing reaches the instrument.
TEST(Write, MissingFile) {
    WorkDir dir;
    Sim sim(dir, {});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(Has(r.out, "'To_Vistemar.txt' - файл не может быть использован (отсутствует, занят и т.п.)\n"
                           "Файл 'To_Vistemar.txt': открыть для чтения не удалось: No such file or directory - "
                           "ничего не передано\nПоложите файл 'To_Vistemar.txt' в текущую папку (или дайте право "
                           "читать его) и повторите запись\n"))
        << Utf(r.out);
    EXPECT_FALSE(Has(r.out, "Установлена связь"));
    EXPECT_TRUE(sim.Frames().empty());
}

TEST(Write, ShortAndBlankLines) {
    WorkDir dir;
    std::string file = FileToWrite(2) + "broken\t1\t2\r\n" + FileToWrite(1).substr(FileToWrite(0).size()) +
                       "\r\n\r\n";
    Spit(dir / "To_Vistemar.txt", file);
    Sim sim(dir, {});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(Has(r.out, "\nСтрока 4: меньше девяти полей - не передана, запись 3 не изменена\n"));
    EXPECT_FALSE(Has(r.out, "Строка 6"));   // trailing blank lines pass silently
    EXPECT_TRUE(Has(r.out, "Записано в прибор 3 записей"));
    std::vector<std::string> frames = sim.Frames(5);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[4].substr(0, 26), "23 23 1B FF 00 85 02 00 03");   // line 5 to record 4
}

// A run of blank rows in the middle (a sheet with a note far below) is one
// report, its records keep what they held, and the line after it goes to
// its own record.
TEST(Write, ARunOfBlankLinesIsOneReport) {
    const std::string one = FileToWrite(1).substr(FileToWrite(0).size());
    std::string file = FileToWrite(2);
    for (int i = 0; i < 20; ++i) file += "\r\n";
    file += one + "\r\n\t\t\r\n" + " \r\n" + one;   // one blank line alone, then the last record
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", file);
    Sim sim(dir, {"--count", "40"});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(Has(r.out, "\nСтроки 4-23: пустые строки - не переданы, записи 3-22 не изменены\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nСтроки 25-27: пустые строки - не переданы, записи 24-26 не изменены\n")) << r.out;
    EXPECT_FALSE(Has(r.out, "Строка 4"));
    EXPECT_TRUE(Has(r.out, "\nЗаписано в прибор 4 записей\n"));
    std::vector<std::string> frames = sim.Frames(6);
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[4].substr(0, 26), "23 23 1B FF 00 85 02 00 16");   // line 24 to record 23
    EXPECT_EQ(frames[5].substr(0, 26), "23 23 1B FF 00 85 02 00 1A");   // line 28 to record 27
}

// A file the write session cannot take as a whole is refused before any
// record is sent: status 4, one line that says why (and, for a shape the
// readers cannot split, what to do, once).
TEST(Write, FileWithoutHeaderOrInAnUnknownShapeSendsNothing) {
    const std::string lines = FileToWrite(3).substr(FileToWrite(0).size());
    struct Case {
        std::string file;
        const char* says;
    } cases[] = {
        {lines, "Файл 'To_Vistemar.txt': нет строки заголовка (строка 1 - запись кабеля) - ничего не передано\n"},
        {Cp("Название кабеля,#\r\nA,1,1,1,1,0,0,0,1\r\n"),
         "Файл 'To_Vistemar.txt': столбцы не разделены табуляцией или точкой с запятой - ничего не передано\n"
         "Если файл сохранен в электронной таблице, сохраните таблицу как «Текст (разделитель — табуляция)»\n"},
    };
    for (const Case& c : cases) {
        WorkDir dir;
        Spit(dir / "To_Vistemar.txt", c.file);
        Sim sim(dir, {});
        Result r = Exec(dir, {sim.line, "W"});
        EXPECT_EQ(r.status, 4);
        EXPECT_TRUE(Has(r.out, c.says)) << r.out;
        EXPECT_FALSE(Has(r.out, "Пишу записи")) << r.out;
        EXPECT_EQ(sim.Frames(3).size(), 2u);   // the handshake only
    }
}

// A line of exactly the longest length, ending CR LF, is sent.
TEST(Write, LongestLineIsSent) {
    std::string line = FileToWrite(1).substr(FileToWrite(0).size());
    line.resize(line.size() - 2);   // without CR LF
    // The first coefficient's cells left blank, as long as the line has room for.
    line += "\t" + std::string(CATLINE_MAX - 4 - line.size(), ' ') + "\t ";
    ASSERT_EQ(line.size(), CATLINE_MAX - 1);
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", FileToWrite(0) + line + "\r\n");
    Sim sim(dir, {});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "Записано в прибор 1 записей"));
}

// Lines that the console's reader cannot send as they stand: each is
// reported with its number, its record is left untouched, and it counts
// toward count; the lines after it still go to their own records.
TEST(Write, BadLinesAreReportedAndKeepTheirRecords) {
    struct Case {
        std::string line;        // UTF-8
        const char* report;      // nullptr: sent
        CableRecord want;        // what is sent
        uint8_t metal;
    };
    auto rec = [](const char* name, float d, float rcu, float twist) {
        CableRecord r{};
        std::strcpy(r.name, Cp(name).c_str());
        r.diameter = d;
        r.section = 1;
        r.ku = 2;
        r.r_per_km = 3;
        r.rcu = rcu;
        r.ral = 0.5f;
        r.twist = twist;
        return r;
    };
    const std::vector<Case> cases = {
        {"Первый\t1.5\t1\t2\t3\t0.25\t0.5\tмедь A\t1.5", nullptr, rec("Первый", 1.5f, 0.25f, 1.5f), 1},
        {"   ", "пустая строка", {}, 0},
        {"Второй\t1\t1\t2\t3\t0.25\t0.5\tМедь\t1", "металл (столбец 8) не число и не название из списка",
         {}, 0},
        {"Третий\t1\t1\t2\t3\tnan\t0.5\t0\t1", "в столбце 6 не число (nan, inf) без границы для него", {}, 0},
        {"Четвертый\t1\t1\t2\t3\t0\t-1e308\t0\t1", "в столбце 7 не число (nan, inf) без границы для него",
         {}, 0},
        {" \tdata\t1\t2", "меньше девяти полей", {}, 0},
        // NaN, infinities: forced where the column has a bound.
        {"Пятый\tnan\t1\t2\t3\tinf\t0.5\tалюминий AT\t-inf", nullptr, rec("Пятый", 0.01f, 0.99999f, 1), 6},
        {"\t2.5\t1\t2\t3\t0.25\t0.5\t4\t2", nullptr, rec("", 2.5f, 0.25f, 2), 4},   // empty name
    };
    std::string file = Cp("Название кабеля") + "\t#\r\n";
    for (const Case& c : cases) file += Cp(c.line) + "\r\n";
    file += "\r\n  \r\n";
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", file);
    Sim sim(dir, {"--count", "20"});
    Result r = Exec(dir, {sim.line, "W:5"});
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(Has(r.out, "количество 999 уменьшено до 995\n"));
    std::vector<std::string> want = {OPENING, CONTINUE};
    for (size_t k = 0; k < cases.size(); ++k) {
        const int record = 5 + static_cast<int>(k);
        if (cases[k].report) {
            std::string text = "\nСтрока " + std::to_string(k + 2) + ": " + cases[k].report +
                               " - не передана, запись " + std::to_string(record) + " не изменена\n";
            EXPECT_TRUE(Has(r.out, text)) << text;
            continue;
        }
        uint8_t frame[FRAME_WRITE_SIZE];
        BuildWriteFrame(frame, record - 1, cases[k].want, cases[k].metal);
        want.push_back(Hex(std::vector<uint8_t>(frame, frame + sizeof frame)));
    }
    EXPECT_EQ(sim.Frames(want.size()), want);
    EXPECT_TRUE(Has(r.out, "\nЗаписано в прибор 3 записей\n"));
    // The records of the refused lines keep what they held.
    const auto saved = LoadSaved(sim);
    const auto builtin = BuiltinCatalogue(20);
    for (int slot : {5, 6, 7, 8, 9})
        EXPECT_STREQ(saved->records[slot].name, builtin->records[slot].name) << slot;
}

// The table of cells in the diameter column, one line each: a number is
// sent (brought into range and said), anything else is refused naming its
// line, the column's title and the text; the refused records keep what
// they held and nothing after them moves.
TEST(Write, EveryCellIsSentAsANumberOrRefused) {
    std::string file = FileToWrite(0);
    const size_t n = sizeof CELL_CASES / sizeof CELL_CASES[0];
    for (const CellCase& c : CELL_CASES) file += Cp(std::string("Кабель\t") + c.text + "\t1\t2\t3\t0.5\t0.5\t0\t1.5\r\n");
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", file);
    Sim sim(dir, {"--count", "40"});
    Result r = Exec(dir, {sim.line, "W:1:" + std::to_string(n)});
    EXPECT_EQ(r.status, 7);
    std::vector<std::string> want = {OPENING, CONTINUE};
    unsigned sent = 0;
    for (size_t k = 0; k < n; ++k) {
        const CellCase& c = CELL_CASES[k];
        const std::string line = std::to_string(k + 2), record = std::to_string(k + 1);
        SCOPED_TRACE(c.text);
        if (!c.number) {
            EXPECT_TRUE(Has(r.out, "\nСтрока " + line + ": Диаметр(мм) (столбец 2): не число «" + c.text +
                                       "» - не передана, запись " + record + " не изменена\n"));
            continue;
        }
        CableRecord rec{};
        std::strcpy(rec.name, Cp("Кабель").c_str());
        rec.diameter = c.value > 25 ? 25.0f : static_cast<float>(c.value);
        rec.section = 1;
        rec.ku = 2;
        rec.r_per_km = 3;
        rec.rcu = 0.5f;
        rec.ral = 0.5f;
        rec.twist = 1.5f;
        uint8_t frame[FRAME_WRITE_SIZE];
        BuildWriteFrame(frame, static_cast<uint16_t>(k), rec, 0);
        want.push_back(Hex(std::vector<uint8_t>(frame, frame + sizeof frame)));
        ++sent;
        if (c.value > 25) {
            EXPECT_TRUE(Has(r.out, "\nСтрока " + line + " (запись " + record + "): Диаметр(мм) (столбец 2): " + c.text +
                                       " вне диапазона - взято 25\n"));
        }
    }
    EXPECT_EQ(sim.Frames(want.size()), want);
    EXPECT_TRUE(Has(r.out, "\nЗаписано в прибор " + std::to_string(sent) + " записей\n"));
}

// What a spreadsheet saves and a person types, written as the instrument
// must hold it: a file without its header is refused whole; a name typed on
// two lines is one refused row and no record moves; UTF-8 without a mark
// is read as UTF-8; a character CP1251 lacks takes its look-alike (said)
// or refuses its line; a cut name is said.
TEST(Write, WhatASpreadsheetSavesIsSentAsWrittenOrRefused) {
    const std::string rec = "Первый\t1.5\t1\t2\t3\t0.25\t0.5\t0\t1.5\r\n";
    {
        WorkDir dir;   // no header; the first record has an empty cell
        Spit(dir / "To_Vistemar.txt", Cp("Нулевой\t\t1\t2\t3\t0.25\t0.5\tмедь\t1.5\r\n" + rec));
        Sim sim(dir, {});
        Result r = Exec(dir, {sim.line, "W"});
        EXPECT_EQ(r.status, 4);
        EXPECT_TRUE(Has(r.out, "нет строки заголовка (строка 1 - запись кабеля) - ничего не передано")) << r.out;
        EXPECT_EQ(sim.Frames(3).size(), 2u);
    }
    WorkDir dir;
    const std::string file = "Cable name\tDiameter\t#\r\n"           // a translated header, UTF-8 below
                             "ВВГ 3×1,5 мм²\t1.5\t1\t2\t3\t0.25\t0.5\t0\t1.5\r\n"
                             "\"ВВГ\n3x1,5\"\t1.5\t1\t2\t3\t0.25\t0.5\t0\t1.5\r\n"
                             "Ø 5\t1.5\t1\t2\t3\t0.25\t0.5\t0\t1.5\r\n"
                             "Третий\t1.5\t1\t2\t3\t0.25\t0.5\t0\t1.5\r\n" +
                             std::string(110, 'L') + "\t1.5\t1\t2\t3\t0.25\t0.5\t0\t1.5\r\n";
    Spit(dir / "To_Vistemar.txt", file);
    Sim sim(dir, {"--count", "10"});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(Has(r.out, "\nСтрока 2 (запись 1): символ «×» (U+00D7), которого нет в кодировке Windows-1251, "
                           "заменен на «x»\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nСтрока 3: в названии перевод строки (ячейка из нескольких строк) - не передана, "
                           "запись 2 не изменена\n"));
    EXPECT_TRUE(Has(r.out, "\nСтрока 5: символ «Ø» (U+00D8) не входит в кодировку Windows-1251 - не передана, "
                           "запись 3 не изменена\n"));
    EXPECT_TRUE(Has(r.out, "\nСтрока 7 (запись 5): название длиннее 100 символов - взяты первые 100: «" +
                           std::string(100, 'L') + "»\n"));
    EXPECT_TRUE(Has(r.out, "\nЗаписано в прибор 3 записей\n"));
    const auto saved = LoadSaved(sim);
    const auto builtin = BuiltinCatalogue(10);
    auto name = [&](int slot) {
        std::string n = saved->records[slot].name;
        return Utf(n.substr(0, n.find_last_not_of(' ') + 1));
    };
    EXPECT_EQ(name(0), "ВВГ 3x1,5 мм2");
    EXPECT_STREQ(saved->records[1].name, builtin->records[1].name);   // refused: as it was
    EXPECT_STREQ(saved->records[2].name, builtin->records[2].name);
    EXPECT_EQ(name(3), "Третий");                                    // line 6 to record 4: nothing moved
    EXPECT_EQ(name(4), std::string(100, 'L'));
}

// Record indexes never wrap and never pass record 999.
TEST(Write, RecordRange) {
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", FileToWrite(5));
    Sim sim(dir, {});
    for (const char* mode : {"W:65536:2", "W:0:1", "R:1:-1", "R:1000"}) {
        Result r = Exec(dir, {sim.line, mode});
        EXPECT_EQ(r.status, 1) << mode;
        EXPECT_FALSE(Has(r.out, "СОМ:")) << mode;
    }
    EXPECT_TRUE(sim.Frames().empty());   // nothing was opened
    // A count cut at the last record: the lines it then leaves unsent are
    // named, and the run is not clean.
    Result r = Exec(dir, {sim.line, "W:998:5"});
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(Has(r.out, "Записей с номера 998 до последней (999) только 2: количество 5 уменьшено до 2\n"));
    EXPECT_TRUE(Has(r.out, "\nСтроки 4-6 (3): за последней записью прибора (999) - не переданы\n")) << Utf(r.out);
    std::vector<std::string> frames = sim.Frames(4);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[2].substr(0, 26), "23 23 1B FF 00 85 02 03 E5");
    EXPECT_EQ(frames[3].substr(0, 26), "23 23 1B FF 00 85 02 03 E6");
}

// The whole file (plain W) with more lines than the instrument has
// records: the lines past record 999 are named as not sent.
TEST(Write, LinesPastTheLastRecordAreNamed) {
    WorkDir dir;
    Spit(dir / "To_Vistemar.txt", FileToWrite(1200));
    Sim sim(dir, {"--no-pace"});
    Result r = Exec(dir, {sim.line, "W"});
    EXPECT_EQ(r.status, 7) << Utf(r.out);
    EXPECT_TRUE(Has(r.out, "\nСтроки 1001-1201 (201): за последней записью прибора (999) - не переданы\n"))
        << Utf(r.out);
    EXPECT_TRUE(Has(r.out, "\nЗаписано в прибор 999 записей\n"));
    // Only the count typed is wanted: the rest of the file is no fault.
    r = Exec(dir, {sim.line, "W:1:5"});
    EXPECT_EQ(r.status, 0) << Utf(r.out);
    EXPECT_FALSE(Has(r.out, "не переданы"));
}

TEST(Write, StopSignalEndsTheRunBetweenFrames) {
    for (const StopCase& c : {STOP_CASES[0], STOP_CASES[3]}) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        Terminal term;
        Spit(dir / "To_Vistemar.txt", FileToWrite(999));
        Sim sim(dir, {});
        pid_t pid = StartForStop(c, dir, {sim.line, "W"}, &term);
        EXPECT_GE(sim.Frames(7).size(), 7u);   // five writes
        Stop(c, pid, &term);
        Result r = FinishIn(dir, pid);
        EXPECT_EQ(r.status, 128 + c.sig);
        const std::string said = StopReport(c, dir, r);
        EXPECT_TRUE(Has(said, "\nСеанс прерван по запросу (сигнал " + std::to_string(c.sig) +
                                  ")\n\nПрибор подтвердил записей: ")) << Utf(said);
        EXPECT_FALSE(Has(said, "ответ не получен"));   // stopped between frames
        Result next = Exec(dir, {sim.line, "W:1:1"});   // the port was released
        EXPECT_EQ(next.status, 0);
    }
}

// Input that never ends: a device, or a pipe that no one writes (whose
// opening would wait for ever), is refused at once, before the line is
// opened; a file too long to read in a moment (a huge sparse line after
// the header) is read until a stop signal comes, which ends the run at
// once, the port released: in CP1251, and in UTF-8 without a mark, whose
// encoding is told from the whole file.
TEST(Write, InputThatNeverEndsIsRefusedOrStopped) {
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a pipe no one writes" : "a device");
        WorkDir dir;
        const std::string file = dir / "To_Vistemar.txt";
        ASSERT_EQ(pipe ? mkfifo(file.c_str(), 0600) : symlink("/dev/zero", file.c_str()), 0);
        Sim sim(dir, {});
        Result r = RunIn(dir, {VIST_COM_EXE, sim.line, "W"}, {}, 20);
        EXPECT_EQ(r.status, 4) << Utf(r.out);
        EXPECT_TRUE(Has(r.out, "\nФайл 'To_Vistemar.txt': это не файл, а устройство или канал - ничего не "
                               "передано\n"))
            << Utf(r.out);
        EXPECT_TRUE(sim.Frames().empty());   // not even the handshake
    }
    const struct {
        const char* what;
        std::string header;
    } files[] = {{"CP1251", FileToWrite(0)}, {"UTF-8 without a mark", Utf(FileToWrite(0))}};
    for (const auto& f : files) {
        for (const StopCase& c : {STOP_CASES[0], STOP_CASES[1], STOP_CASES[3]}) {
            SCOPED_TRACE(std::string(f.what) + ", " + c.what);
            WorkDir dir;
            Terminal term;
            Spit(dir / "To_Vistemar.txt", f.header);
            ASSERT_EQ(truncate((dir / "To_Vistemar.txt").c_str(), 200LL << 30), 0);   // 200 GiB, nearly all a hole
            Sim sim(dir, {});
            pid_t pid = StartForStop(c, dir, {sim.line, "W"}, &term);
            EXPECT_EQ(sim.Frames(2).size(), 2u);   // identified: the file is being read
            usleep(300000);
            const auto stopped = std::chrono::steady_clock::now();
            Stop(c, pid, &term);
            Result r = FinishIn(dir, pid, 20);   // reading it all would take far longer
            EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(3));
            EXPECT_EQ(r.status, 128 + c.sig) << Utf(r.out);
            EXPECT_TRUE(Has(StopReport(c, dir, r),
                            "\nСеанс прерван по запросу (сигнал " + std::to_string(c.sig) + ")\n"));
            EXPECT_EQ(sim.Frames(3).size(), 2u);   // nothing was written
            Result next = Exec(dir, {sim.line, "R:1:1"});   // the port was released
            EXPECT_EQ(next.status, 0);
        }
    }
}

}  // namespace

// A line that holds two records is refused whole (status 7, nothing of it
// sent), and every other line goes to its own record as an editor shows the
// file: a lone CR is a line break there, so the line it splits off keeps
// its record too; a tab joins the two on one line.
TEST(Write, ALineWithTwoRecordsIsRefusedAndNoLineMoves) {
    struct Case {
        const char* what;
        std::string joint;
        std::vector<int> refused;   // records not written, with the words said for each
        std::vector<std::string> said;
        std::vector<std::pair<int, int>> written;   // record, from line k of the ten
    } cases[] = {
        {"a lone CR",
         "\r",
         {2, 3},
         {"\nСтрока 3: в столбце 10 возврат каретки или перевод строки - похоже, в строке две записи; "
          "разделите их на две строки - не передана, запись 2 не изменена\n",
          "\nСтрока 4: строка отделена от предыдущей одним CR (возврат каретки без перевода строки) - "
          "разделите строки заново - не передана, запись 3 не изменена\n"},
         {{1, 0}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, 8}, {10, 9}}},
        {"a tab",
         "\t",
         {2},
         {"\nСтрока 3: в строке больше 210 столбцов одной записи (столбец 211 и дальше) - похоже, в ней две "
          "записи; разделите их на две строки - не передана, запись 2 не изменена\n"},
         {{1, 0}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}},
    };
    // Lines of FileToWrite have ten cells: pad the first line of the joint
    // to a record's 210 so that a tab runs past it.
    for (const Case& c : cases) {
        std::string file = TenLinesJoined(1, c.joint == "\t" ? std::string(200, '\t') + "\t" : c.joint);
        WorkDir dir;
        Spit(dir / "To_Vistemar.txt", file);
        Sim sim(dir, {"--count", "20"});
        Result r = Exec(dir, {sim.line, "W"});
        EXPECT_EQ(r.status, 7) << c.what << "\n" << r.out;
        for (const std::string& text : c.said) EXPECT_TRUE(Has(r.out, text)) << c.what << ": " << text << "\n" << r.out;
        EXPECT_TRUE(Has(r.out, "\nЗаписано в прибор " + std::to_string(c.written.size()) + " записей\n")) << r.out;
        // The instrument holds each line on its own record, byte for byte as
        // its frame carried it; the refused records keep what they held.
        const auto saved = LoadSaved(sim);
        const auto builtin = BuiltinCatalogue(20);
        for (int record : c.refused) {
            EXPECT_STREQ(saved->records[record - 1].name, builtin->records[record - 1].name) << c.what << record;
            // (the store is a file: six places after the point)
            EXPECT_NEAR(saved->records[record - 1].diameter, builtin->records[record - 1].diameter, 5e-7) << c.what;
        }
        for (const auto& w : c.written) {
            const std::string name = Cp("Кабель " + std::to_string(w.second));
            EXPECT_EQ(std::string(saved->records[w.first - 1].name).substr(0, name.size() + 1), name + " ")
                << c.what << " record " << w.first;
            EXPECT_EQ(saved->records[w.first - 1].diameter, static_cast<float>(w.second + 1) + 0.5f)
                << c.what << " record " << w.first;
        }
    }
}
