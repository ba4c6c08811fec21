// The protocol trace's readings and lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/transfer_engine.h"
#include "devlink/trace.h"
#include "sim/instrument.h"
#include "test_record.h"

namespace {

// Checks how protocol frames turn into trace text, with frames made by the program's own builders
// and then damaged, shortened or read in the other direction. The first test compares the reading
// alone; the other two cover the whole tab-separated line and what survives when its buffer is too
// small.
std::string Reading(const std::vector<uint8_t>& f, TraceDir dir) {
    char out[96];
    FrameReading(f.data(), f.size(), dir, out, sizeof out);
    return out;
}

// Copies the frame out, because the cases share one buffer that the next builder overwrites.
std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) { return std::vector<uint8_t>(p, p + n); }

TEST(Trace, EachFrameHasItsReading) {
    uint8_t b[FRAME_RECORD_SIZE];
    CableRecord r = KnownRecord();
    struct Case {
        std::vector<uint8_t> frame;
        TraceDir dir;
        const char* reading;
    };
    std::vector<Case> cases;
    const TraceDir out = TraceDir::ToInstrument, in = TraceDir::FromInstrument;
    cases.push_back({Bytes(b, BuildOpeningFrame(b)), out, "opening frame"});
    cases.push_back({Bytes(b, BuildContinueFrame(b)), out, "continue"});
    cases.push_back({Bytes(b, BuildReadRequest(b, 1, 20)), out, "read request num 1 count 20"});
    cases.push_back({Bytes(b, BuildReadRequest(b, 999, 1)), out, "read request num 999 count 1"});
    cases.push_back({Bytes(b, BuildWriteFrame(b, 4, r, 0)), out, "write record index 4"});
    cases.push_back({Bytes(b, BuildWriteFrame(b, 998, r, 0)), out, "write record index 998"});
    // Overwrites the command byte of the write frame left in the buffer; sealing with payload
    // length 1 then gives a short frame whose checksum holds, so only the command is unknown.
    b[6] = 0x07;
    cases.push_back({Bytes(b, SealFrame(b, 1)), out, "command 0x07"});
    // The last byte is the checksum, so flipping one bit there spoils it and leaves the kind of
    // frame readable.
    std::vector<uint8_t> damaged = Bytes(b, BuildContinueFrame(b));
    damaged.back() ^= 1;
    cases.push_back({damaged, out, "continue, checksum bad"});
    cases.push_back({Bytes(b, BuildRecordFrame(b, r)), in, "record frame, checksum ok"});
    // The buffer still holds the record frame built for the case before.
    std::vector<uint8_t> bad_record = Bytes(b, FRAME_RECORD_SIZE);
    bad_record.back() ^= SIM_CHECKSUM_DAMAGE;
    cases.push_back({bad_record, in, "record frame, checksum bad"});
    cases.push_back({Bytes(b, BuildOpeningFrame(b)), in, "reply, checksum ok"});
    cases.push_back({{}, in, "no reply"});
    cases.push_back({{0x41, 0x42, 0x43}, in, "not a frame"});
    cases.push_back({{0x23, 0x23, 0x1B, 0xFF, 0x00, 0x05, 0x01}, out, "not a frame"});   // cut short
    for (const Case& c : cases) EXPECT_EQ(Reading(c.frame, c.dir), c.reading);
}

TEST(Trace, LineHoldsTimeDirectionLengthHexAndReading) {
    uint8_t b[16];
    const size_t n = BuildReadRequest(b, 1, 5);
    char line[TRACE_LINE_MAX];
    FormatTraceLine(line, sizeof line, 1234, TraceDir::ToInstrument, b, n);
    // Record number 1 travels as index 00 00, and 6B is the low byte of the sum 0x16B of the
    // eleven bytes before it.
    EXPECT_STREQ(line, "1234\tPC->\t12\t23 23 1B FF 00 05 01 00 00 00 05 6B\tread request num 1 count 5");
    FormatTraceLine(line, sizeof line, 0, TraceDir::FromInstrument, b, 0);
    EXPECT_STREQ(line, "0\tPC<-\t0\t-\tno reply");
}

TEST(Trace, LineIsCutToItsBufferAndKeepsTheReading) {
    uint8_t b[FRAME_RECORD_SIZE];
    const size_t n = BuildRecordFrame(b, KnownRecord());
    // The frame's 638 bytes need 1913 characters of hex, so every size here forces a cut; size 1
    // has room for the terminating zero alone.
    for (size_t size : {size_t{1}, size_t{10}, size_t{60}, size_t{200}}) {
        std::vector<char> line(size + 8, 'X');
        size_t len = FormatTraceLine(line.data(), size, 7, TraceDir::FromInstrument, b, n);
        EXPECT_LT(len, size);
        EXPECT_EQ(std::strlen(line.data()), len);
        EXPECT_EQ(line[size], 'X');   // nothing past the buffer
        // The tab and reading take 26 characters, which fit in 60 beside the 11 of the leading
        // fields; in 10 they cannot.
        if (size >= 60) {
            EXPECT_NE(std::string(line.data()).find("\trecord frame, checksum ok"), std::string::npos);
        }
    }
}

}  // namespace
