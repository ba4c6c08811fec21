// The simulated instrument's protocol core, driven frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue/transfer_engine.h"
#include "devlink/frame.h"
#include "sim/framelog.h"
#include "sim/instrument.h"
#include "test_record.h"
#include "test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Feeds the simulated instrument through SimPush and SimNext and checks the action it reports, the
// reply bytes and the records it holds. Most tests use Send, which pushes one frame, takes one
// action and keeps the reply. The instrument remembers the read run in progress, the position
// within an exchange and bytes not yet forming a frame, so the order of frames within a test
// matters. Fault tests call SimInit again with a SimFaults, and RunExchange with Classify turns
// the answers into outcomes that a table can list. The tests of the built-in catalogue and of the
// log's times need no instrument.
const SimIdentity DEFAULT_ID{1234, 2, 15};
constexpr double PI = 3.14159265358979323846;

Bytes OpeningFrame() {
    uint8_t f[FRAME_OPENING_SIZE];
    // The builder runs before the vector is constructed and returns the number of bytes it wrote,
    // so the pair is the begin and end of the finished frame. The other builders below work the
    // same way.
    return {f, f + BuildOpeningFrame(f)};
}
Bytes ContinueFrame() {
    uint8_t f[FRAME_CONTINUE_SIZE];
    return {f, f + BuildContinueFrame(f)};
}
// CMD_READ_RECORDS for `count` records from the 0-based index `first`.
Bytes ReadFrame(int32_t first, int32_t count) {
    uint8_t f[FRAME_READ_REQUEST_SIZE];
    // The request numbers records from 1, so index 5 is sent as 6. An index of -1 is sent as 0,
    // which is how a test asks for a record before the first.
    return {f, f + BuildReadRequest(f, first + 1, count)};
}
Bytes WriteFrame(int32_t index, const CableRecord& r, uint8_t metal) {
    uint8_t f[FRAME_WRITE_SIZE];
    // Unlike in ReadFrame, the index goes to the builder unchanged, and the tests expect
    // action.stored to come back equal to it.
    return {f, f + BuildWriteFrame(f, index, r, metal)};
}

// What came back for one frame.
struct Answer {
    SimAction action;
    Bytes reply;
};

// Feeds one whole frame; it must be taken as exactly one frame.
Answer Send(Instrument* sim, const Bytes& frame) {
    EXPECT_EQ(SimPush(sim, frame.data(), frame.size()), frame.size());
    Answer a{};
    EXPECT_TRUE(SimNext(sim, &a.action));
    // The reply gets a vector of its own, so a test can gather several answers and compare them
    // after later frames have been sent.
    a.reply.assign(a.action.reply, a.action.reply + a.action.reply_len);
    SimAction more{};
    // A second action would mean that the bytes were taken as more than one frame, which would
    // shift every later answer in the test by one.
    EXPECT_FALSE(SimNext(sim, &more));
    return a;
}

bool Passes(const Bytes& reply) {
    // The empty test comes first, so silence counts as a failed reply and CheckReply is not called
    // without bytes.
    return !reply.empty() &&
           CheckReply(reply.data(), static_cast<int32_t>(reply.size())).ok;
}

std::string NameOf(const CableRecord& r) { return std::string(r.name); }

// The record a record frame carries.
CableRecord Decode(const Bytes& frame) {
    CableRecord r{};
    DecodeRecordFrame(frame.data(), static_cast<int32_t>(frame.size()), &r);
    return r;
}

// A record unlike any built-in one.
CableRecord SampleRecord() {
    CableRecord r = TestRecord("Тестовый кабель 2x1");
    // The first two values fit together as the diameter and section of one round wire: 3.1416 *
    // 1.5 * 1.5 / 4 = 1.767.
    SetParams(&r, {1.5f, 1.767f, 3.25f, 9.9f, 0.0172f, 0.0291f}, 1.125f);
    return r;
}

class SimCore : public ::testing::Test {
protected:
    void SetUp() override {
        FillBuiltinCatalogue(records_.get(), CATALOGUE_SLOTS);
        // The instrument works on the fixture's own catalogue, so the tests see a write's effect
        // in records_. A test that needs another identity or a fault calls SimInit again, which
        // also forgets the state left by earlier frames.
        SimInit(&sim_, records_.get(), DEFAULT_ID, SimFaults{});
    }

    // Declared before sim_, so it is destroyed after it; sim_ refers to this catalogue for as long
    // as it lives.
    std::unique_ptr<CableCatalogue> records_ = NewCatalogue();   // the instrument's
    Instrument sim_;
};

TEST_F(SimCore, HandshakeRepliesCarryTheIdentityAsDigits) {
    struct Case {
        SimIdentity id;
        std::string serial, major, minor;
    } cases[] = {
        {{1234, 2, 15}, "001234", "2", "015"},
        {{999999, 9, 999}, "999999", "9", "999"},
        {{0, 0, 0}, "000000", "0", "000"},
        {{70, 1, 100}, "000070", "1", "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        SimInit(&sim_, records_.get(), c.id, SimFaults{});
        Answer open = Send(&sim_, OpeningFrame());
        EXPECT_EQ(open.action.kind, SimFrame::Opening);
        EXPECT_TRUE(Passes(open.reply));

        Answer ident = Send(&sim_, ContinueFrame());
        // Fatal on a wrong size, because the checks below read at fixed offsets.
        ASSERT_EQ(ident.reply.size(), SIM_IDENT_SIZE);
        EXPECT_TRUE(Passes(ident.reply));
        const char* text = reinterpret_cast<const char*>(ident.reply.data());
        // Serial, major, a point and minor follow each other from offset 6 in 6, 1, 1 and 3
        // characters, padded with zeros: 1234, 2 and 15 give "0012342.015".
        EXPECT_EQ(std::string(text + 6, 6), c.serial);
        EXPECT_EQ(std::string(text + 12, 1), c.major);
        EXPECT_EQ(text[13], '.');
        EXPECT_EQ(std::string(text + 14, 3), c.minor);
        // The host's own parser must also get the numbers back, so that padding such as "000070"
        // is read as 70.
        DeviceIdentity parsed = ParseIdentity(ident.reply.data(), static_cast<int32_t>(ident.reply.size()));
        EXPECT_EQ(parsed.serial, c.id.serial);
        EXPECT_EQ(parsed.fw_major, c.id.fw_major);
    }
}

TEST_F(SimCore, ReadSendsTheAskedSlotsOneAckAtATime) {
    Send(&sim_, OpeningFrame());
    Send(&sim_, ContinueFrame());
    // The request itself is answered with the first record, slot 5; there is no separate
    // acknowledgement of the request.
    Answer a = Send(&sim_, ReadFrame(5, 3));
    for (uint32_t slot = 5; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_EQ(a.reply.size(), FRAME_RECORD_SIZE);
        EXPECT_TRUE(Passes(a.reply));
        ExpectSameRecord(Decode(a.reply), records_->records[slot]);
        // This answer is checked by the next turn of the loop. The one fetched after slot 7 stays
        // in `a` for the checks below the loop.
        a = Send(&sim_, ContinueFrame());
    }
    // The acknowledgement of the last record gets nothing; the run is over,
    // so a further CMD_CONTINUE is a handshake step again.
    EXPECT_TRUE(a.reply.empty());
    EXPECT_FALSE(a.action.hang_up);
    EXPECT_EQ(Send(&sim_, ContinueFrame()).reply.size(), SIM_IDENT_SIZE);
}

TEST_F(SimCore, ReadStopsAtTheEndOfTheRunOrOfTheSlots) {
    // The last slot is 998, so ten records from 996 yield 996, 997 and 998 and then stop. Starting
    // at 999 or at -1 yields nothing, even where the count would reach a valid slot, as with -1
    // and 2.
    struct Case {
        int32_t first, count;
        uint32_t frames;
    } cases[] = {
        {0, 0, 0}, {0, 1, 1}, {996, 10, 3}, {998, 1, 1}, {999, 1, 0}, {-1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "+" << c.count);
        SimInit(&sim_, records_.get(), DEFAULT_ID, SimFaults{});
        uint32_t frames = 0;
        for (Answer a = Send(&sim_, ReadFrame(c.first, c.count)); !a.reply.empty();
             a = Send(&sim_, ContinueFrame())) {
            // Fatal before the record is looked up: it ends a run that never falls silent and
            // keeps first + frames within the expected slots.
            ASSERT_LT(frames, c.frames);
            EXPECT_EQ(NameOf(Decode(a.reply)), NameOf(records_->records[c.first + frames]));
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        // Must hold after the runs without a frame as well: a read that sends nothing may not
        // leave the instrument waiting for an acknowledgement.
        EXPECT_EQ(Send(&sim_, ContinueFrame()).reply.size(), SIM_IDENT_SIZE);
    }
}

TEST_F(SimCore, WriteStoresTheMainFieldsAndKeepsTheItems) {
    struct Case {
        int32_t index;
        uint8_t metal_byte;
        const char* metal_utf8;
    } cases[] = {
        {42, 5, "алюминий AM"},
        {998, 0xFF, "медь"},   // out of range: entry 0
        {0, 3, "медь C"},
    };
    const CableRecord src = SampleRecord();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // A copy, not a reference, since the write changes this slot and the expected record takes
        // from the old one what a write leaves alone.
        const CableRecord before = records_->records[c.index];
        Answer a = Send(&sim_, WriteFrame(c.index, src, c.metal_byte));
        EXPECT_EQ(a.action.kind, SimFrame::WriteRecord);
        EXPECT_TRUE(Passes(a.reply));
        EXPECT_EQ(a.action.stored, c.index);

        const CableRecord& got = records_->records[c.index];
        ExpectSameRecord(got, AsStored(src, Cp(c.metal_utf8), before));

        // Read back, the slot comes as it was stored.
        ExpectSameRecord(Decode(Send(&sim_, ReadFrame(c.index, 1)).reply), got);
        // Acknowledges the one record read back, so the run is over before the next case writes.
        Send(&sim_, ContinueFrame());
    }
}

TEST_F(SimCore, TheKnownRecordTravelsByteForByte) {
    records_->records[5] = KnownRecord();
    Answer read = Send(&sim_, ReadFrame(5, 1));
    // Compared as whole bytes without decoding, so an encoder and a decoder that share the same
    // mistake cannot cancel each other out.
    EXPECT_EQ(read.reply, KnownRecordFrame());
    Send(&sim_, ContinueFrame());

    const CableRecord before = records_->records[300];
    Answer write = Send(&sim_, KnownWriteFrame());
    EXPECT_TRUE(Passes(write.reply));
    ASSERT_EQ(write.action.stored, 300);
    ExpectSameRecord(records_->records[300], AsStored(KnownRecord(), KnownRecord().metal, before));
}

TEST_F(SimCore, WriteBeyondTheHeldRecordsRaisesTheCount) {
    // Refilled with fewer records than there are slots, which leaves free slots to write to beyond
    // the count.
    FillBuiltinCatalogue(records_.get(), 10);
    ASSERT_EQ(records_->count, 10u);
    EXPECT_EQ(Send(&sim_, WriteFrame(4, SampleRecord(), 0)).action.stored, 4);
    EXPECT_EQ(records_->count, 10u);
    EXPECT_EQ(Send(&sim_, WriteFrame(20, SampleRecord(), 0)).action.stored, 20);
    // The count becomes the written index plus one, 20 + 1 = 21, so the slots 10 to 19 skipped by
    // this write are counted too.
    EXPECT_EQ(records_->count, 21u);

    // No slot 999: answered, but nothing is stored.
    Answer a = Send(&sim_, WriteFrame(999, SampleRecord(), 0));
    EXPECT_TRUE(Passes(a.reply));
    EXPECT_EQ(a.action.stored, -1);
    EXPECT_EQ(records_->count, 21u);
}

// --- Faults ---------------------------------------------------------------

// A late reply is held once: the reply to record or write K of the first
// run that reaches K, no other.
TEST_F(SimCore, ALateReplyIsHeldOnceAndOnlyAtItsPosition) {
    SimFaults f;
    f.late_at = 1;
    SimInit(&sim_, records_.get(), DEFAULT_ID, f);
    Send(&sim_, OpeningFrame());
    std::vector<bool> late;
    Answer a = Send(&sim_, ReadFrame(0, 3));
    late.push_back(a.action.late);
    for (int i = 0; i < 2; ++i) {
        a = Send(&sim_, ContinueFrame());
        EXPECT_EQ(a.reply.size(), FRAME_RECORD_SIZE);   // built as usual, only held
        late.push_back(a.action.late);
    }
    // Restarts the positions, so write 1 below would be held as well if the fault were not already
    // used up by record 1.
    Send(&sim_, OpeningFrame());
    for (int i = 0; i < 3; ++i) late.push_back(Send(&sim_, WriteFrame(i, SampleRecord(), 0)).action.late);
    // The first three flags belong to records 0 to 2, the last three to writes 0 to 2.
    EXPECT_EQ(late, (std::vector<bool>{false, true, false, false, false, false}));
}

// Sealed: a short reply that still checks out.
enum class Outcome { Good, Damaged, Short, Silent, HangUp, Sealed };

const char* OutcomeName(Outcome o) {
    // Indexed by the enum's value, so the names must stay in the order of Outcome.
    const char* names[] = {"good", "damaged", "short", "silent", "hang-up", "sealed"};
    return names[static_cast<int>(o)];
}

// Zero can serve as the marker because Classify returns Silent for an empty reply before it looks
// at good_len.
constexpr size_t ANY_LENGTH = 0;

// The outcome of one answer whose good form is `good_len` bytes long
// (ANY_LENGTH: whatever frame the instrument likes).
Outcome Classify(const Answer& a, size_t good_len) {
    // Tested before the reply, so a hang-up that comes with no bytes is not reported as Silent.
    if (a.action.hang_up) return Outcome::HangUp;
    if (a.reply.empty()) return Outcome::Silent;
    // Comes before the sealed test, so a reply of exactly this size is never classed as Sealed. If
    // its check passes it is Good, and a case that wants Short then fails.
    if (a.reply.size() == SIM_SHORT_RECORD_SIZE && good_len == FRAME_RECORD_SIZE)
        return Passes(a.reply) ? Outcome::Good : Outcome::Short;
    if (good_len == FRAME_RECORD_SIZE && a.reply.size() < good_len && Passes(a.reply)) {
        // A sealed reply is consistent in itself: its header announces the shortened size, so
        // neither the checksum nor the length gives it away.
        EXPECT_EQ(AnnouncedFrameSize(a.reply.data(), static_cast<int32_t>(a.reply.size())),
                  static_cast<int32_t>(a.reply.size()));
        return Outcome::Sealed;
    }
    if (good_len != ANY_LENGTH) {
        // Whatever is left must have its full length: Damaged stands for wrong content, not for
        // missing bytes.
        EXPECT_EQ(a.reply.size(), good_len);
    }
    return Passes(a.reply) ? Outcome::Good : Outcome::Damaged;
}

enum class Exchange { Handshake, Read, Write };

constexpr int32_t FIRST_SLOT = 10;   // where the exchanges read and write

// Runs one exchange after an opening frame: the handshake (opening reply,
// identification), a read of outcomes.size() records with an
// acknowledgement after each, or as many writes.  Returns the outcomes.
std::vector<Outcome> RunExchange(Instrument* sim, Exchange ex, size_t steps) {
    std::vector<Outcome> got;
    // The opening frame makes the positions count from 0 again, which lets a caller run the same
    // exchange twice on one instrument.
    Answer open = Send(sim, OpeningFrame());
    if (ex == Exchange::Handshake) {
        got.push_back(Classify(open, ANY_LENGTH));
        got.push_back(Classify(Send(sim, ContinueFrame()), SIM_IDENT_SIZE));
        return got;
    }
    // The identification is sent for and not looked at, so that reads and writes start after a
    // complete handshake.
    Send(sim, ContinueFrame());
    const CableRecord src = SampleRecord();
    for (size_t i = 0; i < steps; ++i) {
        int32_t slot = FIRST_SLOT + static_cast<int32_t>(i);
        if (ex == Exchange::Write) {
            const CableRecord before = sim->records->records[slot];
            Answer a = Send(sim, WriteFrame(slot, src, 0));
            got.push_back(Classify(a, ANY_LENGTH));
            // A damaged reply still means that the record was stored, as the fault lies in the
            // answer. Silence and a hang-up must leave the slot untouched.
            bool stored = got.back() == Outcome::Good || got.back() == Outcome::Damaged;
            EXPECT_EQ(a.action.stored, stored ? slot : -1) << "write " << i;
            if (!stored) {
                ExpectSameRecord(sim->records->records[slot], before);
            }
            sim->records->records[slot] = before;   // the next run writes again
        } else {
            // The first step asks for the whole run and each later one acknowledges the record
            // before it. The last record is left unacknowledged, so the next run's opening frame
            // arrives while this read is still open.
            Answer a = Send(sim, i == 0 ? ReadFrame(FIRST_SLOT, static_cast<int32_t>(steps))
                                        : ContinueFrame());
            got.push_back(Classify(a, FRAME_RECORD_SIZE));
            if (got.back() == Outcome::Good) {
                EXPECT_EQ(NameOf(Decode(a.reply)), NameOf(sim->records->records[slot]));
            }
        }
    }
    return got;
}

// Joins the names into one string, so a failed comparison prints words instead of enum values.
std::string Describe(const std::vector<Outcome>& v) {
    std::string s;
    for (Outcome o : v) s += std::string(OutcomeName(o)) + " ";
    return s;
}

TEST_F(SimCore, FaultsHitTheirPositionInEveryExchange) {
    using O = Outcome;
    // The length of `want` is also the number of steps run, so the hang-up cases end at the
    // hang-up and send nothing after it. Positions start at 0. A fault such as bad_record spoils
    // its own position and the next answer is good again, whereas silent_from lasts to the end of
    // the exchange.
    struct Case {
        const char* name;
        void (*set)(SimFaults*);
        Exchange ex;
        std::vector<Outcome> want;
    } cases[] = {
        {"bad open reply", [](SimFaults* f) { f->bad_open_reply = true; },
         Exchange::Handshake, {O::Damaged, O::Good}},
        {"silent open", [](SimFaults* f) { f->silent_open = true; },
         Exchange::Handshake, {O::Silent, O::Good}},
        {"bad ident reply", [](SimFaults* f) { f->bad_ident_reply = true; },
         Exchange::Handshake, {O::Good, O::Damaged}},
        {"silent ident", [](SimFaults* f) { f->silent_ident = true; },
         Exchange::Handshake, {O::Good, O::Silent}},
        {"bad record 1", [](SimFaults* f) { f->bad_record = 1; },
         Exchange::Read, {O::Good, O::Damaged, O::Good}},
        {"bad record 0", [](SimFaults* f) { f->bad_record = 0; },
         Exchange::Read, {O::Damaged, O::Good, O::Good}},
        {"bad value 1", [](SimFaults* f) { f->bad_value = 1; },
         Exchange::Read, {O::Good, O::Damaged, O::Good}},
        {"short record 2", [](SimFaults* f) { f->short_record = 2; },
         Exchange::Read, {O::Good, O::Good, O::Short}},
        {"sealed record 1, 8 bytes", [](SimFaults* f) { f->sealed_record = 1; f->sealed_len = 8; },
         Exchange::Read, {O::Good, O::Sealed, O::Good}},
        {"silent from record 1", [](SimFaults* f) { f->silent_from = 1; },
         Exchange::Read, {O::Good, O::Silent, O::Silent}},
        {"hang-up at record 1", [](SimFaults* f) { f->hangup_at = 1; },
         Exchange::Read, {O::Good, O::HangUp}},
        {"bad write reply 1", [](SimFaults* f) { f->bad_write_reply = 1; },
         Exchange::Write, {O::Good, O::Damaged, O::Good}},
        {"silent from write 1", [](SimFaults* f) { f->silent_from = 1; },
         Exchange::Write, {O::Good, O::Silent, O::Silent}},
        {"hang-up at write 2", [](SimFaults* f) { f->hangup_at = 2; },
         Exchange::Write, {O::Good, O::Good, O::HangUp}},
        {"no faults: read", [](SimFaults*) {}, Exchange::Read, {O::Good, O::Good, O::Good}},
        {"no faults: write", [](SimFaults*) {}, Exchange::Write, {O::Good, O::Good, O::Good}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimFaults f;
        c.set(&f);
        // Called once per case and not once per run: a fresh instrument for the second run would
        // hide a position that the opening frame fails to reset.
        SimInit(&sim_, records_.get(), DEFAULT_ID, f);
        // Positions count afresh in each exchange: the second run sees the
        // fault at the same place.
        for (int run = 0; run < 2; ++run)
            EXPECT_EQ(Describe(RunExchange(&sim_, c.ex, c.want.size())), Describe(c.want))
                << "run " << run;
    }
}

TEST_F(SimCore, EveryReplyCanMisstateItsLengthWithItsChecksumStillRight) {
    for (int32_t off : {5, -3}) {
        SCOPED_TRACE(off);
        SimFaults f;
        f.length_off = off;
        SimInit(&sim_, records_.get(), DEFAULT_ID, f);
        // A braced list is evaluated from left to right, which this relies on: opening reply,
        // identification, records 0 and 1, then the write's reply.
        const Bytes replies[] = {Send(&sim_, OpeningFrame()).reply, Send(&sim_, ContinueFrame()).reply,
                                 Send(&sim_, ReadFrame(0, 2)).reply, Send(&sim_, ContinueFrame()).reply,
                                 Send(&sim_, WriteFrame(4, SampleRecord(), 1)).reply};
        for (const Bytes& r : replies) {
            ASSERT_FALSE(r.empty());
            EXPECT_TRUE(Passes(r));
            // The 16-bit field wraps: a 1-byte payload less 3 announces 65534.
            const auto payload = static_cast<uint16_t>(static_cast<int32_t>(r.size() - 7) + off);
            // The sum is done in int and does not wrap, so a payload announced as 65534 makes an
            // expected frame size of 65541.
            EXPECT_EQ(AnnouncedFrameSize(r.data(), static_cast<int32_t>(r.size())), 7 + payload);
        }
        // Only the length field is off, so the record itself still decodes. Index 3 is the answer
        // to the acknowledgement, hence record 1.
        ExpectSameRecord(Decode(replies[3]), records_->records[1]);
    }
}

TEST_F(SimCore, AStrayCopyFollowsTheReplyAtItsPositionOnly) {
    // A write's reply is 10 bytes long, so asking for 600 stray bytes yields 10, while 638 fits a
    // record's reply and is granted in full.
    struct Case {
        Exchange ex;
        size_t asked, want;
    } cases[] = {{Exchange::Read, 10, 10}, {Exchange::Read, 638, 638}, {Exchange::Write, 5, 5},
                 {Exchange::Write, 600, 10}};   // never more than the reply itself
    for (const Case& c : cases) {
        SimFaults f;
        f.extra_at = 1;
        f.extra_len = c.asked;
        SimInit(&sim_, records_.get(), DEFAULT_ID, f);
        Send(&sim_, OpeningFrame());
        Send(&sim_, ContinueFrame());
        for (int32_t k = 0; k < 3; ++k) {
            Answer a = c.ex == Exchange::Read
                           ? Send(&sim_, k == 0 ? ReadFrame(0, 3) : ContinueFrame())
                           : Send(&sim_, WriteFrame(k, SampleRecord(), 0));
            EXPECT_EQ(a.action.extra_len, k == 1 ? c.want : 0u) << c.asked << " at " << k;
        }
    }
}

// --- Framing ----------------------------------------------------------------

TEST_F(SimCore, FramesAreFoundBehindGarbageAndAcrossPieces) {
    // The prefixes try the search for a frame's start: one breaks off within a signature, one
    // repeats its first bytes so that the true start overlaps a failed match, and one announces a
    // length that must not be waited for.
    struct Case {
        const char* name;
        Bytes prefix;
    } cases[] = {
        {"none", {}},
        {"noise", {0x41, 0x00, 0xFF, 0x60}},
        {"cut signature", {0x23, 0x23, 0x1B}},
        {"signature start twice", {0x23, 0x23, 0x23}},
        {"header promising too much", {0x23, 0x23, 0x1B, 0xFF, 0x7F, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimInit(&sim_, records_.get(), DEFAULT_ID, SimFaults{});
        Bytes input = c.prefix;
        Bytes open = OpeningFrame();
        input.insert(input.end(), open.begin(), open.end());
        // One byte at a time: nothing happens before the frame is whole.
        SimAction a{};
        // Stops one byte short of the end; the last byte is pushed separately below and must
        // complete the frame.
        for (size_t i = 0; i + 1 < input.size(); ++i) {
            ASSERT_EQ(SimPush(&sim_, &input[i], 1), 1u);
            ASSERT_FALSE(SimNext(&sim_, &a)) << "after byte " << i;
        }
        ASSERT_EQ(SimPush(&sim_, &input.back(), 1), 1u);
        ASSERT_TRUE(SimNext(&sim_, &a));
        EXPECT_EQ(a.kind, SimFrame::Opening);
        // The garbage is counted in `dropped`, 4 bytes for the noise case, and must not appear in
        // the frame reported next to it.
        EXPECT_EQ(a.dropped, c.prefix.size());
        EXPECT_EQ(Bytes(a.frame, a.frame + a.frame_len), open);
        EXPECT_TRUE(Passes(Bytes(a.reply, a.reply + a.reply_len)));
    }
}

TEST_F(SimCore, SeveralFramesInOnePushAreTakenInOrder) {
    Bytes input = OpeningFrame();
    for (const Bytes& f : {ContinueFrame(), ReadFrame(3, 1)}) input.insert(input.end(), f.begin(), f.end());
    ASSERT_EQ(SimPush(&sim_, input.data(), input.size()), input.size());
    const SimFrame want[] = {SimFrame::Opening, SimFrame::Continue, SimFrame::ReadRecords};
    for (SimFrame kind : want) {
        SimAction a{};
        // One call takes one frame. The second frame is answered with the state left by the first,
        // so the order of the actions is that of the bytes.
        ASSERT_TRUE(SimNext(&sim_, &a));
        EXPECT_EQ(a.kind, kind);
        EXPECT_GT(a.reply_len, 0u);
    }
    SimAction a{};
    EXPECT_FALSE(SimNext(&sim_, &a));
}

TEST_F(SimCore, FramesWithABadChecksumChangeNothing) {
    // Leaves a read run open with record 5 sent and not yet acknowledged.
    Send(&sim_, ReadFrame(5, 3));
    const CableRecord before = records_->records[7];
    Bytes bad_ack = ContinueFrame();
    // Flipping a bit of the last byte keeps the length, so the frame is still taken whole and
    // fails on its checksum alone.
    bad_ack.back() ^= 0x01;
    Bytes bad_write = WriteFrame(7, SampleRecord(), 4);
    bad_write.back() ^= 0x80;
    for (const Bytes& f : {bad_ack, bad_write}) {
        Answer a = Send(&sim_, f);
        EXPECT_EQ(a.action.kind, SimFrame::BadChecksum);
        EXPECT_TRUE(a.reply.empty());
        EXPECT_EQ(a.action.stored, -1);
    }
    ExpectSameRecord(records_->records[7], before);
    // The read run goes on where it was.
    EXPECT_EQ(NameOf(Decode(Send(&sim_, ContinueFrame()).reply)), NameOf(records_->records[6]));
}

TEST_F(SimCore, AnIncompleteFrameCanBeDropped) {
    Bytes write = WriteFrame(3, SampleRecord(), 0);
    // Only the start of the write frame, so SimNext has nothing to report and the 50 bytes stay
    // held until they are dropped.
    SimPush(&sim_, write.data(), 50);
    SimAction a{};
    EXPECT_FALSE(SimNext(&sim_, &a));
    EXPECT_EQ(SimDropPartial(&sim_), 50u);
    // The next client's opening frame is not swallowed by the stale start.
    EXPECT_EQ(Send(&sim_, OpeningFrame()).action.kind, SimFrame::Opening);
}

// --- The built-in catalogue ------------------------------------------------

TEST(SimCables, BuiltinRecordsArePlausibleAndDistinct) {
    const auto cat = NewCatalogue();
    FillBuiltinCatalogue(cat.get(), CATALOGUE_SLOTS);
    ASSERT_EQ(cat->count, CATALOGUE_SLOTS);
    std::set<std::string> names;
    for (uint32_t i = 0; i < cat->count; ++i) {
        const CableRecord& r = cat->records[i];
        SCOPED_TRACE(testing::Message() << i << " " << Utf(r.name));
        std::string name = NameOf(r);
        EXPECT_FALSE(name.empty());
        EXPECT_LE(name.size(), NAME_CHARS);
        EXPECT_TRUE(names.insert(name).second) << "duplicate name";
        int metal = MetalIndexExact(r.metal);
        // Looking the index up in the table again shows that the text is exactly one of its
        // entries.
        EXPECT_STREQ(r.metal, MetalTable[metal]);
        // rfind with position 0 can match only at the start, so this asks whether the metal's name
        // begins with the word, whatever grade follows.
        bool aluminium = Utf(r.metal).rfind("алюминий", 0) == 0;
        // Resistance per kilometre times section depends on the metal alone: a copper section of
        // 2.5 needs about 7.0, since 7.0 * 2.5 = 17.5.
        EXPECT_NEAR(r.r_per_km * r.section, aluminium ? 28.0 : 17.5, 0.01);
        // The tolerance is a thousandth of the section, so thin and thick wires are held to the
        // same relative accuracy.
        EXPECT_NEAR(PI * r.diameter * r.diameter / 4, r.section, 1e-3 * r.section);
        EXPECT_GE(r.diameter, DIAMETER_MIN);
        EXPECT_LE(r.diameter, DIAMETER_MAX);
        EXPECT_GE(r.ku, KU_MIN);
        EXPECT_LE(r.ku, KU_MAX);
        EXPECT_GE(r.twist, 1.0f);
        EXPECT_LE(r.twist, 1.0601f);
        EXPECT_GT(r.item_count, 0u);
        // The entry just past the last item must be marked free, so the list can also be ended by
        // its label, and item_count must leave room for that entry.
        EXPECT_EQ(r.items[r.item_count].label_index, LABEL_FREE);
    }
    // The same count gives the same records; slots beyond it are cleared.
    const CableRecord first = cat->records[0];
    FillBuiltinCatalogue(cat.get(), 10);
    EXPECT_EQ(cat->count, 10u);
    ExpectSameRecord(cat->records[0], first);
    // Slot 10 is the first one beyond the new count and held a named record until the refill.
    EXPECT_EQ(NameOf(cat->records[10]), "");
}

}  // namespace

namespace {

// A wrongly stored write is answered as a good one; only its own position
// stores the wrong diameter.
TEST_F(SimCore, WrongWriteStoresALargerDiameterAtItsPositionOnly) {
    SimFaults f;
    f.wrong_write = 1;
    SimInit(&sim_, records_.get(), DEFAULT_ID, f);
    const CableRecord src = SampleRecord();
    for (int run = 0; run < 2; ++run) {   // positions count afresh after an opening frame
        Send(&sim_, OpeningFrame());
        for (int32_t k = 0; k < 3; ++k) {
            Answer a = Send(&sim_, WriteFrame(10 + k, src, 0));
            EXPECT_TRUE(Passes(a.reply));
            // The second run writes over slot 11, which already holds the larger diameter, and
            // must again give the source's value plus 1, not plus 2.
            EXPECT_EQ(records_->records[10 + k].diameter, k == 1 ? src.diameter + 1.0f : src.diameter)
                << "run " << run << " write " << k;
        }
    }
}

}  // namespace

namespace {

// The frame log's times: whole milliseconds from the start, rounded down
// however the nanoseconds of the two moments fall, so that two lines'
// times differ by at most a millisecond from the true gap.
TEST(SimFrameLog, MillisecondsAreRoundedDownFromTheWholeInterval) {
    // The cases across a second catch rounding each moment before subtracting: from 5.9995 s to
    // 6.0004 s that would give 6000 - 5999 = 1, while the real gap of 900000 ns is 0 whole
    // milliseconds. The last case has a nanosecond difference of -999999999, which must borrow a
    // second: 300 s less 1 s leaves 299 s and 1 ns, so 299000.
    struct Case {
        timespec from, at;
        long long ms;
    } const cases[] = {
        {{5, 0}, {5, 0}, 0},
        {{5, 100}, {5, 999999 + 100}, 0},
        {{5, 0}, {5, 1000000}, 1},
        {{5, 999500000}, {6, 400000}, 0},        // 0.9 ms across a second
        {{5, 999500000}, {6, 600000}, 1},        // 1.1 ms across a second
        {{5, 900000000}, {7, 100000000}, 1200},
        {{0, 999999999}, {300, 0}, 299000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.tv_sec << "." << c.from.tv_nsec << " -> " << c.at.tv_sec
                                        << "." << c.at.tv_nsec);
        EXPECT_EQ(MsBetween(c.from, c.at), c.ms);
    }
}

}  // namespace
