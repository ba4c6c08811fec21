// Fuzz target: the two catalogue file readers and the line reader, on
// arbitrary file contents.  The first input byte picks the reader.
#include <cstdio>
#include <cstring>

#include "catalogue/catfile.h"
#include "catalogue/transfer.h"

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
            if (ParseSendLine(line, &s)) BuildWriteFrame(frame, 0, s.record, s.metal_index);
        } else {
            ParseLoadLine(line, &r);
            if (r.diameter < DIAMETER_MIN || r.diameter > DIAMETER_MAX) __builtin_trap();
            if (r.twist < TWIST_MIN || r.twist > TWIST_MAX) __builtin_trap();
        }
    }
    std::fclose(f);
    return 0;
}
