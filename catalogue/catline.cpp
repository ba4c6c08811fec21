// One record line of the catalogue file.
#include "catline.h"

#include <cstdio>
#include <cstring>

#include "catnumber.h"

const char* const COLUMN_TITLES[10] = {
    "Название кабеля", "Диаметр(мм)", "Сечение(мм2)", "КУ", "R погон(Ом/км)",
    "Rcu удел(Ом*мм2/м)", "Ral удел(Ом*мм2/м)", "Металл ТПЖ", "Укрутка (K1*K2)", "#"};

namespace {

constexpr size_t FIELDS_USED = CATLINE_FIELDS_USED;

// Forces parameter `p` of `r`, read from field `p.column`, into the bounds
// `lo`..`hi`.  Returns false when the rule refuses the value.
bool ReadParam(char** f, size_t nf, const ParamSpec& p, const ParamBound& lo,
               const ParamBound& hi, CableRecord* r) {
    float v = static_cast<float>(ParseNumber(p.column < nf ? f[p.column] : ""));
    if (ForceIntoRange(&v, lo, hi) == Forced::Refused) return false;
    r->*p.field = v;
    return true;
}


}  // namespace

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

bool ParseRecordFields(char** f, size_t nf, Bounds bounds, SendLine* out) {
    std::memset(out, 0, sizeof *out);
    if (nf < FIELDS_USED) {
        out->fault = LineFault::TooFewFields;
        return false;
    }
    CableRecord& r = out->record;
    CopyText(r.name, NAME_SIZE, f[0]);
    const bool console = bounds == Bounds::Console;
    for (const ParamSpec& p : PARAMS) {
        if (!ReadParam(f, FIELDS_USED, p, console ? p.cli_lo : p.lo, console ? p.cli_hi : p.hi, &r)) {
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
    CopyText(r.metal, METAL_SIZE, MetalTable[metal]);
    return true;
}

bool ParseSendLine(char* line, SendLine* out) {
    char* f[FIELDS_USED];
    size_t nf = SplitFields(line, f, FIELDS_USED);
    return ParseRecordFields(f, nf, Bounds::Console, out);
}

LineFault ParseLoadLine(char* line, CableRecord* r) {
    static SendLine v;
    if (IsBlankLine(line)) return LineFault::Blank;
    char* f[FIELDS_USED];
    size_t nf = SplitFields(line, f, FIELDS_USED);
    if (!ParseRecordFields(f, nf, Bounds::Window, &v)) return v.fault;
    *r = v.record;
    ResetItems(r);
    return LineFault::NoFault;
}

const char* LineFaultText(LineFault fault, size_t column, char* buf, size_t size) {
    switch (fault) {
    case LineFault::UnknownMetal:
        std::snprintf(buf, size, "металл (столбец %zu) не число и не название из списка", column + 1);
        return buf;
    case LineFault::NotFinite:
        std::snprintf(buf, size, "в столбце %zu не число (nan, inf) без границы для него", column + 1);
        return buf;
    case LineFault::Blank:
        return "пустая строка";
    case LineFault::TooLong:
        std::snprintf(buf, size, "длиннее %zu символов", CATLINE_MAX - 1);
        return buf;
    case LineFault::TooFewFields:
        return "меньше девяти полей";
    case LineFault::NoFault:
        break;
    }
    return "";
}

