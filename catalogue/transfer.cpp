// The record commands on the line.
#include "transfer.h"

Exchange ReadRecordReply(TTY& port, uint8_t* reply) {
    return ReadReply(port, reply, static_cast<int32_t>(FRAME_RECORD_SIZE));
}
