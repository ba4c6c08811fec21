// Saving the simulator's catalogue after each write it stores.
#include "save.h"

#include <climits>
#include <cstdio>

#include "catalogue/catline.h"
#include "catalogue/catwrite.h"
#include "fail.h"

namespace {

// Formatted record lines, kept so that a save after each write formats
// only the slot that changed.
char SavedLines[CATALOGUE_SLOTS][CATLINE_MAX];
size_t SavedLength[CATALOGUE_SLOTS];
bool SavedValid[CATALOGUE_SLOTS];

// Writes the record line of `slot` of `cat` (formatted anew if it changed)
// to `f`.
bool WriteSlot(FILE* f, const CableCatalogue& cat, uint32_t slot) {
    if (!SavedValid[slot]) {
        SavedLength[slot] = FormatRecordLine(SavedLines[slot], CATLINE_MAX, cat.records[slot]);
        if (SavedLength[slot] == 0) return WriteRecordLine(f, cat.records[slot]);
        SavedValid[slot] = true;
    }
    return std::fwrite(SavedLines[slot], 1, SavedLength[slot], f) == SavedLength[slot] &&
           std::fputs("\r\n", f) >= 0;
}

}  // namespace

void SlotChanged(uint32_t slot) { SavedValid[slot] = false; }

bool SaveCatalogue(const char* path, const CableCatalogue& cat) {
    char tmp[PATH_MAX];
    int n = std::snprintf(tmp, sizeof tmp, "%s.tmp", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof tmp) return false;
    FILE* f = std::fopen(tmp, "wb");
    if (f == nullptr) return Fail(tmp), false;
    bool ok = WriteHeader(f);
    for (uint32_t slot = 0; ok && slot < cat.count; ++slot) ok = WriteSlot(f, cat, slot);
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(tmp, path) == 0) return true;
    Fail(path);
    std::remove(tmp);
    return false;
}
