#include "instrument.h"

#include <cstring>

namespace {

// Payload lengths of the frames the PC sends.
constexpr uint16_t N_CONTINUE = 1;
constexpr uint16_t N_READ = 5;
constexpr uint16_t N_WRITE = FRAME_WRITE_SIZE - 7;

// Offsets in CMD_READ_RECORDS.
constexpr size_t RD_FIRST = FRAME_PARAM_AT;
constexpr size_t RD_COUNT = FRAME_PARAM_AT + 2;

// The reply to the opening frame carries one payload byte, 00; the reply
// to a write carries 02 and the index.
constexpr uint16_t N_OPEN_REPLY = 1;
constexpr uint16_t N_WRITE_REPLY = 3;

// True when the bytes at `at` (of which `avail` are present) could begin a
// frame: the present ones agree with the signature.
bool MayBeSignature(const uint8_t* at, size_t avail) {
    size_t n = avail < sizeof FRAME_SIGNATURE ? avail : sizeof FRAME_SIGNATURE;
    return std::memcmp(at, FRAME_SIGNATURE, n) == 0;
}

// Removes the first `n` bytes of the receive buffer.
void Consume(Instrument* sim, size_t n) {
    std::memmove(sim->rx, sim->rx + n, sim->rx_len - n);
    sim->rx_len -= n;
}

// Drops received bytes up to the first possible signature.  Returns true
// when a whole header (signature and length) is then present.
bool SkipToHeader(Instrument* sim) {
    size_t i = 0;
    while (i < sim->rx_len && !MayBeSignature(sim->rx + i, sim->rx_len - i)) ++i;
    sim->dropped += i;
    Consume(sim, i);
    return sim->rx_len >= FRAME_HEADER_SIZE;
}

// Finishes the reply of `len` bytes in sim->tx: its length field off by
// the fault's amount (and the checksum made right for the bytes sent), then
// the checksum flipped when `damage` is set.  Returns the reply length.
size_t Finish(Instrument* sim, size_t len, bool damage) {
    uint8_t* frame = sim->tx;
    if (sim->faults.length_off != 0) {
        const int32_t n = GetU16BE(frame + FRAME_LENGTH_AT) + sim->faults.length_off;
        PutU16BE(frame + FRAME_LENGTH_AT, static_cast<uint16_t>(n));
        frame[len - 1] = FrameChecksum(frame, len - 1);
    }
    if (damage) frame[len - 1] ^= SIM_CHECKSUM_DAMAGE;
    return len;
}

// True when `pos` is the fault position `at`.
bool FaultAt(int32_t at, int32_t pos) { return at != SIM_NO_FAULT && at == pos; }
// True when `pos` lies at or after the fault position `from`.
bool FaultFrom(int32_t from, int32_t pos) { return from != SIM_NO_FAULT && pos >= from; }

// Sets the stray copy that follows the reply at position `pos`, if due.
void AddExtra(const SimFaults& f, int32_t pos, SimAction* a) {
    if (!FaultAt(f.extra_at, pos)) return;
    a->extra_len = f.extra_len < a->reply_len ? f.extra_len : a->reply_len;
}

// Builds the reply to the opening frame.  Returns its length.
size_t BuildOpenReply(uint8_t* frame) {
    frame[FRAME_HEADER_SIZE] = 0x00;
    return SealFrame(frame, N_OPEN_REPLY);
}

// Builds the reply to a write of slot `index`.  Returns its length.
size_t BuildWriteReply(uint8_t* frame, uint16_t index) {
    frame[FRAME_HEADER_SIZE] = CMD_WRITE_RECORD;
    PutU16BE(frame + FRAME_HEADER_SIZE + 1, index);
    return SealFrame(frame, N_WRITE_REPLY);
}

// Writes `v` as `width` decimal digits (the low ones) at `at`.
void PutDigits(uint8_t* at, uint32_t v, size_t width) {
    for (size_t i = width; i > 0; --i) {
        at[i - 1] = static_cast<uint8_t>('0' + v % 10);
        v /= 10;
    }
}

// Copies the zero-terminated text of the NAME_SIZE field `name` into the
// NAME_SIZE bytes at `at`, at most NAME_CHARS characters, zero-filled.
void PutName(uint8_t* at, const char* name) {
    size_t n = 0;
    while (n < NAME_CHARS && name[n] != '\0') ++n;
    std::memcpy(at, name, n);
    std::memset(at + n, 0, NAME_SIZE - n);
}

// Stores the name field of a write frame (NAME_SIZE bytes at `at`) in
// `name`, as sent: blanks kept, cut to NAME_CHARS characters.
void TakeName(char* name, const uint8_t* at) {
    size_t n = 0;
    while (n < NAME_CHARS && at[n] != 0) ++n;
    std::memcpy(name, at, n);
    std::memset(name + n, 0, NAME_SIZE - n);
}

// The six parameter floats travel side by side, in the order of the
// parameter table up to the twist factor, in both frames.
constexpr size_t WIRE_PARAMS = PARAM_TWIST;

// Stores the main fields of a write frame in slot `index`.
void StoreWrite(const uint8_t* frame, uint16_t index) {
    CableRecord* r = &Catalogue.records[index];
    TakeName(r->name, frame + WR_NAME);
    for (size_t i = 0; i < WIRE_PARAMS; ++i)
        r->*PARAMS[i].field = GetFloatBE(frame + WR_DIAMETER + 4 * i);
    CopyText(r->metal, METAL_SIZE, MetalText(static_cast<int8_t>(frame[WR_METAL])));
    r->twist = GetFloatBE(frame + WR_TWIST);
    if (Catalogue.count < uint32_t{index} + 1) Catalogue.count = uint32_t{index} + 1;
}

// Sends the next record frame of the read run, if one is due.
void NextRecord(Instrument* sim, SimAction* a) {
    if (sim->read_left == 0 || sim->read_next >= CATALOGUE_SLOTS) {
        sim->phase = SimPhase::Idle;   // run finished, or no such record
        sim->read_left = 0;
        return;
    }
    int32_t k = sim->read_pos++;
    uint32_t slot = sim->read_next++;
    --sim->read_left;
    const SimFaults& f = sim->faults;
    if (FaultAt(f.hangup_at, k)) {
        a->hang_up = true;
        return;
    }
    if (FaultFrom(f.silent_from, k)) return;
    size_t len = Finish(sim, BuildRecordFrame(sim->tx, Catalogue.records[slot]),
                        FaultAt(f.bad_record, k));
    if (FaultAt(f.short_record, k)) len = SIM_SHORT_RECORD_SIZE;
    a->reply_len = len;
    AddExtra(f, k, a);
}

void OnOpening(Instrument* sim, SimAction* a) {
    sim->phase = SimPhase::Opened;
    sim->read_left = 0;
    sim->write_pos = 0;
    if (sim->faults.silent_open) return;
    a->reply_len = Finish(sim, BuildOpenReply(sim->tx), sim->faults.bad_open_reply);
}

void OnContinue(Instrument* sim, SimAction* a) {
    if (sim->phase == SimPhase::Reading) {
        NextRecord(sim, a);
        return;
    }
    sim->phase = SimPhase::Idle;
    if (sim->faults.silent_ident) return;
    a->reply_len = Finish(sim, BuildIdentReply(sim->tx, sim->identity),
                          sim->faults.bad_ident_reply);
}

void OnRead(Instrument* sim, const uint8_t* frame, SimAction* a) {
    sim->phase = SimPhase::Reading;
    sim->read_next = GetU16BE(frame + RD_FIRST);
    sim->read_left = GetU16BE(frame + RD_COUNT);
    sim->read_pos = 0;
    NextRecord(sim, a);
}

// Writes to an index beyond the last slot are answered but not stored.
void OnWrite(Instrument* sim, const uint8_t* frame, SimAction* a) {
    sim->phase = SimPhase::Idle;
    int32_t k = sim->write_pos++;
    const SimFaults& f = sim->faults;
    if (FaultAt(f.hangup_at, k)) {
        a->hang_up = true;
        return;
    }
    if (FaultFrom(f.silent_from, k)) return;
    uint16_t index = GetU16BE(frame + WR_INDEX);
    if (index < CATALOGUE_SLOTS) {
        StoreWrite(frame, index);
        if (FaultAt(f.wrong_write, k)) Catalogue.records[index].diameter += 1.0f;
        a->stored = index;
    }
    a->reply_len = Finish(sim, BuildWriteReply(sim->tx, index), FaultAt(f.bad_write_reply, k));
    AddExtra(f, k, a);
}

// The kind of a frame of `len` bytes with a good checksum.
SimFrame Classify(const uint8_t* frame, size_t len) {
    uint16_t n = static_cast<uint16_t>(len - 7);
    if (n == 0) return SimFrame::Opening;
    uint8_t cmd = frame[FRAME_HEADER_SIZE];
    if (cmd == CMD_CONTINUE && n == N_CONTINUE) return SimFrame::Continue;
    if (cmd == CMD_READ_RECORDS && n == N_READ) return SimFrame::ReadRecords;
    if (cmd == CMD_WRITE_RECORD && n == N_WRITE) return SimFrame::WriteRecord;
    return SimFrame::Unknown;
}

// Lets the state machine act on the frame in sim->frame.
void Act(Instrument* sim, SimAction* a) {
    const uint8_t* f = sim->frame;
    switch (a->kind) {
    case SimFrame::Opening: OnOpening(sim, a); break;
    case SimFrame::Continue: OnContinue(sim, a); break;
    case SimFrame::ReadRecords: OnRead(sim, f, a); break;
    case SimFrame::WriteRecord: OnWrite(sim, f, a); break;
    case SimFrame::Unknown:
    case SimFrame::BadChecksum: break;
    }
}

}  // namespace

void SimInit(Instrument* sim, const SimIdentity& id, const SimFaults& faults) {
    *sim = Instrument{};
    sim->identity = id;
    sim->faults = faults;
    sim->phase = SimPhase::Idle;
}

size_t SimRoom(const Instrument& sim) { return SIM_RX_SIZE - sim.rx_len; }

size_t SimPush(Instrument* sim, const uint8_t* bytes, size_t n) {
    size_t take = n < SimRoom(*sim) ? n : SimRoom(*sim);
    std::memcpy(sim->rx + sim->rx_len, bytes, take);
    sim->rx_len += take;
    return take;
}

bool SimNext(Instrument* sim, SimAction* action) {
    size_t len = 0;
    for (;;) {
        if (!SkipToHeader(sim)) return false;
        len = size_t{GetU16BE(sim->rx + 4)} + 7;
        if (len <= SIM_FRAME_MAX) break;
        ++sim->dropped;   // a false signature: look further on
        Consume(sim, 1);
    }
    if (sim->rx_len < len) return false;

    std::memcpy(sim->frame, sim->rx, len);
    Consume(sim, len);
    SimAction a{};
    a.frame = sim->frame;
    a.frame_len = len;
    a.dropped = sim->dropped;
    a.reply = sim->tx;
    a.stored = -1;
    sim->dropped = 0;
    bool good = FrameChecksum(sim->frame, len - 1) == sim->frame[len - 1];
    a.kind = good ? Classify(sim->frame, len) : SimFrame::BadChecksum;
    Act(sim, &a);
    *action = a;
    return true;
}

size_t SimDropPartial(Instrument* sim) {
    size_t n = sim->rx_len;
    sim->rx_len = 0;
    return n;
}

size_t BuildRecordFrame(uint8_t* frame, const CableRecord& r) {
    PutName(frame + REC_NAME, r.name);
    for (size_t i = 0; i < WIRE_PARAMS; ++i)
        PutFloatBE(frame + REC_DIAMETER + 4 * i, r.*PARAMS[i].field);
    frame[REC_METAL] = static_cast<uint8_t>(MetalIndexExact(r.metal));
    PutFloatBE(frame + REC_TWIST, r.twist);
    frame[REC_ITEM_COUNT] = r.item_count;
    for (size_t k = 0; k < ITEM_COUNT; ++k) {
        frame[REC_ITEMS + 5 * k] = r.items[k].label_index;
        PutFloatBE(frame + REC_ITEMS + 5 * k + 1, r.items[k].value);
    }
    return SealFrame(frame, static_cast<uint16_t>(FRAME_RECORD_SIZE - 7));
}

size_t BuildIdentReply(uint8_t* frame, const SimIdentity& id) {
    uint8_t* p = frame + FRAME_HEADER_SIZE;
    PutDigits(p, id.serial, 6);
    PutDigits(p + 6, id.fw_major, 1);
    p[7] = '.';
    PutDigits(p + 8, id.fw_minor, 3);
    return SealFrame(frame, static_cast<uint16_t>(SIM_IDENT_SIZE - 7));
}
