// MurMurHash: the 32-bit MurmurHash3 (x86 variant, seed 0) of a run of
// bytes, fed in pieces. Hashes are stored (statement digests, the
// MURMURHASH function's results), so the variant and seed are fixed for good.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orx {

class MurMurHash {
public:
    // Appends bytes to the run being hashed.
    void Add(void const* bytes, std::size_t length);
    // The hash of every byte added since the last Calculate; the object then
    // starts a new run.
    std::uint32_t Calculate();

private:
    std::uint32_t mHash = 0;
    std::uint32_t mTail = 0;
    std::uint32_t mTailBytes = 0;
    std::uint64_t mLength = 0;
};

// The hash of one run of bytes.
std::uint32_t MurmurHash3_32(void const* bytes, std::size_t length);

}  // namespace orx
