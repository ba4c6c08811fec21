// Comparing two catalogue files record by record.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catdiff.h"
#include "catalogue/catline.h"
#include "catalogue/catnumber.h"
#include "catalogue/catwrite.h"
#include "cell_cases.h"
#include "test_record.h"
#include "test_util.h"

namespace {

std::string Header() {
    char buf[1024];
    return std::string(buf, FormatHeader(buf, sizeof buf));
}

CableRecord Sample(int k) {
    CableRecord r = TestRecord("Кабель " + std::to_string(k));
    r.diameter = 1.5f + k;
    r.ku = 1.25f;
    std::strcpy(r.metal, MetalTable[4]);
    r.item_count = 2;
    r.items[0] = {3, 0.5f};
    r.items[1] = {17, 2.25f};
    return r;
}

std::string Line(const CableRecord& r) {
    static char buf[CATLINE_MAX];
    return std::string(buf, FormatRecordLine(buf, sizeof buf, r));
}

std::vector<std::string> SampleLines(int n) {
    std::vector<std::string> lines;
    for (int k = 1; k <= n; ++k) lines.push_back(Line(Sample(k)));
    return lines;
}

// `line` with field `column` replaced by `text`.
std::string WithField(const std::string& line, int column, const std::string& text) {
    std::vector<std::string> f = TabFields(line);
    f.at(column) = text;
    return TabJoin(f);
}

std::string File(const std::vector<std::string>& lines) {
    std::string s = Header() + "\r\n";
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// A scratch directory with two files, A and B.
struct Pair {
    std::string dir, a, b;
    Pair() {
        char tmpl[] = "/tmp/catdiffXXXXXX";
        dir = mkdtemp(tmpl);
        a = dir + "/a.txt";
        b = dir + "/b.txt";
    }
    ~Pair() {
        std::remove(a.c_str());
        std::remove(b.c_str());
        rmdir((dir + "/sub").c_str());
        rmdir(dir.c_str());
    }
    void Write(const std::string& path, const std::string& bytes) const {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    CatDiffResult Diff(const std::string& file_a, const std::string& file_b) const {
        Write(a, file_a);
        Write(b, file_b);
        return DiffCatalogueFiles(a.c_str(), b.c_str());
    }
};

TEST(CatDiff, IdenticalFilesAndTheSameValuesWrittenDifferently) {
    Pair p;
    std::vector<std::string> lines = SampleLines(3);
    CatDiffResult same = p.Diff(File(lines), File(lines));
    EXPECT_EQ(same.status, CatDiffStatus::Same);
    EXPECT_EQ(same.records_a, 3u);
    EXPECT_EQ(same.records_b, 3u);
    EXPECT_TRUE(same.entries.empty());

    // Each of these B fields holds what A's record 2 holds, in another form.
    struct Case {
        int column;
        std::string text;
    } cases[] = {
        {COL_NAME, Cp("Кабель 2") + std::string(92, ' ')},  // padded as sent
        {1, "3.5"},                  // "%f" of the same value
        {1, "3,500000"},             // the decimal comma
        {2, "1.7671460"},            // more digits, same printed value
        {4, " 12.1"},                // a leading blank
        {COL_METAL, "4"},        // the index the console sends
        {COL_METAL, "+260"},     // low byte 4
        {COL_METAL, std::string(30, '0') + "4"},
        {COL_ITEM_COUNT, "02"},
        {static_cast<int>(COL_FIRST_ITEM) + 1, "0.5000001"},  // same as a 32-bit float
    };
    for (const Case& c : cases) {
        std::vector<std::string> b = lines;
        b[1] = WithField(b[1], c.column, c.text);
        CatDiffResult r = p.Diff(File(lines), File(b));
        EXPECT_EQ(r.status, CatDiffStatus::Same) << c.column << " " << c.text;
        EXPECT_TRUE(r.entries.empty()) << c.column << " " << c.text;
    }
    // Two texts of one 32-bit float, differing only beyond its precision.
    {
        std::vector<std::string> a = lines, b = lines;
        a[1] = WithField(a[1], 4, "123.456789");
        b[1] = WithField(b[1], 4, "123.456787");
        CatDiffResult r = p.Diff(File(a), File(b));
        EXPECT_EQ(r.status, CatDiffStatus::Same);
        EXPECT_TRUE(r.entries.empty());
    }
    // A bare LF ends a line as CR LF does.
    std::string lf = Header() + "\n" + lines[0] + "\n" + lines[1] + "\n" + lines[2];
    EXPECT_EQ(p.Diff(File(lines), lf).status, CatDiffStatus::Same);
}

TEST(CatDiff, EachColumnDifferingIsReportedAlone) {
    Pair p;
    std::vector<std::string> lines = SampleLines(3);
    struct Case {
        int column;
        std::string b_text;   // field of record 2 in B
        std::string a_shown, b_shown;
    } cases[] = {
        {COL_NAME, Cp("Кабель 22"), Cp("Кабель 2"), Cp("Кабель 22")},
        {COL_NAME, Cp(" Кабель 2"), Cp("Кабель 2"), Cp(" Кабель 2")},
        {1, "3.500001", "3.500000", "3.500001"},
        {2, "1.7", "1.767146", "1.700000"},
        {3, "1,26", "1.250000", "1.260000"},
        {4, "12.099999", "12.100000", "12.099999"},
        {5, "0.0176", "0.017500", "0.017600"},
        {6, "", "0.028000", Cp("(пусто)")},   // an empty cell is no number
        {6, Cp("0,028 Ом"), "0.028000", Cp("0,028 Ом (не число)")},
        {COL_METAL, Cp("медь"), Cp("алюминий"), Cp("медь")},
        {COL_METAL, "0", Cp("алюминий"), "0"},
        {COL_METAL, Cp("алюминий "), Cp("алюминий"), Cp("алюминий ")},
        {COL_TWIST, "1.03", "1.020000", "1.030000"},
        {COL_ITEM_COUNT, "3", "2", "3"},
        {static_cast<int>(COL_FIRST_ITEM), "R_Lf_GOST:", "S_Lm:", "R_Lf_GOST:"},
        {static_cast<int>(COL_FIRST_ITEM) + 1, "-0.5", "0.500000", "-0.500000"},
        {static_cast<int>(COL_FIRST_ITEM) + 3, "2.2", "2.250000", "2.200000"},
        {static_cast<int>(CATLINE_COLUMNS) - 2, "Lm_S:", "Free:", "Lm_S:"},
        {static_cast<int>(CATLINE_COLUMNS) - 1, "7", "0.000000", "7.000000"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> b = lines;
        b[1] = WithField(b[1], c.column, c.b_text);
        CatDiffResult r = p.Diff(File(lines), File(b));
        EXPECT_EQ(r.status, CatDiffStatus::Different) << c.column;
        ASSERT_EQ(r.entries.size(), 1u) << c.column << " " << c.b_text;
        const CatDiffEntry& e = r.entries[0];
        EXPECT_EQ(e.record, 2u);
        EXPECT_EQ(e.column, c.column);
        EXPECT_EQ(e.a, c.a_shown);
        EXPECT_EQ(e.b, c.b_shown);
        EXPECT_FALSE(e.only_in_a || e.only_in_b);
    }
}

TEST(CatDiff, AnEmptyFieldKeepsItsColumn) {
    Pair p;
    std::vector<std::string> lines = SampleLines(2);
    // An empty name and an empty metal: only those columns differ, the
    // fields after them are not shifted onto their neighbours.
    std::vector<std::string> b = lines;
    b[0] = WithField(b[0], COL_NAME, "");
    b[1] = WithField(b[1], COL_METAL, "");
    CatDiffResult r = p.Diff(File(lines), File(b));
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].record, 1u);
    EXPECT_EQ(r.entries[0].column, COL_NAME);
    EXPECT_EQ(r.entries[0].b, "");
    EXPECT_EQ(r.entries[1].record, 2u);
    EXPECT_EQ(r.entries[1].column, COL_METAL);
    EXPECT_EQ(r.entries[1].b, "");

    // A line cut after the twist: the "#" and every item it lacks differ.
    std::vector<std::string> f = TabFields(lines[0]);
    f.resize(COL_TWIST + 1);
    b = lines;
    b[0] = TabJoin(f);
    r = p.Diff(File(lines), File(b));
    std::vector<int> columns;
    for (const CatDiffEntry& e : r.entries) columns.push_back(e.column);
    // "#" 2 against an empty field, then every item's label and value
    // against an empty field, which is no number (not even zero).
    ASSERT_EQ(columns.size(), 1u + 200u);
    EXPECT_EQ(columns[0], COL_ITEM_COUNT);
    EXPECT_EQ(columns[1], static_cast<int>(COL_FIRST_ITEM));
    EXPECT_EQ(columns.back(), static_cast<int>(CATLINE_COLUMNS) - 1);
}

TEST(CatDiff, DifferentRecordCounts) {
    Pair p;
    std::vector<std::string> three = SampleLines(3), five = SampleLines(5);
    CatDiffResult r = p.Diff(File(three), File(five));
    EXPECT_EQ(r.status, CatDiffStatus::Different);
    EXPECT_EQ(r.records_a, 3u);
    EXPECT_EQ(r.records_b, 5u);
    ASSERT_EQ(r.entries.size(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const CatDiffEntry& e = r.entries[i];
        EXPECT_EQ(e.record, 4 + i);
        EXPECT_EQ(e.column, COL_NAME);
        EXPECT_TRUE(e.only_in_b);
        EXPECT_FALSE(e.only_in_a);
        EXPECT_EQ(e.b, Cp("Кабель " + std::to_string(4 + i)));
    }
    // The other way round, and a file of only the header.
    r = p.Diff(File(three), File({}));
    EXPECT_EQ(r.status, CatDiffStatus::Different);
    ASSERT_EQ(r.entries.size(), 3u);
    EXPECT_TRUE(r.entries[0].only_in_a);
    EXPECT_EQ(r.entries[0].a, Cp("Кабель 1"));
    EXPECT_EQ(p.Diff(File({}), File({})).status, CatDiffStatus::Same);
}

TEST(CatDiff, UnusableFiles) {
    Pair p;
    std::string good = File(SampleLines(3));
    std::string long_line(CATLINE_MAX + 10, 'x');
    std::string utf8_header = "Название кабеля\t#\t\r\n" + SampleLines(1)[0] + "\r\n";
    struct Case {
        const char* what;
        std::string bytes;  // empty with `missing` or `directory`
        bool missing, directory;
        CatFileProblem problem;
        uint32_t line;
    } cases[] = {
        {"missing", "", true, false, CatFileProblem::CannotOpen, 0},
        {"directory", "", false, true, CatFileProblem::ReadError, 0},
        {"empty", "", false, false, CatFileProblem::NoHeader, 0},
        {"records only", SampleLines(2)[0] + "\r\n", false, false, CatFileProblem::NoHeader, 0},
        {"UTF-8 header", utf8_header, false, false, CatFileProblem::UnknownShape, 0},
        {"long record line", good + long_line + "\r\n" + SampleLines(1)[0], false, false,
         CatFileProblem::LineTooLong, 5},
        {"long header", long_line, false, false, CatFileProblem::LineTooLong, 1},
    };
    for (const Case& c : cases) {
        for (int bad = 0; bad < 2; ++bad) {
            p.Write(p.a, good);
            p.Write(p.b, good);
            std::string path = bad ? p.b : p.a;
            std::remove(path.c_str());
            if (c.directory) {
                path = p.dir + "/sub";
                mkdir(path.c_str(), 0700);
            } else if (c.missing) {
                path += ".none";
            } else {
                p.Write(path, c.bytes);
            }
            CatDiffResult r = bad ? DiffCatalogueFiles(p.a.c_str(), path.c_str())
                                  : DiffCatalogueFiles(path.c_str(), p.b.c_str());
            EXPECT_EQ(r.status, CatDiffStatus::Unusable) << c.what << " " << bad;
            EXPECT_EQ(r.bad_file, bad) << c.what;
            EXPECT_EQ(r.problem, c.problem) << c.what;
            EXPECT_EQ(r.problem_line, c.line) << c.what;
            EXPECT_TRUE(r.entries.empty()) << c.what;
        }
    }
}

// The longest line of a Unicode file is compared whole: the same as the
// CP1251 file of that line, and not the same as one whose twist lost its
// last digit.  One character more makes the file unusable, naming the line.
TEST(CatDiff, LongestUnicodeLineIsComparedWholeAndOneMoreIsRefused) {
    Pair p;
    for (bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16 ? "UTF-16 LE" : "UTF-8");
        const std::string longest = CyrillicLineOf(CATLINE_MAX - 1);
        const std::string unicode = UnicodeFileOf(longest, utf16);
        EXPECT_EQ(p.Diff(unicode, File({Cp(longest)})).status, CatDiffStatus::Same);
        const std::string cut = Cp(longest.substr(0, longest.size() - 1));
        CatDiffResult r = p.Diff(unicode, File({cut}));
        EXPECT_EQ(r.status, CatDiffStatus::Different);
        ASSERT_EQ(r.entries.size(), 1u);
        EXPECT_EQ(r.entries[0].column, COL_TWIST);

        r = p.Diff(UnicodeFileOf(CyrillicLineOf(CATLINE_MAX), utf16), File({cut}));
        EXPECT_EQ(r.status, CatDiffStatus::Unusable);
        EXPECT_EQ(r.bad_file, 0);
        EXPECT_EQ(r.problem, CatFileProblem::LineTooLong);
        EXPECT_EQ(r.problem_line, 2u);
    }
}

// What a send writes is compared; pad blanks and the items, which a send
// does not carry, are not differences.
// The table of cells: two files compare equal only when their numbers
// are; a cell that is not wholly a number equals no number, not even the
// one it starts with.
TEST(CatDiff, NumbersCompareByTheReadersRule) {
    Pair p;
    const std::vector<std::string> lines = SampleLines(2);
    for (const CellCase& c : CELL_CASES) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> a = lines, b = lines;
        a[0] = WithField(a[0], 1, Cp(c.text));
        char num[64];
        if (c.number) {
            FormatNumber(num, sizeof num, static_cast<float>(c.value));
            b[0] = WithField(b[0], 1, num);
            EXPECT_EQ(p.Diff(File(a), File(b)).status, CatDiffStatus::Same) << num;
        }
        // What the text starts with, as the readers used to take it.
        const double start = ParseNumber(Cp(c.text).c_str());
        if (c.number && start == c.value) continue;
        FormatNumber(num, sizeof num, static_cast<float>(start));
        b[0] = WithField(b[0], 1, num);
        CatDiffResult r = p.Diff(File(a), File(b));
        EXPECT_EQ(r.status, CatDiffStatus::Different) << num;
        ASSERT_EQ(r.entries.size(), 1u);
        EXPECT_EQ(r.entries[0].column, 1);
    }
}

// vist_diff compares what a send would write: a look-alike as it would be
// sent, a character CP1251 lacks never equal to the "?" it used to become,
// UTF-8 without a mark read as UTF-8, a row over two lines as one record.
TEST(CatDiff, ComparesWhatASendWouldWrite) {
    Pair p;
    const std::string tail = "\t1.500000\t1.000000\t1.000000\t1.000000\t0.000000\t0.000000\t" + Cp("медь") +
                             "\t1.000000\t0\r\n";
    const std::string header = Header() + "\r\n";
    const std::string utf8_tail = Utf(tail);
    struct Case {
        const char* what;
        std::string a, b;
        CatDiffStatus status;
    } cases[] = {
        {"a look-alike", "\xEF\xBB\xBF" + Utf(header) + "ВВГ 3×1,5 мм²" + utf8_tail, header + Cp("ВВГ 3x1,5 мм2") + tail,
         CatDiffStatus::Same},
        {"a character CP1251 lacks", "\xEF\xBB\xBF" + Utf(header) + "Ø 5" + utf8_tail, header + "? 5" + tail,
         CatDiffStatus::Different},
        {"UTF-8 without a mark", Utf(header) + "Кабель" + utf8_tail, header + Cp("Кабель") + tail, CatDiffStatus::Same},
        {"a row over two lines", header + "\"a\nb\"" + tail + "c" + tail, header + "\"a\nb\"" + tail + "c" + tail,
         CatDiffStatus::Same},
        {"a row over two lines against two records", header + "\"a\nb\"" + tail + "c" + tail,
         header + "a" + tail + "b" + tail + "c" + tail, CatDiffStatus::Different},
        {"headers alone", header, header, CatDiffStatus::Same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CatDiffResult r = p.Diff(c.a, c.b);
        EXPECT_EQ(r.status, c.status);
    }
    CatDiffResult r = p.Diff(cases[3].a, cases[3].b);
    EXPECT_EQ(r.records_a, 2u);
}

TEST(DiffWrittenFields, EachWrittenFieldAndNothingElse) {
    const CableRecord sent = TestRecord("Кабель 1");
    struct Case {
        const char* what;
        void (*change)(CableRecord*);
        int column;   // -1: no difference
    } const cases[] = {
        {"same", [](CableRecord*) {}, -1},
        {"pad blanks", [](CableRecord* r) { std::strcat(r->name, "     "); }, -1},
        {"items", [](CableRecord* r) { r->item_count = 3; r->items[0] = {2, 0.5f}; }, -1},
        {"below the printed precision", [](CableRecord* r) { r->ral += 1e-7f; }, -1},
        {"name", [](CableRecord* r) { r->name[0] = 'X'; }, COL_NAME},
        {"diameter", [](CableRecord* r) { r->diameter += 1; }, 1},
        {"section", [](CableRecord* r) { r->section = 2; }, 2},
        {"ku", [](CableRecord* r) { r->ku = 3; }, 3},
        {"r_per_km", [](CableRecord* r) { r->r_per_km = 4; }, 4},
        {"rcu", [](CableRecord* r) { r->rcu = 0.5f; }, 5},
        {"ral", [](CableRecord* r) { r->ral = 0.25f; }, 6},
        {"metal", [](CableRecord* r) { CopyText(r->metal, sizeof r->metal, MetalTable[4]); }, COL_METAL},
        {"twist", [](CableRecord* r) { r->twist = 1.5f; }, COL_TWIST},
    };
    for (const Case& c : cases) {
        CableRecord stored = sent;
        c.change(&stored);
        std::vector<CatDiffEntry> out;
        DiffWrittenFields(7, sent, stored, &out);
        if (c.column < 0) {
            EXPECT_TRUE(out.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(out[0].record, 7u) << c.what;
        EXPECT_EQ(out[0].column, c.column) << c.what;
        EXPECT_NE(out[0].a, out[0].b) << c.what;
    }
    // A name with a tab (written quoted) is one column: only the name differs.
    const CableRecord tab = TestRecord("a\tb");
    CableRecord cut = tab;
    cut.name[1] = 0;
    std::vector<CatDiffEntry> out;
    DiffWrittenFields(7, tab, tab, &out);
    EXPECT_TRUE(out.empty());
    DiffWrittenFields(7, tab, cut, &out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].column, COL_NAME);
    EXPECT_EQ(out[0].a, "a\tb");
    EXPECT_EQ(out[0].b, "a");
}

}  // namespace
