// Record tables and the record frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/transfer.h"
#include "test_util.h"

namespace {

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

TEST(Labels, TableAndOutOfRange) {
    char scratch[8];
    EXPECT_STREQ(LabelText(0, scratch), "Lm_S:");
    EXPECT_STREQ(LabelText(17, scratch), "R_Lf_GOST");
    EXPECT_STREQ(LabelText(18, scratch), "Free:");
    EXPECT_STREQ(LabelText(19, scratch), "?19");
    EXPECT_STREQ(LabelText(255, scratch), "?255");
}

// A record frame as the instrument sends it.
std::vector<uint8_t> RecordFrame(const std::string& name, uint8_t metal, uint8_t count) {
    std::vector<uint8_t> f(FRAME_RECORD_SIZE, 0);
    std::memcpy(&f[REC_NAME], name.data(), name.size());
    const float params[6] = {1.5f, 1.767f, 2.0f, 12.1f, 0.0175f, 0.028f};
    for (int i = 0; i < 6; ++i) PutFloatBE(&f[REC_DIAMETER + 4 * i], params[i]);
    f[REC_METAL] = metal;
    PutFloatBE(&f[REC_TWIST], 1.02f);
    f[REC_ITEM_COUNT] = count;
    for (size_t k = 0; k < ITEM_COUNT; ++k) {
        f[REC_ITEMS + 5 * k] = static_cast<uint8_t>(k % 20);
        PutFloatBE(&f[REC_ITEMS + 5 * k + 1], static_cast<float>(k) * 0.5f);
    }
    SealFrame(f.data(), 631);
    return f;
}

TEST(RecordFrame, DecodesEveryField) {
    std::string name = Cp("ВВГ 3x2,5   ");   // padding blanks are kept
    std::vector<uint8_t> f = RecordFrame(name, 5, 0xC8);
    ASSERT_EQ(f[4], 0x02);
    ASSERT_EQ(f[5], 0x77);
    CableRecord r;
    ReplyCheck c = DecodeRecordFrame(f.data(), static_cast<int32_t>(f.size()), &r);
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(std::string(r.name), name);
    EXPECT_EQ(r.diameter, 1.5f);
    EXPECT_EQ(r.section, 1.767f);
    EXPECT_EQ(r.ku, 2.0f);
    EXPECT_EQ(r.r_per_km, 12.1f);
    EXPECT_EQ(r.rcu, 0.0175f);
    EXPECT_EQ(r.ral, 0.028f);
    EXPECT_EQ(Utf(r.metal), "алюминий AM");
    EXPECT_EQ(r.twist, 1.02f);
    EXPECT_EQ(r.item_count, 200);
    EXPECT_EQ(r.items[19].label_index, 19);
    EXPECT_EQ(r.items[99].value, 49.5f);
}

TEST(RecordFrame, OddInputsDecodeSafely) {
    // Metal bytes 09 and FF give entry 0.
    for (uint8_t metal : {uint8_t{0x09}, uint8_t{0xFF}}) {
        std::vector<uint8_t> f = RecordFrame("x", metal, 0);
        CableRecord r;
        DecodeRecordFrame(f.data(), static_cast<int32_t>(f.size()), &r);
        EXPECT_EQ(Utf(r.metal), "медь");
    }
    // A name field without a zero byte is cut to 100 characters.
    std::vector<uint8_t> f = RecordFrame("", 0, 0);
    std::memset(&f[REC_NAME], 'N', NAME_SIZE);
    CableRecord r;
    DecodeRecordFrame(f.data(), static_cast<int32_t>(f.size()), &r);
    EXPECT_EQ(std::string(r.name), std::string(100, 'N'));
    // A short frame: fields beyond the bytes received are zero, and the
    // check fails (the last received byte is not the sum).
    std::vector<uint8_t> buf = RecordFrame("OLD", 4, 7);
    ReplyCheck c = DecodeRecordFrame(buf.data(), static_cast<int32_t>(REC_DIAMETER), &r);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(std::string(r.name), "OLD");
    EXPECT_EQ(r.diameter, 0.0f);
    EXPECT_EQ(r.item_count, 0);
    EXPECT_EQ(Utf(r.metal), "медь");
}

TEST(WriteFrame, LayoutAndPadding) {
    CableRecord r{};
    std::string name = Cp("КВВГ 7");   // 6 characters
    std::strcpy(r.name, name.c_str());
    r.diameter = 1.5f;
    r.section = 2.0f;
    r.ku = 3.0f;
    r.r_per_km = 4.0f;
    r.rcu = 0.5f;
    r.ral = 0.25f;
    r.twist = 1.0f;
    uint8_t f[FRAME_WRITE_SIZE];
    ASSERT_EQ(BuildWriteFrame(f, 300, r, 5), FRAME_WRITE_SIZE);
    const uint8_t head[] = {0x23, 0x23, 0x1B, 0xFF, 0x00, 0x85, 0x02, 0x01, 0x2C};
    EXPECT_EQ(0, std::memcmp(f, head, sizeof head));
    EXPECT_EQ(0, std::memcmp(f + WR_NAME, name.data(), 6));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f + WR_NAME + 6), 94), std::string(94, ' '));
    EXPECT_EQ(f[WR_NAME + 100], 0);
    const uint8_t params[] = {0x3F, 0xC0, 0, 0, 0x40, 0x00, 0, 0, 0x40, 0x40, 0, 0,
                              0x40, 0x80, 0, 0, 0x3F, 0x00, 0, 0, 0x3E, 0x80, 0, 0};
    EXPECT_EQ(0, std::memcmp(f + WR_DIAMETER, params, sizeof params));
    EXPECT_EQ(f[WR_METAL], 5);
    const uint8_t twist[] = {0x3F, 0x80, 0, 0};
    EXPECT_EQ(0, std::memcmp(f + WR_TWIST, twist, 4));
    EXPECT_EQ(f[139], FrameChecksum(f, 139));
    // Slot 0 goes to index 00 00; a 100-character name goes unchanged.
    std::memset(r.name, 'Z', 100);
    r.name[100] = 0;
    BuildWriteFrame(f, 0, r, 0);
    EXPECT_EQ(f[7], 0);
    EXPECT_EQ(f[8], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f + WR_NAME)), std::string(100, 'Z'));
}

}  // namespace
