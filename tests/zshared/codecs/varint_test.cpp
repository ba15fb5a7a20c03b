// Variable-length integers: the encodings of boundary values, round trips,
// and reads of damaged or truncated runs.
#include <gtest/gtest.h>

#include <vector>

#include "zshared/codecs/varint.h"

namespace orx {
namespace {

// Writes each value, compares the bytes with the table, then reads them back at 64 and 32 bits; a
// last test bounds the read. A byte carries 7 bits and a set top bit means more follow, except
// that a ninth byte gives all 8 bits, as 8 * 7 + 8 = 64.
struct Encoding {
    std::uint64_t value;
    std::vector<std::uint8_t> bytes;
};

// Worked out by hand from the 7-bit groups, most significant first.
std::vector<Encoding> const kEncodings = {
    {0, {0x00}},
    {0x7F, {0x7F}},
    {0x80, {0x81, 0x00}},
    {300, {0x82, 0x2C}},
    {0x3FFF, {0xFF, 0x7F}},
    {0x4000, {0x81, 0x80, 0x00}},
    {0xFFFFFFFFull, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    {(1ull << 56) - 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    {1ull << 56, {0x80, 0xC0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}},
    {~0ull, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
};

TEST(VarInt, EncodingsAndRoundTrips) {
    for (Encoding const& e : kEncodings) {
        std::uint8_t buf[kMaxVarIntBytes + 1] = {};
        int n = PutVarInt64(buf, e.value);
        ASSERT_EQ(n, static_cast<int>(e.bytes.size())) << e.value;
        EXPECT_EQ(VarIntLength(e.value), n);
        EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + n), e.bytes) << e.value;
        if (n > 1) {
            EXPECT_NE(buf[0] & 0x80, 0) << e.value;
        }

        // Starts at 1 so that the case of value 0 shows the read really stored its result.
        std::uint64_t back = 1;
        EXPECT_EQ(GetVarInt64(buf, back), n);
        EXPECT_EQ(back, e.value);
        std::uint32_t back32 = 1;
        EXPECT_EQ(GetVarInt32_(buf, back32), n);
        // Too large a value reads as the 32-bit maximum, yet the full length is still returned.
        EXPECT_EQ(back32, e.value > 0xFFFFFFFFu ? 0xFFFFFFFFu : e.value);
    }
}

TEST(VarInt, BoundedReadStopsAtTheEnd) {
    std::uint8_t const run[] = {0x81, 0x80, 0x00};
    std::uint64_t v = 7;
    // Two bytes end inside the run, so 0 is returned and v is cleared from 7; with all three, 1 <<
    // 14 gives 0x4000.
    EXPECT_EQ(GetVarInt64(run, 2, v), 0);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(GetVarInt64(run, 3, v), 3);
    EXPECT_EQ(v, 0x4000u);
    EXPECT_EQ(GetVarInt64(run, 0, v), 0);
}

}  // namespace
}  // namespace orx
