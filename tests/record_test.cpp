// Record tables and the record frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/record_frame.h"
#include "test_record.h"
#include "test_util.h"

namespace {

// Checks the record frames against known bytes and against each other. Decode leaves its check
// result in last_check, so a test reads it after the Decode call it belongs to and before the next
// one. RoundTripRecords feeds two tests: one encodes and decodes the full record frame, the other
// parses a write frame over an older record, as the instrument stores it. The remaining tests
// cover the metal and label tables, the read request and the forcing of numbers into a range.
ReplyCheck last_check;

TEST(Metal, IndexToText) {
    struct Case {
        int index;
        const char* utf8;
    } cases[] = {{0, "медь"},     {3, "медь C"}, {4, "алюминий"}, {6, "алюминий AT"},
                 {7, "медь"},     {127, "медь"}, {255, "медь"},    {-1, "медь"}};
    // The cast turns 255 into -1, so a negative index is tried as well as the too large 7 and 127;
    // they all fall back to the text of entry 0.
    for (const Case& c : cases)
        EXPECT_EQ(Utf(MetalText(static_cast<int8_t>(c.index))), c.utf8) << c.index;
}

TEST(Metal, TextToIndex) {
    struct Case {
        const char* utf8;
        // For an unknown text the exact search gives 0, the same answer as for "медь" itself; only
        // the prefix search tells it apart, with -1.
        int exact, prefix;
    } cases[] = {
        {"алюминий AM", 5, 5}, {"алюминий AT", 6, 6}, {"медь", 0, 0},
        {"", 0, 0},            // an empty text finds entry 0 when sending
        {"Алюминий AT", 0, -1},  // case matters
        {"алюм", 0, 4},        // a beginning finds the first entry with it
        {"латунь", 0, -1},
    };
    for (const Case& c : cases) {
        std::string cp = Cp(c.utf8);
        EXPECT_EQ(MetalIndexExact(cp.c_str()), c.exact) << c.utf8;
        EXPECT_EQ(MetalIndexPrefix(cp.c_str()), c.prefix) << c.utf8;
    }
}

TEST(Labels, TheWholeTable) {
    const char* const want[19] = {"Lm_S:",  "Lm_R:",   "Lm_AWG:", "S_Lm:",  "R_Lm:",
                                  "AWG_Lm:", "R1_Lm:", "R2_Lm:",  "Lf_S:",  "Lf_R:",
                                  "Lf_AWG:", "S_Lf:",  "R_Lf:",   "AWG_Lf:", "R1_Lf:",
                                  "R2_Lf:", "R_Lm_GOST:", "R_Lf_GOST", "Free:"};
    char scratch[8];
    for (uint8_t i = 0; i < 19; ++i) EXPECT_STREQ(LabelText(i, scratch), want[i]) << int{i};
    EXPECT_STREQ(LabelText(19, scratch), "?19");
    EXPECT_STREQ(LabelText(255, scratch), "?255");
}

CableRecord Decode(const std::vector<uint8_t>& f, size_t n) {
    CableRecord r;
    // The record starts as junk, so a field the decoder leaves alone shows up as wrong instead of
    // passing for a decoded zero.
    std::memset(&r, 0x55, sizeof r);
    // The length is given apart from the vector, so a test can pass off a full frame as one cut
    // short after n bytes.
    last_check = DecodeRecordFrame(f.data(), static_cast<int32_t>(n), &r);
    return r;
}

TEST(RecordFrame, DecodesEveryFieldFromItsOffset) {
    std::vector<uint8_t> f = KnownRecordFrame();
    CableRecord r = Decode(f, f.size());
    EXPECT_TRUE(last_check.ok);
    // Byte 637 of the known frame is its sum: the decoder must both work it out from the other
    // bytes and report it as received.
    EXPECT_EQ(last_check.computed, f[637]);
    EXPECT_EQ(last_check.received, f[637]);
    ExpectSameRecord(r, KnownRecord());
}

TEST(RecordFrame, OddInputsDecodeSafely) {
    // Metal bytes 09 and FF give entry 0.
    for (uint8_t metal : {uint8_t{0x09}, uint8_t{0xFF}}) {
        std::vector<uint8_t> f = KnownRecordFrame();
        f[131] = metal;
        EXPECT_EQ(Utf(Decode(f, f.size()).metal), "медь") << int{metal};
    }
    // Blanks that pad a name are kept.
    std::vector<uint8_t> f = KnownRecordFrame();
    // The zero byte ends the name after its two blanks; what is left of the old name behind it
    // must not show.
    std::memcpy(&f[6], "x  \0", 4);
    EXPECT_EQ(std::string(Decode(f, f.size()).name), "x  ");
    // A name field without a zero byte is cut to 100 characters.
    std::memset(&f[6], 'N', 101);
    EXPECT_EQ(std::string(Decode(f, f.size()).name), std::string(100, 'N'));
    // A short frame: fields beyond the bytes received are zero, and the
    // check fails (the last received byte is not the sum).
    f = KnownRecordFrame();
    // The name field starts at byte 6 and takes 101 bytes, so 107 bytes end exactly with it. The
    // metal byte at 131 is already beyond them, counts as zero and so gives entry 0.
    CableRecord r = Decode(f, 107);
    EXPECT_FALSE(last_check.ok);
    EXPECT_EQ(Utf(r.name), "КВВГ 7");
    EXPECT_EQ(r.diameter, 0.0f);
    EXPECT_EQ(r.item_count, 0);
    EXPECT_EQ(Utf(r.metal), "медь");
}

TEST(WriteFrame, EveryByteInPlace) {
    uint8_t f[140];
    ASSERT_EQ(BuildWriteFrame(f, 300, KnownRecord(), 5), 140u);
    EXPECT_EQ(std::vector<uint8_t>(f, f + 140), KnownWriteFrame());
    // Slot 0 goes to index 00 00; a 100-character name goes unchanged.
    CableRecord r = KnownRecord();
    std::memset(r.name, 'Z', 100);
    r.name[100] = 0;
    BuildWriteFrame(f, 0, r, 0);
    EXPECT_EQ(f[7], 0);
    EXPECT_EQ(f[8], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f + 9)), std::string(100, 'Z'));
    // Fields lie three bytes later here than in the record frame: the name at 9 instead of 6, the
    // metal at 134 instead of 131. This is the metal 0 passed above.
    EXPECT_EQ(f[134], 0);
}

// Records that reach every part of both frames: every metal, labels and
// values in every item, an empty name, a 100-character one, blanks at
// both ends, negative and tiny numbers.
std::vector<CableRecord> RoundTripRecords() {
    std::vector<CableRecord> records = {KnownRecord(), TestRecord(""), TestRecord("  два  ")};
    CableRecord wide = TestRecord("");
    std::memset(wide.name, 'W', NAME_CHARS);
    wide.name[NAME_CHARS] = 0;
    records.push_back(wide);
    for (size_t m = 0; m < METAL_COUNT; ++m) {
        CableRecord r = TestRecord("металл " + std::to_string(m));
        CopyText(r.metal, sizeof r.metal, MetalTable[m]);
        SetParams(&r, {-1.0f, 1e-7f, 3.5e6f, 0.0f, -0.0175f, 123.25f}, 0.5f * m);
        // The count is only m while every item gets a label and a value, so the records also hold
        // items past their count.
        r.item_count = static_cast<uint8_t>(m);
        // The remainder keeps labels within the 19 known ones: k + m = 20 gives label 1. The value
        // is worked out in float, so it can go below zero: k = 1 and m = 2 give -1.75.
        for (size_t k = 0; k < ITEM_COUNT; ++k)
            r.items[k] = {static_cast<uint8_t>((k + m) % 19), 0.25f * k - m};
        records.push_back(r);
    }
    return records;
}

TEST(RecordFrame, EncodeThenDecodeGivesTheRecordBack) {
    for (const CableRecord& sent : RoundTripRecords()) {
        SCOPED_TRACE(Utf(sent.name));
        uint8_t f[FRAME_RECORD_SIZE];
        const size_t len = BuildRecordFrame(f, sent);
        ASSERT_EQ(len, FRAME_RECORD_SIZE);
        CableRecord got;
        std::memset(&got, 0x5A, sizeof got);
        EXPECT_TRUE(DecodeRecordFrame(f, static_cast<int32_t>(len), &got).ok);
        ExpectSameRecord(got, sent);
    }
}

TEST(WriteFrame, EncodeThenParseStoresTheMainFields) {
    int32_t index = 0;
    for (const CableRecord& sent : RoundTripRecords()) {
        SCOPED_TRACE(Utf(sent.name));
        uint8_t f[FRAME_WRITE_SIZE];
        const int metal = MetalIndexExact(sent.metal);
        ASSERT_GE(metal, 0);
        const size_t len = BuildWriteFrame(f, index, sent, static_cast<uint8_t>(metal));
        ASSERT_EQ(len, FRAME_WRITE_SIZE);
        EXPECT_EQ(f[len - 1], SumOf(std::vector<uint8_t>(f, f + len), len - 1));
        EXPECT_TRUE(IsWriteFrame(f, len));
        EXPECT_EQ(WriteFrameIndex(f), index);
        // ParseWriteFrame fills the record in place. Starting from a different one shows which
        // fields the short frame replaces and which keep their old values.
        const CableRecord before = TestRecord("прежняя");
        CableRecord got = before;
        ParseWriteFrame(f, &got);
        ExpectSameRecord(got, AsStored(sent, sent.metal, before));
        // Steps of 111 soon need both index bytes: the fourth record already goes to 333.
        index += 111;
    }
}

TEST(WriteFrame, AsWrittenIsWhatTheInstrumentStores) {
    const CableRecord sent = KnownRecord();
    EXPECT_NO_FATAL_FAILURE(ExpectSameRecord(AsWritten(sent, 5), AsStored(sent, sent.metal, sent)));
    // The metal is the table text of the byte sent, whatever the text.
    CableRecord typed = sent;
    CopyText(typed.metal, sizeof typed.metal, Cp("алюм").c_str());
    EXPECT_STREQ(AsWritten(typed, 4).metal, MetalTable[4]);
}

TEST(ReadRequest, EncodeThenParseGivesTheIndexAndCount) {
    struct Case {
        int32_t first, count;      // as the caller asks: 1-based
        uint16_t index, counted;   // as the instrument reads them
    };
    // Only the first number is shifted: 300 goes out as 299, while its count stays 5. Values above
    // 255 make both fields use two bytes.
    const Case cases[] = {{1, 1, 0, 1}, {1, 999, 0, 999}, {300, 5, 299, 5}, {999, 1, 998, 1}};
    for (const Case& c : cases) {
        uint8_t f[FRAME_READ_REQUEST_SIZE];
        const size_t len = BuildReadRequest(f, c.first, c.count);
        ASSERT_EQ(len, FRAME_READ_REQUEST_SIZE);
        EXPECT_TRUE(IsReadRequest(f, len));
        EXPECT_FALSE(IsWriteFrame(f, len));
        const ReadRequest rq = ParseReadRequest(f);
        EXPECT_EQ(rq.first, c.index) << c.first;
        EXPECT_EQ(rq.count, c.counted) << c.first;
    }
}

TEST(Params, ForceIntoRange) {
    // A bound whose first member is false sets no limit, and its zeros are ignored: -5 with none
    // below it stays -5.
    const ParamBound lo{true, 1.0, 1.0f}, hi{true, 2.0, 2.0f}, none{false, 0, 0};
    struct Case {
        float in;
        // These are references, so the bounds above must outlive the table.
        const ParamBound &lo, &hi;
        Forced verdict;
        float out;
    } cases[] = {
        {1.5f, lo, hi, Forced::Kept, 1.5f},
        {2.0f, lo, hi, Forced::Kept, 2.0f},   // at each bound exactly
        {1.0f, lo, hi, Forced::Kept, 1.0f},
        {3.0f, lo, hi, Forced::ToBound, 2.0f},
        {0.0f, lo, hi, Forced::ToBound, 1.0f},
        {NAN, lo, hi, Forced::ToBound, 1.0f},
        {INFINITY, lo, hi, Forced::ToBound, 2.0f},
        {-INFINITY, lo, hi, Forced::ToBound, 1.0f},
        {NAN, none, hi, Forced::Refused, 0.0f},
        {-INFINITY, none, hi, Forced::Refused, 0.0f},
        {INFINITY, lo, none, Forced::Refused, 0.0f},
        {-5.0f, none, hi, Forced::Kept, -5.0f},
    };
    for (const Case& c : cases) {
        float v = c.in, before = c.in;
        // An infinity goes to the bound on its own side and NaN to the lower one; where that bound
        // is absent the number is refused, even if the other exists.
        Forced f = ForceIntoRange(&v, c.lo, c.hi);
        EXPECT_EQ(f, c.verdict) << c.in;
        // A refused number may be NaN, which never equals itself, so its bytes are compared
        // instead.
        if (c.verdict == Forced::Refused)
            EXPECT_TRUE(std::memcmp(&v, &before, sizeof v) == 0) << c.in;   // untouched
        else
            EXPECT_EQ(v, c.out) << c.in;
    }
}

}  // namespace
