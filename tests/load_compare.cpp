// load_compare: loads two catalogue files with the window's loader and
// compares what a send would write of each record (name, six values,
// metal, twist) by vist_diff's rules.
//
//   load_compare ORIGINAL OTHER
//
// Exit status: 0 the loader took every line of both and the records are
// the same; 1 they differ or a line was refused (each printed); 2 a file
// could not be loaded at all.  Used by the spreadsheet round trip.
#include <cstdio>
#include <memory>
#include <vector>

#include "catalogue/catdiff.h"
#include "catalogue/catline.h"
#include "catalogue/catload.h"
#include "catalogue/catread.h"

namespace {

// Loads `path`; prints what was refused.  Returns false when the file was
// refused whole.
bool Load(const char* path, CableCatalogue* cat, bool* refused) {
    static LoadResult r;
    r = LoadCatalogueFile(path, cat);
    if (!r.opened || r.fault != FileFault::NoFault) {
        std::printf("%s: not loaded: %s\n", path, FileFaultText(r.opened ? r.fault : FileFault::CannotOpen));
        return false;
    }
    char why[128];
    for (uint32_t i = 0; i < r.refused && i < LOAD_REFUSALS_KEPT; ++i)
        std::printf("%s: line %u refused: %s\n", path, r.refusals[i].line_no,
                    LineFaultText(r.refusals[i].fault, r.refusals[i].column, why, sizeof why));
    if (r.refused) *refused = true;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: load_compare ORIGINAL OTHER\n");
        return 2;
    }
    auto a = std::make_unique<CableCatalogue>();
    auto b = std::make_unique<CableCatalogue>();
    bool refused = false;
    if (!Load(argv[1], a.get(), &refused) || !Load(argv[2], b.get(), &refused)) return 2;
    if (a->count != b->count) {
        std::printf("records: %u and %u\n", a->count, b->count);
        return 1;
    }
    std::vector<CatDiffEntry> diffs;
    for (uint32_t i = 0; i < a->count; ++i) DiffWrittenFields(i + 1, a->records[i], b->records[i], &diffs);
    for (const CatDiffEntry& d : diffs)
        std::printf("record %u, column %d: '%s' and '%s'\n", d.record, d.column, d.a.c_str(), d.b.c_str());
    if (diffs.empty() && !refused) std::printf("loaded alike: %u records\n", a->count);
    return diffs.empty() && !refused ? 0 : 1;
}
