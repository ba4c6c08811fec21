// Catalogue files that the console tool's end-to-end tests expect and use.
#pragma once

#include <cstdio>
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

}  // namespace
