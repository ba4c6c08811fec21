// Fuzz target: replies from the instrument (record frames, identification)
// judged by the frame check, decoded and written as catalogue lines.
#include <cstring>

#include "catalogue/catline.h"
#include "catalogue/catwrite.h"
#include "catalogue/transfer_engine.h"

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
    // Where a reply ends, under each rule a reader uses: the verdict always
    // lies inside the bytes, and taking the frame keeps within them.
    const FrameRule rules[] = {{0, true}, {0, false}, {static_cast<int32_t>(FRAME_RECORD_SIZE), true}};
    for (const FrameRule& rule : rules) {
        const FrameScan scan = ScanFrame(rx, n, rule);
        if (scan.start < 0 || scan.start > n) __builtin_trap();
        if (scan.state == FrameState::Complete && (scan.end <= scan.start || scan.end > n)) __builtin_trap();
        static uint8_t copy[TTY_READ_SIZE];
        std::memcpy(copy, rx, size);
        StrayBytes stray;
        const int32_t taken = TakeFrame(copy, n, scan, &stray);
        if (taken < 1 || taken + stray.before + stray.after != n) __builtin_trap();
    }
    return 0;
}
