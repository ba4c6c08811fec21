// Fuzz target: replies from the instrument (record frames, identification)
// decoded and written as catalogue lines.
#include <cstring>

#include "catalogue/catfile.h"
#include "catalogue/transfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint8_t rx[TTY_READ_SIZE];
    if (size == 0 || size > sizeof rx) return 0;
    std::memcpy(rx, data, size);
    const int32_t n = static_cast<int32_t>(size);
    static CableRecord r;
    DecodeRecordFrame(rx, n, &r);
    static char line[CATLINE_MAX];
    if (FormatRecordLine(line, sizeof line, r) == 0) __builtin_trap();   // must always fit
    ParseIdentity(rx, n);
    CheckReply(rx, n);
    return 0;
}
