// Record tables and the record frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/transfer.h"
#include "test_record.h"
#include "test_util.h"

namespace {

ReplyCheck last_check;

TEST(Metal, IndexToText) {
    struct Case {
        int index;
        const char* utf8;
    } cases[] = {{0, "медь"},     {3, "медь C"}, {4, "алюминий"}, {6, "алюминий AT"},
                 {7, "медь"},     {127, "медь"}, {255, "медь"},    {-1, "медь"}};
    for (const Case& c : cases)
        EXPECT_EQ(Utf(MetalText(static_cast<int8_t>(c.index))), c.utf8) << c.index;
}

TEST(Metal, TextToIndex) {
    struct Case {
        const char* utf8;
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
    std::memset(&r, 0x55, sizeof r);
    last_check = DecodeRecordFrame(f.data(), static_cast<int32_t>(n), &r);
    return r;
}

TEST(RecordFrame, DecodesEveryFieldFromItsOffset) {
    std::vector<uint8_t> f = KnownRecordFrame();
    CableRecord r = Decode(f, f.size());
    EXPECT_TRUE(last_check.ok);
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
    std::memcpy(&f[6], "x  \0", 4);
    EXPECT_EQ(std::string(Decode(f, f.size()).name), "x  ");
    // A name field without a zero byte is cut to 100 characters.
    std::memset(&f[6], 'N', 101);
    EXPECT_EQ(std::string(Decode(f, f.size()).name), std::string(100, 'N'));
    // A short frame: fields beyond the bytes received are zero, and the
    // check fails (the last received byte is not the sum).
    f = KnownRecordFrame();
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
    EXPECT_EQ(f[134], 0);
}

}  // namespace
