// The record commands: reading records from the instrument and writing them.
//
// How this works: CMD_READ_RECORDS asks for `count` records from a 0-based
// index; the instrument answers with one 638-byte record frame, and each
// CMD_CONTINUE the PC sends after taking a record in brings the next; a
// record frame is read as complete at its fixed 638 bytes whatever its
// length field says.  Each CMD_WRITE_RECORD (140 bytes) stores the main
// fields of one record at an index and is answered by one frame.  All numbers are big-endian; the
// record's name travels padded with blanks to 100 characters.  Frames are
// built in caller buffers and decoded where they stand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../devlink/frame.h"
#include "record.h"

constexpr size_t FRAME_READ_REQUEST_SIZE = 12;
// The instrument's list holds records 1..RECORD_LAST (indexes 0..998).
// Callers keep every index they send within it; nothing wraps.
constexpr int32_t RECORD_LAST = 999;
constexpr size_t FRAME_WRITE_SIZE = 140;

// Offsets in the record frame the instrument sends.
constexpr size_t REC_NAME = 6;
constexpr size_t REC_DIAMETER = 107;
constexpr size_t REC_SECTION = 111;
constexpr size_t REC_KU = 115;
constexpr size_t REC_RKM = 119;
constexpr size_t REC_RCU = 123;
constexpr size_t REC_RAL = 127;
constexpr size_t REC_METAL = 131;
constexpr size_t REC_TWIST = 132;
constexpr size_t REC_ITEM_COUNT = 136;
constexpr size_t REC_ITEMS = 137;   // item k: label at 137+5k, value at 138+5k

// Offsets in the CMD_WRITE_RECORD frame.
constexpr size_t WR_INDEX = FRAME_PARAM_AT;
constexpr size_t WR_NAME = 9;
constexpr size_t WR_DIAMETER = 110;
constexpr size_t WR_METAL = 134;
constexpr size_t WR_TWIST = 135;

// Reads one record frame (after the request or an acknowledgement).
Exchange ReadRecordReply(TTY& port, uint8_t* reply);

// Builds CMD_READ_RECORDS for `count` records from the 1-based record
// `first`; both are taken modulo 65536.  Returns 12.
size_t BuildReadRequest(uint8_t* frame, int32_t first, int32_t count);

// Decodes a record frame of `n` received bytes into `r`.  Bytes beyond `n`
// (a short frame) are taken as zero, never as what an earlier reply left in
// the buffer.  A name without a zero byte in its 101 bytes is cut to 100.
// Returns the reply check of the frame.
ReplyCheck DecodeRecordFrame(const uint8_t* frame, int32_t n, CableRecord* r);

// Builds CMD_WRITE_RECORD for record `index` (modulo 65536) from `r`, with
// the name padded with blanks to 100 characters in the frame and metal byte
// `metal_index`.  Returns 140.
size_t BuildWriteFrame(uint8_t* frame, int32_t index, const CableRecord& r,
                       uint8_t metal_index);

// Pads `name` (a NAME_SIZE field) with blanks to exactly 100 characters.
void PadName(char* name);
