// Records and catalogues for the tests, and the frames of one known record
// written out byte by byte at the offsets the instrument uses.
//
// How this works: TestRecord gives an ordinary record that a test changes
// where it needs to; NewCatalogue an empty catalogue a test fills.  KnownRecord holds values whose bytes are plain to
// read (1.5 is 3F C0 00 00), and KnownRecordFrame and KnownWriteFrame spell
// out its two frames with literal offsets and bytes, not with the layout
// constants of the code, so that a slip in those constants shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/record.h"
#include "test_util.h"

namespace {

// An empty catalogue of the test's own (too large for the stack).
inline std::unique_ptr<CableCatalogue> NewCatalogue() {
    return std::make_unique<CableCatalogue>();
}

// Sets diameter, section, ku, r_per_km, rcu and ral (in that order) and
// the twist factor.
inline void SetParams(CableRecord* r, const float (&six)[6], float twist) {
    float CableRecord::*const member[6] = {&CableRecord::diameter, &CableRecord::section,
                                           &CableRecord::ku,       &CableRecord::r_per_km,
                                           &CableRecord::rcu,      &CableRecord::ral};
    for (int i = 0; i < 6; ++i) r->*member[i] = six[i];
    r->twist = twist;
}

// A copper cable named `utf8_name` (stored as CP1251) with in-range
// parameters, item_count 0 and every item free.
inline CableRecord TestRecord(const std::string& utf8_name) {
    CableRecord r{};
    CopyText(r.name, sizeof r.name, Cp(utf8_name).c_str());
    SetParams(&r, {1.5f, 1.767146f, 1.0f, 12.1f, 0.0175f, 0.028f}, 1.02f);
    CopyText(r.metal, sizeof r.metal, MetalTable[0]);
    ResetItems(&r);
    return r;
}

// What a write frame of `sent` with the metal `metal` (CP1251) leaves in a
// slot that held `before`: the name padded with blanks to 100 characters,
// the parameters and the metal; the items are not carried.
inline CableRecord AsStored(const CableRecord& sent, const std::string& metal,
                            const CableRecord& before) {
    CableRecord r = before;
    std::string name = sent.name;
    name.resize(100, ' ');
    CopyText(r.name, sizeof r.name, name.c_str());
    SetParams(&r, {sent.diameter, sent.section, sent.ku, sent.r_per_km, sent.rcu, sent.ral},
              sent.twist);
    CopyText(r.metal, sizeof r.metal, metal.c_str());
    return r;
}

// "КВВГ 7", 1.5, 2, 3, 4, 0.5, 0.25, "алюминий AM", twist 1.25, item_count
// 200; item k has label k % 19 and value 0, except item 0 (0.5) and item 99
// (-2).
inline CableRecord KnownRecord() {
    CableRecord r = TestRecord("КВВГ 7");
    SetParams(&r, {1.5f, 2.0f, 3.0f, 4.0f, 0.5f, 0.25f}, 1.25f);
    CopyText(r.metal, sizeof r.metal, Cp("алюминий AM").c_str());
    r.item_count = 200;
    for (size_t k = 0; k < ITEM_COUNT; ++k) r.items[k] = {static_cast<uint8_t>(k % 19), 0.0f};
    r.items[0].value = 0.5f;
    r.items[99].value = -2.0f;
    return r;
}

inline void PutBytes(std::vector<uint8_t>* f, size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) (*f)[at++] = b;
}

// The low 8 bits of the sum of the first `n` bytes.
inline uint8_t SumOf(const std::vector<uint8_t>& f, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += f[i];
    return static_cast<uint8_t>(sum);
}

// "КВВГ 7" in CP1251.
const std::initializer_list<uint8_t> KNOWN_NAME = {0xCA, 0xC2, 0xC2, 0xC3, 0x20, 0x37};
// Diameter 1.5, section 2, ku 3, r_per_km 4, rcu 0.5, ral 0.25 and twist
// 1.25 as they travel, most significant byte first.
const uint8_t KNOWN_FLOATS[7][4] = {{0x3F, 0xC0, 0x00, 0x00}, {0x40, 0x00, 0x00, 0x00},
                                    {0x40, 0x40, 0x00, 0x00}, {0x40, 0x80, 0x00, 0x00},
                                    {0x3F, 0x00, 0x00, 0x00}, {0x3E, 0x80, 0x00, 0x00},
                                    {0x3F, 0xA0, 0x00, 0x00}};

// Puts KNOWN_FLOATS at the seven offsets given.
inline void PutKnownFloats(std::vector<uint8_t>* f, const size_t (&at)[7]) {
    for (int i = 0; i < 7; ++i) std::memcpy(&(*f)[at[i]], KNOWN_FLOATS[i], 4);
}

// The instrument's 638-byte record frame carrying KnownRecord().
inline std::vector<uint8_t> KnownRecordFrame() {
    std::vector<uint8_t> f(638, 0);
    PutBytes(&f, 0, {0x23, 0x23, 0x1B, 0xFF, 0x02, 0x77});   // payload 631
    PutBytes(&f, 6, KNOWN_NAME);                              // then zero bytes
    PutKnownFloats(&f, {107, 111, 115, 119, 123, 127, 132});  // six parameters, twist
    f[131] = 0x05;                                            // "алюминий AM"
    f[136] = 0xC8;                                            // item_count 200
    for (size_t k = 0; k < 100; ++k) f[137 + 5 * k] = static_cast<uint8_t>(k % 19);
    PutBytes(&f, 138, {0x3F, 0x00, 0x00, 0x00});              // item 0: 0.5
    PutBytes(&f, 633, {0xC0, 0x00, 0x00, 0x00});              // item 99: -2
    f[637] = SumOf(f, 637);
    return f;
}

// The 140-byte CMD_WRITE_RECORD frame of KnownRecord() for record index 300
// (01 2C) with metal index 5.
inline std::vector<uint8_t> KnownWriteFrame() {
    std::vector<uint8_t> f(140, 0x20);
    PutBytes(&f, 0, {0x23, 0x23, 0x1B, 0xFF, 0x00, 0x85, 0x02, 0x01, 0x2C});
    PutBytes(&f, 9, KNOWN_NAME);                              // then 94 blanks
    f[109] = 0x00;
    PutKnownFloats(&f, {110, 114, 118, 122, 126, 130, 135});  // six parameters, twist
    f[134] = 0x05;                                            // metal index
    f[139] = SumOf(f, 139);
    return f;
}

// Every field of `got` equals that of `want` (the name up to its zero byte).
inline void ExpectSameRecord(const CableRecord& got, const CableRecord& want) {
    EXPECT_STREQ(got.name, want.name);
    EXPECT_EQ(got.diameter, want.diameter);
    EXPECT_EQ(got.section, want.section);
    EXPECT_EQ(got.ku, want.ku);
    EXPECT_EQ(got.r_per_km, want.r_per_km);
    EXPECT_EQ(got.rcu, want.rcu);
    EXPECT_EQ(got.ral, want.ral);
    EXPECT_STREQ(got.metal, want.metal);
    EXPECT_EQ(got.twist, want.twist);
    EXPECT_EQ(got.item_count, want.item_count);
    for (size_t k = 0; k < ITEM_COUNT; ++k) {
        EXPECT_EQ(got.items[k].label_index, want.items[k].label_index) << "item " << k;
        EXPECT_EQ(got.items[k].value, want.items[k].value) << "item " << k;
    }
}

}  // namespace
