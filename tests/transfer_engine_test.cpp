// The transfer engine on its own: a port over a pseudo-terminal whose far
// end is the simulated instrument's core, run in a child process, with
// the replies each case needs.  One row per reply kind and per answer of
// the view; each checks what the sink got, the tally and the end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/transfer_engine.h"
#include "pty.h"
#include "sim/instrument.h"
#include "test_record.h"

namespace {

// What the far end does besides what its faults make of the replies.
struct FarEnd {
    SimFaults faults;
    int32_t replace_at = -1;          // reply K replaced by...
    std::vector<uint8_t> replacement; // ...these bytes
    int32_t garbage_at = -1;          // reply K preceded by bytes that begin no frame
    std::vector<uint8_t> leftover;    // sent ahead of the first reply: an earlier session's
    int32_t cut_at = -1;              // reply K stops for good after...
    size_t cut_after = 0;             // ...this many bytes
    int32_t stall_at = -1;            // reply K pauses after...
    size_t stall_after = 0;           // ...this many bytes...
    int stall_ms = 0;                 // ...for this long
    SimIdentity identity{1234, 2, 15};  // the instrument's own
};

const uint8_t GARBAGE[] = {0x11, 0x22, 0x33};

// The bytes that answer one action of the core, reply number `k`.
std::vector<uint8_t> Answer(const FarEnd& far, const SimAction& a, int32_t k) {
    std::vector<uint8_t> out;
    if (k == far.garbage_at) out.insert(out.end(), GARBAGE, GARBAGE + sizeof GARBAGE);
    if (k == far.replace_at) {
        out.insert(out.end(), far.replacement.begin(), far.replacement.end());
        return out;
    }
    out.insert(out.end(), a.reply, a.reply + a.reply_len);
    out.insert(out.end(), a.reply, a.reply + a.extra_len);
    return out;
}

// Serves the master of `pty` from a child process until it is killed.
pid_t Serve(Pty& pty, const FarEnd& far, CableCatalogue* cat) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    static Instrument sim;
    SimInit(&sim, cat, far.identity, far.faults);
    int32_t k = 0;
    uint8_t buf[512];
    for (;;) {
        ssize_t n = read(pty.master, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(0);
        for (size_t off = 0; off < static_cast<size_t>(n);) {
            off += SimPush(&sim, buf + off, static_cast<size_t>(n) - off);
            SimAction a;
            while (SimNext(&sim, &a)) {
                if (a.hang_up) _exit(0);
                if (a.reply_len == 0) continue;
                if (k == 0 && !far.leftover.empty()) {   // a burst of its own, ahead of the reply
                    if (write(pty.master, far.leftover.data(), far.leftover.size()) < 0) _exit(1);
                    usleep(30000);
                }
                const int32_t reply_no = k++;
                const std::vector<uint8_t> out = Answer(far, a, reply_no);
                size_t first = out.size(), rest = 0;
                if (reply_no == far.cut_at) first = far.cut_after;
                if (reply_no == far.stall_at) first = far.stall_after, rest = out.size() - first;
                if (write(pty.master, out.data(), first) != static_cast<ssize_t>(first)) _exit(1);
                if (rest == 0) continue;
                usleep(static_cast<useconds_t>(far.stall_ms) * 1000);
                if (write(pty.master, out.data() + first, rest) != static_cast<ssize_t>(rest)) _exit(1);
            }
        }
    }
}

// What the view was told, one word and position each, and how it answers.
struct LogView : TransferView {
    std::string told;
    bool go_on_after_damage = false;
    int32_t stop_at = -1;
    uint32_t asked = 0;
    int32_t wrong_count = 0;
    uint8_t wrong_first = 0;
    bool StopNow() override { return static_cast<int32_t>(asked++) == stop_at; }
    void Stray(uint32_t p, int32_t, const Exchange& ex) override {
        told += "stray" + std::to_string(p) + ":" + std::to_string(ex.stray.before) + "+" +
                std::to_string(ex.stray.after) + " ";
    }
    void NoAnswer(uint32_t p, int32_t) override { told += "none" + std::to_string(p) + " "; }
    bool Damaged(uint32_t p, int32_t, const Exchange&, const uint8_t*) override {
        told += "damaged" + std::to_string(p) + " ";
        return go_on_after_damage;
    }
    void WrongReply(uint32_t p, int32_t, const Exchange& ex, const uint8_t* bytes) override {
        told += "wrong" + std::to_string(p) + " ";
        wrong_count = ex.count;
        wrong_first = bytes[0];
    }
    void OutOfStep(uint32_t p, int32_t, const Exchange& ex) override {
        told += "step" + std::to_string(p) + (ex.result == Reply::Cut ? ":cut " : ":stray ");
    }
    void Progress(uint32_t p) override { told += std::to_string(p) + " "; }
};

struct NameSink : RecordSink {
    std::vector<std::string> names;
    bool Take(uint32_t, const CableRecord& r) override {
        names.push_back(r.name);
        return true;
    }
};

// Writes records 1..count from `cat`, skipping position `skip`.
struct CatalogueSource : RecordSource {
    const CableCatalogue* cat;
    uint32_t count;
    int32_t skip;
    SourceItem Next(uint32_t p, WriteItem* item) override {
        if (p >= count) return SourceItem::End;
        if (static_cast<int32_t>(p) == skip) return SourceItem::Skip;
        *item = WriteItem{static_cast<int32_t>(p) + 1, &cat->records[p], 0};
        return SourceItem::Write;
    }
};

struct Row {
    const char* name;
    FarEnd far;
    std::string told;            // what the view was told
    TransferEnd end;
    uint32_t taken, answered, confirmed, damaged;
    int32_t pending;
    size_t stored;               // records the sink got (a write: slots the instrument stored)
    int32_t wrong_count = 0;     // size of the wrong reply, when one came
    bool go_on = false;          // the view goes on after a damaged reply
    int32_t stop_at = -1;        // the view asks to stop before this position
};

FarEnd Faults(void (*set)(SimFaults*)) {
    FarEnd f;
    set(&f.faults);
    return f;
}

// Reply `k` stops after `after` bytes and never goes on.
FarEnd CutAt(int32_t k, size_t after) {
    FarEnd f;
    f.cut_at = k;
    f.cut_after = after;
    return f;
}

// Reply `k` pauses for `ms` after `after` bytes, longer than a read attempt.
FarEnd StallAt(int32_t k, size_t after, int ms) {
    FarEnd f;
    f.stall_at = k;
    f.stall_after = after;
    f.stall_ms = ms;
    return f;
}

std::vector<uint8_t> IdentityReply(const char* digits = nullptr) {
    std::vector<uint8_t> frame(FRAME_IDENT_SIZE);
    BuildIdentityReply(frame.data(), 1234, 2, 15);
    if (digits) {
        std::memcpy(frame.data() + ID_SERIAL, digits, ID_SERIAL_DIGITS);
        SealFrame(frame.data(), PayloadLength(FRAME_IDENT_SIZE));
    }
    return frame;
}

std::vector<uint8_t> LeftoverRecord(const CableCatalogue& cat) {
    std::vector<uint8_t> frame(FRAME_RECORD_SIZE);
    BuildRecordFrame(frame.data(), cat.records[7]);
    return frame;
}

std::vector<uint8_t> LeftoverWriteReply() {
    std::vector<uint8_t> frame(FRAME_WRITE_REPLY_SIZE);
    BuildWriteReply(frame.data(), 6);
    return frame;
}

// Runs `row` as a read (`write` false) or a write of four records.
void RunRow(const Row& row, bool write) {
    SCOPED_TRACE(row.name);
    auto cat = NewCatalogue();
    FillBuiltinCatalogue(cat.get(), 10);
    auto held = NewCatalogue();   // the instrument's own list, which a write changes
    FillBuiltinCatalogue(held.get(), 10);
    for (uint32_t i = 0; i < 4; ++i) cat->records[i].diameter += 1;   // what a write sends
    Pty pty;
    TTY port;
    port.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_CLI);
    FarEnd far = row.far;
    if (far.leftover.size() == 1) far.leftover = write ? LeftoverRecord(*cat) : LeftoverWriteReply();
    const pid_t child = Serve(pty, far, held.get());
    static uint8_t send[TTY_READ_SIZE], reply[TTY_READ_SIZE];
    LogView view;
    view.go_on_after_damage = row.go_on;
    view.stop_at = row.stop_at;
    NameSink sink;
    TransferTally t;
    if (write) {
        CatalogueSource source{};
        source.cat = cat.get();
        source.count = 4;
        source.skip = -1;
        WriteRecords(TransferPort{port, send, reply}, 4, source, view, &t);
    } else {
        ReadRecords(TransferPort{port, send, reply}, 1, 4, sink, view, &t);
    }
    port.Disconnect();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(view.told, row.told);
    EXPECT_EQ(static_cast<int>(t.end), static_cast<int>(row.end));
    EXPECT_EQ(t.taken, row.taken);
    EXPECT_EQ(t.answered, row.answered);
    EXPECT_EQ(t.confirmed, row.confirmed);
    EXPECT_EQ(t.damaged, row.damaged);
    EXPECT_EQ(t.pending, row.pending);
    EXPECT_EQ(view.wrong_count, row.wrong_count);
    if (row.wrong_count > 0) {
        EXPECT_EQ(view.wrong_first, FRAME_SIGNATURE[0]);   // the reply's own bytes
    }
    if (!write) {
        ASSERT_EQ(sink.names.size(), row.stored);
        for (size_t i = 0; i < sink.names.size(); ++i) EXPECT_STREQ(sink.names[i].c_str(), held->records[i].name);
    }
}

TEST(TransferEngine, ReadTakesOnlyWholeRecordFramesAndTellsTheViewWhatCame) {
    FarEnd leftover;
    leftover.leftover = {0};   // filled by RunRow with a reply of the other transfer
    FarEnd ident;
    ident.replace_at = 2;
    ident.replacement = IdentityReply();
    FarEnd garbage;
    garbage.garbage_at = 1;
    FarEnd noise;
    noise.replace_at = 2;
    noise.replacement.assign(GARBAGE, GARBAGE + sizeof GARBAGE);
    const Row rows[] = {
        {"all good", {}, "0 1 2 3 ", TransferEnd::Done, 4, 4, 4, 0, -1, 4},
        {"no answer from record 3", Faults([](SimFaults* f) { f->silent_from = 2; }), "0 1 none2 ",
         TransferEnd::NoAnswer, 2, 2, 2, 0, 3, 2},
        {"damaged record 2, view stops", Faults([](SimFaults* f) { f->bad_record = 1; }), "0 damaged1 ",
         TransferEnd::Damaged, 1, 2, 1, 1, -1, 1},
        {"damaged record 2, view goes on", Faults([](SimFaults* f) { f->bad_record = 1; }),
         "0 damaged1 1 2 3 ", TransferEnd::Done, 4, 4, 3, 1, -1, 4, 0, true},
        {"short frame that checks out", Faults([](SimFaults* f) {
             f->sealed_record = 1;
             f->sealed_len = 8;
         }),
         "0 wrong1 ", TransferEnd::WrongReply, 1, 2, 1, 0, 2, 1, 8},
        {"a frame of another kind", ident, "0 1 wrong2 ", TransferEnd::WrongReply, 2, 3, 2, 0, 3, 2,
         static_cast<int32_t>(FRAME_IDENT_SIZE)},
        // Bytes that belong to no frame leave the read out of step: the
        // record that came with them is not taken.
        {"stray bytes before a record", garbage, "0 stray1:3+0 step1:stray ", TransferEnd::OutOfStep, 1, 2, 1, 0,
         2, 1},
        {"bytes that begin no frame, then silence", noise, "0 1 stray2:3+0 none2 ", TransferEnd::NoAnswer, 2, 2,
         2, 0, 3, 2},
        // A frame is a frame by its bytes, not by when they come: a long
        // pause inside one is waited out; one that never ends stops the read
        // before anything is acknowledged.
        {"a record that pauses 400 ms inside", StallAt(1, 300, 400), "0 1 2 3 ", TransferEnd::Done, 4, 4, 4, 0,
         -1, 4},
        {"a record cut by a line that stays quiet", CutAt(1, 300), "0 step1:cut ", TransferEnd::OutOfStep, 1, 2,
         1, 0, 2, 1},
        {"a leftover reply still arriving at the start", leftover, "wrong0 ", TransferEnd::WrongReply, 0, 1,
         0, 0, 1, 0, static_cast<int32_t>(FRAME_WRITE_REPLY_SIZE)},
        {"the view stops before record 3", {}, "0 1 ", TransferEnd::Stopped, 2, 2, 2, 0, -1, 2, 0, false, 2},
    };
    for (const Row& row : rows) RunRow(row, false);
}

TEST(TransferEngine, WriteTakesAnyReplyButARecordFrameAsAConfirmation) {
    FarEnd leftover;
    leftover.leftover = {0};
    FarEnd garbage;
    garbage.garbage_at = 1;
    const Row rows[] = {
        {"all good", {}, "0 1 2 3 ", TransferEnd::Done, 4, 4, 4, 0, -1, 0},
        {"no answer from write 3", Faults([](SimFaults* f) { f->silent_from = 2; }), "0 1 none2 ",
         TransferEnd::NoAnswer, 2, 2, 2, 0, 3, 0},
        {"damaged reply to write 2, view stops", Faults([](SimFaults* f) { f->bad_write_reply = 1; }),
         "0 damaged1 ", TransferEnd::Damaged, 1, 2, 1, 1, -1, 0},
        {"damaged reply to write 2, view goes on", Faults([](SimFaults* f) { f->bad_write_reply = 1; }),
         "0 damaged1 1 2 3 ", TransferEnd::Done, 4, 4, 3, 1, -1, 0, 0, true},
        {"stray bytes before a reply", garbage, "0 stray1:3+0 1 2 3 ", TransferEnd::Done, 4, 4, 4, 0, -1, 0},
        {"stray bytes after a reply", Faults([](SimFaults* f) {
             f->extra_at = 2;
             f->extra_len = 5;
         }),
         "0 1 stray2:0+5 2 3 ", TransferEnd::Done, 4, 4, 4, 0, -1, 0},
        // The next write goes only once the last one's reply came whole.
        {"a reply that pauses 400 ms inside", StallAt(1, 4, 400), "0 1 2 3 ", TransferEnd::Done, 4, 4, 4, 0,
         -1, 0},
        {"a reply cut by a line that stays quiet", CutAt(1, 4), "0 step1:cut ", TransferEnd::OutOfStep, 1, 2, 1,
         0, 2, 0},
        {"a leftover record frame still arriving at the start", leftover, "wrong0 ", TransferEnd::WrongReply,
         0, 1, 0, 0, 1, 0, static_cast<int32_t>(FRAME_RECORD_SIZE)},
        {"the view stops before write 2", {}, "0 ", TransferEnd::Stopped, 1, 1, 1, 0, -1, 0, 0, false, 1},
    };
    for (const Row& row : rows) RunRow(row, true);
}

// A skipped position is taken without a frame; the end of the source ends
// the write as done.
TEST(TransferEngine, SkippedPositionsSendNothing) {
    auto cat = NewCatalogue();
    FillBuiltinCatalogue(cat.get(), 10);
    Pty pty;
    TTY port;
    port.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_CLI);
    const pid_t child = Serve(pty, FarEnd{}, cat.get());
    static uint8_t send[TTY_READ_SIZE], reply[TTY_READ_SIZE];
    LogView view;
    CatalogueSource source{};
    source.cat = cat.get();
    source.count = 3;
    source.skip = 1;
    TransferTally t;
    WriteRecords(TransferPort{port, send, reply}, 5, source, view, &t);
    port.Disconnect();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(view.told, "0 2 ");
    EXPECT_EQ(t.end, TransferEnd::Done);
    EXPECT_EQ(t.taken, 3u);
    EXPECT_EQ(t.confirmed, 2u);
}

// The handshake on a line an earlier session may have left busy: what
// arrives before the opening frame is thrown away; a reply that is not the
// one asked for fails the handshake like a damaged one, never an identity.
TEST(Handshake, TakesOnlyItsOwnRepliesOnASettledLine) {
    auto cat = NewCatalogue();
    FillBuiltinCatalogue(cat.get(), 10);
    FarEnd record_for_opening;   // the rest of a read in place of the opening reply
    record_for_opening.replace_at = 0;
    record_for_opening.replacement = LeftoverRecord(*cat);
    FarEnd opening_for_ident;    // one reply behind: the opening reply as the identity
    opening_for_ident.replace_at = 1;
    {
        uint8_t open[FRAME_OPENING_SIZE + 1];
        open[FRAME_PAYLOAD_AT] = 0;
        opening_for_ident.replacement.assign(open, open + SealFrame(open, 1));
    }
    FarEnd record_for_ident;
    record_for_ident.replace_at = 1;
    record_for_ident.replacement = LeftoverRecord(*cat);
    FarEnd letters;              // no digits where the serial number is read
    letters.replace_at = 1;
    letters.replacement = IdentityReply("12A456");
    FarEnd leftover;             // a record frame still arriving when the port opens
    leftover.leftover = LeftoverRecord(*cat);
    FarEnd every_digit;          // each of 0..9 once in the identity
    every_digit.identity = {456789, 0, 123};
    FarEnd nines;
    nines.identity = {1994, 9, 199};
    struct Case {
        const char* name;
        FarEnd far;
        bool leftover_ahead;     // sent as soon as the port is open, before any frame
        int result;
        Reply failed;
        int32_t discarded;
    } const cases[] = {
        {"plain", {}, false, 0, Reply::Ok, 0},
        {"a record frame for the opening reply", record_for_opening, false, 1, Reply::Unexpected, 0},
        {"the opening reply for the identity", opening_for_ident, false, 2, Reply::Unexpected, 0},
        {"a record frame for the identity", record_for_ident, false, 2, Reply::Unexpected, 0},
        {"letters among the serial digits", letters, false, 2, Reply::Unexpected, 0},
        {"a leftover record frame", leftover, true, 0, Reply::Ok, static_cast<int32_t>(FRAME_RECORD_SIZE)},
        {"every digit in the identity", every_digit, false, 0, Reply::Ok, 0},
        {"nines in the serial number and the firmware", nines, false, 0, Reply::Ok, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        TTY port;
        port.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_CLI);
        FarEnd far = c.far;
        if (c.leftover_ahead) {
            ASSERT_EQ(write(pty.master, far.leftover.data(), far.leftover.size()),
                      static_cast<ssize_t>(far.leftover.size()));
            far.leftover.clear();
        }
        const pid_t child = Serve(pty, far, cat.get());
        static uint8_t send[TTY_READ_SIZE], reply[TTY_READ_SIZE];
        DeviceIdentity id{0, 0, 0};
        HandshakeSteps hs;
        EXPECT_EQ(Handshake(port, send, reply, &id, &hs), c.result);
        port.Disconnect();
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        EXPECT_EQ(hs.settle.discarded, c.discarded);
        EXPECT_FALSE(hs.settle.busy);
        if (c.result != 0) {
            EXPECT_EQ(static_cast<int>(hs.steps[c.result - 1].result), static_cast<int>(c.failed));
            EXPECT_EQ(id.serial, 0u);
        } else {
            EXPECT_EQ(id.serial, c.far.identity.serial);
            EXPECT_EQ(id.fw_major, c.far.identity.fw_major);
            EXPECT_EQ(id.fw_minor, c.far.identity.fw_minor);
        }
    }
}

// The readings SettleLine takes of its clock, the steady clock noted.
std::vector<std::chrono::steady_clock::time_point> SettleReadings;
std::chrono::steady_clock::time_point NotedSteadyClock() {
    SettleReadings.push_back(std::chrono::steady_clock::now());
    return SettleReadings.back();
}

// A line that keeps talking never gets the opening frame: the handshake
// gives up at the first reading of its own clock at or past
// TTY_SETTLE_LIMIT_MS, having sent nothing.  The limit is checked against
// the readings the settle itself took, so that a slow machine, where the
// last wait may end late, still passes.
TEST(Handshake, ALineThatNeverGoesQuietIsBusy) {
    Pty pty;
    TTY port;
    port.Connect(pty.slave.c_str(), 115200, TTY_QUEUE_CLI);
    const pid_t talker = fork();
    if (talker == 0) {
        const uint8_t byte = 0x55;
        for (int i = 0; i < 300; ++i) {
            if (write(pty.master, &byte, 1) != 1) _exit(1);
            usleep(10000);
        }
        _exit(0);
    }
    static uint8_t send[TTY_READ_SIZE], reply[TTY_READ_SIZE];
    DeviceIdentity id{0, 0, 0};
    HandshakeSteps hs;
    SettleReadings.clear();
    const auto steady = SettleClock;
    SettleClock = NotedSteadyClock;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Handshake(port, send, reply, &id, &hs), HANDSHAKE_BUSY);
    const auto took = std::chrono::steady_clock::now() - start;
    SettleClock = steady;
    EXPECT_TRUE(hs.settle.busy);
    EXPECT_GE(took, std::chrono::milliseconds(TTY_SETTLE_LIMIT_MS));
    kill(talker, SIGKILL);
    waitpid(talker, nullptr, 0);
    // The settle's readings in ms after its first: it stopped at the first
    // at or past the limit.
    ASSERT_GE(SettleReadings.size(), 2u);
    const auto ms_at = [](size_t i) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(SettleReadings[i] - SettleReadings[0]).count();
    };
    const size_t last = SettleReadings.size() - 1;
    EXPECT_GE(ms_at(last), TTY_SETTLE_LIMIT_MS);
    EXPECT_LT(ms_at(last - 1), TTY_SETTLE_LIMIT_MS);
    // Each reading after the first follows a read of at least one byte.
    EXPECT_GE(hs.settle.discarded, static_cast<int32_t>(last));
    // Nothing reached the far end: no opening frame on a busy line.
    int sent = -1;
    ASSERT_EQ(ioctl(pty.master, FIONREAD, &sent), 0);
    EXPECT_EQ(sent, 0);
    port.Disconnect();
}

}  // namespace
