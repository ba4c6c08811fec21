// The window's loader.
#include "catload.h"

#include <cstring>
#include <memory>

// Copies a catalogue file's data lines into consecutive slots and reports what happened to them. A
// file refused at opening returns before `into` or `filled` is touched. Otherwise a line takes its
// slot before its fault is looked at, so good, bad, good fills slots 0, 1 and 2 with `loaded` 3
// and `refused` 1.
LoadResult LoadCatalogueFile(const char* path, CableCatalogue* into, SlotMarks* filled) {
    LoadResult res;
    std::memset(&res, 0, sizeof res);
    const std::unique_ptr<CatalogueReader> reader = NewCatalogueReader();
    CatalogueReader& in = *reader;
    const FileFault fault = OpenCatalogue(&in, path);
    res.opened = fault != FileFault::CannotOpen;
    if (fault != FileFault::NoFault) {
        res.fault = fault;
        return res;
    }
    RecordLine v;
    while (NextRecordLine(&in, Bounds::Window, &v)) {
        ++res.lines;
        // Keeps reading once the slots are full, so that `lines` and the left-out range cover the
        // rest of the file.
        if (res.loaded == CATALOGUE_SLOTS) {
            if (res.left_out++ == 0) res.left_out_first = v.line_no;
            res.left_out_last = v.line_no;
            continue;
        }
        const uint32_t slot = res.loaded++;
        CableRecord& r = into->records[slot];
        if (v.fault == LineFault::NoFault) {
            r = v.record;   // with the line's items, or free ones when it has none
            if (filled) (*filled)[slot] = 1;
            // `noted` goes on counting past the kept notes; only storing stops.
            for (uint8_t i = 0; i < v.note_count; ++i, ++res.noted)
                if (res.noted < LOAD_NOTES_KEPT) res.notes[res.noted] = {v.line_no, slot, v.notes[i]};
            continue;
        }
        std::memset(&r, 0, sizeof r);
        if (filled) (*filled)[slot] = 0;
        if (res.refused < LOAD_REFUSALS_KEPT) {
            LoadRefusal& f = res.refusals[res.refused];
            f = {v.line_no, slot, v.fault, v.column, v.code_point, {}};
            CopyText(f.cell, sizeof f.cell, v.cell);
        }
        ++res.refused;
    }
    // NextRecordLine returns false at a read error as at the end, so the stream must be asked
    // before it is closed.
    if (in.f && std::ferror(in.f)) res.fault = FileFault::ReadError;
    CloseCatalogue(&in);
    if (filled) std::memset(*filled + res.loaded, 0, CATALOGUE_SLOTS - res.loaded);
    into->count = res.loaded;
    return res;
}

