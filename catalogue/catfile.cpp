// The catalogue text file: writer, line reading and the two readers.
#include "catfile.h"

#include <cerrno>
#include <cmath>
#include <clocale>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "text/codepage.h"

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

float ClampFloat(float v, double hi, float hi_value, double lo, float lo_value) {
    if (v > hi) v = hi_value;
    if (v < lo) v = lo_value;
    return v;
}

float FieldNumber(char** f, size_t nf, size_t i) {
    return static_cast<float>(ParseNumber(i < nf ? f[i] : ""));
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
    char* p = line;
    for (;;) {
        while (*p == '\t') ++p;
        if (!*p) return n;
        if (n < max) fields[n] = p;
        ++n;
        while (*p && *p != '\t') ++p;
        if (!*p) return n;
        *p++ = 0;
    }
}

size_t ParseLoadLine(char* line, CableRecord* r) {
    for (char* p = line; *p; ++p)
        if (*p == ',') *p = '.';
    char* f[FIELDS_USED];
    size_t nf = SplitFields(line, f, FIELDS_USED);
    size_t have = nf < FIELDS_USED ? nf : FIELDS_USED;
    CopyText(r->name, NAME_SIZE, have > 0 ? f[0] : "");
    r->diameter = ClampFloat(FieldNumber(f, have, 1), DIAMETER_MAX, DIAMETER_MAX,
                             DIAMETER_MIN, DIAMETER_MIN);
    r->section = ClampFloat(FieldNumber(f, have, 2), SECTION_MAX_EXACT, SECTION_MAX,
                            SECTION_MIN_EXACT, SECTION_MIN);
    r->ku = ClampFloat(FieldNumber(f, have, 3), KU_MAX, KU_MAX, KU_MIN, KU_MIN);
    r->r_per_km = ClampFloat(FieldNumber(f, have, 4), RKM_MAX, RKM_MAX, RKM_MIN, RKM_MIN);
    r->rcu = ClampFloat(FieldNumber(f, have, 5), RSPEC_MAX, RSPEC_MAX, RSPEC_MIN, RSPEC_MIN);
    r->ral = ClampFloat(FieldNumber(f, have, 6), RSPEC_MAX, RSPEC_MAX, RSPEC_MIN, RSPEC_MIN);
    CopyText(r->metal, METAL_SIZE, MetalTable[MetalIndexExact(have > 7 ? f[7] : "")]);
    r->twist = ClampFloat(FieldNumber(f, have, 8), TWIST_MAX, TWIST_MAX, TWIST_MIN, TWIST_MIN);
    ResetItems(r);
    return nf;
}

LoadResult LoadCatalogueFile(const char* path) {
    LoadResult res{false, 0, 0, 0, 0, 0};
    FILE* f = std::fopen(path, "rb");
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
            if (ParseLoadLine(line, &Catalogue.records[res.loaded]) < FIELDS_USED)
                ++res.short_lines;
            ++res.loaded;
        }
    }
    std::fclose(f);
    Catalogue.count = res.loaded;
    return res;
}

bool ParseSendLine(char* line, SendLine* out) {
    char* f[FIELDS_USED];
    if (SplitFields(line, f, FIELDS_USED) < FIELDS_USED) return false;
    std::memset(out, 0, sizeof *out);
    CableRecord& r = out->record;
    CopyText(r.name, NAME_SIZE, f[0]);
    r.diameter = ClampFloat(FieldNumber(f, FIELDS_USED, 1), DIAMETER_MAX, DIAMETER_MAX,
                            DIAMETER_MIN, DIAMETER_MIN);
    r.section = ClampFloat(FieldNumber(f, FIELDS_USED, 2), SECTION_MAX_EXACT, SECTION_MAX,
                           SECTION_MIN_EXACT, SECTION_MIN);
    r.ku = ClampFloat(FieldNumber(f, FIELDS_USED, 3), KU_MAX, KU_MAX, KU_MIN, KU_MIN);
    r.r_per_km = ClampFloat(FieldNumber(f, FIELDS_USED, 4), RKM_MAX, RKM_MAX, 0.00001, 0.00001f);
    r.rcu = ClampFloat(FieldNumber(f, FIELDS_USED, 5), RSPEC_MAX, RSPEC_MAX, -HUGE_VAL, 0.0f);
    r.ral = ClampFloat(FieldNumber(f, FIELDS_USED, 6), RSPEC_MAX, RSPEC_MAX, -HUGE_VAL, 0.0f);
    int metal = static_cast<int8_t>(static_cast<uint8_t>(ParseInt(f[7])));
    out->metal_index = static_cast<uint8_t>(metal > 6 ? 6 : metal < 0 ? 0 : metal);
    r.twist = ClampFloat(FieldNumber(f, FIELDS_USED, 8), TWIST_MAX, TWIST_MAX, TWIST_MIN, TWIST_MIN);
    return true;
}
