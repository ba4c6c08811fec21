// The record's tables and the window's catalogue.
#include "record.h"

#include <cstdio>
#include <cstring>

#include "text/codepage.h"

const char* const CoefficientLabels[LABEL_COUNT] = {
    "Lm_S:",  "Lm_R:",  "Lm_AWG:", "S_Lm:",   "R_Lm:",     "AWG_Lm:",    "R1_Lm:",
    "R2_Lm:", "Lf_S:",  "Lf_R:",   "Lf_AWG:", "S_Lf:",     "R_Lf:",      "AWG_Lf:",
    "R1_Lf:", "R2_Lf:", "R_Lm_GOST:", "R_Lf_GOST", "Free:"};

namespace {

// The metal names as the user reads them; MetalTable holds them in CP1251.
const char* const METAL_UTF8[METAL_COUNT] = {
    "медь", "медь A", "медь B", "медь C", "алюминий", "алюминий AM", "алюминий AT"};

char metal_cp1251[METAL_COUNT][METAL_SIZE];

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

CableCatalogue Catalogue;

const char* MetalText(int8_t index) {
    if (index < 0 || index >= static_cast<int8_t>(METAL_COUNT)) index = 0;
    return MetalTable[index];
}

int MetalIndexExact(const char* text) {
    for (size_t i = 0; i < METAL_COUNT; ++i)
        if (std::strcmp(MetalTable[i], text) == 0) return static_cast<int>(i);
    return 0;
}

int MetalIndexPrefix(const char* text) {
    size_t len = std::strlen(text);
    for (size_t i = 0; i < METAL_COUNT; ++i)
        if (std::strncmp(MetalTable[i], text, len) == 0) return static_cast<int>(i);
    return -1;
}

const char* LabelText(uint8_t label_index, char* scratch) {
    if (label_index < LABEL_COUNT) return CoefficientLabels[label_index];
    std::snprintf(scratch, 8, "?%u", static_cast<unsigned>(label_index));
    return scratch;
}

size_t CopyText(char* dst, size_t size, const char* src) {
    size_t n = 0;
    while (n + 1 < size && src[n]) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = 0;
    return n;
}

void ResetItems(CableRecord* r) {
    r->item_count = 0;
    for (CoefficientItem& it : r->items) {
        it.label_index = LABEL_FREE;
        it.value = 0.0f;
    }
}
