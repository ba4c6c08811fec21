// The catalogue text file: writer, line reading and the two readers.
#include "catfile.h"

#include <cerrno>
#include <cmath>
#include <clocale>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "text/codepage.h"
#include "text/files.h"
#include "replace.h"

char DecimalSeparator = '.';

namespace {

const char* const COLUMN_TITLES[10] = {
    "Название кабеля", "Диаметр(мм)", "Сечение(мм2)", "КУ", "R погон(Ом/км)",
    "Rcu удел(Ом*мм2/м)", "Ral удел(Ом*мм2/м)", "Металл ТПЖ", "Укрутка (K1*K2)", "#"};

// Appends `text` to buf at *len.  Returns false (leaving *len) when it
// would not fit with the terminating zero byte.
bool Append(char* buf, size_t size, size_t* len, const char* text) {
    size_t n = std::strlen(text);
    if (*len + n + 1 > size) return false;
    std::memcpy(buf + *len, text, n + 1);
    *len += n;
    return true;
}

bool AppendNumber(char* buf, size_t size, size_t* len, double v) {
    char num[64];
    return FormatNumber(num, sizeof num, v) > 0 && Append(buf, size, len, num);
}

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Forces parameter `p` of `r`, read from field `p.column`, into the bounds
// `lo`..`hi`.  Returns false when the rule refuses the value.
bool ReadParam(char** f, size_t nf, const ParamSpec& p, const ParamBound& lo,
               const ParamBound& hi, CableRecord* r) {
    float v = static_cast<float>(ParseNumber(p.column < nf ? f[p.column] : ""));
    if (ForceIntoRange(&v, lo, hi) == Forced::Refused) return false;
    r->*p.field = v;
    return true;
}

// True when `text` (after blanks) begins with a number as atoi reads one.
bool StartsWithNumber(const char* text) {
    while (IsBlank(*text)) ++text;
    if (*text == '+' || *text == '-') ++text;
    return *text >= '0' && *text <= '9';
}

// Fields of a data line: name, eight values, and as many more as a line
// can hold (which nobody reads).
constexpr size_t FIELDS_USED = 9;

}  // namespace

// --- Numbers -------------------------------------------------------------

size_t FormatNumber(char* buf, size_t size, double v) {
    int n = std::snprintf(buf, size, "%f", v);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        if (size) buf[0] = 0;
        return 0;
    }
    for (char* p = buf; *p; ++p)
        if (*p == '.' || *p == ',') *p = DecimalSeparator;
    return static_cast<size_t>(n);
}

double ParseNumber(const char* text) {
    while (IsBlank(*text)) ++text;
    char copy[512];
    size_t n = CopyText(copy, sizeof copy, text);
    const char point = *std::localeconv()->decimal_point;
    for (size_t i = 0; i < n; ++i)
        if (copy[i] == ',' || copy[i] == '.') copy[i] = point;
    return std::strtod(copy, nullptr);
}

int32_t ParseInt(const char* text) {
    while (IsBlank(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (v <= INT_MAX) v = v * 10 + (*text - '0');
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(v);
}

// --- Writer --------------------------------------------------------------

size_t FormatHeader(char* buf, size_t size) {
    size_t len = 0;
    if (size) buf[0] = 0;
    char title[64];
    for (const char* t : COLUMN_TITLES) {
        Utf8ToCp1251(t, title, sizeof title);
        if (!Append(buf, size, &len, title) || !Append(buf, size, &len, "\t"))
            return 0;
    }
    for (unsigned k = 0; k < ITEM_COUNT; ++k) {
        char col[16];
        std::snprintf(col, sizeof col, "%03u\t \t", k);
        if (!Append(buf, size, &len, col)) return 0;
    }
    return len;
}

size_t FormatRecordLine(char* buf, size_t size, const CableRecord& r) {
    size_t len = 0;
    if (size) buf[0] = 0;
    char name[NAME_SIZE], metal[METAL_SIZE];
    CopyText(name, sizeof name, r.name);
    CopyText(metal, sizeof metal, r.metal);
    const float before_metal[6] = {r.diameter, r.section, r.ku, r.r_per_km, r.rcu, r.ral};
    bool ok = Append(buf, size, &len, name);
    for (float v : before_metal)
        ok = ok && Append(buf, size, &len, "\t") && AppendNumber(buf, size, &len, v);
    char count[8];
    std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(r.item_count));
    ok = ok && Append(buf, size, &len, "\t") && Append(buf, size, &len, metal) &&
         Append(buf, size, &len, "\t") && AppendNumber(buf, size, &len, r.twist) &&
         Append(buf, size, &len, "\t") && Append(buf, size, &len, count);
    char scratch[8];
    for (const CoefficientItem& it : r.items)
        ok = ok && Append(buf, size, &len, "\t") &&
             Append(buf, size, &len, LabelText(it.label_index, scratch)) &&
             Append(buf, size, &len, "\t") && AppendNumber(buf, size, &len, it.value);
    if (!ok) {
        if (size) buf[0] = 0;
        return 0;
    }
    return len;
}

namespace {

bool WriteLine(FILE* f, const char* line, size_t len) {
    return std::fwrite(line, 1, len, f) == len && std::fwrite("\r\n", 1, 2, f) == 2;
}

}  // namespace

bool WriteHeader(FILE* f) {
    char line[1024];
    size_t len = FormatHeader(line, sizeof line);
    return len > 0 && WriteLine(f, line, len);
}

bool WriteRecordLine(FILE* f, const CableRecord& r) {
    static char line[CATLINE_MAX];
    size_t len = FormatRecordLine(line, sizeof line, r);
    return len > 0 && WriteLine(f, line, len);
}

// --- Writing a file that replaces another ----------------------------------

void PartialName(const char* name, char* out, size_t size) {
    const char* dot = std::strrchr(name, '.');
    const char* slash = std::strrchr(name, '/');
    const char* bslash = std::strrchr(name, '\\');
    if (!dot || (slash && slash > dot) || (bslash && bslash > dot)) dot = name + std::strlen(name);
    std::snprintf(out, size, "%.*s.partial%s", static_cast<int>(dot - name), name, dot);
}

bool OpenOutput(OutputFile* o, const char* name) {
    CopyText(o->name, sizeof o->name, name);
    PartialName(o->name, o->partial, sizeof o->partial);
    o->records = 0;
    o->f = FileOpen(o->partial, "wb");
    if (!o->f) {
        o->ok = false;
        return false;
    }
    o->ok = WriteHeader(o->f);
    return true;
}

bool OutputRecord(OutputFile* o, const CableRecord& r) {
    if (!o->ok || !o->f) return false;
    o->ok = WriteRecordLine(o->f, r);
    if (o->ok) ++o->records;
    return o->ok;
}

bool CommitOutput(OutputFile* o) {
    if (!o->f) return false;
    bool ok = FinishFile(o->f) && o->ok;
    o->f = nullptr;
    o->ok = ok && PutFileInPlace(o->partial, o->name);
    return o->ok;
}

void KeepPartial(OutputFile* o) {
    if (!o->f) return;
    if (!FinishFile(o->f)) o->ok = false;
    o->f = nullptr;
}

// --- Reading -------------------------------------------------------------

long ReadLine(FILE* f, char* buf, size_t size) {
    size_t len = 0;
    bool overflow = false;
    int c = std::getc(f);
    if (c == EOF) return -1;
    for (; c != EOF && c != '\n'; c = std::getc(f)) {
        if (len + 1 < size)
            buf[len++] = static_cast<char>(c);
        else
            overflow = true;
    }
    if (len > 0 && buf[len - 1] == '\r' && !overflow) --len;
    buf[len] = 0;
    return overflow ? -2 : static_cast<long>(len);
}

size_t SplitFields(char* line, char** fields, size_t max) {
    size_t n = 0;
    for (char* p = line;; ++p) {
        if (n < max) fields[n] = p;
        ++n;
        while (*p && *p != '\t') ++p;
        if (!*p) return n;
        *p = 0;
    }
}

bool IsBlankLine(const char* line) {
    for (; *line; ++line)
        if (!IsBlank(*line)) return false;
    return true;
}

size_t ParseLoadLine(char* line, CableRecord* r) {
    for (char* p = line; *p; ++p)
        if (*p == ',') *p = '.';
    char* f[FIELDS_USED];
    size_t nf = SplitFields(line, f, FIELDS_USED);
    size_t have = nf < FIELDS_USED ? nf : FIELDS_USED;
    CopyText(r->name, NAME_SIZE, have > 0 ? f[0] : "");
    // The window's bounds exist on both sides, so the rule refuses nothing
    // here; should it, the lower bound stands in.
    for (const ParamSpec& p : PARAMS)
        if (!ReadParam(f, have, p, p.lo, p.hi, r)) r->*p.field = p.lo.value;
    CopyText(r->metal, METAL_SIZE, MetalTable[MetalIndexExact(have > 7 ? f[7] : "")]);
    ResetItems(r);
    return nf;
}

LoadResult LoadCatalogueFile(const char* path, CableCatalogue* into) {
    LoadResult res{false, 0, 0, 0, 0, 0};
    FILE* f = FileOpen(path, "rb");
    if (!f) return res;
    res.opened = true;
    static char line[CATLINE_MAX];
    if (ReadLine(f, line, sizeof line) != -1) {
        for (long n; (n = ReadLine(f, line, sizeof line)) != -1;) {
            ++res.lines;
            if (n == -2) {
                ++res.long_lines;
                continue;
            }
            if (res.loaded == CATALOGUE_SLOTS) {
                ++res.left_out;
                continue;
            }
            if (ParseLoadLine(line, &into->records[res.loaded]) < FIELDS_USED)
                ++res.short_lines;
            ++res.loaded;
        }
    }
    std::fclose(f);
    into->count = res.loaded;
    into->download = res.loaded;
    return res;
}

bool ParseSendLine(char* line, SendLine* out) {
    std::memset(out, 0, sizeof *out);
    char* f[FIELDS_USED];
    if (SplitFields(line, f, FIELDS_USED) < FIELDS_USED) {
        out->fault = LineFault::TooFewFields;
        return false;
    }
    CableRecord& r = out->record;
    CopyText(r.name, NAME_SIZE, f[0]);
    for (const ParamSpec& p : PARAMS) {
        if (!ReadParam(f, FIELDS_USED, p, p.cli_lo, p.cli_hi, &r)) {
            out->fault = LineFault::NotFinite;
            out->column = p.column;
            return false;
        }
    }
    int metal = -1;
    if (StartsWithNumber(f[7])) {
        int m = static_cast<int8_t>(static_cast<uint8_t>(ParseInt(f[7])));
        metal = m > 6 ? 6 : m < 0 ? 0 : m;
    } else {
        for (size_t i = 0; i < METAL_COUNT && metal < 0; ++i)
            if (std::strcmp(MetalTable[i], f[7]) == 0) metal = static_cast<int>(i);
    }
    if (metal < 0) {
        out->fault = LineFault::UnknownMetal;
        out->column = 7;
        return false;
    }
    out->metal_index = static_cast<uint8_t>(metal);
    return true;
}
