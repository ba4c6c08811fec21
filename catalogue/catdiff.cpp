// Comparing two catalogue files record by record.
#include "catdiff.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "catfile.h"
#include "text/codepage.h"

namespace {

// The header line as the writer makes it, split into its titles.
struct HeaderTitles {
    char line[1024];
    char* titles[static_cast<int>(CATLINE_COLUMNS)];
    size_t count;
    HeaderTitles() {
        FormatHeader(line, sizeof line);
        count = SplitFields(line, titles, static_cast<int>(CATLINE_COLUMNS));
        if (count > static_cast<int>(CATLINE_COLUMNS)) count = static_cast<int>(CATLINE_COLUMNS);
    }
};

const HeaderTitles& Titles() {
    static const HeaderTitles titles;
    return titles;
}

// A record line as its columns; columns it lacks are empty.
using Fields = std::vector<std::string>;

struct FileLines {
    CatFileProblem problem = CatFileProblem::NoProblem;
    uint32_t problem_line = 0;
    std::string problem_text;
    std::vector<Fields> records;
};

CatFileProblem ProblemOf(FileFault fault) {
    switch (fault) {
    case FileFault::CannotOpen: return CatFileProblem::CannotOpen;
    case FileFault::ReadError: return CatFileProblem::ReadError;
    case FileFault::TooLongHeader: return CatFileProblem::LineTooLong;
    case FileFault::UnknownShape: return CatFileProblem::UnknownShape;
    case FileFault::NoFault: return CatFileProblem::NoProblem;
    default: return CatFileProblem::NoHeader;
    }
}

// Reads the record lines of `path` with the readers' rules, after
// checking its header.
FileLines ReadCatalogueLines(const char* path) {
    FileLines out;
    const std::unique_ptr<CatalogueReader> reader = NewCatalogueReader();
    CatalogueReader& in = *reader;
    const FileFault fault = OpenCatalogue(&in, path);
    out.problem = ProblemOf(fault);
    if (fault == FileFault::TooLongHeader) out.problem_line = 1;
    if (fault == FileFault::NoRecords) {   // a header alone holds no record
        out.problem = CatFileProblem::NoProblem;
        CloseCatalogue(&in);
        return out;
    }
    if (fault != FileFault::NoFault) return out;
    for (LineRead got; (got = NextCatalogueLine(&in)) != LineRead::End;) {
        if (got == LineRead::TooLong) {
            out.problem = CatFileProblem::LineTooLong;
            out.problem_line = in.line_no;
            break;
        }
        size_t column = 0;
        const LineFault shape = CheckRecordShape(in.fields, in.field_count, &column);
        if (shape != LineFault::NoFault) {
            char why[256];
            out.problem = CatFileProblem::NotOneRecord;
            out.problem_line = in.line_no;
            out.problem_text = LineFaultText(shape, column, why, sizeof why);
            break;
        }
        const size_t n = in.field_count < CATFILE_FIELDS ? in.field_count : CATFILE_FIELDS;
        out.records.emplace_back(in.fields, in.fields + n);
    }
    // A directory opens but cannot be read.
    if (std::ferror(in.f)) {
        out.problem = CatFileProblem::ReadError;
        out.problem_line = 0;
    }
    CloseCatalogue(&in);
    return out;
}

// Field `c` of `f`, empty when the line has no such column.
const char* FieldOf(const Fields& f, int c) {
    return static_cast<size_t>(c) < f.size() ? f[c].c_str() : "";
}

std::string WithoutTrailingBlanks(const char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text, n);
}

// A cell that is not a number, as compared and shown: never equal to a
// number (an empty cell, a missing column included).
std::string NotANumber(const char* text) {
    return *text ? std::string(text) + Utf8ToCp1251(std::string(" (не число)")) : Utf8ToCp1251(std::string("(пусто)"));
}

// A value as the file prints it: narrowed to a 32-bit float, "%f"; a cell
// that is not wholly a number (catnumber.h) as its text.
std::string PrintedNumber(const char* text, char separator) {
    double v = 0;
    if (!ReadNumberCell(text, &v)) return NotANumber(text);
    char buf[64];
    FormatNumber(buf, sizeof buf, static_cast<float>(v), separator);
    return buf;
}

std::string PrintedInteger(const char* text) {
    int32_t v = 0;
    if (!ReadIntegerCell(text, &v)) return NotANumber(text);
    return std::to_string(v);
}

// The metal as compared: a number stands for the table text of the index
// that the console's write session sends for that field, found by letting
// that session's reader parse a line with the field in the metal column.
std::string ComparedMetal(const char* text) {
    int32_t index = 0;
    if (!ReadIntegerCell(text, &index)) return text;
    std::string line = std::string("-\t0\t0\t0\t0\t0\t0\t") + text + "\t0";
    RecordLine sent;
    if (!ParseRecordLine(&line[0], &sent)) return text;
    return MetalText(static_cast<int8_t>(sent.metal_index));
}

// The value of `column` as compared, from its field text; numbers are
// printed with the decimal `separator`.
std::string ComparedValue(int column, const char* text, char separator) {
    if (column == COL_NAME) return WithoutTrailingBlanks(text);
    if (column == COL_METAL) return ComparedMetal(text);
    if (column == COL_ITEM_COUNT) return PrintedInteger(text);
    bool item_label = column >= 0 && IsItemLabelColumn(static_cast<size_t>(column));
    if (item_label) return text;
    return PrintedNumber(text, separator);
}

// The value shown for `column`: numbers as compared, texts as written.
std::string ShownValue(int column, const char* text, const std::string& compared) {
    if (column == COL_METAL) return text;
    return compared;
}

// Compares file columns 0..columns-1 of two record lines.
void CompareRecords(uint32_t record, const Fields& a, const Fields& b, int columns, char separator,
                    std::vector<CatDiffEntry>* out) {
    for (int c = 0; c < columns; ++c) {
        const char* fa = FieldOf(a, c);
        const char* fb = FieldOf(b, c);
        std::string va = ComparedValue(c, fa, separator);
        std::string vb = ComparedValue(c, fb, separator);
        if (va != vb) out->push_back({record, c, ShownValue(c, fa, va), ShownValue(c, fb, vb), false, false});
    }
}

std::string RecordName(const Fields& f) { return WithoutTrailingBlanks(FieldOf(f, COL_NAME)); }

// The columns of the record line a catalogue file holds for `r`.
Fields RecordColumns(const CableRecord& r) {
    char buf[CATLINE_MAX];
    FormatRecordLine(buf, sizeof buf, r);
    char* f[CATFILE_FIELDS];
    size_t n = SplitRow(buf, '\t', true, f, CATFILE_FIELDS);   // a name with a tab is written quoted
    return Fields(f, f + (n < CATFILE_FIELDS ? n : CATFILE_FIELDS));
}

}  // namespace

void DiffWrittenFields(uint32_t record, const CableRecord& sent, const CableRecord& stored,
                       std::vector<CatDiffEntry>* out) {
    CompareRecords(record, RecordColumns(sent), RecordColumns(stored), COL_TWIST + 1, '.', out);
}

std::string CatColumnTitle(int column) {
    const HeaderTitles& t = Titles();
    if (column < 0 || static_cast<size_t>(column) >= t.count) return std::string();
    return t.titles[column];
}

CatDiffResult DiffCatalogueFiles(const char* path_a, const char* path_b, char separator) {
    CatDiffResult res{CatDiffStatus::Same, 0, CatFileProblem::NoProblem, 0, {}, 0, 0, {}};
    FileLines files[2] = {ReadCatalogueLines(path_a), ReadCatalogueLines(path_b)};
    for (int i = 0; i < 2; ++i) {
        if (files[i].problem != CatFileProblem::NoProblem) {
            res.status = CatDiffStatus::Unusable;
            res.bad_file = i;
            res.problem = files[i].problem;
            res.problem_line = files[i].problem_line;
            res.problem_text = files[i].problem_text;
            return res;
        }
    }
    const std::vector<Fields>& a = files[0].records;
    const std::vector<Fields>& b = files[1].records;
    res.records_a = static_cast<uint32_t>(a.size());
    res.records_b = static_cast<uint32_t>(b.size());
    size_t both = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < both; ++i)
        CompareRecords(static_cast<uint32_t>(i + 1), a[i], b[i], static_cast<int>(CATLINE_COLUMNS), separator, &res.entries);
    for (size_t i = both; i < a.size(); ++i)
        res.entries.push_back({static_cast<uint32_t>(i + 1), COL_NAME, RecordName(a[i]), "", true, false});
    for (size_t i = both; i < b.size(); ++i)
        res.entries.push_back({static_cast<uint32_t>(i + 1), COL_NAME, "", RecordName(b[i]), false, true});
    if (!res.entries.empty()) res.status = CatDiffStatus::Different;
    return res;
}
