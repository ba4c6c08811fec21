// One record line: its columns, bounds, faults and words, through the
// window's loader and the console's reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catline.h"
#include "catalogue/catload.h"
#include "catfile_fixture.h"

namespace {

TEST(Reader, SplitAtEveryTab) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    } cases[] = {
        {"a\tb\tc", {"a", "b", "c"}},
        {"\ta\t\tb\t", {"", "a", "", "b", ""}},   // empty fields keep their columns
        {"", {""}},
        {"\t\t", {"", "", ""}},
        {"only", {"only"}},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(c.line.begin(), c.line.end());
        buf.push_back(0);
        char* f[8];
        size_t n = SplitFields(buf.data(), f, 8);
        ASSERT_EQ(n, c.fields.size()) << c.line;
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(f[i], c.fields[i]);
    }
}

TEST(Loader, ValuesAndLimits) {
    struct Case {
        std::string line;
        std::string name;
        float d, s, ku, rkm, rcu, ral;
        std::string metal;
        float twist;
    } cases[] = {
        {"A\t1.5\t1.77\t2\t12\t0.0175\t0.028\tалюминий AT\t1.02", "A", 1.5f, 1.77f, 2, 12,
         0.0175f, 0.028f, "алюминий AT", 1.02f},
        // Above and below every limit.
        {"B\t30\t500\t7\t1000\t1\t2\tмедь\t3", "B", 25, SECTION_MAX, 6.999f, 999, 0.99999f,
         0.99999f, "медь", 2},
        {"C\t0\t0\t0\t-1\t-1\t-1\tмедь B\t0", "C", 0.01f, SECTION_MIN, 1, 0, 0, 0, "медь B", 1},
        // A decimal comma in the numbers; the name keeps its comma.
        {"ВВГнг 3х2,5\t1,5\t0,000079\t1\t1\t0\t0\tмедь\t1", "ВВГнг 3х2,5", 1.5f, 0.000079f, 1, 1,
         0, 0, "медь", 1},
        // The metal as an index, as the console's reader takes it.
        {"M\t1\t1\t1\t1\t0\t0\t4\t1", "M", 1, 1, 1, 1, 0, 0, "алюминий", 1},
        {"M\t1\t1\t1\t1\t0\t0\t0\t1", "M", 1, 1, 1, 1, 0, 0, "медь", 1},
        {"M\t1\t1\t1\t1\t0\t0\t9\t1", "M", 1, 1, 1, 1, 0, 0, "алюминий AT", 1},
        // An empty name keeps its column: every value stays in its own.
        {"\t1.5\t2\t3\t4\t0.5\t0.5\tмедь A\t1.5\t0", "", 1.5f, 2, 3, 4, 0.5f, 0.5f, "медь A",
         1.5f},
        // Numbers that are not finite: NaN takes the lower bound, an
        // infinity the nearest one; -1e308 is minus infinity as a float.
        {"N\tnan\t-nan\tinf\t-inf\t-1e308\t1e39\tмедь\tNAN", "N", 0.01f, SECTION_MIN, 6.999f,
         0, 0, 0.99999f, "медь", 1},
    };
    for (const Case& c : cases) {
        CableRecord r = Load(Cp(c.line));
        EXPECT_EQ(Utf(r.name), c.name) << c.line;
        EXPECT_EQ(r.diameter, c.d) << c.line;
        EXPECT_EQ(r.section, c.s) << c.line;
        EXPECT_EQ(r.ku, c.ku) << c.line;
        EXPECT_EQ(r.r_per_km, c.rkm) << c.line;
        EXPECT_EQ(r.rcu, c.rcu) << c.line;
        EXPECT_EQ(r.ral, c.ral) << c.line;
        EXPECT_EQ(Utf(r.metal), c.metal) << c.line;
        EXPECT_EQ(r.twist, c.twist) << c.line;
        EXPECT_EQ(r.item_count, 0);
        for (const CoefficientItem& it : r.items) {
            EXPECT_EQ(it.label_index, LABEL_FREE);
            EXPECT_EQ(it.value, 0.0f);
        }
    }
    // A long name keeps its first 100 characters.
    EXPECT_EQ(std::string(Load(std::string(150, 'n') + "\t1\t1\t1\t1\t0\t0\t0\t1").name),
              std::string(100, 'n'));
}

// Lines the window's loader took with made-up values or a wrong metal are
// refused, by the console's line rules.
TEST(Loader, LinesThatCannotBeUsedAreRefused) {
    struct Case {
        std::string line;
        LineFault fault;
    } cases[] = {
        {"short\t1", LineFault::TooFewFields},
        {"a\t1\t1\t1\t1\t0\t0\t0", LineFault::TooFewFields},
        {"", LineFault::Blank},
        {" \t ", LineFault::Blank},
        {"D\t1\t1\t1\t1\t0\t0\tАлюминий AT\t1", LineFault::UnknownMetal},   // case matters
        {"E\t1\t1\t1\t1\t0\t0\t\t1.5\t0", LineFault::UnknownMetal},         // empty metal
        {"F\t1\t1\t1\t1\t0\t0\tcopper\t1", LineFault::UnknownMetal},
    };
    for (const Case& c : cases) Load(Cp(c.line), c.fault);
}

TEST(ConsoleReader, ValuesAndLimits) {
    struct Case {
        std::string line;
        float d, rkm, rcu, ral, twist;
        int metal;
    } cases[] = {
        {"a\t1,5\t1\t1\t12,5\t0,5\t0,25\t4\t1,5", 1.5f, 12.5f, 0.5f, 0.25f, 1.5f, 4},
        {"a\t30\t1\t1\t0\t-1\t-2\t9\t5", 25, 0.00001f, -1, -2, 2, 6},
        {"a\t1\t1\t1\t2000\t5\t5\t-3\t0", 1, 999, 0.99999f, 0.99999f, 1, 0},
        {"a\t1\t1\t1\t1\t0\t0\t261\t1", 1, 1, 0, 0, 1, 5},    // low 8 bits: 261 -> 5
        {"a\t1\t1\t1\t1\t0\t0\t200\t1", 1, 1, 0, 0, 1, 0},    // 200 is -56 as a signed byte
        // A metal name as the writers put it gives its own index.
        {"a\t1\t1\t1\t1\t0\t0\tмедь\t1", 1, 1, 0, 0, 1, 0},
        {"a\t1\t1\t1\t1\t0\t0\tмедь A\t1", 1, 1, 0, 0, 1, 1},
        {"a\t1\t1\t1\t1\t0\t0\tалюминий AT\t1", 1, 1, 0, 0, 1, 6},
        // NaN and infinities where a bound exists: NaN low, inf nearest.
        {"a\tnan\t1\t1\tinf\t1e39\tINF\t0\t-nan", 0.01f, 999, 0.99999f, 0.99999f, 1, 0},
        {"a\t-inf\t1\t1\tNaN\t0\t0\t0\tinf", 0.01f, 0.00001f, 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        RecordLine s;
        ASSERT_TRUE(Send(Cp(c.line), &s)) << c.line;
        EXPECT_EQ(s.record.diameter, c.d) << c.line;
        EXPECT_EQ(s.record.r_per_km, c.rkm) << c.line;
        EXPECT_EQ(s.record.rcu, c.rcu) << c.line;
        EXPECT_EQ(s.record.ral, c.ral) << c.line;
        EXPECT_EQ(s.record.twist, c.twist) << c.line;
        EXPECT_EQ(s.metal_index, c.metal) << c.line;
    }
    RecordLine s;
    ASSERT_TRUE(Send(std::string(120, 'N') + "\t1\t1\t1\t1\t0\t0\t0\t1", &s));
    EXPECT_EQ(std::string(s.record.name), std::string(100, 'N'));
    // An empty name keeps its column.
    ASSERT_TRUE(Send("\t0.87\t0.6\t1\t1\t0\t0\t2\t1", &s));
    EXPECT_STREQ(s.record.name, "");
    EXPECT_EQ(s.record.diameter, 0.87f);
    EXPECT_EQ(s.metal_index, 2);
}

TEST(ConsoleReader, LinesThatWouldBeSentWronglyAreRefused) {
    struct Case {
        std::string line;
        LineFault fault;
        size_t column;
    } cases[] = {
        {"a\t1\t1\t1\t1\t0\t0\t0", LineFault::TooFewFields, 0},   // eight fields
        {"", LineFault::TooFewFields, 0},
        {" \tdata\t1\t2", LineFault::TooFewFields, 0},
        // Metal texts that are neither a number nor a table name.
        {"a\t1\t1\t1\t1\t0\t0\tМедь\t1", LineFault::UnknownMetal, 7},
        {"a\t1\t1\t1\t1\t0\t0\tмедь \t1", LineFault::UnknownMetal, 7},
        {"a\t1\t1\t1\t1\t0\t0\t\t1", LineFault::UnknownMetal, 7},
        {"a\t1\t1\t1\t1\t0\t0\tcopper\t1", LineFault::UnknownMetal, 7},
        // Rcu and Ral have no lower bound: NaN and minus infinity are refused.
        {"a\t1\t1\t1\t1\tnan\t0\t0\t1", LineFault::NotFinite, 5},
        {"a\t1\t1\t1\t1\t0\t-inf\t0\t1", LineFault::NotFinite, 6},
        {"a\t1\t1\t1\t1\t-1e308\t0\t0\t1", LineFault::NotFinite, 5},
        {"a\t1\t1\t1\t1\t0\t-nan\t0\t1", LineFault::NotFinite, 6},
    };
    for (const Case& c : cases) {
        RecordLine s;
        EXPECT_FALSE(Send(Cp(c.line), &s)) << c.line;
        EXPECT_EQ(s.fault, c.fault) << c.line;
        if (c.fault != LineFault::TooFewFields) {
            EXPECT_EQ(s.column, c.column) << c.line;
        }
    }
}

// Each value column alone above and then below its range, through both
// readers: it is forced to its own bounds, and every other column keeps
// its in-range value.
TEST(Readers, EveryColumnIsForcedIntoItsOwnRange) {
    // Fields: name, diameter, section, КУ, R per km, Rcu, Ral, metal, twist.
    const std::vector<std::string> base = {"N", "1.5", "2", "3", "10", "0.5", "0.5", "0", "1.5"};
    const size_t column[7] = {1, 2, 3, 4, 5, 6, 8};
    float CableRecord::*const member[7] = {&CableRecord::diameter, &CableRecord::section,
                                           &CableRecord::ku,       &CableRecord::r_per_km,
                                           &CableRecord::rcu,      &CableRecord::ral,
                                           &CableRecord::twist};
    const float in_range[7] = {1.5f, 2.0f, 3.0f, 10.0f, 0.5f, 0.5f, 1.5f};
    struct Case {
        int param;          // index into column[]
        const char* text;
        float loader, console;
        bool said = true;   // the console's reader says it brought the value to a bound
    } cases[] = {
        {0, "5000", 25.0f, 25.0f},
        {0, "-5", 0.01f, 0.01f},
        {1, "5000", 490.87384f, 490.87384f},
        {1, "-5", 7.853981514927e-05f, 7.853981514927e-05f},
        {2, "5000", 6.999f, 6.999f},
        {2, "-5", 1.0f, 1.0f},
        {3, "5000", 999.0f, 999.0f},
        {3, "-5", 0.0f, 0.00001f},
        {4, "5000", 0.99999f, 0.99999f},
        {4, "-5", 0.0f, -5.0f, false},     // the console's reader has no lower bound here
        {5, "5000", 0.99999f, 0.99999f},
        {5, "-5", 0.0f, -5.0f, false},
        {6, "5000", 2.0f, 2.0f},
        {6, "-5", 1.0f, 1.0f},
        // Exactly at a bound: taken as it is, and nothing said.
        {0, "25", 25.0f, 25.0f, false},
        {0, "0.01", 0.01f, 0.01f, false},
        {1, "490.8738521234052", 490.87384f, 490.87384f, false},
        {1, "7.853981633974484e-05", 7.853981514927e-05f, 7.853981514927e-05f, false},
        {2, "6,999", 6.999f, 6.999f, false},
        {2, "1", 1.0f, 1.0f, false},
        {3, "999", 999.0f, 999.0f, false},
        {3, "0", 0.0f, 0.00001f},           // the console's lower bound is above it
        {3, "0.00001", 0.00001f, 0.00001f, false},
        {4, "0.99999", 0.99999f, 0.99999f, false},
        {4, "0", 0.0f, 0.0f, false},
        {5, "0.99999", 0.99999f, 0.99999f, false},
        {6, "2", 2.0f, 2.0f, false},
        {6, "1", 1.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> fields = base;
        fields[column[c.param]] = c.text;
        std::string line = TabJoin(fields);
        CableRecord loaded = Load(line);
        RecordLine sent;
        ASSERT_TRUE(Send(line, &sent)) << line;
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE("column " + std::to_string(column[i]) + " of " + line);
            EXPECT_EQ(loaded.*member[i], i == c.param ? c.loader : in_range[i]);
            EXPECT_EQ(sent.record.*member[i], i == c.param ? c.console : in_range[i]);
        }
        EXPECT_EQ(sent.note_count, c.said ? 1u : 0u) << line;
    }
}

// Every number column follows the rule, and each value brought to a bound
// is said with its column, its text and the bound used.
TEST(Readers, EveryNumberColumnRefusesTextAndSaysWhatItForces) {
    for (size_t column : {1, 2, 3, 4, 5, 6, 8}) {
        SCOPED_TRACE(column);
        RecordLine s;
        std::string line = LineWithCell(column, "7 кг");
        EXPECT_FALSE(Send(Cp(line), &s));
        EXPECT_EQ(s.fault, LineFault::NotANumber);
        EXPECT_EQ(s.column, column);
        ASSERT_TRUE(Send(LineWithCell(column, "5000"), &s));
        ASSERT_EQ(s.note_count, 1u);
        EXPECT_EQ(s.notes[0].kind, NoteKind::Forced);
        EXPECT_EQ(s.notes[0].column, column);
        EXPECT_STREQ(s.notes[0].text, "5000");
    }
    // The metal: a whole number or a table name.
    RecordLine s;
    EXPECT_FALSE(Send(LineWithCell(7, "4abc"), &s));
    EXPECT_EQ(s.fault, LineFault::UnknownMetal);
    ASSERT_TRUE(Send(LineWithCell(7, " 4 "), &s));
    EXPECT_EQ(s.metal_index, 4);
    // Several values forced in one line: each said.
    ASSERT_TRUE(Send("N\t30\t1\t9\t1\t0\t0\t0\t5", &s));
    ASSERT_EQ(s.note_count, 3u);
    char text[512];
    EXPECT_STREQ(LineNoteText(s.notes[1], s.record.name, text, sizeof text),
                 "КУ (столбец 4): 9 вне диапазона - взято 6.999");
    EXPECT_STREQ(LineNoteText(s.notes[2], s.record.name, text, sizeof text),
                 "Укрутка (K1*K2) (столбец 9): 5 вне диапазона - взято 2");
}

// A name longer than the instrument's 100 characters is cut, and said.
TEST(Readers, ACutNameIsSaid) {
    const std::string name = Cp("Кабель ") + std::string(120, 'n');
    RecordLine s;
    ASSERT_TRUE(Send(name + "\t1\t1\t1\t1\t0\t0\t0\t1", &s));
    EXPECT_EQ(std::string(s.record.name), name.substr(0, 100));
    ASSERT_EQ(s.note_count, 1u);
    EXPECT_EQ(s.notes[0].kind, NoteKind::NameCut);
    char text[512];
    EXPECT_EQ(std::string(LineNoteText(s.notes[0], s.record.name, text, sizeof text)),
              "название длиннее 100 символов - взяты первые 100: «" + Utf(name.substr(0, 100)) + "»");
    ASSERT_TRUE(Send(std::string(100, 'n') + "\t1\t1\t1\t1\t0\t0\t0\t1", &s));
    EXPECT_EQ(s.note_count, 0u);   // exactly 100 is no cut
}

}  // namespace

namespace {

// A record with items of every kind: labels from the table, one past it
// (written "?23"), values that need all of "%f".
CableRecord RecordWithItems() {
    CableRecord r = KnownRecord();
    r.item_count = 3;
    r.items[0] = {0, 0.95f};
    r.items[1] = {17, -12.5f};     // "R_Lf_GOST", without its colon
    r.items[2] = {23, 1234.0625f};  // past the table
    return r;
}

// `line` split at tabs, cell `column` set to `cell` (the line grows to
// hold it).
std::string WithCell(const std::string& line, size_t column, const std::string& cell) {
    std::vector<std::string> f = TabFields(line);
    if (f.size() <= column) f.resize(column + 1);
    f[column] = cell;
    return TabJoin(f);
}

}  // namespace

// The items are the instrument's: a line that holds them gives them back
// to its record through both readers, so that a load and a save keep them;
// a line without them (the nine columns a person types) gets free items.
TEST(Readers, ItemsOfALineAreKeptAndALineWithoutThemGetsFreeItems) {
    const CableRecord with = RecordWithItems();
    CableRecord free_items = with;
    ResetItems(&free_items);
    const std::vector<std::string> cells = TabFields(Line(with));
    const std::string nine = TabJoin({cells.begin(), cells.begin() + 9});
    struct Case {
        const char* what;
        std::string line;
        const CableRecord& want;
    } cases[] = {
        {"our writer's line", Line(with), with},
        {"the nine columns alone", nine, free_items},
        {"columns 10 on left empty", nine + std::string(CATLINE_COLUMNS - 9, '\t'), free_items},
        {"and a trailing tab", Line(with) + "\t", with},
    };
    for (const Case& c : cases) {
        const CableRecord loaded = Load(c.line);
        RecordLine sent;
        ASSERT_TRUE(Send(c.line, &sent)) << c.what;
        for (const CableRecord* r : {&loaded, static_cast<const CableRecord*>(&sent.record)}) {
            EXPECT_EQ(r->item_count, c.want.item_count) << c.what;
            for (size_t k = 0; k < ITEM_COUNT; ++k) {
                EXPECT_EQ(r->items[k].label_index, c.want.items[k].label_index) << c.what << " item " << k;
                EXPECT_EQ(r->items[k].value, c.want.items[k].value) << c.what << " item " << k;
            }
            EXPECT_EQ(Line(*r), Line(c.want)) << c.what;   // and it writes back as it was
        }
    }
    // A pair left wholly empty among filled ones is a free item.
    const CableRecord r = Load(WithCell(WithCell(Line(with), 10, ""), 11, ""));
    EXPECT_EQ(r.items[0].label_index, LABEL_FREE);
    EXPECT_EQ(r.items[0].value, 0.0f);
    EXPECT_EQ(r.items[1].label_index, 17);
}

// A line is one record: one that holds more, or a cell that is not what
// its column holds, is refused by both readers with the column at fault,
// never read as part of a record and the rest dropped.
TEST(Readers, ALineThatIsNotOneRecordIsRefusedWithItsColumn) {
    const std::string a = Line(RecordWithItems());
    const std::string b = Line(TestRecord("Второй"));
    struct Case {
        const char* what;
        std::string line;
        LineFault fault;
        size_t column;   // counted from 0
    } cases[] = {
        {"two records joined by a tab", a + "\t" + b, LineFault::TooManyFields, 210},
        {"one cell past the record", a + "\tx", LineFault::TooManyFields, 210},
        {"a lone CR between two records", a + "\r" + b, LineFault::CellLineBreak, 209},
        {"a lone CR after the nine columns", "N\t1\t1\t1\t1\t0\t0\t0\t1\r" + b, LineFault::CellLineBreak, 8},
        {"a CR in a value cell", WithCell(a, 3, "1\r"), LineFault::CellLineBreak, 3},
        {"an LF in a label cell", WithCell(a, 40, "Free:\n"), LineFault::CellLineBreak, 40},
        {"a label that is none", WithCell(a, 12, "Lm_X:"), LineFault::UnknownLabel, 12},
        {"a label without its colon", WithCell(a, 10, "Lm_S"), LineFault::UnknownLabel, 10},
        {"a table label as ?N", WithCell(a, 10, "?5"), LineFault::UnknownLabel, 10},
        {"?N spelt otherwise", WithCell(a, 10, "?023"), LineFault::UnknownLabel, 10},
        {"?N past 255", WithCell(a, 10, "?300"), LineFault::UnknownLabel, 10},
        {"a value that is not a number", WithCell(a, 13, Cp("0,95 Ом")), LineFault::NotANumber, 13},
        {"a label with no value", WithCell(WithCell(a, 209, ""), 208, "Lm_S:"), LineFault::NotANumber, 209},
        {"a value with no label", WithCell(a, 208, ""), LineFault::UnknownLabel, 208},
        {"an item count past 255", WithCell(a, 9, "256"), LineFault::BadItemCount, 9},
        {"an item count below 0", WithCell(a, 9, "-1"), LineFault::BadItemCount, 9},
        {"an item count that is text", WithCell(a, 9, Cp("три")), LineFault::BadItemCount, 9},
        {"items without a count", WithCell(a, 9, ""), LineFault::BadItemCount, 9},
    };
    for (const Case& c : cases) {
        Load(c.line, c.fault);
        RecordLine s;
        EXPECT_FALSE(Send(c.line, &s)) << c.what;
        EXPECT_EQ(s.fault, c.fault) << c.what;
        EXPECT_EQ(s.column, c.column) << c.what;
        char buf[300];
        const std::string why = LineFaultText(s.fault, s.column, s.code_point, s.cell, buf, sizeof buf);
        EXPECT_NE(why.find(std::to_string(c.column + 1)), std::string::npos) << c.what << ": " << why;
    }
}

// What a person reads of a coefficient's column: the header's item number.
TEST(Readers, AnItemsColumnIsNamedAsTheHeaderNumbersIt) {
    char buf[300];
    RecordLine s;
    ASSERT_FALSE(Send(WithCell(Line(RecordWithItems()), 13, "x"), &s));
    EXPECT_EQ(std::string(LineFaultText(s.fault, s.column, s.code_point, s.cell, buf, sizeof buf)),
              "значение коэффициента 001 (столбец 14): не число «x»");
    ASSERT_FALSE(Send(WithCell(Line(RecordWithItems()), 12, "Lm_X:"), &s));
    EXPECT_EQ(std::string(LineFaultText(s.fault, s.column, s.code_point, s.cell, buf, sizeof buf)),
              "метка коэффициента 001 (столбец 13): «Lm_X:» - не метка коэффициента (Lm_S:, ..., Free:)");
}
