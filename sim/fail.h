// How the simulator reports a failed system call.
//
// How this works: one line on standard error, "vist_sim: WHAT: REASON",
// the reason being errno's text; the caller then gives up what it was
// doing and says so by its result.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

inline void Fail(const char* what) {
    std::fprintf(stderr, "vist_sim: %s: %s\n", what, std::strerror(errno));
}
