// PendingKeyAdds: pairs an index has taken but not yet placed on its pages.
// Adds in random key order visit a random page each; held back and placed
// in key order, they walk the pages once, and into an empty index they go
// as one sorted load. Every other use of the index places them first, and
// so does every commit of a database (ApplyAllPendingIndexAdds), so the
// pages a commit writes hold every pair added before it.
//
// Keys are kept as the pages store them, each with a number that orders as
// its key does where numbers differ (the index's leading word).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zshared/types.h"

namespace orx {

class Index_Imp;

class PendingKeyAdds {
public:
    struct Pair {
        std::uint64_t word;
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
    char const* KeyOf(Pair const& pair) const { return mKeys.data() + pair.at; }
    // The bytes held for this index (keys and pairs).
    std::size_t get_Bytes() const noexcept { return mKeys.size() + mPairs.size() * sizeof(Pair); }

    void Add(char const* key, std::uint32_t bytes, std::uint64_t word, RecID rec);
    // Key order (words, then compare(key, key) < 0), then record ids.
    template <class Compare>
    void Sort(Compare compare);
    // Forgets the first n pairs (placed already); all of them when n is
    // the size.
    void DropFirst(std::uint32_t n);
    void Clear();

    // Bytes all indexes of the process hold back at most: past it an index
    // places its own pairs.
    static constexpr std::size_t kMaxBytes = std::size_t(64) << 20;
    static std::size_t get_TotalBytes() noexcept;

private:
    void Count(std::ptrdiff_t delta) noexcept;

    std::vector<char> mKeys;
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
    char const* keys = mKeys.data();
    std::sort(pairs.begin(), pairs.end(), [&](Pair const& a, Pair const& b) {
        if (a.word != b.word) return a.word < b.word;
        int c = compare(keys + a.at, keys + b.at);
        return c != 0 ? c < 0 : a.rec < b.rec;
    });
}

}  // namespace orx
