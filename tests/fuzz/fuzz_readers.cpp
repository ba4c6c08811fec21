// Fuzz target: the catalogue file reader (encodings, separators, quotes,
// rows over several lines, characters CP1251 lacks) and its line rules, on
// arbitrary file contents; and, on the same bytes, the split of one row
// and the reading of one number cell.  The first input byte picks the
// bounds: the console's or the window's.  Every value a reader produces
// must be finite and within the bounds that reader applies; a line may be
// refused, never taken with a wrong value; rows come in file order.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "catalogue/catline.h"
#include "catalogue/catnumber.h"
#include "catalogue/catread.h"
#include "catalogue/transfer_engine.h"

namespace {

// Traps unless `v` is finite and within the bounds that are present.
void CheckValue(float v, const ParamBound& lo, const ParamBound& hi) {
    if (!std::isfinite(v)) __builtin_trap();
    if (lo.present && v < lo.value) __builtin_trap();
    if (hi.present && v > hi.value) __builtin_trap();
}

// The split of one row and the reading of one number cell, on the input
// taken as one zero-terminated text.
void CheckCellRules(const uint8_t* data, size_t size) {
    static char row[CATLINE_MAX];
    const size_t n = size < sizeof row - 1 ? size : sizeof row - 1;
    std::memcpy(row, data, n);
    row[n] = 0;
    const size_t len = std::strlen(row);
    char* fields[CATFILE_FIELDS];
    const size_t count = SplitRow(row, (data[0] & 2) ? ';' : '\t', data[0] & 4, fields, CATFILE_FIELDS);
    if (count == 0) __builtin_trap();
    for (size_t i = 0; i < count && i < CATFILE_FIELDS; ++i)
        if (fields[i] < row || fields[i] > row + len) __builtin_trap();
    std::memcpy(row, data, n);
    row[n] = 0;
    double v;
    if (ReadNumberCell(row, &v)) {
        // A number holds a digit, or is one of the words nan, inf.
        bool digit = false;
        for (const char* p = row; *p; ++p) digit = digit || (*p >= '0' && *p <= '9');
        if (!digit && !std::isnan(v) && !std::isinf(v)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    CheckCellRules(data, size);
    const bool console = data[0] & 1;
    FILE* f = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
    if (!f) return 0;
    static CatalogueReader in;
    static RecordLine s;
    static uint8_t frame[FRAME_WRITE_SIZE];
    if (OpenCatalogueStream(&in, f) == FileFault::NoFault) {
        const Bounds bounds = console ? Bounds::Console : Bounds::Window;
        uint32_t last_line = 1;
        while (NextRecordLine(&in, bounds, &s)) {
            if (s.line_no <= last_line) __builtin_trap();   // rows in file order, each once
            last_line = s.line_no;
            if (s.fault != LineFault::NoFault) continue;
            if (s.note_count > LINE_NOTES_MAX) __builtin_trap();
            for (uint8_t i = 0; i < s.note_count; ++i)
                if (s.notes[i].kind == NoteKind::Forced && !std::isfinite(s.notes[i].bound)) __builtin_trap();
            if (std::strpbrk(s.record.name, "\r\n")) __builtin_trap();   // a name with a line break is refused
            for (const ParamSpec& p : PARAMS)
                CheckValue(s.record.*p.field, console ? p.cli_lo : p.lo, console ? p.cli_hi : p.hi);
            if (s.metal_index >= METAL_COUNT) __builtin_trap();
            if (std::strcmp(s.record.metal, MetalTable[s.metal_index]) != 0) __builtin_trap();
            if (std::memchr(s.record.name, 0, NAME_SIZE) == nullptr) __builtin_trap();
            BuildWriteFrame(frame, 0, s.record, s.metal_index);
        }
    }
    CloseCatalogue(&in);
    std::fclose(f);
    return 0;
}
