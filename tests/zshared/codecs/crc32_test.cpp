// CRC-32 against a bit-at-a-time reference of the reflected IEEE polynomial,
// the sum the journal stores: the fast paths work in wide blocks, so lengths
// around the block sizes, starts at every alignment and sums continued from
// a split must all give the reference's value.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zshared/codecs/crc32.h"

namespace orx {
namespace {

std::uint32_t ReferenceCrc32(unsigned char const* p, std::size_t n, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::vector<unsigned char> Bytes(std::size_t n) {
    std::vector<unsigned char> b(n);
    std::uint32_t x = 0x9E3779B9u;
    for (auto& c : b) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<unsigned char>(x >> 24);
    }
    return b;
}

TEST(Crc32, EveryLengthAlignmentAndSplitGivesTheReferenceSum) {
    // Short tails, the widths of wide blocks and their neighbours, a journal
    // page and its header's summed part, and a run of pages.
    std::size_t const lengths[] = {0,   1,   3,   7,    8,    15,   16,   31,   32,    63,    64,
                                   65,  127, 128, 255,  256,  511,  512,  1023, 1024,  4088,  4095,
                                   4096, 4097, 4060, 8192, 65536 + 5};
    auto const data = Bytes(65536 + 5 + 64);
    for (std::size_t length : lengths) {
        for (std::size_t start : {0, 1, 3, 8, 13, 31, 32, 63}) {
            unsigned char const* p = data.data() + start;
            std::uint32_t const want = ReferenceCrc32(p, length);
            ASSERT_EQ(CRC32(p, length), want) << "length " << length << " start " << start;
            for (std::size_t cut : {std::size_t(0), length / 3, length / 2, length}) {
                std::uint32_t const first = CRC32(p, cut);
                EXPECT_EQ(CRC32(p + cut, length - cut, first), want)
                    << "length " << length << " start " << start << " cut " << cut;
            }
        }
    }
}

TEST(Crc32, PagesOfOneRepeatedByteGiveTheReferenceSum) {
    // Zero pages (a fresh file's) and filled pages are what most images hold.
    for (int fill : {0x00, 0xFF, 0x5A}) {
        std::vector<unsigned char> page(4096, static_cast<unsigned char>(fill));
        EXPECT_EQ(CRC32(page.data(), page.size()), ReferenceCrc32(page.data(), page.size())) << fill;
    }
}

}  // namespace
}  // namespace orx
