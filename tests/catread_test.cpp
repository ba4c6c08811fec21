// Reading a catalogue file: lines and rows, separators and quoting, the
// header check, the next record line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catline.h"
#include "catalogue/catload.h"
#include "catalogue/catread.h"
#include "catfile_fixture.h"
#include "cell_cases.h"

namespace {

// The quote-aware split of one row, alone: separator, quoting, and the
// name that keeps its bytes in a tab-separated file our writers wrote.
TEST(Reader, SplitRowByTheQuotingRules) {
    struct Case {
        std::string row;
        char sep;
        bool name_as_written;
        std::vector<std::string> fields;
    } cases[] = {
        {"a\tb\t\tc", '\t', true, {"a", "b", "", "c"}},
        {"a;b;;c", ';', false, {"a", "b", "", "c"}},
        {"a\tb;c", ';', false, {"a\tb", "c"}},                      // a tab is text in a semicolon file
        {"\"a;b\";c", ';', false, {"a;b", "c"}},                     // the separator inside quotes
        {"\"a\"\"b\";\"\"", ';', false, {"a\"b", ""}},              // doubled quotes, an empty quoted field
        {"\"Парк\"\t1", '\t', true, {"\"Парк\"", "1"}},            // our writers' name keeps its quotes
        {"\"Парк\"\t1", '\t', false, {"Парк", "1"}},                 // a spreadsheet that quotes every text
        {"\"a\tb\"\t1", '\t', true, {"a\tb", "1"}},                  // a tab inside: the spreadsheet quoted it
        {"\"a\"\"b\"\t1", '\t', true, {"a\"b", "1"}},
        {"x\t\"1,5\"\t\"y\"", '\t', true, {"x", "1,5", "y"}},      // other fields are always unquoted
        {"\"open\t1", '\t', true, {"\"open", "1"}},                  // an unclosed quote is text
        {"\"a\" b\t1", '\t', false, {"\"a\" b", "1"}},               // text after the closing quote
        {"", '\t', true, {""}},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(c.row.begin(), c.row.end());
        buf.push_back(0);
        char* f[8];
        size_t n = SplitRow(buf.data(), c.sep, c.name_as_written, f, 8);
        ASSERT_EQ(n, c.fields.size()) << c.row;
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(f[i], c.fields[i]) << c.row << " field " << i;
    }
    // More fields than room: all are counted, only `max` stored.
    char row[] = "a\tb\tc\td";
    char* f[2];
    EXPECT_EQ(SplitRow(row, '\t', true, f, 2), 4u);
    EXPECT_STREQ(f[1], "b");
}

TEST(Reader, LinesAreReadWholeOrRefused) {
    std::string long_line(CATLINE_MAX + 10, 'x');
    TempFile t("h\r\nab\n" + long_line + "\r\nlast");
    FILE* f = std::fopen(t.path.c_str(), "rb");
    char buf[CATLINE_MAX];
    EXPECT_EQ(ReadLine(f, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "h");
    EXPECT_EQ(ReadLine(f, buf, sizeof buf), 2);
    EXPECT_EQ(ReadLine(f, buf, sizeof buf), -2);   // refused, not split
    EXPECT_EQ(ReadLine(f, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "last");
    EXPECT_EQ(ReadLine(f, buf, sizeof buf), -1);
    std::fclose(f);
}

// The longest line is CATLINE_MAX-1 characters, whatever ends it; one more
// character is too many.
TEST(Reader, LongestLineWithEveryLineEnd) {
    const std::string most(CATLINE_MAX - 1, 'x'), over(CATLINE_MAX, 'x');
    struct Case {
        std::string bytes;
        long want;
    } cases[] = {
        {most + "\r\nz", static_cast<long>(most.size())},
        {most + "\nz", static_cast<long>(most.size())},
        {most, static_cast<long>(most.size())},
        {most + "\r", static_cast<long>(most.size())},
        {over + "\r\nz", -2},
        {over + "\nz", -2},
        {most + "\rx\nz", -2},   // a CR inside the line is a character
    };
    for (const Case& c : cases) {
        TempFile t(c.bytes);
        FILE* f = std::fopen(t.path.c_str(), "rb");
        char buf[CATLINE_MAX];
        EXPECT_EQ(ReadLine(f, buf, sizeof buf), c.want) << c.bytes.size();
        if (c.bytes.back() == 'z') {
            EXPECT_EQ(ReadLine(f, buf, sizeof buf), 1) << c.bytes.size();   // the next line is whole
            EXPECT_STREQ(buf, "z");
        }
        std::fclose(f);
    }
}

// Line 1 must be a header: a file whose line 1 reads as a record line is
// refused whole, as is one the readers cannot split.
TEST(Reader, FirstLineMustBeAHeader) {
    const std::string rec = "Кабель\t1.5\t1.77\t1\t12\t0.0175\t0.028\t0\t1.02\t0";
    struct Case {
        std::string bytes;   // UTF-8 unless `raw`
        bool raw;
        FileFault fault;
    } cases[] = {
        {Header() + "\r\n" + Cp(rec) + "\r\n", true, FileFault::NoFault},
        {"Название кабеля\t#\t\r\n" + rec + "\r\n", false, FileFault::NoFault},
        {"h\r\n" + rec + "\r\n", false, FileFault::NoFault},   // any other first line is a header
        {"", false, FileFault::Empty},
        {Header() + "\r\n", true, FileFault::NoRecords},    // a header alone: no record to send
        {Header() + "\r\n\r\n\t\t\r\n", true, FileFault::NoRecords},
        // Line 1 is a record line: numbers in the second to ninth fields.
        {rec + "\r\n" + rec + "\r\n", false, FileFault::NoHeader},
        {rec, false, FileFault::NoHeader},
        {"A\t1,5\t1\t1\t1\t0\t0\tалюминий AT\t1", false, FileFault::NoHeader},
        {"\t1\t1\t1\t1\t0\t0\t4\t1", false, FileFault::NoHeader},   // empty name
        {"A;1,5;1;1;1;0;0;медь;1", false, FileFault::NoHeader},
        // Any number in a number column makes line 1 a record line.
        {"A\t1\t1\t1\t1\t0\t0\tМедь\t1", false, FileFault::NoHeader},
        {"A\t1\t1\t1\t1\t0\t0\t0", false, FileFault::NoHeader},
        // Shapes no rule reads.
        {"Название кабеля\t#\t\r\n" + Cp(rec) + "\r\n", true, FileFault::UnknownShape},   // a UTF-8 header, CP1251 below
        {Utf16le("Название\t#\r\n"), true, FileFault::UnknownShape},   // UTF-16 without its mark
        {"Название кабеля,Диаметр(мм),#\r\n", false, FileFault::UnknownShape},
        {std::string(CATLINE_MAX, 'h') + "\r\n", true, FileFault::TooLongHeader},
    };
    for (const Case& c : cases) {
        const std::string bytes = c.raw ? c.bytes : Cp(c.bytes);
        ReadBack r = ReadFile(bytes);
        EXPECT_EQ(r.fault, c.fault) << c.bytes.substr(0, 60);
        // The window's loader refuses the same files and changes nothing.
        TempFile t(bytes);
        auto cat = NewCatalogue();
        cat->count = 7;
        LoadResult l = LoadCatalogueFile(t.path.c_str(), cat.get());
        if (c.fault == FileFault::NoFault) {
            EXPECT_EQ(l.fault, FileFault::NoFault) << c.bytes.substr(0, 60);
        } else {
            EXPECT_EQ(l.fault, c.fault) << c.bytes.substr(0, 60);
            EXPECT_EQ(cat->count, 7u) << c.bytes.substr(0, 60);
        }
    }
}

// `file` with every CR LF made a CR alone.
std::string CrLineEnds(std::string file) {
    for (size_t at; (at = file.find("\r\n")) != std::string::npos;) file.erase(at + 1, 1);
    return file;
}

// The same records come back from our own file and from every shape a
// spreadsheet saves, through both readers' line rules.
TEST(Reader, WhatASpreadsheetSavesReadsAsOurOwnFile) {
    const std::vector<CableRecord> recs = AwkwardRecords();
    const std::string ours = FileOf(recs);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"our own file", ours},
        {"tab-separated, quoted", SpreadsheetFile(recs, '\t', false)},
        {"semicolons, decimal commas", SpreadsheetFile(recs, ';', true)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + Utf(SpreadsheetFile(recs, '\t', false))},
        {"UTF-16 LE with its mark", "\xFF\xFE" + Utf16le(Utf(SpreadsheetFile(recs, '\t', false)))},
        {"UTF-16 LE, semicolons", "\xFF\xFE" + Utf16le(Utf(SpreadsheetFile(recs, ';', true)))},
        {"semicolons, empty rows at the end", SpreadsheetFile(recs, ';', true) + ";;;;;;\r\n;;;;;;\r\n"},
        {"short numbers", Cp("Название кабеля\t#\r\n") + recs[0].name + "\t0,5\t1,25\t1\t12,1\t0,0175\t0,028\t" +
                              MetalTable[0] + "\t1,02\r\n"},
        // CR alone ends a line in a file without LF ("CSV (Macintosh)").
        {"our own file, CR line ends", CrLineEnds(ours)},
        {"semicolons, CR line ends", CrLineEnds(SpreadsheetFile(recs, ';', true))},
        {"UTF-8 with its mark, CR line ends", "\xEF\xBB\xBF" + Utf(CrLineEnds(SpreadsheetFile(recs, '\t', false)))},
        {"UTF-16 LE, CR line ends", "\xFF\xFE" + Utf16le(Utf(CrLineEnds(SpreadsheetFile(recs, ';', true))))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Bounds b : {Bounds::Console, Bounds::Window}) {
            ReadBack r = ReadFile(c.bytes, b);
            ASSERT_EQ(r.fault, FileFault::NoFault);
            const size_t n = std::string(c.what) == "short numbers" ? 1 : recs.size();
            if (b == Bounds::Window) {
                // The window's loader takes the same file whole.
                TempFile t(c.bytes);
                auto cat = NewCatalogue();
                const LoadResult l = LoadCatalogueFile(t.path.c_str(), cat.get());
                EXPECT_EQ(l.fault, FileFault::NoFault);
                EXPECT_EQ(l.loaded, n);
                EXPECT_EQ(l.refused, 0u);
            }
            ASSERT_EQ(r.lines.size(), n);
            for (size_t i = 0; i < n; ++i) {
                const RecordLine& got = r.lines[i];
                ASSERT_EQ(got.fault, LineFault::NoFault) << i;
                EXPECT_EQ(Utf(got.record.name), Utf(recs[i].name)) << i;
                for (const ParamSpec& p : PARAMS) EXPECT_EQ(got.record.*p.field, recs[i].*p.field) << i;
                EXPECT_STREQ(got.record.metal, recs[i].metal) << i;
                EXPECT_EQ(got.line_no, i + 2);
            }
        }
    }
}

// Where the spreadsheet's quoting meets a name whose own text has quotes.
// Our writers never quote, so a name kept its bytes before and keeps them
// now, unless it is in quotes with doubled quotes inside: that reads as a
// spreadsheet means it.
TEST(Reader, QuotedFields) {
    struct Case {
        std::string file;   // UTF-8; header first
        std::string name, metal;
    } cases[] = {
        // Tab-separated: the name keeps its bytes...
        {"h\t#\n\"Парк\"\t1\t1\t1\t1\t0\t0\t0\t1", "\"Парк\"", "медь"},
        {"h\t#\nКабель \"Парк\"\t1\t1\t1\t1\t0\t0\t0\t1", "Кабель \"Парк\"", "медь"},
        {"h\t#\n\"\t1\t1\t1\t1\t0\t0\t0\t1", "\"", "медь"},
        {"h\t#\n\"\"\t1\t1\t1\t1\t0\t0\t0\t1", "\"\"", "медь"},
        {"h\t#\n\"Парк\" 2\t1\t1\t1\t1\t0\t0\t0\t1", "\"Парк\" 2", "медь"},
        // ...unless a spreadsheet quoted it: doubled quotes, or a tab inside.
        {"h\t#\n\"Кабель \"\"Парк\"\"\"\t1\t1\t1\t1\t0\t0\t0\t1", "Кабель \"Парк\"", "медь"},
        {"h\t#\n\"\"\"Парк\"\"\"\t1\t1\t1\t1\t0\t0\t0\t1", "\"Парк\"", "медь"},
        {"h\t#\n\"a\"\"b\"\t1\t1\t1\t1\t0\t0\t0\t1", "a\"b", "медь"},
        {"h\t#\n\"a\tb\"\t1\t1\t1\t1\t0\t0\t0\t1", "a\tb", "медь"},
        // Other fields are never quoted by our writers: always unquoted.
        {"h\t#\nX\t\"1,5\"\t1\t1\t1\t0\t0\t\"медь A\"\t1", "X", "медь A"},
        // Quoted titles: the spreadsheet quoted every text, names included.
        {"\"h\"\t\"#\"\n\"Парк\"\t1\t1\t1\t1\t0\t0\t0\t1", "Парк", "медь"},
        // Semicolons: our writers never wrote them, so every quoted field is
        // unquoted.
        {"h;#\n\"Парк\";1;1;1;1;0;0;0;1", "Парк", "медь"},
        {"h;#\n\"a;b\";1;1;1;1;0;0;\"медь B\";1", "a;b", "медь B"},
        {"h;#\n\"Кабель \"\"Парк\"\"\";1;1;1;1;0;0;0;1", "Кабель \"Парк\"", "медь"},
    };
    for (const Case& c : cases) {
        ReadBack r = ReadFile(Cp(c.file));
        ASSERT_EQ(r.fault, FileFault::NoFault) << c.file;
        ASSERT_EQ(r.lines.size(), 1u) << c.file;
        EXPECT_EQ(r.lines[0].fault, LineFault::NoFault) << c.file;
        EXPECT_EQ(Utf(r.lines[0].record.name), c.name) << c.file;
        EXPECT_EQ(Utf(r.lines[0].record.metal), c.metal) << c.file;
    }
}

// Every cell of the table, in the diameter column, through the console's
// reader and the window's loader: a number is read (brought into range and
// said), anything else refuses its line naming the column and the text.
TEST(Readers, CellTableThroughBothReaders) {
    std::string file = Header() + "\r\n";
    for (const CellCase& c : CELL_CASES) file += Cp(LineWithCell(1, c.text)) + "\r\n";
    ReadBack console = ReadFile(file, Bounds::Console);
    TempFile t(file);
    auto cat = NewCatalogue();
    uint8_t filled[CATALOGUE_SLOTS] = {};
    LoadResult loaded = LoadCatalogueFile(t.path.c_str(), cat.get(), &filled);
    ASSERT_EQ(console.fault, FileFault::NoFault);
    ASSERT_EQ(loaded.fault, FileFault::NoFault);
    const size_t n = sizeof CELL_CASES / sizeof CELL_CASES[0];
    ASSERT_EQ(console.lines.size(), n);
    size_t refused = 0, noted = 0;
    for (size_t i = 0; i < n; ++i) {
        const CellCase& c = CELL_CASES[i];
        const RecordLine& s = console.lines[i];
        SCOPED_TRACE(c.text);
        if (!c.number) {
            EXPECT_EQ(s.fault, LineFault::NotANumber);
            EXPECT_EQ(s.column, 1u);
            char why[512];
            EXPECT_EQ(std::string(LineFaultText(s.fault, s.column, s.code_point, s.cell, why, sizeof why)),
                      std::string("Диаметр(мм) (столбец 2): не число «") + c.text + "»");
            EXPECT_EQ(filled[i], 0);
            ASSERT_LT(refused, loaded.refused);
            EXPECT_EQ(loaded.refusals[refused].line_no, i + 2);
            EXPECT_EQ(loaded.refusals[refused].fault, LineFault::NotANumber);
            EXPECT_EQ(Utf(loaded.refusals[refused].cell), c.text);
            ++refused;
            continue;
        }
        ASSERT_EQ(s.fault, LineFault::NoFault);
        const float want = c.value > 25 ? 25.0f : static_cast<float>(c.value);
        EXPECT_EQ(s.record.diameter, want);
        EXPECT_EQ(cat->records[i].diameter, want);
        EXPECT_EQ(filled[i], 1);
        if (c.value > 25) {
            ASSERT_EQ(s.note_count, 1u);
            char text[512];
            EXPECT_EQ(std::string(LineNoteText(s.notes[0], s.record.name, text, sizeof text)),
                      std::string("Диаметр(мм) (столбец 2): ") + c.text + " вне диапазона - взято 25");
            ASSERT_LT(noted, loaded.noted);
            EXPECT_EQ(loaded.notes[noted].line_no, i + 2);
            ++noted;
        } else {
            EXPECT_EQ(s.note_count, 0u);
        }
    }
    EXPECT_EQ(refused, loaded.refused);
    EXPECT_EQ(noted, loaded.noted);
}

// Line 1 is a record whenever a number column holds a number, whatever
// else it holds; every header our writers and a spreadsheet write, and one
// a person renamed or translated, reads as a header.
TEST(Reader, TheHeaderCheckThatDoesNotMiss) {
    const std::string rec = "Кабель\t1.5\t1.77\t1\t12\t0.0175\t0.028\t0\t1.02\t0";
    const std::vector<CableRecord> recs = AwkwardRecords();
    auto first_line = [](const std::string& file) { return file.substr(0, file.find("\r\n") + 2); };
    struct Case {
        const char* what;
        std::string bytes;   // CP1251 (or as marked)
        FileFault fault;
    } cases[] = {
        {"an empty cell in the first record", Cp("A\t\t1\t1\t1\t0\t0\tмедь\t1\r\n" + rec + "\r\n"), FileFault::NoHeader},
        {"a diameter .5", Cp("A\t.5\tx\tx\tx\tx\tx\tмедь\tx\r\n" + rec + "\r\n"), FileFault::NoHeader},
        {"a metal Медь", Cp("A\t1\t1\t1\t1\t0\t0\tМедь\t1\r\n" + rec + "\r\n"), FileFault::NoHeader},
        {"a twist -1 alone", Cp("A\tx\tx\tx\tx\tx\tx\tx\t-1\r\n" + rec + "\r\n"), FileFault::NoHeader},
        {"semicolons", Cp("A;1,5;;;;;;;\r\n" + rec + "\r\n"), FileFault::NoHeader},
        {"our header", Header() + "\r\n" + Cp(rec) + "\r\n", FileFault::NoFault},
        {"the spreadsheet's tab text", first_line(SpreadsheetFile(recs, '\t', false)) + Cp(rec) + "\r\n",
         FileFault::NoFault},
        {"the spreadsheet's semicolons", SpreadsheetFile(recs, ';', true), FileFault::NoFault},
        {"the spreadsheet's UTF-16", "\xFF\xFE" + Utf16le(Utf(SpreadsheetFile(recs, '\t', false))), FileFault::NoFault},
        {"translated", "Cable name\tDiameter (mm)\tSection (mm2)\tKU\tR (Ohm/km)\tRcu\tRal\tMetal\tTwist (K1*K2)\t#\r\n" +
                           Cp(rec) + "\r\n", FileFault::NoFault},
        {"renamed", Cp("Название\tДиаметр, мм\tСечение, мм2\tКУ\tR, Ом/км\tRcu\tRal\tМеталл\tУкрутка\r\n" + rec + "\r\n"),
         FileFault::NoFault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadBack r = ReadFile(c.bytes);
        EXPECT_EQ(r.fault, c.fault);
        TempFile t(c.bytes);
        auto cat = NewCatalogue();
        EXPECT_EQ(LoadCatalogueFile(t.path.c_str(), cat.get()).fault, c.fault);
        if (c.fault == FileFault::NoFault) {
            ASSERT_FALSE(r.lines.empty());
            EXPECT_EQ(r.lines[0].line_no, 2u);
        }
    }
}

// A cell that a spreadsheet saved on several lines (a name typed with
// Alt+Enter) is one row: it maps to one record, is refused naming its
// first line, and no record after it moves.
TEST(Reader, ARowSpanningLinesIsOneRow) {
    const std::string file = Header() + "\r\n" + GOOD + "\r\n" +
                             Cp("\"ВВГ\n3x1,5\"\t1,5\t1\t1\t1\t0\t0\tмедь\t1\r\n") + GOOD + "\r\n" +
                             "\"a\r\nb\r\nc\"\t1\t1\t1\t1\t0\t0\t0\t1\r\n" + GOOD + "\r\n" +
                             // An unclosed quote in a whole line is text: the line stands alone.
                             "\"open\t1\t1\t1\t1\t0\t0\t0\t1\r\n" + GOOD + "\r\n";
    for (Bounds b : {Bounds::Console, Bounds::Window}) {
        ReadBack r = ReadFile(file, b);
        ASSERT_EQ(r.fault, FileFault::NoFault);
        ASSERT_EQ(r.lines.size(), 7u);
        const uint32_t lines[] = {2, 3, 5, 6, 9, 10, 11};
        const LineFault faults[] = {LineFault::NoFault,       LineFault::NameLineBreak, LineFault::NoFault,
                                    LineFault::NameLineBreak, LineFault::NoFault,       LineFault::NoFault,
                                    LineFault::NoFault};
        for (size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(r.lines[i].line_no, lines[i]) << i;
            EXPECT_EQ(r.lines[i].fault, faults[i]) << i;
        }
        EXPECT_STREQ(r.lines[5].record.name, "\"open");
        EXPECT_STREQ(r.lines[6].record.name, "z");
    }
    TempFile t(file);
    auto cat = NewCatalogue();
    LoadResult l = LoadCatalogueFile(t.path.c_str(), cat.get());
    EXPECT_EQ(l.loaded, 7u);
    ASSERT_EQ(l.refused, 2u);
    EXPECT_EQ(l.refusals[0].line_no, 3u);
    EXPECT_EQ(l.refusals[0].slot, 1u);
    EXPECT_EQ(l.refusals[0].fault, LineFault::NameLineBreak);
    EXPECT_EQ(l.refusals[1].line_no, 6u);
    EXPECT_EQ(l.refusals[1].slot, 3u);
}

// Blank rows cost one look ahead per run: a sheet saved with a note far
// below its records reads each blank row as one refused row, and the note
// as the line it is.
TEST(Reader, ARunOfBlankRowsIsReadOnce) {
    std::string file = Header() + "\r\n" + GOOD + "\r\n";
    for (int i = 0; i < 5000; ++i) file += "\r\n";
    file += "note far below\r\n\r\n\r\n";
    ReadBack r = ReadFile(file);
    ASSERT_EQ(r.lines.size(), 5002u);
    EXPECT_EQ(r.lines[0].fault, LineFault::NoFault);
    for (size_t i = 1; i <= 5000; ++i) ASSERT_EQ(r.lines[i].fault, LineFault::Blank) << i;
    EXPECT_EQ(r.lines[5001].fault, LineFault::TooFewFields);
    EXPECT_EQ(r.lines[5001].line_no, 5003u);
}

}  // namespace

namespace {

// Ten records "Кабель 1".."Кабель 10" with their items, as our writer writes
// them, one line each.
std::vector<std::string> TenLines() {
    std::vector<std::string> lines;
    for (int i = 1; i <= 10; ++i) {
        CableRecord r = KnownRecord();
        CopyText(r.name, sizeof r.name, Cp("Кабель " + std::to_string(i)).c_str());
        r.diameter = static_cast<float>(i);
        lines.push_back(Line(r));
    }
    return lines;
}

}  // namespace

// A line is one record, never two: a line ended by a lone CR in a file of
// CR LF lines (what Notepad shows as a line break), or two records run
// together on one line, is refused, and every other line stays on its own
// record, numbered as an editor shows the file.
TEST(Reader, TwoRecordsOnOneLineAreRefusedAndTheRestKeepTheirPlaces) {
    const std::vector<std::string> ten = TenLines();
    struct Case {
        const char* what;
        std::string joint;      // what joins lines 2 and 3 of the records
        uint32_t lines_taken;   // lines of the file the joined records stand on
        LineFault first, second;
    } cases[] = {
        {"a lone CR", "\r", 2, LineFault::CellLineBreak, LineFault::AfterLoneCR},
        {"a tab", "\t", 1, LineFault::TooManyFields, LineFault::NoFault},
    };
    for (const Case& c : cases) {
        for (Bounds bounds : {Bounds::Console, Bounds::Window}) {
            std::string file = Header() + "\r\n";
            for (size_t i = 0; i < ten.size(); ++i) file += ten[i] + (i == 1 ? c.joint : std::string("\r\n"));
            const ReadBack got = ReadFile(file, bounds);
            ASSERT_EQ(got.fault, FileFault::NoFault) << c.what;
            // Each entry is one record's place: the lines after the joint keep theirs.
            ASSERT_EQ(got.lines.size(), c.lines_taken == 2 ? 10u : 9u) << c.what;
            EXPECT_EQ(got.lines[1].fault, c.first) << c.what;
            EXPECT_EQ(got.lines[1].line_no, 3u) << c.what;
            const size_t after = c.lines_taken == 2 ? 3 : 2;   // the first entry after the joint
            if (c.lines_taken == 2) {
                EXPECT_EQ(got.lines[2].fault, c.second) << c.what;
                EXPECT_EQ(got.lines[2].line_no, 4u) << c.what;
            }
            for (size_t i = after; i < got.lines.size(); ++i) {
                const size_t record = i + (c.lines_taken == 2 ? 0 : 1);   // 0-based, in `ten`
                ASSERT_EQ(got.lines[i].fault, LineFault::NoFault) << c.what << " entry " << i;
                EXPECT_STREQ(got.lines[i].record.name, Cp("Кабель " + std::to_string(record + 1)).c_str())
                    << c.what;
                // As an editor numbers it: the header is line 1, a tab joins two records on one line.
                EXPECT_EQ(got.lines[i].line_no, record + 2 - (c.lines_taken == 2 ? 0 : 1)) << c.what;
            }
            EXPECT_EQ(got.lines[0].fault, LineFault::NoFault);
        }
    }
}
