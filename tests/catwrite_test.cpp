// The catalogue file's writer: the header, record lines, and names that
// need quoting, read back through both readers' line rules; the file that
// takes the place of another, what it leaves in its folder, and the
// partial files of runs that share a folder.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catline.h"
#include "catalogue/catload.h"
#include "catalogue/catread.h"
#include "catalogue/catwrite.h"
#include "catfile_fixture.h"
#include "work_dir.h"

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

// --- A file that takes the place of another ---------------------------------

// What a run leaves, however it ends: the records it wrote last (after a
// restart, only those) in one file, the file it names as holding them,
// and no other file of its own.  The partial name taken by a folder keeps
// them under a partial name of the run's own, and that file is the one
// named.
TEST(OutputFile, TheRecordsAreInTheOneFileNamed) {
    const std::vector<CableRecord> first = {TestRecord("a"), TestRecord("b")};
    const std::vector<CableRecord> again = {TestRecord("a"), TestRecord("б"), TestRecord("c")};
    struct Case {
        const char* what;
        bool restart;         // the records written again from the header
        bool complete;        // the run did its job
        bool partial_folder;  // a folder takes the partial name
        OutputEnd end;
        const char* holder;   // where the records end up: "own" for the run's own partial name
    } const cases[] = {
        {"done", false, true, false, OutputEnd::InPlace, "cat.txt"},
        {"restarted, done", true, true, false, OutputEnd::InPlace, "cat.txt"},
        {"stopped", false, false, false, OutputEnd::Kept, "cat.partial.txt"},
        {"restarted, stopped", true, false, false, OutputEnd::Kept, "cat.partial.txt"},
        {"stopped, the partial name a folder", false, false, true, OutputEnd::Kept, "own"},
        {"restarted, stopped, the partial name a folder", true, false, true, OutputEnd::Kept, "own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        if (c.partial_folder) {
            ASSERT_EQ(mkdir((dir / "cat.partial.txt").c_str(), 0755), 0);
        }
        OutputFile out{};
        ASSERT_TRUE(OpenOutput(&out, (dir / "cat.txt").c_str()));
        for (const CableRecord& r : first) ASSERT_TRUE(OutputRecord(&out, r));
        const std::vector<CableRecord>& wanted = c.restart ? again : first;
        if (c.restart) {
            ASSERT_TRUE(RestartOutput(&out));
            for (const CableRecord& r : again) ASSERT_TRUE(OutputRecord(&out, r));
        }
        EXPECT_EQ(FinishOutput(&out, c.complete), c.end);
        const std::string holder = std::string(c.holder) == "own"
                                       ? dir / ("cat.partial." + std::to_string(getpid()) + ".txt")
                                       : dir / c.holder;
        EXPECT_EQ(Slurp(holder), FileOf(wanted));
        EXPECT_EQ(out.records, wanted.size());
        if (c.end == OutputEnd::Kept) {
            EXPECT_EQ(out.kept, holder);   // the file the report names
        }
        std::vector<std::string> left = {holder.substr(dir.path.size() + 1)};
        if (c.partial_folder) left.push_back("cat.partial.txt");
        std::sort(left.begin(), left.end());
        EXPECT_EQ(FilesIn(dir), left);
    }
}

// --- Partial files of runs that share a folder -------------------------------

// What is under the partial name while a run writes its file: an earlier
// run's file there at the start, another run's file put there meanwhile
// (over the earlier one, or where none was), or neither.
enum class Meanwhile { Nothing, Replaced, Appeared };

struct PartialCase {
    const char* what;
    bool earlier;           // an earlier run's partial file is there at the start
    Meanwhile meanwhile;
};

const PartialCase PARTIAL_CASES[] = {
    {"no partial file", false, Meanwhile::Nothing},
    {"an earlier run's partial file, still there", true, Meanwhile::Nothing},
    {"an earlier run's partial file, replaced meanwhile by another run's", true, Meanwhile::Replaced},
    {"another run's partial file, put there meanwhile", false, Meanwhile::Appeared},
};

const char EARLIER[] = "an earlier run's records\r\n";
const char OTHER[] = "another run's records\r\n";

// A run of this process writing "From_Vistemar.txt" in `dir` with
// `records` records, the partial name's file handled as `c` says before it
// is finished with `complete`.
struct PartialRun {
    OutputFile out{};
    OutputEnd end{};
    PartialRun(const WorkDir& dir, const PartialCase& c, uint32_t records, bool complete) {
        const std::string partial = dir / "From_Vistemar.partial.txt";
        if (c.earlier) Spit(partial, EARLIER);
        EXPECT_TRUE(OpenOutput(&out, (dir / "From_Vistemar.txt").c_str()));
        for (uint32_t k = 0; k < records; ++k) OutputRecord(&out, TestRecord("r"));
        if (c.meanwhile != Meanwhile::Nothing) {   // written beside and renamed, as a run puts it there
            Spit(dir / "other.tmp", OTHER);
            EXPECT_EQ(std::rename((dir / "other.tmp").c_str(), partial.c_str()), 0);
        }
        end = FinishOutput(&out, complete);
    }
};

// The file of the header and `n` records "r".
std::string RecordsFile(uint32_t n) { return FileOf(std::vector<CableRecord>(n, TestRecord("r"))); }

// A run that puts its file in place removes the partial file that was
// there when it started, and no other.
TEST(PartialFiles, ARunThatDidItsJobRemovesOnlyThePartialFileItSawAtItsStart) {
    for (const PartialCase& c : PARTIAL_CASES) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        PartialRun run(dir, c, 2, true);
        EXPECT_EQ(run.end, OutputEnd::InPlace);
        EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), RecordsFile(2));
        const std::string partial = dir / "From_Vistemar.partial.txt";
        if (c.meanwhile == Meanwhile::Nothing) {
            EXPECT_NE(access(partial.c_str(), F_OK), 0);
        } else {
            EXPECT_EQ(Slurp(partial), OTHER);
        }
        EXPECT_TRUE(TempFiles(dir).empty());
    }
}

// A run that stopped early keeps its records under the partial name, over
// the earlier run's file it saw at its start; where another run's partial
// file took the name meanwhile, under a partial name of its own, which
// `kept` names; the other run's file stays as it was.
TEST(PartialFiles, ARunThatStoppedNeverReplacesAnotherRunsPartialFile) {
    const std::string own = "From_Vistemar.partial." + std::to_string(getpid()) + ".txt";
    for (const PartialCase& c : PARTIAL_CASES) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        PartialRun run(dir, c, 3, false);
        EXPECT_EQ(run.end, OutputEnd::Kept);
        EXPECT_EQ(run.out.failed, OutputStep::NoStep);
        const bool other = c.meanwhile != Meanwhile::Nothing;
        EXPECT_EQ(std::string(run.out.kept), dir / (other ? own : "From_Vistemar.partial.txt"));
        EXPECT_EQ(Slurp(run.out.kept), RecordsFile(3));
        if (other) {
            EXPECT_EQ(Slurp(dir / "From_Vistemar.partial.txt"), OTHER);
        }
        EXPECT_NE(access((dir / "From_Vistemar.txt").c_str(), F_OK), 0);
    }
}

// Three runs of one process (the window's receives share its number) that
// stop in one folder: each keeps its records in a file of its own.
TEST(PartialFiles, RunsOfOneProcessThatStopEachKeepAFileOfTheirOwn) {
    WorkDir dir;
    const std::string name = dir / "From_Vistemar.txt";
    OutputFile outs[3];
    for (OutputFile& o : outs) ASSERT_TRUE(OpenOutput(&o, name.c_str()));
    for (uint32_t k = 0; k < 3; ++k)
        for (uint32_t n = 0; n <= k; ++n) OutputRecord(&outs[k], TestRecord("r"));
    for (OutputFile& o : outs) EXPECT_EQ(FinishOutput(&o, false), OutputEnd::Kept);
    const std::string pid = std::to_string(getpid());
    const std::string kept[3] = {"From_Vistemar.partial.txt", "From_Vistemar.partial." + pid + ".txt",
                                 "From_Vistemar.partial." + pid + "-2.txt"};
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(std::string(outs[k].kept), dir / kept[k]);
        EXPECT_EQ(Slurp(dir / kept[k]), RecordsFile(k + 1));
    }
}

}  // namespace
