// The simulator's frame log.
#include "framelog.h"

#include <time.h>

namespace {

timespec MonotonicNow() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

// When the program started: the log's times count from it.
const timespec Started = MonotonicNow();

}  // namespace

void LogFrame(FILE* log, TraceDir dir, const uint8_t* frame, size_t n, const timespec& at) {
    if (log == nullptr) return;
    char text[TRACE_LINE_MAX];
    const long long ms = (at.tv_sec - Started.tv_sec) * 1000LL + (at.tv_nsec - Started.tv_nsec) / 1000000;
    FormatTraceLine(text, sizeof text, static_cast<unsigned long>(ms), dir, frame, n);
    std::fprintf(log, "%s\n", text);
    std::fflush(log);
}
