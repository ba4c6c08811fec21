// The catalogue file's writer: the header, record lines, and names that
// need quoting, read back through both readers' line rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catline.h"
#include "catalogue/catload.h"
#include "catalogue/catread.h"
#include "catalogue/catwrite.h"
#include "catfile_fixture.h"

namespace {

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

}  // namespace
