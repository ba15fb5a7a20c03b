#include "indexes/pages/key_points.h"

#include <cstring>

#include "indexes/index_imp.h"

namespace orx {

namespace {
// Runs of unknown entries longer than this end the narrowing early.
constexpr std::uint32_t kMaxGap = 16;
}  // namespace

void Index_KeyPoints::OnInsertPage(std::uint32_t logical) {
    // Nothing is known from an inserted page on when it lies past the end.
    if (logical == 0 || logical > mSlots.size()) return;
    mSlots.insert(mSlots.begin() + (logical - 1), 0);
    mWords.insert(mWords.begin() + (logical - 1), 0);
    mHasWord.insert(mHasWord.begin() + (logical - 1), 0);
}

void Index_KeyPoints::OnRemovePage(std::uint32_t logical) {
    if (logical == 0 || logical > mSlots.size()) return;
    FreeSlotOf(logical);
    mSlots.erase(mSlots.begin() + (logical - 1));
    mWords.erase(mWords.begin() + (logical - 1));
    mHasWord.erase(mHasWord.begin() + (logical - 1));
}

void Index_KeyPoints::Forget(std::uint32_t logical) {
    if (logical != 0 && logical <= mSlots.size()) FreeSlotOf(logical);
}

void Index_KeyPoints::FreeSlotOf(std::uint32_t logical) {
    std::uint32_t& slot = mSlots[logical - 1];
    if (slot == 0) return;
    mFreeSlots.push_back(slot);
    slot = 0;
}

void Index_KeyPoints::Learn(std::uint32_t logical, char const* key, bool hasWord, std::uint64_t word) {
    if (logical == 0) return;
    if (logical > mSlots.size()) {
        // The slots grow last: an allocation that fails on the way leaves
        // them no longer than the words they index, and the next call
        // grows all three again.
        mWords.resize(logical, 0);
        mHasWord.resize(logical, 0);
        mSlots.resize(logical, 0);
    }
    mWords[logical - 1] = word;
    mHasWord[logical - 1] = hasWord;
    std::uint32_t& slot = mSlots[logical - 1];
    if (slot == 0) {
        if (!mFreeSlots.empty()) {
            slot = mFreeSlots.back();
            mFreeSlots.pop_back();
        } else {
            // The room for the key first: a slot is taken only with it.
            mKeys.resize(std::size_t(mSlotCount + 1) * mKeySize);
            slot = ++mSlotCount;
        }
    }
    std::memcpy(mKeys.data() + std::size_t(slot - 1) * mKeySize, key, mKeySize);
}

std::uint32_t Index_KeyPoints::KnownAtOrBefore(std::uint32_t m, std::uint32_t lo) const {
    for (std::uint32_t steps = 0; m >= lo && m != 0 && steps < kMaxGap; --m, ++steps)
        if (IsKnown(m)) return m;
    return 0;
}

std::uint32_t Index_KeyPoints::KnownAtOrAfter(std::uint32_t m, std::uint32_t hi) const {
    for (std::uint32_t steps = 0; m <= hi && steps < kMaxGap; ++m, ++steps)
        if (IsKnown(m)) return m;
    return 0;
}

void Index_KeyPoints::OptimizeRange(Index_Imp const& index, I_Value const& value, std::uint32_t& first,
                                    std::uint32_t& last) const {
    if (first >= last || mSlots.empty()) return;
    std::uint32_t hiBound = last < mSlots.size() ? last : static_cast<std::uint32_t>(mSlots.size());
    // The value against the first key of known page j: through the words
    // when they differ (or are whole keys), else through the key itself.
    Index_Imp::KeyWordKind kind = index.get_KeyWordKind();
    std::uint64_t word = 0;
    if (kind != Index_Imp::KeyWordKind::kNone && !index.ValueKeyWord(value, word))
        kind = Index_Imp::KeyWordKind::kNone;
    auto compare = [&](std::uint32_t j) {
        if (kind != Index_Imp::KeyWordKind::kNone && mHasWord[j - 1]) {
            std::uint64_t w = mWords[j - 1];
            if (word != w) return word < w ? -1 : 1;
            if (kind == Index_Imp::KeyWordKind::kExact) return 0;
        }
        return index.CompareToKey(value, KeyAt(j));
    };
    // The last known page whose first key is below the value: the page
    // searched is not before it.
    std::uint32_t below = 0;
    std::uint32_t l = first, h = hiBound;
    while (l <= h) {
        std::uint32_t m = l + (h - l) / 2;
        std::uint32_t j = KnownAtOrBefore(m, l);
        if (j == 0) break;
        if (compare(j) > 0) {
            below = j;
            l = m + 1;
        } else {
            if (j == l) break;
            h = j - 1;
        }
    }
    // The first known page whose first key is above the value: the page
    // searched is before it.
    std::uint32_t above = 0;
    l = below ? below : first;
    h = hiBound;
    // Known pages mostly stand side by side: when the page after `below`
    // is known and above the value, it is the one the halving would find.
    if (below != 0 && below < hiBound && IsKnown(below + 1) && compare(below + 1) < 0) {
        above = below + 1;
        l = h + 1;
    }
    while (l <= h) {
        std::uint32_t m = l + (h - l) / 2;
        std::uint32_t j = KnownAtOrAfter(m, h);
        if (j == 0) break;
        if (compare(j) < 0) {
            above = j;
            if (m == 0) break;
            h = m - 1;
        } else {
            l = j + 1;
        }
    }
    std::uint32_t newFirst = below > first ? below : first;
    std::uint32_t newLast = above != 0 && above - 1 < last ? above - 1 : last;
    if (newFirst <= newLast) {
        first = newFirst;
        last = newLast;
    }
}

}  // namespace orx
