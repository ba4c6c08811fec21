// Catalogue files that the console tool's end-to-end tests expect and use.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "catalogue/catline.h"
#include "catalogue/catwrite.h"
#include "sim/instrument.h"
#include "sim_process.h"
#include "test_util.h"

namespace {

// A catalogue file of the header and `count` records.
inline std::string ExpectedRecords(const CableRecord* records, uint32_t count) {
    char line[CATLINE_MAX];
    size_t n = FormatHeader(line, sizeof line);
    std::string s(line, n);
    s += "\r\n";
    for (uint32_t i = 0; i < count; ++i) {
        n = FormatRecordLine(line, sizeof line, records[i]);
        s += std::string(line, n) + "\r\n";
    }
    return s;
}

// A catalogue of the test's own, filled as FillBuiltinCatalogue(`count`)
// fills the instrument's.
inline std::unique_ptr<CableCatalogue> BuiltinCatalogue(uint32_t count) {
    auto cat = std::make_unique<CableCatalogue>();
    FillBuiltinCatalogue(cat.get(), count);
    return cat;
}

// What a read of `count` records from slot `first` must write, by the
// catalogue writer, from the records the instrument holds.
inline std::string ExpectedFile(uint32_t first, uint32_t count) {
    return ExpectedRecords(BuiltinCatalogue(CATALOGUE_SLOTS)->records + first, count);
}

// A file to write: the header and `n` lines "Кабель k\t<d>\t...".
inline std::string FileToWrite(int n) {
    std::string s = Cp(std::string("Название кабеля")) + "\t#\t\r\n";
    for (int k = 0; k < n; ++k) {
        char line[200];
        std::snprintf(line, sizeof line, "%s %d\t%d.5\t%d.25\t2\t12.5\t0.0175\t0.028\t%d\t1.25\t0\r\n",
                      Cp("Кабель").c_str(), k, k + 1, k + 1, k % 7);
        s += line;
    }
    return s;
}

// Ten lines "Кабель 0".."Кабель 9", one record each, CR LF at their ends
// but for line `joined` (0-based), which `joint` runs into the next.
inline std::string TenLinesJoined(size_t joined, const std::string& joint) {
    const std::string whole = FileToWrite(10);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = whole.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(whole.substr(at, end - at));
    std::string file = lines[0] + "\r\n";
    for (size_t k = 1; k < lines.size(); ++k) file += lines[k] + (k - 1 == joined ? joint : std::string("\r\n"));
    return file;
}


// Where a read that stopped says it kept what arrived: the file's name and
// the count of records, from "Принятые записи (N) сохранены в файле
// 'NAME'" in the console's output `out` (CP1251); count -1 when it says
// nothing of the kind.
struct KeptReport {
    int count = -1;
    std::string file;
};
inline KeptReport KeptReported(const std::string& out) {
    static const std::regex said("Принятые записи \\(([0-9]+)\\) сохранены в файле '([^']*)'");
    const std::string text = Utf(out);
    std::smatch m;
    KeptReport k;
    if (!std::regex_search(text, m, said)) return k;
    k.count = std::stoi(m[1]);
    k.file = m[2];
    return k;
}

// What two reads into one folder `dir` must leave when one stopped after
// 50 records and the other after 80 (their console outputs `out1` and
// `out2`, CP1251): each run's records in a file of its own, the one it
// names, one of them under the partial name; the catalogue file still
// `old`; no temporary file.
inline void ExpectEachStoppedReadKeptItsOwn(const WorkDir& dir, const std::string& out1, const std::string& out2,
                                            const std::string& old) {
    const KeptReport k1 = KeptReported(out1), k2 = KeptReported(out2);
    EXPECT_EQ(k1.count, 50) << Utf(out1);
    EXPECT_EQ(k2.count, 80) << Utf(out2);
    EXPECT_NE(k1.file, k2.file);
    EXPECT_TRUE(k1.file == "From_Vistemar.partial.txt" || k2.file == "From_Vistemar.partial.txt");
    EXPECT_EQ(Slurp(dir / k1.file), ExpectedFile(0, 50));
    EXPECT_EQ(Slurp(dir / k2.file), ExpectedFile(0, 80));
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), old);
    EXPECT_TRUE(TempFiles(dir).empty());
}

}  // namespace
