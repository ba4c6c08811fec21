// Frames, checksum, byte order and identification.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "catalogue/transfer.h"
#include "devlink/frame.h"

namespace {

std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) { return {p, p + n}; }

TEST(Frame, FixedFramesAreByteExact) {
    uint8_t f[16];
    EXPECT_EQ(Bytes(f, BuildOpeningFrame(f)),
              (std::vector<uint8_t>{0x23, 0x23, 0x1B, 0xFF, 0x00, 0x00, 0x60}));
    EXPECT_EQ(Bytes(f, BuildContinueFrame(f)),
              (std::vector<uint8_t>{0x23, 0x23, 0x1B, 0xFF, 0x00, 0x01, 0x00, 0x61}));
}

TEST(Frame, ReadRequests) {
    struct Case {
        int32_t first, count;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {1, 100, {0x23, 0x23, 0x1B, 0xFF, 0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x64, 0xCA}},
        {1, 999, {0x23, 0x23, 0x1B, 0xFF, 0x00, 0x05, 0x01, 0x00, 0x00, 0x03, 0xE7, 0x50}},
        {10, 5, {0x23, 0x23, 0x1B, 0xFF, 0x00, 0x05, 0x01, 0x00, 0x09, 0x00, 0x05, 0x74}},
        // num 0 goes as FF FF; both numbers are taken modulo 65536.
        {0, 65537, {0x23, 0x23, 0x1B, 0xFF, 0x00, 0x05, 0x01, 0xFF, 0xFF, 0x00, 0x01, 0x65}},
    };
    for (const Case& c : cases) {
        uint8_t f[FRAME_READ_REQUEST_SIZE];
        EXPECT_EQ(Bytes(f, BuildReadRequest(f, c.first, c.count)), c.bytes)
            << c.first << " " << c.count;
    }
}

TEST(Frame, ReplyCheck) {
    struct Case {
        std::vector<uint8_t> reply;
        bool ok;
        uint8_t computed;
    } cases[] = {
        {{0x23, 0x23, 0x1B, 0xFF, 0x00, 0x00, 0x60}, true, 0x60},
        {{0x23, 0x23, 0x1B, 0xFF, 0x00, 0x00, 0x61}, false, 0x60},
        // Whatever the signature or length field says, only the sum counts.
        {{0x01, 0x02, 0x03}, true, 0x03},
        {{0xFF, 0xFF, 0xFE}, true, 0xFE},   // modulo 256
        {{0x00}, true, 0x00},
        {{0x05}, false, 0x00},
    };
    for (const Case& c : cases) {
        ReplyCheck r = CheckReply(c.reply.data(), static_cast<int32_t>(c.reply.size()));
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.computed, c.computed);
        EXPECT_EQ(r.received, c.reply.back());
    }
}

TEST(Frame, FloatsTravelMostSignificantByteFirst) {
    struct Case {
        float v;
        uint8_t be[4];
    } cases[] = {{1.0f, {0x3F, 0x80, 0x00, 0x00}},
                 {1.5f, {0x3F, 0xC0, 0x00, 0x00}},
                 {-2.0f, {0xC0, 0x00, 0x00, 0x00}},
                 {0.01f, {0x3C, 0x23, 0xD7, 0x0A}}};
    for (const Case& c : cases) {
        uint8_t b[4];
        PutFloatBE(b, c.v);
        EXPECT_EQ(0, std::memcmp(b, c.be, 4)) << c.v;
        EXPECT_EQ(GetFloatBE(c.be), c.v);
    }
}

// An identification reply: header, the digit fields, checksum.
std::vector<uint8_t> IdentReply(const char* serial, char major, const char* minor) {
    std::vector<uint8_t> r = {0x23, 0x23, 0x1B, 0xFF, 0x00, 0x0B};
    for (int i = 0; i < 6; ++i) r.push_back(static_cast<uint8_t>(serial[i]));
    r.push_back(static_cast<uint8_t>(major));
    r.push_back('.');
    for (int i = 0; i < 3; ++i) r.push_back(static_cast<uint8_t>(minor[i]));
    r.push_back(FrameChecksum(r.data(), r.size()));
    return r;
}

TEST(Identity, DigitsAreReadAsAtoiReadsThem) {
    struct Case {
        const char* serial;
        char major;
        const char* minor;
        uint32_t want_serial;
        uint8_t want_major, want_minor;
    } cases[] = {
        {"001234", '2', "015", 1234, 2, 15},
        {"12A456", '2', "015", 12, 2, 15},   // stops at the first non-digit
        {"001234", '2', "300", 1234, 2, 44},  // low 8 bits
        {"  4321", 'x', "7 9", 4321, 0, 7},   // leading blanks; no digit gives 0
        {"ABCDEF", '9', "255", 0, 9, 255},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> r = IdentReply(c.serial, c.major, c.minor);
        DeviceIdentity id = ParseIdentity(r.data(), static_cast<int32_t>(r.size()));
        EXPECT_EQ(id.serial, c.want_serial) << c.serial;
        EXPECT_EQ(id.fw_major, c.want_major) << c.serial;
        EXPECT_EQ(id.fw_minor, c.want_minor) << c.serial;
    }
}

TEST(Identity, BytesBeyondTheReplyCountAsAbsent) {
    // An earlier, longer reply left digits in the buffer; a short reply must
    // not pick them up.
    uint8_t buffer[TTY_READ_SIZE] = {};
    std::vector<uint8_t> old = IdentReply("987654", '3', "210");
    std::memcpy(buffer, old.data(), old.size());
    const uint8_t short_reply[] = {0x23, 0x23, 0x1B, 0xFF, 0x00, 0x03, '1', '2', '3'};
    std::memcpy(buffer, short_reply, sizeof short_reply);
    DeviceIdentity id = ParseIdentity(buffer, sizeof short_reply);
    EXPECT_EQ(id.serial, 123u);
    EXPECT_EQ(id.fw_major, 0);
    EXPECT_EQ(id.fw_minor, 0);
    // Cut inside the minor field: only the received digits count.
    id = ParseIdentity(old.data(), 15);
    EXPECT_EQ(id.serial, 987654u);
    EXPECT_EQ(id.fw_major, 3);
    EXPECT_EQ(id.fw_minor, 2);
}

}  // namespace
