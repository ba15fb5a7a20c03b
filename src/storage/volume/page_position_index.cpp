#include "storage/volume/page_position_index.h"

#include <utility>

namespace orx {

namespace {
constexpr unsigned int kFirstBits = 4;
}  // namespace

void PagePositionIndex::Put(std::uint64_t position, PageHeader* page) {
    if (!page) return;
    // At most half the slots are taken, so a search always meets a free one.
    if (!mSlots || 2 * (mCount + 1) > mMask + 1) Grow_();
    for (std::size_t i = SlotOf(position);; i = (i + 1) & mMask) {
        Slot& s = mSlots[i];
        if (!s.page) {
            s = {position, page};
            ++mCount;
            return;
        }
        if (s.position == position) {
            s.page = page;
            return;
        }
    }
}

void PagePositionIndex::Remove(std::uint64_t position, PageHeader const* page) {
    if (mCount == 0) return;
    std::size_t i = SlotOf(position);
    for (;; i = (i + 1) & mMask) {
        if (!mSlots[i].page) return;
        if (mSlots[i].position == position) break;
    }
    if (mSlots[i].page != page) return;
    // Shifts back the entries after the hole that their search would no
    // longer reach, so no tombstones pile up.
    std::size_t hole = i;
    for (std::size_t j = (hole + 1) & mMask; mSlots[j].page; j = (j + 1) & mMask) {
        std::size_t home = SlotOf(mSlots[j].position);
        // j's entry may fill the hole when its home is not in (hole, j].
        bool reachable = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (reachable) continue;
        mSlots[hole] = mSlots[j];
        hole = j;
    }
    mSlots[hole] = {0, nullptr};
    --mCount;
}

void PagePositionIndex::Clear() {
    mSlots.reset();
    mMask = 0;
    mShift = 64;
    mCount = 0;
}

void PagePositionIndex::Grow_() {
    unsigned int bits = mSlots ? 64 - mShift + 1 : kFirstBits;
    std::unique_ptr<Slot[]> old = std::move(mSlots);
    std::size_t oldSize = old ? mMask + 1 : 0;
    mSlots.reset(new Slot[std::size_t(1) << bits]());
    mMask = (std::size_t(1) << bits) - 1;
    mShift = 64 - bits;
    mCount = 0;
    for (std::size_t i = 0; i < oldSize; ++i)
        if (old[i].page) Put(old[i].position, old[i].page);
}

}  // namespace orx
