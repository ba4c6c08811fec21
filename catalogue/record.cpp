// The record's tables and the window's catalogue.
#include "record.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "text/codepage.h"

// Holds the label, metal and parameter tables of a record, with the lookups and range checks that
// work on them. Metal names are converted to CP1251 once, during static initialisation, and the
// metal lookups compare against or return that converted text. The parameter table ties a record
// field to its column, limits and print formats, so writing and range forcing can work from one
// row.
const char* const CoefficientLabels[LABEL_COUNT] = {
    "Lm_S:",  "Lm_R:",  "Lm_AWG:", "S_Lm:",   "R_Lm:",     "AWG_Lm:",    "R1_Lm:",
    "R2_Lm:", "Lf_S:",  "Lf_R:",   "Lf_AWG:", "S_Lf:",     "R_Lf:",      "AWG_Lf:",
    "R1_Lf:", "R2_Lf:", "R_Lm_GOST:", "R_Lf_GOST", "Free:"};

namespace {

// The metal names as the user reads them; MetalTable holds them in CP1251.
const char* const METAL_UTF8[METAL_COUNT] = {
    "медь", "медь A", "медь B", "медь C", "алюминий", "алюминий AM", "алюминий AT"};

char metal_cp1251[METAL_COUNT][METAL_SIZE];

// Runs before main. MetalTable's pointers are valid even earlier, but the text behind them is
// empty until this constructor has run, so another file's static initialiser must not rely on it.
struct MetalTableInit {
    MetalTableInit() {
        for (size_t i = 0; i < METAL_COUNT; ++i)
            Utf8ToCp1251(METAL_UTF8[i], metal_cp1251[i], METAL_SIZE);
    }
} metal_table_init;

}  // namespace

const char* const MetalTable[METAL_COUNT] = {
    metal_cp1251[0], metal_cp1251[1], metal_cp1251[2], metal_cp1251[3],
    metal_cp1251[4], metal_cp1251[5], metal_cp1251[6]};

// An index outside the table falls back to the first metal, including the -1 that MetalIndexPrefix
// gives for no match.
const char* MetalText(int8_t index) {
    if (index < 0 || index >= static_cast<int8_t>(METAL_COUNT)) index = 0;
    return MetalTable[index];
}

// Unknown text also gives 0, so the result cannot tell it from the first metal.
int MetalIndexExact(const char* text) {
    for (size_t i = 0; i < METAL_COUNT; ++i)
        if (std::strcmp(MetalTable[i], text) == 0) return static_cast<int>(i);
    return 0;
}

// The first match in table order wins: "медь" gives 0 although entries 1 to 3 start with it too,
// and "медь B" gives 2. Empty text matches entry 0.
int MetalIndexPrefix(const char* text) {
    size_t len = std::strlen(text);
    for (size_t i = 0; i < METAL_COUNT; ++i)
        if (std::strncmp(MetalTable[i], text, len) == 0) return static_cast<int>(i);
    return -1;
}

// The result may point into `scratch` (8 bytes), so use or copy it before the next call with the
// same buffer.
const char* LabelText(uint8_t label_index, char* scratch) {
    if (label_index < LABEL_COUNT) return CoefficientLabels[label_index];
    std::snprintf(scratch, 8, "?%u", static_cast<unsigned>(label_index));
    return scratch;
}

// `size` must be at least 1, as the terminator is written regardless. With size 4, "abcdef"
// becomes "abc" and 3 is returned.
size_t CopyText(char* dst, size_t size, const char* src) {
    size_t n = 0;
    while (n + 1 < size && src[n]) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = 0;
    return n;
}

// Clears the unused slots too, because FormatRecordLine writes every item whatever `item_count`
// says.
void ResetItems(CableRecord* r) {
    r->item_count = 0;
    for (CoefficientItem& it : r->items) {
        it.label_index = LABEL_FREE;
        it.value = 0.0f;
    }
}

namespace {

constexpr ParamBound NONE{false, 0.0, 0.0f};
constexpr ParamBound Bound(double exact, float value) { return {true, exact, value}; }
constexpr ParamBound Bound(float value) { return {true, value, value}; }

}  // namespace

const ParamSpec PARAMS[PARAM_COUNT] = {
    {&CableRecord::diameter, COL_DIAMETER, Bound(DIAMETER_MIN), Bound(DIAMETER_MAX), Bound(DIAMETER_MIN),
     Bound(DIAMETER_MAX), "%5.2f", nullptr, 0.0, "от %7.2f до %7.2f"},
    {&CableRecord::section, COL_SECTION, Bound(SECTION_MIN_EXACT, SECTION_MIN),
     Bound(SECTION_MAX_EXACT, SECTION_MAX), Bound(SECTION_MIN_EXACT, SECTION_MIN),
     Bound(SECTION_MAX_EXACT, SECTION_MAX), "%7.3f", "%7.4f", 0.001, "от %7.4f до %7.3f"},
    {&CableRecord::ku, COL_KU, Bound(KU_MIN), Bound(KU_MAX), Bound(KU_MIN), Bound(KU_MAX), "%5.3f",
     nullptr, 0.0, "от %7.3f до %7.3f"},
    {&CableRecord::r_per_km, COL_RKM, Bound(RKM_MIN), Bound(RKM_MAX), Bound(0.00001f), Bound(RKM_MAX),
     "%8.4f", nullptr, 0.0, "от %7.5f до %7.4f"},
    {&CableRecord::rcu, COL_RCU, Bound(RSPEC_MIN), Bound(RSPEC_MAX), NONE, Bound(RSPEC_MAX), "%7.5f",
     nullptr, 0.0, "от %7.5f до %7.5f"},
    {&CableRecord::ral, COL_RAL, Bound(RSPEC_MIN), Bound(RSPEC_MAX), NONE, Bound(RSPEC_MAX), "%7.5f",
     nullptr, 0.0, "от %7.5f до %7.5f"},
    {&CableRecord::twist, COL_TWIST, Bound(TWIST_MIN), Bound(TWIST_MAX), Bound(TWIST_MIN),
     Bound(TWIST_MAX), "%5.3f", nullptr, 0.0, "от %7.3f до %7.3f"},
};

// A section of 0.0004 prints as 0.0004 rather than 0.000.
const char* ParamFormat(const ParamSpec& p, double v) {
    return p.small_format && v < p.small_below ? p.small_format : p.format;
}

Forced ForceIntoRange(float* v, const ParamBound& lo, const ParamBound& hi) {
    const float x = *v;
    const ParamBound* to = nullptr;
    if (std::isnan(x) || (std::isinf(x) && x < 0))
        to = &lo;
    else if (std::isinf(x))
        to = &hi;
    if (to) {
        // Without a bound to move to, `*v` stays as it was.
        if (!to->present) return Forced::Refused;
        *v = to->value;
        return Forced::ToBound;
    }
    // A value that is already the bound as sent is kept: the float nearest
    // an exact bound may lie just outside it.
    Forced result = Forced::Kept;
    if (hi.present && x > hi.exact && x != hi.value) *v = hi.value, result = Forced::ToBound;
    // Tests `*v`, not `x`, so a value just lowered to the upper bound is checked too.
    if (lo.present && *v < lo.exact && *v != lo.value) *v = lo.value, result = Forced::ToBound;
    return result;
}
