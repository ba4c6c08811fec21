// Fuzz target: the two catalogue file readers and the line reader, on
// arbitrary file contents.  The first input byte picks the reader.  Every
// value a reader produces must be finite and within the bounds that reader
// applies; the console's reader may refuse a line, never send a wrong one.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "catalogue/catfile.h"
#include "catalogue/transfer.h"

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
    static char line[CATLINE_MAX];
    static CableRecord r;
    static SendLine s;
    static uint8_t frame[FRAME_WRITE_SIZE];
    for (long n; (n = ReadLine(f, line, sizeof line)) != -1;) {
        if (n == -2) continue;
        if (console) {
            if (!ParseSendLine(line, &s)) continue;
            for (const ParamSpec& p : PARAMS) CheckValue(s.record.*p.field, p.cli_lo, p.cli_hi);
            if (s.metal_index >= METAL_COUNT) __builtin_trap();
            BuildWriteFrame(frame, 0, s.record, s.metal_index);
        } else {
            ParseLoadLine(line, &r);
            for (const ParamSpec& p : PARAMS) CheckValue(r.*p.field, p.lo, p.hi);
        }
    }
    std::fclose(f);
    return 0;
}
