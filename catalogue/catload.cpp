// The window's loader.
#include "catload.h"

#include <cstring>

LoadResult LoadCatalogueFile(const char* path, CableCatalogue* into) {
    LoadResult res;
    std::memset(&res, 0, sizeof res);
    static CatalogueReader in;
    const FileFault fault = OpenCatalogue(&in, path);
    res.opened = fault != FileFault::CannotOpen;
    // An empty file loads as a header alone: no record.
    if (fault != FileFault::NoFault && fault != FileFault::Empty) {
        res.fault = fault;
        return res;
    }
    static SendLine v;
    while (fault == FileFault::NoFault && NextRecordLine(&in, Bounds::Window, &v)) {
        ++res.lines;
        if (res.loaded == CATALOGUE_SLOTS) {
            ++res.left_out;
            continue;
        }
        const uint32_t slot = res.loaded++;
        CableRecord& r = into->records[slot];
        if (v.fault == LineFault::NoFault) {
            r = v.record;
            ResetItems(&r);
            into->filled[slot] = 1;
            continue;
        }
        std::memset(&r, 0, sizeof r);
        into->filled[slot] = 0;
        if (res.refused < LOAD_REFUSALS_KEPT)
            res.refusals[res.refused] = {v.line_no, slot, v.fault, v.column};
        ++res.refused;
    }
    if (in.f && std::ferror(in.f)) res.fault = FileFault::ReadError;
    CloseCatalogue(&in);
    for (uint32_t i = res.loaded; i < CATALOGUE_SLOTS; ++i) into->filled[i] = 0;
    into->count = res.loaded;
    into->download = res.loaded;
    return res;
}

