// The simulated instrument's built-in catalogue.
//
// Cable types are made by running through a table of families (name,
// conductor metal, core or pair counts, sizes) in passes: the first pass
// takes the plain family names, each further pass the next fire-safety
// modifier ("нг(А)", "нг(А)-LS", ...) on the families that carry one, until
// the slots asked for are filled.  Every name is therefore distinct.  Sizes
// are kept in hundredths (of mm² for sections, of mm for wire diameters) so
// that names are formatted without floating point.  Names are written in
// UTF-8 here and stored in CP1251.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "text/codepage.h"
#include "instrument.h"

namespace {

constexpr uint8_t CU = 0, CU_A = 1, CU_B = 2, CU_C = 3;   // MetalTable indexes
constexpr uint8_t AL = 4, AL_AM = 5, AL_AT = 6;
constexpr float R_CU = 0.0175f;   // Ohm·mm²/m
constexpr float R_AL = 0.028f;
constexpr double PI = 3.14159265358979323846;
constexpr uint8_t BUILTIN_ITEMS = 3;

struct Family {
    const char* name;      // UTF-8
    uint8_t metal;         // MetalTable index
    bool modifiers;        // takes the fire-safety modifiers
    bool pairs;            // named cores x 2 x size (twisted pairs)
    bool wire_diameter;    // sizes are wire diameters, not sections
    const uint16_t* cores; // core (or pair) counts, 0-terminated
    const uint16_t* sizes; // hundredths, 0-terminated
};

const uint16_t C_ONE[] = {1, 0};
const uint16_t C_POWER[] = {1, 2, 3, 4, 5, 0};
const uint16_t C_ARMOURED[] = {1, 3, 4, 5, 0};
const uint16_t C_CONTROL[] = {4, 5, 7, 10, 14, 19, 27, 37, 0};
const uint16_t C_CORD[] = {2, 3, 4, 5, 0};
const uint16_t C_FLAT[] = {2, 3, 0};
const uint16_t C_SIGNAL[] = {2, 3, 5, 7, 10, 0};
const uint16_t C_SIP[] = {2, 4, 0};
const uint16_t C_UTP[] = {1, 2, 4, 25, 0};
const uint16_t C_FTP[] = {2, 4, 0};
const uint16_t C_PHONE[] = {5, 10, 20, 30, 50, 100, 200, 0};
const uint16_t C_DROP[] = {1, 2, 0};
const uint16_t C_ALARM_PAIRS[] = {1, 2, 4, 10, 0};
const uint16_t C_ALARM[] = {2, 4, 6, 8, 10, 12, 16, 20, 0};

const uint16_t S_POWER_CU[] = {150, 250, 400, 600, 1000, 1600, 2500, 3500,
                               5000, 7000, 9500, 12000, 15000, 18500, 24000, 0};
const uint16_t S_POWER_AL[] = {250, 400, 600, 1000, 1600, 2500, 3500, 5000,
                               7000, 9500, 12000, 15000, 18500, 24000, 0};
const uint16_t S_CONTROL[] = {75, 100, 150, 250, 0};
const uint16_t S_CORD[] = {75, 100, 150, 250, 400, 0};
const uint16_t S_NYM[] = {150, 250, 400, 600, 1000, 1600, 0};
const uint16_t S_FLAT[] = {50, 75, 0};
const uint16_t S_SIGNAL[] = {35, 50, 75, 0};
const uint16_t S_WIRE_CU[] = {50, 75, 100, 150, 250, 400, 600, 1000, 1600,
                              2500, 3500, 5000, 7000, 9500, 12000, 0};
const uint16_t S_WIRE_AL[] = {250, 400, 600, 1000, 1600, 2500, 3500, 5000,
                              7000, 9500, 12000, 0};
const uint16_t S_RUBBER[] = {100, 150, 250, 400, 600, 1000, 1600, 2500, 3500, 5000, 0};
const uint16_t S_ARMOURED_AL[] = {2500, 3500, 5000, 7000, 9500, 12000, 15000,
                                  18500, 24000, 0};
const uint16_t S_ARMOURED_CU[] = {150, 250, 400, 600, 1000, 1600, 2500, 3500, 5000, 0};
const uint16_t S_SIP[] = {1600, 2500, 3500, 5000, 7000, 9500, 12000, 0};
const uint16_t S_ALARM_PAIRS[] = {50, 75, 100, 150, 0};
const uint16_t D_UTP5[] = {50, 0};
const uint16_t D_UTP6[] = {57, 0};
const uint16_t D_PHONE[] = {32, 40, 50, 0};
const uint16_t D_DROP[] = {40, 50, 0};
const uint16_t D_ALARM[] = {40, 50, 0};

const Family FAMILIES[] = {
    {"ВВГ", CU, true, false, false, C_POWER, S_POWER_CU},
    {"АВВГ", AL, true, false, false, C_POWER, S_POWER_AL},
    {"КВВГ", CU, true, false, false, C_CONTROL, S_CONTROL},
    {"ПВС", CU_C, true, false, false, C_CORD, S_CORD},
    {"NYM", CU_A, false, false, false, C_CORD, S_NYM},
    {"UTP cat5e", CU_A, false, true, true, C_UTP, D_UTP5},
    {"FTP cat5e", CU_A, false, true, true, C_FTP, D_UTP5},
    {"UTP cat6", CU_A, false, true, true, C_FTP, D_UTP6},
    {"ТПП", CU, true, true, true, C_PHONE, D_PHONE},
    {"КСПВ", CU, true, false, true, C_ALARM, D_ALARM},
    {"ШВВП", CU_C, false, false, false, C_FLAT, S_FLAT},
    {"МКЭШ", CU_B, true, false, false, C_SIGNAL, S_SIGNAL},
    {"ПуГВ", CU_B, true, false, false, C_ONE, S_WIRE_CU},
    {"АПВ", AL_AM, false, false, false, C_ONE, S_WIRE_AL},
    {"КГ", CU_C, true, false, false, C_POWER, S_RUBBER},
    {"АВБбШв", AL, true, false, false, C_ARMOURED, S_ARMOURED_AL},
    {"ВБбШв", CU, true, false, false, C_ARMOURED, S_ARMOURED_CU},
    {"СИП-4", AL_AT, false, false, false, C_SIP, S_SIP},
    {"ТРП", CU, false, true, true, C_DROP, D_DROP},
    {"КПСВВ", CU, true, true, false, C_ALARM_PAIRS, S_ALARM_PAIRS},
};

// The modifier of each pass; pass 0 has none.
const char* const MODIFIERS[] = {"", "нг(А)", "нг(А)-LS", "нг(А)-FRLS", "нг(А)-HF"};

// One cable type as the passes produce it.
struct CableType {
    const Family* family;
    size_t pass;
    uint16_t cores;
    uint16_t size;        // hundredths
    size_t variant;       // a running number that varies the parameters
};

// Writes `hundredths` as a decimal ("2.5", "0.75", "16") into `buf` of
// `size` bytes.  Returns `buf`.
const char* FormatHundredths(char* buf, size_t size, uint16_t hundredths) {
    unsigned whole = hundredths / 100u, frac = hundredths % 100u;
    if (frac == 0)
        std::snprintf(buf, size, "%u", whole);
    else if (frac % 10 == 0)
        std::snprintf(buf, size, "%u.%u", whole, frac / 10);
    else
        std::snprintf(buf, size, "%u.%02u", whole, frac);
    return buf;
}

// Writes the type's name in UTF-8 into `buf`.
void FormatName(char* buf, size_t size, const CableType& t) {
    char num[16];
    FormatHundredths(num, sizeof num, t.size);
    std::snprintf(buf, size, "%s%s %ux%s%s", t.family->name, MODIFIERS[t.pass],
                  unsigned{t.cores}, t.family->pairs ? "2x" : "", num);
}

bool IsAluminium(uint8_t metal) { return metal >= AL; }

// The conductor cross-section in mm² of the type.
double SectionOf(const CableType& t) {
    double v = t.size / 100.0;
    return t.family->wire_diameter ? PI * v * v / 4.0 : v;
}

// A coefficient near 1 that varies with `variant` and item `k`.
float Coefficient(size_t variant, size_t k) {
    return 0.95f + static_cast<float>((variant * 7 + k * 13) % 101) / 1000.0f;
}

void FillItems(CableRecord* r, size_t variant) {
    r->item_count = BUILTIN_ITEMS;
    for (size_t k = 0; k < ITEM_COUNT; ++k) {
        bool used = k < BUILTIN_ITEMS;
        r->items[k].label_index = used ? static_cast<uint8_t>(k) : LABEL_FREE;
        r->items[k].value = used ? Coefficient(variant, k) : 0.0f;
    }
}

// Fills `r` with the type `t`.
void MakeRecord(CableRecord* r, const CableType& t) {
    char utf8[2 * NAME_SIZE];
    FormatName(utf8, sizeof utf8, t);
    Utf8ToCp1251(utf8, r->name, NAME_SIZE);
    double s = SectionOf(t);
    uint8_t metal = t.family->metal;
    r->section = static_cast<float>(s);
    r->diameter = static_cast<float>(std::sqrt(4.0 * s / PI));
    r->ku = 1.0f + static_cast<float>((t.cores * 37u + t.variant * 11u) % 600u) / 100.0f;
    r->r_per_km = static_cast<float>((IsAluminium(metal) ? 28.0 : 17.5) / s);
    r->rcu = R_CU;
    r->ral = R_AL;
    CopyText(r->metal, METAL_SIZE, MetalText(static_cast<int8_t>(metal)));
    r->twist = t.cores == 1 ? 1.0f
                            : 1.0f + 0.01f * static_cast<float>(1 + (t.cores + t.variant) % 6);
    FillItems(r, t.variant);
}

// True when the pass applies to the family.
bool PassApplies(const Family& f, size_t pass) { return pass == 0 || f.modifiers; }

// Fills slots of `*cat` from `*next` on with the types of one pass, up to
// `count`.
void FillPass(CableCatalogue* cat, size_t pass, uint32_t count, uint32_t* next) {
    for (const Family& f : FAMILIES) {
        if (!PassApplies(f, pass)) continue;
        for (const uint16_t* c = f.cores; *c != 0; ++c)
            for (const uint16_t* s = f.sizes; *s != 0; ++s) {
                if (*next >= count) return;
                CableType t{&f, pass, *c, *s, *next};
                MakeRecord(&cat->records[*next], t);
                ++*next;
            }
    }
}

}  // namespace

void FillBuiltinCatalogue(CableCatalogue* cat, uint32_t count) {
    if (count > CATALOGUE_SLOTS) count = CATALOGUE_SLOTS;
    std::memset(cat->records, 0, sizeof cat->records);
    uint32_t next = 0;
    for (size_t pass = 0; pass < sizeof MODIFIERS / sizeof MODIFIERS[0]; ++pass)
        FillPass(cat, pass, count, &next);
    cat->count = next;
}

void FillRoundTripCatalogue(CableCatalogue* cat) {
    std::memset(cat->records, 0, sizeof cat->records);
    const char* const names[ROUND_TRIP_RECORDS] = {
        "", "  ведущие пробелы", "хвостовые пробелы   ", "  с обеих сторон  ",
        "ВВГнг(А)-LS 3x2.5", "x", "", "NYM 5x1.5"};
    for (uint32_t i = 0; i < ROUND_TRIP_RECORDS; ++i) {
        CableRecord& r = cat->records[i];
        Utf8ToCp1251(names[i], r.name, NAME_SIZE);
        r.diameter = 0.875f + 0.5f * static_cast<float>(i);
        r.section = 0.59375f + static_cast<float>(i);
        r.ku = i == 0 ? KU_MAX : 1.25f + 0.5f * static_cast<float>(i);
        r.r_per_km = i == 1 ? RKM_MAX : i == 2 ? 0.00001f : 12.5f * static_cast<float>(i + 1);
        r.rcu = i == 3 ? RSPEC_MAX : 0.0175f;
        r.ral = i == 4 ? 0.0f : 0.028f;
        r.twist = i == 5 ? TWIST_MAX : 1.0f + 0.125f * static_cast<float>(i % 8);
        CopyText(r.metal, METAL_SIZE, MetalText(static_cast<int8_t>(i % METAL_COUNT)));
        r.item_count = static_cast<uint8_t>(i * 30);
        for (size_t k = 0; k < ITEM_COUNT; ++k) {
            r.items[k].label_index = static_cast<uint8_t>((i * 7 + k) % LABEL_COUNT);
            r.items[k].value = 0.5f + 0.25f * static_cast<float>(k);
        }
    }
    // A name of exactly 100 characters.
    std::memset(cat->records[6].name, 'W', NAME_CHARS);
    cat->records[6].name[NAME_CHARS] = 0;
    cat->count = ROUND_TRIP_RECORDS;
}
