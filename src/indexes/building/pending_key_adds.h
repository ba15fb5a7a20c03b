// PendingKeyAdds: pairs an index has taken but not yet placed on its pages
// (adds, or in a list of their own deletes). Changes in random key order
// visit a random page each; held back and placed in key order, they walk
// the pages once, and adds into an empty index go as one sorted load. Every other use of the index places them first, and
// so does every commit of a database (ApplyAllPendingIndexAdds), so the
// pages a commit writes hold every pair added before it.
//
// Keys are kept as the pages store them, in blocks that never move, each
// with two numbers that order as its key does where they differ.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "zshared/values/types.h"

namespace orx {

class Index_Imp;

class PendingKeyAdds {
public:
    struct Pair {
        std::uint64_t word;
        std::uint64_t word2;
        std::uint32_t at;
        RecID rec;
    };

    PendingKeyAdds() = default;
    PendingKeyAdds(PendingKeyAdds const&) = delete;
    PendingKeyAdds& operator=(PendingKeyAdds const&) = delete;
    ~PendingKeyAdds() { Clear(); }

    bool empty() const noexcept { return mPairs.empty(); }
    std::uint32_t size() const noexcept { return static_cast<std::uint32_t>(mPairs.size()); }
    Pair const& operator[](std::uint32_t i) const { return mPairs[i]; }
    char const* KeyOf(Pair const& pair) const { return mBlocks[pair.at >> kBlockBits].get() + (pair.at & kBlockMask); }
    // The bytes held for this index (key blocks and pairs).
    std::size_t get_Bytes() const noexcept {
        return mBlocks.size() * kBlockBytes + mPairs.capacity() * sizeof(Pair);
    }

    // A key of at most kMaxKeyBytes.
    void Add(char const* key, std::uint32_t bytes, std::uint64_t word, std::uint64_t word2, RecID rec);
    // Key order (words, then compare(key, key) < 0), then record ids.
    template <class Compare>
    void Sort(Compare compare);
    // Forgets the first n pairs (placed already); all of them when n is
    // the size.
    void DropFirst(std::uint32_t n);
    void Clear();

    // Bytes all indexes of the process hold back at most: past it an index
    // places its own pairs.
    static constexpr std::size_t kMaxBytes = std::size_t(96) << 20;
    static constexpr std::uint32_t kMaxKeyBytes = 1024;
    static std::size_t get_TotalBytes() noexcept;

private:
    static constexpr std::uint32_t kBlockBits = 16;
    static constexpr std::uint32_t kBlockBytes = 1u << kBlockBits;
    static constexpr std::uint32_t kBlockMask = kBlockBytes - 1;
    void Recount() noexcept;

    std::vector<std::unique_ptr<char[]>> mBlocks;
    std::uint32_t mUsed = kBlockBytes;  // of the last block
    std::vector<Pair> mPairs;
    std::size_t mCounted = 0;
};

// The indexes holding pairs back, so that a commit places them first.
void EnlistPendingIndexAdds(Index_Imp* index);
void LeavePendingIndexAdds(Index_Imp* index);
// Places the pairs every index of the process holds back.
void ApplyAllPendingIndexAdds();

template <class Compare>
void PendingKeyAdds::Sort(Compare compare) {
    std::vector<Pair>& pairs = mPairs;
    std::sort(pairs.begin(), pairs.end(), [&](Pair const& a, Pair const& b) {
        if (a.word != b.word) return a.word < b.word;
        if (a.word2 != b.word2) return a.word2 < b.word2;
        int c = compare(KeyOf(a), KeyOf(b));
        return c != 0 ? c < 0 : a.rec < b.rec;
    });
}

}  // namespace orx
