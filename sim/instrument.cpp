#include "instrument.h"

#include <cstring>

namespace {

// The reply to the opening frame carries one payload byte, 00.
constexpr size_t OPEN_REPLY_SIZE = FRAME_ENVELOPE + 1;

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

// Holds the reply at position `pos` back until the line is opened again,
// if due; only the first such reply is held.
void HoldOnce(Instrument* sim, int32_t pos, SimAction* a) {
    if (!FaultAt(sim->faults.late_at, pos)) return;
    a->late = true;
    sim->faults.late_at = SIM_NO_FAULT;
}

// Builds the reply to the opening frame.  Returns its length.
size_t BuildOpenReply(uint8_t* frame) {
    frame[FRAME_PAYLOAD_AT] = 0x00;
    return SealFrame(frame, PayloadLength(OPEN_REPLY_SIZE));
}

// Stores the main fields of a write frame in slot `index` of `*cat`.
void StoreWrite(CableCatalogue* cat, const uint8_t* frame, uint16_t index) {
    ParseWriteFrame(frame, &cat->records[index]);
    if (cat->count < uint32_t{index} + 1) cat->count = uint32_t{index} + 1;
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
    size_t len = Finish(sim, BuildRecordFrame(sim->tx, sim->records->records[slot]),
                        FaultAt(f.bad_record, k));
    if (FaultAt(f.bad_value, k)) sim->tx[SIM_VALUE_DAMAGED_AT] ^= SIM_VALUE_DAMAGE;
    if (FaultAt(f.short_record, k)) len = SIM_SHORT_RECORD_SIZE;
    if (FaultAt(f.sealed_record, k) && f.sealed_len >= FRAME_ENVELOPE && f.sealed_len < len)
        len = SealFrame(sim->tx, PayloadLength(f.sealed_len));
    a->reply_len = len;
    a->position = k;
    HoldOnce(sim, k, a);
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
    const ReadRequest rq = ParseReadRequest(frame);
    sim->read_next = rq.first;
    sim->read_left = rq.count;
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
    uint16_t index = WriteFrameIndex(frame);
    if (index < CATALOGUE_SLOTS) {
        StoreWrite(sim->records, frame, index);
        if (FaultAt(f.wrong_write, k)) sim->records->records[index].diameter += 1.0f;
        a->stored = index;
    }
    a->reply_len = Finish(sim, BuildWriteReply(sim->tx, index), FaultAt(f.bad_write_reply, k));
    a->position = k;
    HoldOnce(sim, k, a);
    AddExtra(f, k, a);
}

// The kind of a frame of `len` bytes with a good checksum.
SimFrame Classify(const uint8_t* frame, size_t len) {
    if (len == FRAME_OPENING_SIZE) return SimFrame::Opening;
    if (IsContinueFrame(frame, len)) return SimFrame::Continue;
    if (IsReadRequest(frame, len)) return SimFrame::ReadRecords;
    if (IsWriteFrame(frame, len)) return SimFrame::WriteRecord;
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

void SimInit(Instrument* sim, CableCatalogue* records, const SimIdentity& id,
             const SimFaults& faults) {
    *sim = Instrument{};
    sim->records = records;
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
        len = size_t{GetU16BE(sim->rx + FRAME_LENGTH_AT)} + FRAME_ENVELOPE;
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
    a.position = -1;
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

size_t BuildIdentReply(uint8_t* frame, const SimIdentity& id) {
    return BuildIdentityReply(frame, id.serial, id.fw_major, id.fw_minor);
}
