// The simulator's frame log.
#include "framelog.h"

void LogFrame(FILE* log, const SimAction& a) {
    if (log == nullptr) return;
    char text[4 + 3 * SIM_FRAME_MAX + 2];
    size_t at = 0;
    if (a.kind == SimFrame::BadChecksum) at = static_cast<size_t>(std::snprintf(text, sizeof text, "BAD "));
    for (size_t i = 0; i < a.frame_len && at + 4 <= sizeof text; ++i)
        at += static_cast<size_t>(std::snprintf(text + at, sizeof text - at, i ? " %02X" : "%02X",
                                                unsigned{a.frame[i]}));
    std::fprintf(log, "%s\n", text);
    std::fflush(log);
}
