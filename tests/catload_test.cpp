// The window's loader on whole files: each line in its own slot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catline.h"
#include "catalogue/catload.h"
#include "catalogue/catread.h"
#include "catfile_fixture.h"

namespace {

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
        // Built with an explicit length where the text holds a NUL byte, which would otherwise cut
        // the case short.
        std::string bytes;
        // Blank lines at the end of a file have no digit here, while a blank line between records
        // does: it keeps a slot.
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
        // Starting from 1 means a 0 seen later was written by the loader, in refused slots and in
        // those past the end.
        std::memset(filled_flags, 1, sizeof filled_flags);
        // Junk in every record: a refused slot passes only if the loader cleared it.
        std::memset(cat->records, 0x55, sizeof cat->records);
        LoadResult r = LoadCatalogueFile(f.path.c_str(), cat.get(), &filled_flags);
        SCOPED_TRACE(c.bytes.substr(0, 40));
        EXPECT_EQ(r.fault, FileFault::NoFault);
        // Refused lines count as loaded too, because they occupy slots: "01" expects 2.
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
        // Stops here on a mismatch, since the loop below indexes refusals by the expected count.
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
    LoadResult r = LoadCatalogueFile(t.path.c_str(), cat.get(), &filled);
    EXPECT_EQ(r.lines, 1003u);
    EXPECT_EQ(r.loaded, 999u);
    EXPECT_EQ(r.left_out, 4u);
    EXPECT_EQ(r.left_out_first, 1001u);   // the lines of the file that were not loaded
    EXPECT_EQ(r.left_out_last, 1004u);
    EXPECT_EQ(cat->count, 999u);
    EXPECT_STREQ(cat->records[998].name, "n998");
    EXPECT_EQ(filled[998], 1);
}

}  // namespace
