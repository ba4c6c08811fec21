// The record commands on the line.
//
// How this works: the frames of the record commands are built and decoded
// by record_frame.h; what reading them off the line adds is that a record
// frame is read as complete at its fixed FRAME_RECORD_SIZE bytes whatever
// its length field says.  Everything else an exchange needs is in
// devlink/exchange.h.
#pragma once

#include <cstdint>

#include "devlink/exchange.h"
#include "record_frame.h"

// Reads one record frame (after the request or an acknowledgement).
Exchange ReadRecordReply(TTY& port, uint8_t* reply);
