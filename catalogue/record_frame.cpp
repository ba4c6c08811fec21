// The record frames: read request, record frame, write frame and reply.
#include "record_frame.h"

#include <cstring>

namespace {

// A copy of the received frame with every byte beyond `n` zero, so that a
// short frame never shows what an earlier reply left in the buffer.
struct Received {
    uint8_t bytes[FRAME_RECORD_SIZE];
    Received(const uint8_t* frame, int32_t n) {
        size_t have = n <= 0 ? 0 : static_cast<size_t>(n);
        if (have > sizeof bytes) have = sizeof bytes;
        std::memcpy(bytes, frame, have);
        std::memset(bytes + have, 0, sizeof bytes - have);
    }
};

// True when a frame of `len` bytes is the PC's `cmd` frame of `size` bytes.
bool IsCommand(const uint8_t* frame, size_t len, uint8_t cmd, size_t size) {
    return len == size && frame[FRAME_PAYLOAD_AT] == cmd;
}

// Copies the zero-terminated text of the NAME_SIZE field `name` into the
// NAME_SIZE bytes at `at`, at most NAME_CHARS characters, zero-filled.
void PutName(uint8_t* at, const char* name) {
    size_t n = 0;
    while (n < NAME_CHARS && name[n] != '\0') ++n;
    std::memcpy(at, name, n);
    std::memset(at + n, 0, NAME_SIZE - n);
}

// Stores the NAME_SIZE bytes at `at` in `name`, up to the first zero byte,
// cut to NAME_CHARS characters.
void TakeName(char* name, const uint8_t* at) {
    size_t n = 0;
    while (n < NAME_CHARS && at[n] != 0) ++n;
    std::memcpy(name, at, n);
    std::memset(name + n, 0, NAME_SIZE - n);
}

// The item k fields of a record frame.
size_t ItemAt(size_t k) { return REC_ITEMS + REC_ITEM_SIZE * k; }

}  // namespace

size_t BuildReadRequest(uint8_t* frame, int32_t first, int32_t count) {
    frame[FRAME_PAYLOAD_AT] = CMD_READ_RECORDS;
    PutU16BE(frame + RD_FIRST, static_cast<uint16_t>(first - 1));
    PutU16BE(frame + RD_COUNT, static_cast<uint16_t>(count));
    return SealFrame(frame, PayloadLength(FRAME_READ_REQUEST_SIZE));
}

bool IsReadRequest(const uint8_t* frame, size_t len) {
    return IsCommand(frame, len, CMD_READ_RECORDS, FRAME_READ_REQUEST_SIZE);
}

ReadRequest ParseReadRequest(const uint8_t* frame) {
    return ReadRequest{GetU16BE(frame + RD_FIRST), GetU16BE(frame + RD_COUNT)};
}

size_t BuildRecordFrame(uint8_t* frame, const CableRecord& r) {
    PutName(frame + REC_NAME, r.name);
    for (size_t i = 0; i < WIRE_PARAMS; ++i)
        PutFloatBE(frame + REC_DIAMETER + 4 * i, r.*PARAMS[i].field);
    frame[REC_METAL] = static_cast<uint8_t>(MetalIndexExact(r.metal));
    PutFloatBE(frame + REC_TWIST, r.twist);
    frame[REC_ITEM_COUNT] = r.item_count;
    for (size_t k = 0; k < ITEM_COUNT; ++k) {
        frame[ItemAt(k)] = r.items[k].label_index;
        PutFloatBE(frame + ItemAt(k) + 1, r.items[k].value);
    }
    return SealFrame(frame, PayloadLength(FRAME_RECORD_SIZE));
}

ReplyCheck DecodeRecordFrame(const uint8_t* frame, int32_t n, CableRecord* r) {
    const Received rx(frame, n);
    const uint8_t* f = rx.bytes;
    std::memset(r->name, 0, sizeof r->name);
    std::memcpy(r->name, f + REC_NAME, NAME_CHARS);   // strnlen-safe: 101st is 0
    for (size_t i = 0; i < WIRE_PARAMS; ++i)
        r->*PARAMS[i].field = GetFloatBE(f + REC_DIAMETER + 4 * i);
    CopyText(r->metal, sizeof r->metal, MetalText(static_cast<int8_t>(f[REC_METAL])));
    r->twist = GetFloatBE(f + REC_TWIST);
    r->item_count = f[REC_ITEM_COUNT];
    for (size_t k = 0; k < ITEM_COUNT; ++k) {
        r->items[k].label_index = f[ItemAt(k)];
        r->items[k].value = GetFloatBE(f + ItemAt(k) + 1);
    }
    return CheckReply(frame, n);
}

void PadName(char* name) {
    size_t len = strnlen(name, NAME_CHARS);
    std::memset(name + len, ' ', NAME_CHARS - len);
    name[NAME_CHARS] = 0;
}

size_t BuildWriteFrame(uint8_t* frame, int32_t index, const CableRecord& r,
                       uint8_t metal_index) {
    frame[FRAME_PAYLOAD_AT] = CMD_WRITE_RECORD;
    PutU16BE(frame + WR_INDEX, static_cast<uint16_t>(index));
    char name[NAME_SIZE];
    CopyText(name, sizeof name, r.name);
    PadName(name);
    std::memcpy(frame + WR_NAME, name, NAME_SIZE);
    for (size_t i = 0; i < WIRE_PARAMS; ++i)
        PutFloatBE(frame + WR_DIAMETER + 4 * i, r.*PARAMS[i].field);
    frame[WR_METAL] = metal_index;
    PutFloatBE(frame + WR_TWIST, r.twist);
    return SealFrame(frame, PayloadLength(FRAME_WRITE_SIZE));
}

bool IsWriteFrame(const uint8_t* frame, size_t len) {
    return IsCommand(frame, len, CMD_WRITE_RECORD, FRAME_WRITE_SIZE);
}

uint16_t WriteFrameIndex(const uint8_t* frame) { return GetU16BE(frame + WR_INDEX); }

void ParseWriteFrame(const uint8_t* frame, CableRecord* r) {
    TakeName(r->name, frame + WR_NAME);
    for (size_t i = 0; i < WIRE_PARAMS; ++i)
        r->*PARAMS[i].field = GetFloatBE(frame + WR_DIAMETER + 4 * i);
    CopyText(r->metal, METAL_SIZE, MetalText(static_cast<int8_t>(frame[WR_METAL])));
    r->twist = GetFloatBE(frame + WR_TWIST);
}

CableRecord AsWritten(const CableRecord& r, uint8_t metal_index) { return WrittenOver(r, metal_index, r); }

CableRecord WrittenOver(const CableRecord& r, uint8_t metal_index, const CableRecord& held) {
    uint8_t frame[FRAME_WRITE_SIZE];
    BuildWriteFrame(frame, 0, r, metal_index);
    CableRecord stored = held;
    ParseWriteFrame(frame, &stored);
    return stored;
}

size_t BuildWriteReply(uint8_t* frame, uint16_t index) {
    frame[FRAME_PAYLOAD_AT] = CMD_WRITE_RECORD;
    PutU16BE(frame + FRAME_PAYLOAD_AT + 1, index);
    return SealFrame(frame, PayloadLength(FRAME_WRITE_REPLY_SIZE));
}
