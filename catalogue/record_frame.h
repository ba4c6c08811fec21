// The record frames: the read request, the record frame the instrument
// answers with, the write frame and its reply, each builder beside its
// parser, used by the PC's side and by the simulated instrument alike.
//
// How this works (record and index as record.h says): CMD_READ_RECORDS
// asks for `count` records from a 0-based index; the instrument answers
// with one FRAME_RECORD_SIZE-byte record frame, and each CMD_CONTINUE (frame.h) the PC sends after taking a record
// in brings the next.  Each CMD_WRITE_RECORD stores the main fields of one
// record at an index and is answered by a short frame repeating the command
// and the index.  All numbers are big-endian; the six parameter floats
// travel side by side in the order of the parameter table (PARAMS) up to
// the twist factor.  The record's name travels padded with blanks to 100
// characters in a write frame, zero-filled in a record frame.  Every
// offset below counts from the frame's first signature byte.  Frames are
// built in caller buffers and decoded where they stand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devlink/frame.h"
#include "record.h"

// The instrument's list holds records 1..RECORD_LAST (indexes 0..998).
// Callers keep every index they send within it; nothing wraps.
constexpr int32_t RECORD_LAST = 999;

// The six parameter floats both frames carry side by side.
constexpr size_t WIRE_PARAMS = PARAM_TWIST;

// CMD_READ_RECORDS.
constexpr size_t FRAME_READ_REQUEST_SIZE = 12;
constexpr size_t RD_FIRST = FRAME_PARAM_AT;   // 0-based index of the first record
constexpr size_t RD_COUNT = FRAME_PARAM_AT + 2;   // records asked for

struct ReadRequest {
    uint16_t first;   // 0-based index
    uint16_t count;
};
// Builds CMD_READ_RECORDS for `count` records from the 1-based record
// `first`; both are taken modulo 65536.  Returns FRAME_READ_REQUEST_SIZE.
size_t BuildReadRequest(uint8_t* frame, int32_t first, int32_t count);
// True when the `len` bytes of a frame that checked out are CMD_READ_RECORDS.
bool IsReadRequest(const uint8_t* frame, size_t len);
// The fields of a CMD_READ_RECORDS frame.
ReadRequest ParseReadRequest(const uint8_t* frame);

// The record frame the instrument sends (FRAME_RECORD_SIZE bytes).
constexpr size_t REC_NAME = 6;
constexpr size_t REC_DIAMETER = 107;   // first of the WIRE_PARAMS floats
constexpr size_t REC_SECTION = 111;
constexpr size_t REC_KU = 115;
constexpr size_t REC_RKM = 119;
constexpr size_t REC_RCU = 123;
constexpr size_t REC_RAL = 127;
constexpr size_t REC_METAL = 131;
constexpr size_t REC_TWIST = 132;
constexpr size_t REC_ITEM_COUNT = 136;
constexpr size_t REC_ITEMS = 137;   // item k: label at REC_ITEMS + REC_ITEM_SIZE * k,
constexpr size_t REC_ITEM_SIZE = 5; // its value in the 4 bytes after

// Builds the record frame of `r` (its metal byte the exact index of its
// metal text).  Returns FRAME_RECORD_SIZE.
size_t BuildRecordFrame(uint8_t* frame, const CableRecord& r);
// Decodes a record frame of `n` received bytes into `r`.  Bytes beyond `n`
// (a short frame) are taken as zero, never as what an earlier reply left in
// the buffer.  A name without a zero byte in its 101 bytes is cut to 100.
// Returns the reply check of the frame.
ReplyCheck DecodeRecordFrame(const uint8_t* frame, int32_t n, CableRecord* r);

// CMD_WRITE_RECORD.
constexpr size_t FRAME_WRITE_SIZE = 140;
constexpr size_t WR_INDEX = FRAME_PARAM_AT;
constexpr size_t WR_NAME = 9;
constexpr size_t WR_DIAMETER = 110;   // first of the WIRE_PARAMS floats
constexpr size_t WR_METAL = 134;
constexpr size_t WR_TWIST = 135;

// Builds CMD_WRITE_RECORD for record `index` (modulo 65536) from `r`, with
// the name padded with blanks to 100 characters in the frame and metal byte
// `metal_index`.  Returns FRAME_WRITE_SIZE.
size_t BuildWriteFrame(uint8_t* frame, int32_t index, const CableRecord& r,
                       uint8_t metal_index);
// True when the `len` bytes of a frame that checked out are CMD_WRITE_RECORD.
bool IsWriteFrame(const uint8_t* frame, size_t len);
// The index a CMD_WRITE_RECORD frame writes to.
uint16_t WriteFrameIndex(const uint8_t* frame);
// Stores the main fields of a CMD_WRITE_RECORD frame in `r`: the name as
// sent (blanks kept, cut to NAME_CHARS characters), the six parameters, the
// metal named by its byte and the twist factor.  Other fields stay.
void ParseWriteFrame(const uint8_t* frame, CableRecord* r);

// What the instrument stores of a write of `r` with metal byte
// `metal_index`: the main fields as ParseWriteFrame takes them from the
// frame BuildWriteFrame makes (the name padded and cut as sent, the six
// values and the twist as the floats sent, the metal as the table text of
// the byte sent).  The other fields are those of `r`.
CableRecord AsWritten(const CableRecord& r, uint8_t metal_index);
// What the instrument holds after a write of `r` with metal byte
// `metal_index` over its record `held`: the main fields as AsWritten gives
// them, the items `held` had (the write does not carry them).
CableRecord WrittenOver(const CableRecord& r, uint8_t metal_index, const CableRecord& held);

// The reply to a write: CMD_WRITE_RECORD and the index.
constexpr size_t FRAME_WRITE_REPLY_SIZE = 10;
// Builds the reply to a write of `index`.  Returns FRAME_WRITE_REPLY_SIZE.
size_t BuildWriteReply(uint8_t* frame, uint16_t index);

// Pads `name` (a NAME_SIZE field) with blanks to exactly 100 characters.
void PadName(char* name);
