// What the catalogue file's tests share: our own header and record lines,
// files of given bytes, one line through each reader's line rules, a whole
// file read back, and files in a spreadsheet's shapes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catline.h"
#include "catalogue/catread.h"
#include "catalogue/catwrite.h"
#include "test_record.h"
#include "test_util.h"

// Our writers' header line (CP1251, without its line end).
inline std::string Header() {
    char buf[1024];
    size_t n = FormatHeader(buf, sizeof buf);
    return std::string(buf, n);
}

// Our writers' line of record `r` (CP1251, without its line end).
inline std::string Line(const CableRecord& r) {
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

// One data line through the window's loader.
inline CableRecord Load(const std::string& line, LineFault want = LineFault::NoFault) {
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back(0);
    CableRecord r;
    std::memset(&r, 0x55, sizeof r);
    EXPECT_EQ(ParseLoadLine(buf.data(), &r), want) << line;
    return r;
}

inline std::string FileOf(const std::vector<CableRecord>& records) {
    std::string s = Header() + "\r\n";
    for (const CableRecord& r : records) s += Line(r) + "\r\n";
    return s;
}

// A record line both readers take.
inline const char GOOD[] = "z\t1\t1\t1\t1\t0\t0\t0\t1";

// Reads `bytes` as a catalogue file: the fault, then each data line as the
// console's reader takes it.
struct ReadBack {
    FileFault fault;
    std::vector<RecordLine> lines;
};
inline ReadBack ReadFile(const std::string& bytes, Bounds bounds = Bounds::Console) {
    TempFile t(bytes);
    static CatalogueReader in;
    ReadBack out{OpenCatalogue(&in, t.path.c_str()), {}};
    static RecordLine v;
    if (out.fault == FileFault::NoFault)
        while (NextRecordLine(&in, bounds, &v)) out.lines.push_back(v);
    CloseCatalogue(&in);
    return out;
}

// Records whose names a spreadsheet must quote or may mangle: commas,
// quotes, semicolons, blanks; every metal.
inline std::vector<CableRecord> AwkwardRecords() {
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
inline std::string Quoted(const std::string& field, char sep) {
    if (field.find(sep) == std::string::npos && field.find('"') == std::string::npos) return field;
    std::string q = "\"";
    for (char c : field) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// The catalogue file of `recs` in a spreadsheet's shape: fields quoted,
// joined by `sep`, decimal commas when `comma`; CP1251 bytes.
inline std::string SpreadsheetFile(const std::vector<CableRecord>& recs, char sep, bool comma) {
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

// One data line through the console's reader.
inline bool Send(const std::string& line, RecordLine* out) {
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back(0);
    return ParseRecordLine(buf.data(), out);
}

// A data line with `cell` in column `column` (1..6, 8) of an in-range line.
inline std::string LineWithCell(size_t column, const std::string& cell) {
    std::vector<std::string> f = {"N", "1.5", "2", "3", "10", "0.5", "0.5", "0", "1.5"};
    f[column] = cell;
    return TabJoin(f);
}
