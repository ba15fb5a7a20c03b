// MurmurHash3_x86_32, as its author published it, written to take the
// bytes in pieces: whole 4-byte blocks are mixed as they complete.
#include "zshared/codecs/murmur_hash.h"

namespace orx {
namespace {

constexpr std::uint32_t kC1 = 0xcc9e2d51;
constexpr std::uint32_t kC2 = 0x1b873593;

std::uint32_t Rotl(std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

std::uint32_t MixBlock(std::uint32_t k) {
    k *= kC1;
    k = Rotl(k, 15);
    return k * kC2;
}

}  // namespace

void MurMurHash::Add(void const* bytes, std::size_t length) {
    auto const* p = static_cast<unsigned char const*>(bytes);
    mLength += length;
    for (std::size_t i = 0; i < length; ++i) {
        // Little-endian block assembly, as the reference reads its blocks.
        mTail |= static_cast<std::uint32_t>(p[i]) << (8 * mTailBytes);
        if (++mTailBytes == 4) {
            mHash ^= MixBlock(mTail);
            mHash = Rotl(mHash, 13);
            mHash = mHash * 5 + 0xe6546b64;
            mTail = 0;
            mTailBytes = 0;
        }
    }
}

std::uint32_t MurMurHash::Calculate() {
    std::uint32_t h = mHash;
    if (mTailBytes > 0) h ^= MixBlock(mTail);
    h ^= static_cast<std::uint32_t>(mLength);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    *this = MurMurHash();
    return h;
}

std::uint32_t MurmurHash3_32(void const* bytes, std::size_t length) {
    MurMurHash hash;
    hash.Add(bytes, length);
    return hash.Calculate();
}

}  // namespace orx
