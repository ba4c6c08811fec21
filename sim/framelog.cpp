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

long long MsBetween(const timespec& from, const timespec& at) {
    // Whole nanoseconds first: the nanosecond part alone may be negative,
    // and dividing it on its own would round one line's time up while
    // another's rounds down.
    const long long ns = (at.tv_sec - from.tv_sec) * 1000000000LL + (at.tv_nsec - from.tv_nsec);
    return ns / 1000000;
}

void LogFrame(FILE* log, TraceDir dir, const uint8_t* frame, size_t n, const timespec& at) {
    if (log == nullptr) return;
    char text[TRACE_LINE_MAX];
    const long long ms = MsBetween(Started, at);
    FormatTraceLine(text, sizeof text, static_cast<unsigned long>(ms), dir, frame, n);
    std::fprintf(log, "%s\n", text);
    std::fflush(log);
}
