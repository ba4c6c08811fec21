// Record commands: the read request, record frames and write frames.
#include "transfer.h"

#include <cstring>

namespace {

// A copy of the received frame with every byte beyond `n` zero, so that a
// short frame never shows what an earlier reply left in the buffer.
struct Received {
    uint8_t bytes[FRAME_RECORD_SIZE];
    Received(const uint8_t* frame, int32_t n) {
        // The test comes before the cast because a negative `n` would turn into a huge size_t;
        // zero or less gives an all-zero copy.
        size_t have = n <= 0 ? 0 : static_cast<size_t>(n);
        if (have > sizeof bytes) have = sizeof bytes;
        std::memcpy(bytes, frame, have);
        std::memset(bytes + have, 0, sizeof bytes - have);
    }
};

}  // namespace

Exchange ReadRecordReply(TTY& port, uint8_t* reply) {
    return ReadReply(port, reply, static_cast<int32_t>(FRAME_RECORD_SIZE));
}

size_t BuildReadRequest(uint8_t* frame, int32_t first, int32_t count) {
    frame[6] = CMD_READ_RECORDS;
    // Record 1 travels as index 0, record 999 as 998.
    PutU16BE(frame + FRAME_PARAM_AT, static_cast<uint16_t>(first - 1));
    PutU16BE(frame + FRAME_PARAM_AT + 2, static_cast<uint16_t>(count));
    return SealFrame(frame, 5);
}

ReplyCheck DecodeRecordFrame(const uint8_t* frame, int32_t n, CableRecord* r) {
    const Received rx(frame, n);
    const uint8_t* f = rx.bytes;
    std::memset(r->name, 0, sizeof r->name);
    std::memcpy(r->name, f + REC_NAME, NAME_CHARS);   // strnlen-safe: 101st is 0
    r->diameter = GetFloatBE(f + REC_DIAMETER);
    r->section = GetFloatBE(f + REC_SECTION);
    r->ku = GetFloatBE(f + REC_KU);
    r->r_per_km = GetFloatBE(f + REC_RKM);
    r->rcu = GetFloatBE(f + REC_RCU);
    r->ral = GetFloatBE(f + REC_RAL);
    // The signed cast makes a byte such as 0xFF -1, which MetalText maps to entry 0.
    CopyText(r->metal, sizeof r->metal, MetalText(static_cast<int8_t>(f[REC_METAL])));
    r->twist = GetFloatBE(f + REC_TWIST);
    r->item_count = f[REC_ITEM_COUNT];
    // All items are decoded whatever item_count says; the last, k = 99, has its label at 137 + 495
    // = 632 and its value at 633..636.
    for (size_t k = 0; k < ITEM_COUNT; ++k) {
        r->items[k].label_index = f[REC_ITEMS + 5 * k];
        r->items[k].value = GetFloatBE(f + REC_ITEMS + 5 * k + 1);
    }
    // The check runs on the frame as received, not the zero-filled copy. `r` is already
    // overwritten by then, even when the check fails.
    return CheckReply(frame, n);
}

void PadName(char* name) {
    size_t len = strnlen(name, NAME_CHARS);
    std::memset(name + len, ' ', NAME_CHARS - len);
    name[NAME_CHARS] = 0;
}

size_t BuildWriteFrame(uint8_t* frame, int32_t index, const CableRecord& r,
                       uint8_t metal_index) {
    frame[6] = CMD_WRITE_RECORD;
    PutU16BE(frame + WR_INDEX, static_cast<uint16_t>(index));
    // PadName works in place and `r` is const, so a local copy is padded.
    char name[NAME_SIZE];
    CopyText(name, sizeof name, r.name);
    PadName(name);
    std::memcpy(frame + WR_NAME, name, NAME_SIZE);
    // This order fixes the wire layout: ku, i = 2, lands at 110 + 8 = 118.
    const float values[6] = {r.diameter, r.section, r.ku, r.r_per_km, r.rcu, r.ral};
    for (size_t i = 0; i < 6; ++i) PutFloatBE(frame + WR_DIAMETER + 4 * i, values[i]);
    frame[WR_METAL] = metal_index;
    PutFloatBE(frame + WR_TWIST, r.twist);
    // The payload is command 1 + index 2 + name 101 + floats 24 + metal 1 + twist 4 = 133 bytes.
    return SealFrame(frame, 133);
}
