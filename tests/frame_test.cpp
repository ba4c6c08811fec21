// Frames, checksum, byte order and identification.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "catalogue/transfer_engine.h"
#include "devlink/frame.h"

namespace {

// Each builder returns the size of the frame it wrote, and that size arrives here as n, so one
// comparison checks both the bytes and the length. The builder has finished before the body copies
// from p.
std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) { return {p, p + n}; }

// The last byte is the sum of all bytes before it, modulo 256: 23 + 23 + 1B + FF is 0x160, which
// leaves 60 when the length is 0. The continue frame announces one payload byte, 00, and the 01 in
// its length field raises the sum to 61.
TEST(Frame, FixedFramesAreByteExact) {
    uint8_t f[16];
    EXPECT_EQ(Bytes(f, BuildOpeningFrame(f)),
              (std::vector<uint8_t>{0x23, 0x23, 0x1B, 0xFF, 0x00, 0x00, 0x60}));
    EXPECT_EQ(Bytes(f, BuildContinueFrame(f)),
              (std::vector<uint8_t>{0x23, 0x23, 0x1B, 0xFF, 0x00, 0x01, 0x00, 0x61}));
}

TEST(Frame, ReadRequests) {
    // The payload is five bytes: 01, then the first number less one, then the count, both high
    // byte first. First 1 with count 100 gives 00 00 and 00 64, and the checksum is 60 + 05 + 01 +
    // 64 = CA. Count 999 is 03 E7 and carries the sum to 0x150, sent as 50.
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
    // The computed value is the sum of all bytes but the last, and ok says whether the last byte
    // equals it. A single byte has nothing before it, so its sum is 0: {00} passes and {05} fails.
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
        // The received value is the last byte as it came, for good and bad replies alike, so
        // together with computed it gives both sides of a mismatch.
        EXPECT_EQ(r.received, c.reply.back());
    }
}

TEST(Frame, FloatsTravelMostSignificantByteFirst) {
    struct Case {
        // 1.0f is 0x3F800000 in IEEE 754 single precision, so 3F goes first. 0.01f has no exact
        // binary form; its four bytes show that the stored bits pass through unrounded.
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
        // Exact equality holds because the conversion only reorders bytes.
        EXPECT_EQ(GetFloatBE(c.be), c.v);
    }
}

// An identification reply: header, the digit fields, checksum.
std::vector<uint8_t> IdentReply(const char* serial, char major, const char* minor) {
    // The length 0B is 11: six serial characters, the major, the dot and three minor characters.
    // The serial starts at offset 6, the major at 12, the minor at 14, and the checksum makes 18
    // bytes. The loops read fixed counts without looking for a terminator, so serial needs at
    // least six characters and minor three.
    std::vector<uint8_t> r = {0x23, 0x23, 0x1B, 0xFF, 0x00, 0x0B};
    for (int i = 0; i < 6; ++i) r.push_back(static_cast<uint8_t>(serial[i]));
    r.push_back(static_cast<uint8_t>(major));
    r.push_back('.');
    for (int i = 0; i < 3; ++i) r.push_back(static_cast<uint8_t>(minor[i]));
    // The sum is taken before push_back adds its byte, so it covers the header and all fields but
    // not itself.
    r.push_back(FrameChecksum(r.data(), r.size()));
    return r;
}

TEST(Identity, DigitsAreReadAsAtoiReadsThem) {
    // Minor 300 does not fit in eight bits and becomes 300 - 256 = 44. In "7 9" the blank ends the
    // number, so 7 remains and the 9 is dropped.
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
    // Only the first nine bytes are overwritten, so 654 of the old serial, the major 3 and the
    // minor 210 still follow 123. Reading by offset alone would give serial 123654 and version
    // 3.210; the size passed to ParseIdentity prevents that.
    std::memcpy(buffer, short_reply, sizeof short_reply);
    DeviceIdentity id = ParseIdentity(buffer, sizeof short_reply);
    EXPECT_EQ(id.serial, 123u);
    EXPECT_EQ(id.fw_major, 0);
    EXPECT_EQ(id.fw_minor, 0);
    // Cut inside the minor field: only the received digits count.
    id = ParseIdentity(old.data(), 15);
    // Fifteen bytes end at offset 14, the first minor digit, so 210 is read as 2 while serial and
    // major are whole.
    EXPECT_EQ(id.serial, 987654u);
    EXPECT_EQ(id.fw_major, 3);
    EXPECT_EQ(id.fw_minor, 2);
}

// A sealed frame of `n` bytes whose payload is a pattern.
std::vector<uint8_t> Sealed(size_t n) {
    // The size must be at least FRAME_ENVELOPE, because the subtraction below is unsigned and
    // would wrap. A frame of 20 bytes announces 13.
    std::vector<uint8_t> f(n);
    for (size_t i = 0; i < n; ++i) f[i] = static_cast<uint8_t>(i * 13 + 5);
    SealFrame(f.data(), static_cast<uint16_t>(n - FRAME_ENVELOPE));
    return f;
}

// `frame` announcing `off` more payload bytes, its checksum right for the
// bytes it has.
std::vector<uint8_t> Announcing(std::vector<uint8_t> frame, int off) {
    // The frame is a copy, so the caller's stays intact. With off = 5 a 20-byte frame seems to end
    // at 25, with -4 at 16. The length bytes are part of the sum, so the checksum has to be redone
    // after them.
    PutU16BE(frame.data() + FRAME_LENGTH_AT, static_cast<uint16_t>(frame.size() - FRAME_ENVELOPE + off));
    frame.back() = FrameChecksum(frame.data(), frame.size() - 1);
    return frame;
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> Head(const std::vector<uint8_t>& v, size_t n) { return {v.begin(), v.begin() + static_cast<long>(n)}; }

TEST(FrameScan, WhereAReplyEnds) {
    // The first member is the size the caller expects, 0 when it knows none; the second says
    // whether the length field may be used to find the end. With neither, even a whole frame is
    // Damaged.
    const FrameRule any{0, true}, untrusted{0, false}, record{638, true}, record_untrusted{638, false};
    const std::vector<uint8_t> f20 = Sealed(20), f638 = Sealed(638), junk = {0x01, 0x02, 0x03};
    std::vector<uint8_t> bad = f20;
    bad.back() ^= 0x5A;
    const std::vector<uint8_t> under638 = Announcing(f638, -3);
    // The understated length puts the end at 635, with byte 634 in the checksum's place. A chance
    // match there could let the shorter frame pass, and the cases below would no longer test the
    // fallback to 638.
    ASSERT_NE(FrameChecksum(under638.data(), 634), under638[634]);   // no match at 635 by chance
    // With no signature, start is the number of bytes passed over, 3 for the junk. A candidate
    // that fails gives way to a later signature: after nine copied bytes the first candidate ends
    // at 20 and does not check out, so the frame at 9 is taken, up to 29. For a record the known
    // size decides when the announced end does not fit: announced ends of 688 and 635 both
    // complete at 638.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        FrameRule rule;
        FrameState state;
        int32_t start, end;
    } cases[] = {
        {"nothing yet", {}, any, FrameState::NeedMore, 0, 0},
        {"a signature begun", {0x23, 0x23}, any, FrameState::NeedMore, 0, 0},
        {"a header, no more", Head(f20, 6), any, FrameState::NeedMore, 0, 0},
        {"no signature anywhere", junk, any, FrameState::NeedMore, 3, 0},
        {"whole", f20, any, FrameState::Complete, 0, 20},
        {"whole, one byte short", Head(f20, 19), any, FrameState::NeedMore, 0, 0},
        {"whole with bytes beyond", Cat(f20, junk), any, FrameState::Complete, 0, 20},
        {"whole behind junk", Cat(junk, f20), any, FrameState::Complete, 3, 23},
        {"whole behind a copy of its start", Cat(Head(f20, 9), f20), any, FrameState::Complete, 9, 29},
        // The copy's length field reads 23 23: 8998 bytes that never come.
        {"whole behind a copy of its signature", Cat(Head(f20, 4), f20), any, FrameState::Complete, 4, 24},
        {"begun behind a copy of its signature", Cat(Head(f20, 4), Head(f20, 10)), any, FrameState::NeedMore, 0, 0},
        {"checksum wrong", bad, any, FrameState::Damaged, 0, 0},
        {"checksum wrong, more beyond", Cat(bad, junk), any, FrameState::Damaged, 0, 0},
        {"length untrusted, no size known", f20, untrusted, FrameState::Damaged, 0, 0},
        {"length overstated", Announcing(f20, 5), any, FrameState::NeedMore, 0, 0},
        {"length understated", Announcing(f20, -4), any, FrameState::Damaged, 0, 0},
        {"record, length right", f638, record, FrameState::Complete, 0, 638},
        {"record, cut", Head(f638, 300), record, FrameState::NeedMore, 0, 0},
        {"record, length overstated", Announcing(f638, 50), record, FrameState::Complete, 0, 638},
        {"record, length understated", under638, record, FrameState::Complete, 0, 638},
        {"record, understated, still coming", Head(under638, 636), record, FrameState::NeedMore, 0, 0},
        {"record, length untrusted", Announcing(f638, 50), record_untrusted, FrameState::Complete, 0, 638},
        {"record, checksum wrong", Cat(Head(f638, 637), {0x00}), record, FrameState::Damaged, 0, 0},
    };
    for (const Case& c : cases) {
        FrameScan scan = ScanFrame(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.rule);
        EXPECT_EQ(scan.state, c.state) << c.what;
        EXPECT_EQ(scan.start, c.start) << c.what;
        if (c.state == FrameState::Complete) {
            EXPECT_EQ(scan.end, c.end) << c.what;
        }
    }
}

TEST(FrameScan, TakeFrameMovesTheFrameAndNotesWhatLayAroundIt) {
    const std::vector<uint8_t> f = Sealed(12);
    const std::vector<uint8_t> before = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9};
    std::vector<uint8_t> bytes = Cat(Cat(before, f), {0xB0, 0xB1});
    const int32_t n = static_cast<int32_t>(bytes.size());
    StrayBytes stray;
    // Of 24 bytes, 10 lie before the frame and 2 after it. Moving the frame to the front
    // overwrites bytes that lay before it, so their values have to be noted in stray first.
    EXPECT_EQ(TakeFrame(bytes.data(), n, ScanFrame(bytes.data(), n, FrameRule{0, true}), &stray), 12);
    EXPECT_EQ(Head(bytes, 12), f);
    EXPECT_EQ(stray.before, 10);
    EXPECT_EQ(stray.after, 2);
    // The counts are complete, but only the first STRAY_SHOWN bytes are kept, here 8 of the 10.
    EXPECT_EQ(std::vector<uint8_t>(stray.first_before, stray.first_before + STRAY_SHOWN), Head(before, 8));
    EXPECT_EQ(stray.first_after[0], 0xB0);
    EXPECT_EQ(stray.first_after[1], 0xB1);
    // A frame that does not check out is handed over as it came.
    std::vector<uint8_t> bad = Cat(before, Head(f, 11));
    // The right checksum of this frame is 86, so 00 makes it fail.
    bad.push_back(0x00);
    const std::vector<uint8_t> as_came = bad;
    const int32_t m = static_cast<int32_t>(bad.size());
    EXPECT_EQ(TakeFrame(bad.data(), m, ScanFrame(bad.data(), m, FrameRule{0, true}), &stray), m);
    EXPECT_EQ(bad, as_came);
    // The first call left 10 and 2 in stray, so zero here shows that the counts are reset even
    // when nothing is moved.
    EXPECT_EQ(stray.before + stray.after, 0);
}

}  // namespace
