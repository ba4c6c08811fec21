// vist_diff as a program: its output and exit statuses, and the scripted
// verification of a write (Vist_COM W, Vist_COM R, vist_diff) against the
// simulated instrument.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catnumber.h"
#include "console_files.h"
#include "sim_process.h"
#include "test_util.h"

namespace {

Result Exec(const WorkDir& dir, const char* exe, std::vector<std::string> args,
           const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), exe);
    return RunIn(dir, args, env);
}

// `file` (header and CR LF lines) with `change` applied to every field
// list of its records.
template <class Change>
std::string EditRecords(const std::string& file, Change change) {
    std::vector<std::string> lines = Lines(file);
    std::string out = lines[0] + "\n";
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string l = lines[i];
        if (!l.empty() && l.back() == '\r') l.pop_back();
        std::vector<std::string> f = TabFields(l);
        change(i, f);
        out += TabJoin(f) + "\r\n";
    }
    return out;
}

TEST(VistDiff, OutputAndExitStatuses) {
    WorkDir dir;
    std::string three = ExpectedFile(0, 3), four = ExpectedFile(0, 4);
    Spit(dir / "a.txt", three);
    Spit(dir / "same.txt", EditRecords(three, [](size_t, std::vector<std::string>& f) {
             f[0] += "   ";   // padded names, as a read after a write gives
         }));
    Spit(dir / "b.txt", EditRecords(four, [](size_t i, std::vector<std::string>& f) {
             if (i == 1) f[11] = "0.75";
             if (i == 2) f[1] = "2,5";
         }));

    Result r = Exec(dir, VIST_DIFF_EXE, {"a.txt", "same.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Cp("Файлы совпадают, записей: 3\n"));

    // A file whose lines end in CR alone ("CSV (Macintosh)") holds the same records.
    std::string cr_only = three;
    for (size_t at; (at = cr_only.find("\r\n")) != std::string::npos;) cr_only.erase(at + 1, 1);
    ASSERT_EQ(cr_only.find('\n'), std::string::npos);
    Spit(dir / "cr.txt", cr_only);
    r = Exec(dir, VIST_DIFF_EXE, {"a.txt", "cr.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Cp("Файлы совпадают, записей: 3\n"));

    // One line per difference, CP1251 in the "C" locale.
    const auto builtin = BuiltinCatalogue(CATALOGUE_SLOTS);
    char a_item0[64];
    FormatNumber(a_item0, sizeof a_item0, builtin->records[0].items[0].value);
    char a_diameter[64];
    FormatNumber(a_diameter, sizeof a_diameter, builtin->records[1].diameter);
    r = Exec(dir, VIST_DIFF_EXE, {"a.txt", "b.txt"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, Cp("Запись\tСтолбец\ta.txt\tb.txt\n"
                        "1\t000 значение\t" + std::string(a_item0) + "\t0.750000\n"
                        "2\tДиаметр(мм)\t" + a_diameter + "\t2.500000\n"
                        "4\tНазвание кабеля\t(нет записи)\t") +
                         builtin->records[3].name + "\n" +
                         Cp("Различий: 3, записей: 3 и 4\n"));

    // On a UTF-8 terminal the same texts come out in UTF-8.
    r = Exec(dir, VIST_DIFF_EXE, {"a.txt", "b.txt"}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("2\tДиаметр(мм)\t"), std::string::npos) << r.out;

    // Unusable files and wrong arguments: status 2, the reason on stderr.
    Spit(dir / "noheader.txt", Lines(three)[1] + "\n");
    // A line that holds two records (a lone CR, or a tab, between them)
    // would compare its first record and lose the second: no comparison.
    std::vector<std::string> lines = Lines(three);
    for (std::string& l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    Spit(dir / "cr_joined.txt", lines[0] + "\r\n" + lines[1] + "\r" + lines[2] + "\r\n" + lines[3] + "\r\n");
    Spit(dir / "tab_joined.txt", lines[0] + "\r\n" + lines[1] + "\t" + lines[2] + "\r\n" + lines[3] + "\r\n");
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"a.txt", "none.txt"}, "Файл none.txt не открывается\n"},
        {{"noheader.txt", "a.txt"}, "В файле noheader.txt нет строки заголовка\n"},
        {{"a.txt", "cr_joined.txt"},
         "Строка 2 файла cr_joined.txt не одна запись: в столбце 210 возврат каретки или перевод строки - похоже, "
         "в строке две записи; разделите их на две строки\n"},
        {{"tab_joined.txt", "a.txt"},
         "Строка 2 файла tab_joined.txt не одна запись: в строке больше 210 столбцов одной записи (столбец 211 и "
         "дальше) - похоже, в ней две записи; разделите их на две строки\n"},
        {{"a.txt"}, "Использование: vist_diff ФАЙЛ_A ФАЙЛ_B\n"},
        {{"a.txt", "b.txt", "c.txt"}, "Использование: vist_diff ФАЙЛ_A ФАЙЛ_B\n"},
    };
    for (const Case& c : cases) {
        r = Exec(dir, VIST_DIFF_EXE, c.args);
        EXPECT_EQ(r.status, 2) << c.reason;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, Cp(c.reason).size()), Cp(c.reason));
    }
}

// Writes `to_write` with Vist_COM W:`num`:n, reads the same records back
// with Vist_COM R and compares the two files with vist_diff.
Result WriteReadCompare(const WorkDir& dir, const std::string& to_write, int num, int n) {
    Sim sim(dir, {"--no-pace"});
    Spit(dir / "To_Vistemar.txt", to_write);
    std::string range = ":" + std::to_string(num) + ":" + std::to_string(n);
    Result w = Exec(dir, VIST_COM_EXE, {sim.line, "W" + range});
    EXPECT_EQ(w.status, 0) << w.out << w.err;
    Result r = Exec(dir, VIST_COM_EXE, {sim.line, "R" + range});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return Exec(dir, VIST_DIFF_EXE, {"To_Vistemar.txt", "From_Vistemar.txt"});
}

TEST(VistDiff, VerifiesAWriteByReadingItBack) {
    // Records 1-4 of the instrument with new diameters, each metal given as
    // the index the console's write session reads: the read-back matches.
    WorkDir dir;
    std::string edited = EditRecords(ExpectedFile(0, 4), [](size_t i, std::vector<std::string>& f) {
        f[1] = std::to_string(i) + ".25";
        f[7] = std::to_string(MetalIndexExact(f[7].c_str()));
    });
    Result d = WriteReadCompare(dir, edited, 1, 4);
    EXPECT_EQ(d.status, 0) << d.out << d.err;
    EXPECT_EQ(d.out, Cp("Файлы совпадают, записей: 4\n"));
}

TEST(VistDiff, FindsWhatAWriteDidNotStore) {
    // A write frame carries no items: an item value changed in the file is
    // not stored, so the read-back differs in that item and nothing else.
    WorkDir dir;
    static std::string stored_value;
    std::string edited = EditRecords(ExpectedFile(0, 2), [](size_t i, std::vector<std::string>& f) {
        f[7] = std::to_string(MetalIndexExact(f[7].c_str()));
        if (i == 1) {   // the first record line
            stored_value = f[11];
            f[11] = "0.123000";
        }
    });
    ASSERT_FALSE(stored_value.empty());
    ASSERT_NE(stored_value, "0.123000");
    Result d = WriteReadCompare(dir, edited, 1, 2);
    EXPECT_EQ(d.status, 1) << d.err;
    std::vector<std::string> out = Lines(d.out);
    ASSERT_EQ(out.size(), 3u) << d.out;
    EXPECT_EQ(out[1], "1\t" + Cp("000 значение") + "\t0.123000\t" + stored_value);
    EXPECT_EQ(out[2], Cp("Различий: 1, записей: 2 и 2"));
}

}  // namespace
