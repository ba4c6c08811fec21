// Comparing two catalogue files record by record.
#include "catdiff.h"

#include <cstdio>
#include <cstring>

#include "catfile.h"
#include "text/files.h"

namespace {

// The header line as the writer makes it, split into its titles.
struct HeaderTitles {
    char line[1024];
    char* titles[CATDIFF_COLUMNS];
    size_t count;
    HeaderTitles() {
        FormatHeader(line, sizeof line);
        count = SplitFields(line, titles, CATDIFF_COLUMNS);
        if (count > CATDIFF_COLUMNS) count = CATDIFF_COLUMNS;
    }
};

const HeaderTitles& Titles() {
    static const HeaderTitles titles;
    return titles;
}

struct FileLines {
    CatFileProblem problem = CatFileProblem::None;
    uint32_t problem_line = 0;
    std::vector<std::string> records;
};

// Reads the record lines of `path` after checking its header.
FileLines ReadCatalogueLines(const char* path) {
    FileLines out;
    FILE* f = FileOpen(path, "rb");
    if (!f) {
        out.problem = CatFileProblem::CannotOpen;
        return out;
    }
    static char line[CATLINE_MAX];
    uint32_t number = 1;
    for (long n; out.problem == CatFileProblem::None; ++number) {
        n = ReadLine(f, line, sizeof line);
        if (n == -1) {
            if (number == 1) out.problem = CatFileProblem::NoHeader;
            break;
        }
        if (n == -2) {
            out.problem = CatFileProblem::LineTooLong;
            out.problem_line = number;
        } else if (number == 1) {
            char* first[1];
            SplitFields(line, first, 1);
            if (std::strcmp(first[0], Titles().titles[0]) != 0)
                out.problem = CatFileProblem::NoHeader;
        } else {
            out.records.emplace_back(line, static_cast<size_t>(n));
        }
    }
    // A directory opens but cannot be read.
    if (std::ferror(f)) {
        out.problem = CatFileProblem::ReadError;
        out.problem_line = 0;
    }
    std::fclose(f);
    return out;
}

// One record line split into its columns; columns it lacks are empty.
struct RecordFields {
    char line[CATLINE_MAX];
    char* fields[CATDIFF_COLUMNS];
    explicit RecordFields(const std::string& text) {
        // Lines were read through a buffer of this size, so they fit.
        CopyText(line, sizeof line, text.c_str());
        size_t n = SplitFields(line, fields, CATDIFF_COLUMNS);
        for (size_t i = n; i < CATDIFF_COLUMNS; ++i) fields[i] = line + std::strlen(line);
    }
    // The field pointers point into the object itself.
    RecordFields(const RecordFields&) = delete;
    RecordFields& operator=(const RecordFields&) = delete;
};

std::string WithoutTrailingBlanks(const char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text, n);
}

// A value as the file prints it: narrowed to a 32-bit float, "%f".
std::string PrintedNumber(const char* text) {
    char buf[64];
    FormatNumber(buf, sizeof buf, static_cast<float>(ParseNumber(text)));
    return buf;
}

std::string PrintedInteger(const char* text) {
    return std::to_string(ParseInt(text));
}

bool StartsWithNumber(const char* text) {
    while (*text == ' ') ++text;
    if (*text == '+' || *text == '-') ++text;
    return *text >= '0' && *text <= '9';
}

// The metal as compared: a number stands for the table text of the index
// that the console's write session sends for that field, found by letting
// that session's reader parse a line with the field in the metal column.
std::string ComparedMetal(const char* text) {
    if (!StartsWithNumber(text)) return text;
    std::string line = std::string("-\t0\t0\t0\t0\t0\t0\t") + text + "\t0";
    SendLine sent;
    if (!ParseSendLine(&line[0], &sent)) return text;
    return MetalText(static_cast<int8_t>(sent.metal_index));
}

// The value of `column` as compared, from its field text.
std::string ComparedValue(int column, const char* text) {
    if (column == CATDIFF_NAME) return WithoutTrailingBlanks(text);
    if (column == CATDIFF_METAL) return ComparedMetal(text);
    if (column == CATDIFF_ITEM_COUNT) return PrintedInteger(text);
    bool item_label = column >= CATDIFF_FIRST_ITEM && (column - CATDIFF_FIRST_ITEM) % 2 == 0;
    if (item_label) return text;
    return PrintedNumber(text);
}

// The value shown for `column`: numbers as compared, texts as written.
std::string ShownValue(int column, const char* text, const std::string& compared) {
    if (column == CATDIFF_METAL) return text;
    return compared;
}

// Compares file columns 0..columns-1 of two record lines.
void CompareRecords(uint32_t record, const std::string& line_a, const std::string& line_b, int columns,
                    std::vector<CatDiffEntry>* out) {
    const RecordFields a(line_a), b(line_b);
    for (int c = 0; c < columns; ++c) {
        std::string va = ComparedValue(c, a.fields[c]);
        std::string vb = ComparedValue(c, b.fields[c]);
        if (va != vb)
            out->push_back({record, c, ShownValue(c, a.fields[c], va),
                            ShownValue(c, b.fields[c], vb), false, false});
    }
}

std::string RecordName(const std::string& line) {
    RecordFields f(line);
    return WithoutTrailingBlanks(f.fields[CATDIFF_NAME]);
}

// The record line a catalogue file holds for `r`.
std::string RecordLine(const CableRecord& r) {
    static char buf[CATLINE_MAX];
    return std::string(buf, FormatRecordLine(buf, sizeof buf, r));
}

}  // namespace

void DiffWrittenFields(uint32_t record, const CableRecord& sent, const CableRecord& stored,
                       std::vector<CatDiffEntry>* out) {
    CompareRecords(record, RecordLine(sent), RecordLine(stored), CATDIFF_TWIST + 1, out);
}

std::string CatColumnTitle(int column) {
    const HeaderTitles& t = Titles();
    if (column < 0 || static_cast<size_t>(column) >= t.count) return std::string();
    return t.titles[column];
}

CatDiffResult DiffCatalogueFiles(const char* path_a, const char* path_b) {
    CatDiffResult res{CatDiffStatus::Same, 0, CatFileProblem::None, 0, 0, 0, {}};
    FileLines files[2] = {ReadCatalogueLines(path_a), ReadCatalogueLines(path_b)};
    for (int i = 0; i < 2; ++i) {
        if (files[i].problem != CatFileProblem::None) {
            res.status = CatDiffStatus::Unusable;
            res.bad_file = i;
            res.problem = files[i].problem;
            res.problem_line = files[i].problem_line;
            return res;
        }
    }
    const std::vector<std::string>& a = files[0].records;
    const std::vector<std::string>& b = files[1].records;
    res.records_a = static_cast<uint32_t>(a.size());
    res.records_b = static_cast<uint32_t>(b.size());
    size_t both = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < both; ++i) CompareRecords(static_cast<uint32_t>(i + 1), a[i], b[i], CATDIFF_COLUMNS, &res.entries);
    for (size_t i = both; i < a.size(); ++i)
        res.entries.push_back({static_cast<uint32_t>(i + 1), CATDIFF_NAME, RecordName(a[i]), "", true, false});
    for (size_t i = both; i < b.size(); ++i)
        res.entries.push_back({static_cast<uint32_t>(i + 1), CATDIFF_NAME, "", RecordName(b[i]), false, true});
    if (!res.entries.empty()) res.status = CatDiffStatus::Different;
    return res;
}
