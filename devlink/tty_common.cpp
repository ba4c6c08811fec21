// Parts of the serial port shared by every platform.
#include <cstdio>

#include "tty.h"

uint32_t TTY_QueueSize = TTY_QUEUE_GUI;

TTYException MakeTTYException(const char* op, const char* reason) {
    TTYException e;
    std::snprintf(e.op, sizeof e.op, "%s", op ? op : "");
    std::snprintf(e.reason, sizeof e.reason, "%s", reason ? reason : "");
    return e;
}
