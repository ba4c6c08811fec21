// Fuzz target: the catalogue file reader (encodings, separators, quotes)
// and its line rules, on arbitrary file contents.  The first input byte
// picks the bounds: the console's or the window's.  Every
// value a reader produces must be finite and within the bounds that reader
// applies; a line may be refused, never taken with a wrong value.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "catalogue/catfile.h"
#include "catalogue/transfer_engine.h"

namespace {

// Traps unless `v` is finite and within the bounds that are present.
void CheckValue(float v, const ParamBound& lo, const ParamBound& hi) {
    if (!std::isfinite(v)) __builtin_trap();
    if (lo.present && v < lo.value) __builtin_trap();
    if (hi.present && v > hi.value) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool console = data[0] & 1;
    FILE* f = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
    if (!f) return 0;
    static CatalogueReader in;
    static SendLine s;
    static uint8_t frame[FRAME_WRITE_SIZE];
    if (OpenCatalogueStream(&in, f) == FileFault::NoFault) {
        const Bounds bounds = console ? Bounds::Console : Bounds::Window;
        while (NextRecordLine(&in, bounds, &s)) {
            if (s.fault != LineFault::NoFault) continue;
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
