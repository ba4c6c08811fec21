// The catalogue file: writer, line splitting and both readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catfile.h"
#include "cell_cases.h"
#include "test_record.h"
#include "test_util.h"

namespace {

std::string Header() {
    char buf[1024];
    size_t n = FormatHeader(buf, sizeof buf);
    return std::string(buf, n);
}

std::string Line(const CableRecord& r) {
    static char buf[CATLINE_MAX];
    size_t n = FormatRecordLine(buf, sizeof buf, r);
    return std::string(buf, n);
}

// Temporary file with the given bytes; removed with the object.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& bytes) {
        char tmpl[] = "/tmp/catfileXXXXXX";
        int fd = mkstemp(tmpl);
        path = tmpl;
        FILE* f = fdopen(fd, "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ~TempFile() { std::remove(path.c_str()); }
};

TEST(Writer, HeaderIsByteExact) {
    std::string h = Header();
    EXPECT_EQ(h.size(), 726u);
    std::string titles = Cp("Название кабеля\tДиаметр(мм)\tСечение(мм2)\tКУ\tR погон(Ом/км)\t"
                            "Rcu удел(Ом*мм2/м)\tRal удел(Ом*мм2/м)\tМеталл ТПЖ\t"
                            "Укрутка (K1*K2)\t#\t");
    EXPECT_EQ(h.substr(0, titles.size()), titles);
    EXPECT_EQ(h.substr(titles.size(), 12), "000\t \t001\t \t");
    EXPECT_EQ(h.substr(h.size() - 6), "099\t \t");
    // "КУ" is Cyrillic; the R of "R погон" and the K of "K1*K2" are Latin.
    EXPECT_NE(h.find("\t\xCA\xD3\t"), std::string::npos);
    EXPECT_NE(h.find("\tR \xEF\xEE\xE3\xEE\xED("), std::string::npos);
    EXPECT_NE(h.find("(K1*K2)\t#\t"), std::string::npos);
}

TEST(Writer, RecordLine) {
    std::string want = Cp("ВВГ 3x1.5") + "\t1.500000\t1.767146\t1.000000\t12.100000\t0.017500\t"
                       "0.028000\t" + Cp("медь") + "\t1.020000\t0";
    for (int k = 0; k < 100; ++k) want += "\tFree:\t0.000000";
    EXPECT_EQ(Line(TestRecord("ВВГ 3x1.5")), want);
}

TEST(Writer, FieldsThatNeedCare) {
    CableRecord r = TestRecord("x  ");
    r.section = SECTION_MIN;
    r.item_count = 200;
    r.items[0].label_index = 17;
    r.items[1].label_index = 40;
    r.items[1].value = -2.5f;
    std::string line = Line(r);
    EXPECT_EQ(line.substr(0, 4), "x  \t");                  // padding kept
    EXPECT_NE(line.find("\t0.000079\t"), std::string::npos);  // two digits survive
    EXPECT_NE(line.find("\t200\tR_Lf_GOST\t0.000000\t?40\t-2.500000\t"), std::string::npos);
    // The largest float prints every digit and still fits the line.
    for (CoefficientItem& it : r.items) it.value = -3.4e38f;
    EXPECT_GT(Line(r).size(), 4000u);
}

TEST(Writer, DecimalCommaBuild) {
    static char buf[CATLINE_MAX];
    std::string line(buf, FormatRecordLine(buf, sizeof buf, TestRecord("a"), ','));
    EXPECT_EQ(line.substr(0, 20), "a\t1,500000\t1,767146\t");
    EXPECT_EQ(line.find('.'), std::string::npos);
}

TEST(Numbers, ParseAcceptsPointAndComma) {
    struct Case {
        const char* text;
        double want;
    } cases[] = {{"1.5", 1.5},   {"1,5", 1.5}, {"  -2,25xyz", -2.25}, {"abc", 0.0},
                 {"", 0.0},      {"7", 7.0},   {"1e3", 1000.0},      {"0,000079", 0.000079}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseNumber(c.text), c.want) << c.text;
    EXPECT_EQ(ParseInt(" -12x"), -12);
    EXPECT_EQ(ParseInt("99999999999999"), 2147483647);
    EXPECT_EQ(ParseInt("x1"), 0);
}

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

// One data line through the window's loader.
CableRecord Load(const std::string& line, LineFault want = LineFault::NoFault) {
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back(0);
    CableRecord r;
    std::memset(&r, 0x55, sizeof r);
    EXPECT_EQ(ParseLoadLine(buf.data(), &r), want) << line;
    return r;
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

std::string FileOf(const std::vector<CableRecord>& records) {
    std::string s = Header() + "\r\n";
    for (const CableRecord& r : records) s += Line(r) + "\r\n";
    return s;
}

const char GOOD[] = "z\t1\t1\t1\t1\t0\t0\t0\t1";

TEST(Loader, WholeFiles) {
    // Round trip: what the writer writes, the loader reads back.
    std::vector<CableRecord> recs = {TestRecord("один"), TestRecord("два"), TestRecord("три")};
    recs[1].section = SECTION_MIN;
    std::strcpy(recs[2].metal, MetalTable[5]);
    TempFile t(FileOf(recs));
    auto cat = NewCatalogue();
    LoadResult res = LoadCatalogueFile(t.path.c_str(), cat.get());
    EXPECT_TRUE(res.opened);
    EXPECT_EQ(res.fault, FileFault::NoFault);
    EXPECT_EQ(res.loaded, 3u);
    EXPECT_EQ(cat->count, 3u);
    EXPECT_EQ(Utf(cat->records[1].name), "два");
    EXPECT_FLOAT_EQ(cat->records[1].section, 7.9e-05f);
    EXPECT_EQ(Utf(cat->records[2].metal), "алюминий AM");
    EXPECT_EQ(cat->records[0].r_per_km, 12.1f);

    // Each line keeps its own slot: a refused one is left empty and not
    // filled, so nothing after it shifts; blank lines at the end pass.
    const std::string long_line(CATLINE_MAX, 'q');
    struct Case {
        std::string bytes;
        std::string filled;   // per slot: 1 loaded, 0 refused
        std::vector<std::pair<uint32_t, LineFault>> refused;   // line number, why
    } cases[] = {
        {Header() + "\n" + GOOD + "\nb\t1", "10", {{3, LineFault::TooFewFields}}},   // LF only
        {Header() + "\r" + GOOD + "\rb\t1\r\r", "10", {{3, LineFault::TooFewFields}}},   // CR only
        {Header() + "\r\n" + std::string("z\t1\t1\t1\0\t1\t0\t0\t0\t1\r\n", 20) + GOOD + "\r\n", "01",
         {{2, LineFault::NulByte}}},
        {Header() + "\r\n" + long_line + "\r\n" + GOOD + "\r\n", "01", {{2, LineFault::TooLong}}},
        {Header() + "\r\n" + GOOD + "\r\n\r\n" + GOOD + "\r\n \r\n\r\n", "101", {{3, LineFault::Blank}}},
        {Header() + "\r\n" + Cp("x\t1\t1\t1\t1\t0\t0\tМедь\t1\r\n") + GOOD + "\r\n", "01",
         {{2, LineFault::UnknownMetal}}},
        // A spreadsheet's empty rows are separators only.
        {Header() + "\r\n" + GOOD + "\r\n\t\t\t\r\n" + GOOD + "\r\n\t\t\r\n \t\r\n", "101", {{3, LineFault::Blank}}},
    };
    for (const Case& c : cases) {
        TempFile f(c.bytes);
        uint8_t filled_flags[CATALOGUE_SLOTS];
        std::memset(filled_flags, 1, sizeof filled_flags);
        std::memset(cat->records, 0x55, sizeof cat->records);
        LoadResult r = LoadCatalogueFile(f.path.c_str(), cat.get(), filled_flags);
        SCOPED_TRACE(c.bytes.substr(0, 40));
        EXPECT_EQ(r.fault, FileFault::NoFault);
        EXPECT_EQ(r.loaded, c.filled.size());
        EXPECT_EQ(cat->count, c.filled.size());
        std::string filled;
        for (uint32_t i = 0; i < c.filled.size(); ++i) filled += filled_flags[i] ? '1' : '0';
        EXPECT_EQ(filled, c.filled);
        for (uint32_t i = static_cast<uint32_t>(c.filled.size()); i < CATALOGUE_SLOTS; ++i)
            ASSERT_EQ(filled_flags[i], 0) << i;
        for (uint32_t i = 0; i < c.filled.size(); ++i) {
            if (c.filled[i] == '1') {
                EXPECT_STREQ(cat->records[i].name, "z");
            } else {
                EXPECT_STREQ(cat->records[i].name, "");   // holds no data
                EXPECT_EQ(cat->records[i].diameter, 0.0f);
            }
        }
        ASSERT_EQ(r.refused, c.refused.size());
        for (size_t k = 0; k < c.refused.size(); ++k) {
            EXPECT_EQ(r.refusals[k].line_no, c.refused[k].first);
            EXPECT_EQ(r.refusals[k].slot, c.refused[k].first - 2);
            EXPECT_EQ(r.refusals[k].fault, c.refused[k].second);
        }
    }
    EXPECT_FALSE(LoadCatalogueFile("/nonexistent/dir/file.txt", cat.get()).opened);
}

TEST(Loader, MoreLinesThanSlots) {
    std::string s = Header() + "\r\n";
    for (int i = 0; i < 1003; ++i) s += "n" + std::to_string(i) + "\t1\t1\t1\t1\t0\t0\t0\t1\r\n";
    TempFile t(s);
    auto cat = NewCatalogue();
    uint8_t filled[CATALOGUE_SLOTS] = {};
    LoadResult r = LoadCatalogueFile(t.path.c_str(), cat.get(), filled);
    EXPECT_EQ(r.lines, 1003u);
    EXPECT_EQ(r.loaded, 999u);
    EXPECT_EQ(r.left_out, 4u);
    EXPECT_EQ(r.left_out_first, 1001u);   // the lines of the file that were not loaded
    EXPECT_EQ(r.left_out_last, 1004u);
    EXPECT_EQ(cat->count, 999u);
    EXPECT_STREQ(cat->records[998].name, "n998");
    EXPECT_EQ(filled[998], 1);
}

// --- Files as a spreadsheet saves them -------------------------------------

// Reads `bytes` as a catalogue file: the fault, then each data line as the
// console's reader takes it.
struct ReadBack {
    FileFault fault;
    std::vector<RecordLine> lines;
};
ReadBack ReadFile(const std::string& bytes, Bounds bounds = Bounds::Console) {
    TempFile t(bytes);
    static CatalogueReader in;
    ReadBack out{OpenCatalogue(&in, t.path.c_str()), {}};
    static RecordLine v;
    if (out.fault == FileFault::NoFault)
        while (NextRecordLine(&in, bounds, &v)) out.lines.push_back(v);
    CloseCatalogue(&in);
    return out;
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

// Records whose names a spreadsheet must quote or may mangle: commas,
// quotes, semicolons, blanks; every metal.
std::vector<CableRecord> AwkwardRecords() {
    const char* names[] = {"ВВГнг 3х2,5", "Кабель \"Парк\"", "\"Парк\"", "a;b", "  padded  ", "", "ПВС 2x0,75"};
    std::vector<CableRecord> recs;
    for (size_t m = 0; m < METAL_COUNT; ++m) {
        CableRecord r = TestRecord(names[m]);
        std::strcpy(r.metal, MetalTable[m]);
        r.diameter = 0.5f + static_cast<float>(m);
        r.section = m == 3 ? 0.25f : 1.25f;
        r.rcu = 0.0175f;
        recs.push_back(r);
    }
    return recs;
}

// A field as a spreadsheet writes it: quoted when it holds the separator
// or a quote, inner quotes doubled.
std::string Quoted(const std::string& field, char sep) {
    if (field.find(sep) == std::string::npos && field.find('"') == std::string::npos) return field;
    std::string q = "\"";
    for (char c : field) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// The catalogue file of `recs` in a spreadsheet's shape: fields quoted,
// joined by `sep`, decimal commas when `comma`; CP1251 bytes.
std::string SpreadsheetFile(const std::vector<CableRecord>& recs, char sep, bool comma) {
    auto join = [&](const std::string& line) {
        std::vector<std::string> f = TabFields(line);
        std::string out;
        for (size_t i = 0; i < f.size(); ++i) {
            std::string v = f[i];
            if (comma && i > 0)
                for (char& c : v) c = c == '.' ? ',' : c;
            out += (i ? std::string(1, sep) : "") + Quoted(v, sep);
        }
        return out;
    };
    std::string s = join(Header()) + "\r\n";
    for (const CableRecord& r : recs) s += join(Line(r)) + "\r\n";
    return s;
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

// The longest line holds CATLINE_MAX-1 characters in the Unicode files
// too, however many bytes they take: it is read whole, and one character
// more is refused as too long, never cut (the twist would lose its last
// digit), by the console's write and by the window's loader alike.
TEST(Reader, LongestUnicodeLineIsReadWholeAndOneMoreIsRefused) {
    for (bool utf16 : {false, true}) {
        for (size_t chars : {CATLINE_MAX - 1, CATLINE_MAX}) {
            const bool whole = chars < CATLINE_MAX;
            const std::string bytes = UnicodeFileOf(CyrillicLineOf(chars), utf16);
            SCOPED_TRACE((utf16 ? "UTF-16 LE, " : "UTF-8, ") + std::to_string(chars) + " characters");
            ReadBack r = ReadFile(bytes);
            ASSERT_EQ(r.fault, FileFault::NoFault);
            ASSERT_EQ(r.lines.size(), 1u);
            EXPECT_EQ(r.lines[0].line_no, 2u);
            EXPECT_EQ(r.lines[0].fault, whole ? LineFault::NoFault : LineFault::TooLong);
            if (whole) {
                EXPECT_EQ(r.lines[0].record.twist, 1.25f);
                EXPECT_EQ(Utf(r.lines[0].record.name).substr(0, 4), "ЖЖ");
            }
            TempFile t(bytes);
            auto cat = NewCatalogue();
            uint8_t filled[CATALOGUE_SLOTS] = {};
            LoadResult l = LoadCatalogueFile(t.path.c_str(), cat.get(), filled);
            EXPECT_EQ(l.fault, FileFault::NoFault);
            EXPECT_EQ(l.loaded, 1u);   // the line keeps its slot, refused or not
            EXPECT_EQ(filled[0], whole ? 1 : 0);
            if (whole) {
                EXPECT_EQ(cat->records[0].twist, 1.25f);
                EXPECT_EQ(l.refused, 0u);
            } else {
                ASSERT_EQ(l.refused, 1u);
                EXPECT_EQ(l.refusals[0].line_no, 2u);
                EXPECT_EQ(l.refusals[0].fault, LineFault::TooLong);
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

// One data line through the console's reader.
bool Send(const std::string& line, RecordLine* out) {
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back(0);
    return ParseRecordLine(buf.data(), out);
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

// Every line the writer produces reads back to the same fields through
// both readers: empty and padded names, every metal, the smallest values.
TEST(Readers, WriterLinesReadBackToTheSameFields) {
    std::vector<CableRecord> recs;
    const char* names[] = {"", "  padded  ", "ВВГ 3x1.5", "x"};
    for (size_t m = 0; m < METAL_COUNT; ++m) {
        CableRecord r = TestRecord(names[m % 4]);
        std::strcpy(r.metal, MetalTable[m]);
        r.diameter = 0.87f + static_cast<float>(m);
        r.section = 0.594468f;
        r.ku = 6.999f;
        r.r_per_km = 999;
        r.rcu = 0.99999f;
        r.ral = 0;
        r.twist = 2;
        recs.push_back(r);
    }
    for (const CableRecord& r : recs) {
        std::string line = Line(r);
        RecordLine s;
        ASSERT_TRUE(Send(line, &s)) << line;
        CableRecord loaded = Load(line);
        for (const CableRecord* got : {&s.record, &loaded}) {
            EXPECT_STREQ(got->name, r.name);
            for (const ParamSpec& p : PARAMS) EXPECT_EQ(got->*p.field, r.*p.field) << line;
        }
        EXPECT_STREQ(loaded.metal, r.metal);
        EXPECT_EQ(MetalTable[s.metal_index], std::string(r.metal));
    }
}

TEST(Params, ForceIntoRange) {
    const ParamBound lo{true, 1.0, 1.0f}, hi{true, 2.0, 2.0f}, none{false, 0, 0};
    struct Case {
        float in;
        const ParamBound &lo, &hi;
        Forced verdict;
        float out;
    } cases[] = {
        {1.5f, lo, hi, Forced::Kept, 1.5f},
        {2.0f, lo, hi, Forced::Kept, 2.0f},   // at each bound exactly
        {1.0f, lo, hi, Forced::Kept, 1.0f},
        {3.0f, lo, hi, Forced::ToBound, 2.0f},
        {0.0f, lo, hi, Forced::ToBound, 1.0f},
        {NAN, lo, hi, Forced::ToBound, 1.0f},
        {INFINITY, lo, hi, Forced::ToBound, 2.0f},
        {-INFINITY, lo, hi, Forced::ToBound, 1.0f},
        {NAN, none, hi, Forced::Refused, 0.0f},
        {-INFINITY, none, hi, Forced::Refused, 0.0f},
        {INFINITY, lo, none, Forced::Refused, 0.0f},
        {-5.0f, none, hi, Forced::Kept, -5.0f},
    };
    for (const Case& c : cases) {
        float v = c.in, before = c.in;
        Forced f = ForceIntoRange(&v, c.lo, c.hi);
        EXPECT_EQ(f, c.verdict) << c.in;
        if (c.verdict == Forced::Refused)
            EXPECT_TRUE(std::memcmp(&v, &before, sizeof v) == 0) << c.in;   // untouched
        else
            EXPECT_EQ(v, c.out) << c.in;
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


// --- What a person typed: taken as written, or refused -------------------

TEST(Numbers, ACellIsWhollyANumberOrNone) {
    for (const CellCase& c : CELL_CASES) {
        double v = -99;
        EXPECT_EQ(ReadNumberCell(Cp(c.text).c_str(), &v), c.number) << c.text;
        if (c.number) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        } else {
            EXPECT_EQ(v, -99) << c.text;   // untouched
        }
    }
    int32_t n = 0;
    EXPECT_TRUE(ReadIntegerCell(" 4 ", &n));
    EXPECT_EQ(n, 4);
    for (const char* text : {"4abc", "4.0", "", "0x4", "+", "4 5"}) EXPECT_FALSE(ReadIntegerCell(text, &n)) << text;
}

// A data line with `cell` in column `column` (1..6, 8) of an in-range line.
std::string LineWithCell(size_t column, const std::string& cell) {
    std::vector<std::string> f = {"N", "1.5", "2", "3", "10", "0.5", "0.5", "0", "1.5"};
    f[column] = cell;
    return TabJoin(f);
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
    LoadResult loaded = LoadCatalogueFile(t.path.c_str(), cat.get(), filled);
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

// Names the instrument may hold with a tab, CR or LF are written quoted, so
// that the file reads back to one record per name; a tab goes back as it
// was, a line break is refused and its record left as it is.
TEST(Readers, NamesThatSplitALineAreWrittenSoThatTheyReadBack) {
    const char* names[] = {"a\tb", "\"q\"\tz", "x\ny", "x\ry", "\"Парк\"", "Кабель \"Парк\"", "plain"};
    std::vector<CableRecord> recs;
    for (const char* n : names) recs.push_back(TestRecord(n));
    EXPECT_EQ(Line(recs[0]).substr(0, 6), "\"a\tb\"\t");
    EXPECT_EQ(Line(recs[1]).substr(0, 10), "\"\"\"q\"\"\tz\"\t");
    EXPECT_EQ(Line(recs[4]).substr(0, 7), Cp("\"Парк\"\t"));   // as it stands: no tab or line break
    ReadBack r = ReadFile(FileOf(recs));
    ASSERT_EQ(r.fault, FileFault::NoFault);
    ASSERT_EQ(r.lines.size(), recs.size());
    for (size_t i = 0; i < recs.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const bool line_break = std::strpbrk(recs[i].name, "\r\n") != nullptr;
        EXPECT_EQ(r.lines[i].fault, line_break ? LineFault::NameLineBreak : LineFault::NoFault);
        if (!line_break) {
            EXPECT_STREQ(r.lines[i].record.name, recs[i].name);
        }
    }
    EXPECT_EQ(r.lines.back().line_no, 2u + 1u + 6u);   // "x\ny" took two lines
}

// UTF-8 without a byte-order mark (a spreadsheet's default for CSV in
// UTF-8) is told from the whole file, not from its header.
TEST(Reader, Utf8WithoutAMarkIsToldFromTheWholeFile) {
    const std::string ascii_header = "Cable name\tDiameter\tSection\tKU\tR\tRcu\tRal\tMetal\tTwist\t#\r\n";
    const std::string utf8_line = "ВВГ 1x1.5\t1.5\t1\t1\t1\t0\t0\tмедь A\t1\r\n";
    std::string far = ascii_header;
    for (int i = 0; i < 4000; ++i) far += "n" + std::to_string(i) + "\t1\t1\t1\t1\t0\t0\t0\t1\r\n";   // > 64 KiB
    ASSERT_GT(far.size(), 70000u);
    struct Case {
        const char* what;
        std::string bytes;
        size_t line;   // the Cyrillic record's index
        std::string name, metal;
    } cases[] = {
        {"a translated ASCII header, UTF-8 names", ascii_header + utf8_line, 0, "ВВГ 1x1.5", "медь A"},
        {"the first letter far down", far + utf8_line, 4000, "ВВГ 1x1.5", "медь A"},
        {"CP1251 far down stays CP1251", far + Cp(utf8_line), 4000, "ВВГ 1x1.5", "медь A"},
        {"our own header and UTF-8", Utf(Header()) + "\r\n" + utf8_line, 0, "ВВГ 1x1.5", "медь A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadBack r = ReadFile(c.bytes);
        ASSERT_EQ(r.fault, FileFault::NoFault);
        ASSERT_GT(r.lines.size(), c.line);
        EXPECT_EQ(r.lines[c.line].fault, LineFault::NoFault);
        EXPECT_EQ(Utf(r.lines[c.line].record.name), c.name);
        EXPECT_EQ(Utf(r.lines[c.line].record.metal), c.metal);
    }
}

// A character CP1251 lacks takes its documented look-alike, said, or its
// line is refused naming it; never a silent "?".
TEST(Reader, CharactersCp1251LacksAreNeverASilentQuestionMark) {
    const std::string tail = "\t1\t1\t1\t1\t0\t0\t0\t1\r\n";
    struct Case {
        std::string name;   // UTF-8
        LineFault fault;
        std::string stored;
        std::vector<uint32_t> looks;   // the look-alikes said
        uint32_t lacking;
    } cases[] = {
        {"ВВГ 3×1,5 мм²", LineFault::NoFault, "ВВГ 3x1,5 мм2", {0xD7, 0xB2}, 0},
        {"t ≥ 70°C, −5", LineFault::NoFault, "t >= 70°C, -5", {0x2265, 0x2212}, 0},
        {"Ø 5 мм", LineFault::LacksCharacter, "", {}, 0xD8},
        {"кабель 漢", LineFault::LacksCharacter, "", {}, 0x6F22},
        {"a?b", LineFault::NoFault, "a?b", {}, 0},   // a question mark typed is a question mark
    };
    for (const char* mark : {"\xEF\xBB\xBF", ""}) {
        std::string file = std::string(mark) + "Название кабеля\t#\r\n";
        for (const Case& c : cases) file += c.name + tail;
        ReadBack r = ReadFile(file);
        ASSERT_EQ(r.fault, FileFault::NoFault);
        ASSERT_EQ(r.lines.size(), sizeof cases / sizeof cases[0]);
        for (size_t i = 0; i < r.lines.size(); ++i) {
            const Case& c = cases[i];
            const RecordLine& s = r.lines[i];
            SCOPED_TRACE(c.name);
            EXPECT_EQ(s.fault, c.fault);
            if (c.fault != LineFault::NoFault) {
                EXPECT_EQ(s.code_point, c.lacking);
                continue;
            }
            EXPECT_EQ(Utf(s.record.name), c.stored);
            ASSERT_EQ(s.note_count, c.looks.size());
            for (size_t k = 0; k < c.looks.size(); ++k) {
                EXPECT_EQ(s.notes[k].kind, NoteKind::LookAlike);
                EXPECT_EQ(s.notes[k].code_point, c.looks[k]);
            }
        }
        char text[512];
        EXPECT_STREQ(LineFaultText(LineFault::LacksCharacter, 0, 0xD8, "", text, sizeof text),
                     "символ «Ø» (U+00D8) не входит в кодировку Windows-1251");
        EXPECT_STREQ(LineNoteText(r.lines[0].notes[0], r.lines[0].record.name, text, sizeof text),
                     "символ «×» (U+00D7), которого нет в кодировке Windows-1251, заменен на «x»");
    }
}

// A NUL byte refuses its line naming the column that holds it, whatever
// the file's encoding; a CP1251 header with one is a shape no rule reads.
TEST(Reader, ANulByteIsNamedAsWhatItIs) {
    const std::string nul(1, '\0');
    auto cp = [](const std::string& utf8) {   // Cp() stops at a NUL
        std::string out;
        size_t from = 0;
        for (size_t at; (at = utf8.find('\0', from)) != std::string::npos; from = at + 1)
            out += Cp(utf8.substr(from, at - from)) + '\0';
        return out + Cp(utf8.substr(from));
    };
    struct Case {
        std::string line;   // UTF-8
        size_t column;      // counted from 0
    } cases[] = {
        {"ка" + nul + "бель\t1\t1\t1\t1\t0\t0\t0\t1", 0},
        {nul + "\t1\t1\t1\t1\t0\t0\t0\t1", 0},
        {"кабель\t1\t1\t1\t1\t0" + nul + "\t0\t0\t1", 5},
        {"кабель\t1\t1\t1\t1\t0\t0\t0\t1" + nul, 8},
        {"кабель\t1\t1" + nul + nul + "\t1\t1\t0\t0", 2},   // and short of fields
        {"ка×бель\t1\t1\t1\t1\t0\t0" + nul + "\t0\t1", 6},   // after a look-alike
    };
    std::string body = "Название кабеля\t#\r\n";
    for (const Case& c : cases) body += c.line + "\r\n";
    body += "кабель\t1\t1\t1\t1\t0\t0\t0\t1\r\n";
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"CP1251", cp(body)},
        {"UTF-8", "\xEF\xBB\xBF" + body},
        {"UTF-16 LE", "\xFF\xFE" + Utf16le(body)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        ReadBack r = ReadFile(f.bytes);
        ASSERT_EQ(r.fault, FileFault::NoFault);
        ASSERT_EQ(r.lines.size(), std::size(cases) + 1);
        for (size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(r.lines[i].fault, LineFault::NulByte) << i;
            EXPECT_EQ(r.lines[i].column, cases[i].column) << i;
            EXPECT_EQ(r.lines[i].line_no, i + 2);
        }
        EXPECT_EQ(r.lines.back().fault, LineFault::NoFault);
    }
    char text[128];
    EXPECT_STREQ(LineFaultText(LineFault::NulByte, 5, text, sizeof text), "в строке нулевой байт (столбец 6)");
    EXPECT_EQ(ReadFile(cp("Назв" + nul + "ание\t#\r\n" + cases[2].line)).fault, FileFault::UnknownShape);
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
