// Index_KeyPoints: the first key of each data page, kept in memory so that
// a page search narrows its range without reading pages. Entries are learnt
// when a page is read and forgotten as soon as the page is about to change,
// so a known entry is always the page's true first key; unknown entries
// only make the narrowing less sharp. Keys stay in the file's byte order
// and are compared through the index's base value with its swap flag.
//
// Each page names a slot of a pool that holds its key, so a page inserted
// or removed in the middle shifts one slot number per later page, not a
// whole key: compound keys can be hundreds of bytes long.
//
// Beside each known entry lies a number that orders as its key does (the
// index's key word: the whole key of integer kinds, leading bytes of
// others), side by side in page order, so that the halving reads one dense
// array and compares numbers; only words that tie send it to the key.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/values/i_value.h"

namespace orx {

class Index_Imp;

class Index_KeyPoints {
public:
    explicit Index_KeyPoints(std::uint32_t keySize) : mKeySize(keySize) {}

    void Clear() {
        mSlots.clear();
        mWords.clear();
        mHasWord.clear();
        mKeys.clear();
        mFreeSlots.clear();
        mSlotCount = 0;
    }
    void OnInsertPage(std::uint32_t logical);
    void OnRemovePage(std::uint32_t logical);
    void Forget(std::uint32_t logical);
    bool IsKnown(std::uint32_t logical) const { return logical != 0 && logical <= mSlots.size() && mSlots[logical - 1]; }
    // hasWord: whether word is the key's word (else the key is compared).
    void Learn(std::uint32_t logical, char const* key, bool hasWord, std::uint64_t word);
    // Narrows [first, last] to the pages that can hold value.
    void OptimizeRange(Index_Imp const& index, I_Value const& value, std::uint32_t& first, std::uint32_t& last) const;

private:
    char const* KeyAt(std::uint32_t logical) const {
        return mKeys.data() + std::size_t(mSlots[logical - 1] - 1) * mKeySize;
    }
    void FreeSlotOf(std::uint32_t logical);
    // The known entry at or before m (not below lo), or 0.
    std::uint32_t KnownAtOrBefore(std::uint32_t m, std::uint32_t lo) const;
    std::uint32_t KnownAtOrAfter(std::uint32_t m, std::uint32_t hi) const;

    std::uint32_t mKeySize;
    // Per logical page: its slot number from 1, or 0 when its key is unknown.
    std::vector<std::uint32_t> mSlots;
    // Per logical page: the key word of its known first key, and whether
    // it has one.
    std::vector<std::uint64_t> mWords;
    std::vector<std::uint8_t> mHasWord;
    // The pool: slot s holds its key at (s - 1) * mKeySize.
    std::vector<char> mKeys;
    std::vector<std::uint32_t> mFreeSlots;
    std::uint32_t mSlotCount = 0;
};

}  // namespace orx
