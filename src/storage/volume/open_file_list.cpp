#include "storage/volume/open_file_list.h"

#include <cstdint>

namespace orx {

namespace {

// A removal squeezes the list once it holds this many holes and they are
// half of it; a walk squeezes whatever holes there are.
constexpr std::size_t kSqueezeHoles = 64;
constexpr std::size_t kFirstSlots = 64;

}  // namespace

std::size_t OpenFileList::HomeOf(I_File_Embedded* file) const {
    // Addresses share their low bits; a multiplicative hash spreads them.
    auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(file));
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> mShift);
}

std::size_t OpenFileList::SlotOf(I_File_Embedded* file) const {
    std::size_t mask = mSlots.size() - 1;
    std::size_t i = HomeOf(file);
    while (mSlots[i].file && mSlots[i].file != file) i = (i + 1) & mask;
    return i;
}

void OpenFileList::Grow() {
    std::vector<Slot> old;
    old.swap(mSlots);
    std::size_t size = old.empty() ? kFirstSlots : old.size() * 2;
    mSlots.assign(size, Slot{});
    mShift = 64;
    for (std::size_t s = size; s > 1; s >>= 1) --mShift;
    for (Slot const& slot : old)
        if (slot.file) mSlots[SlotOf(slot.file)] = slot;
}

void OpenFileList::FreeSlot(std::size_t slot) {
    // Later members of the run move back into the gap when their home
    // allows it, so that no search stops early at it.
    std::size_t mask = mSlots.size() - 1;
    std::size_t gap = slot;
    for (std::size_t j = (gap + 1) & mask; mSlots[j].file; j = (j + 1) & mask) {
        std::size_t home = HomeOf(mSlots[j].file);
        bool stays = gap <= j ? (home > gap && home <= j) : (home > gap || home <= j);
        if (stays) continue;
        mSlots[gap] = mSlots[j];
        gap = j;
    }
    mSlots[gap] = Slot{};
}

bool OpenFileList::Contains(I_File_Embedded* file) const {
    return file && !mSlots.empty() && mSlots[SlotOf(file)].file == file;
}

void OpenFileList::Add(I_File_Embedded* file) {
    if (!file) return;
    if ((mCount + 1) * 2 > mSlots.size()) Grow();
    std::size_t slot = SlotOf(file);
    if (mSlots[slot].file) return;
    mSlots[slot] = Slot{file, mItems.size()};
    ++mCount;
    mItems.push_back(file);
}

void OpenFileList::Remove(I_File_Embedded* file) {
    if (!file || mSlots.empty()) return;
    std::size_t slot = SlotOf(file);
    if (!mSlots[slot].file) return;
    std::size_t at = mSlots[slot].place;
    FreeSlot(slot);
    --mCount;
    if (at + 1 == mItems.size()) {
        mItems.pop_back();
        return;
    }
    mItems[at] = nullptr;
    ++mHoles;
    if (mHoles >= kSqueezeHoles && mHoles * 2 >= mItems.size()) Squeeze();
}

std::vector<I_File_Embedded*> const& OpenFileList::Items() const {
    if (mHoles) Squeeze();
    return mItems;
}

void OpenFileList::Squeeze() const {
    std::size_t kept = 0;
    for (I_File_Embedded* f : mItems) {
        if (!f) continue;
        mSlots[SlotOf(f)].place = kept;
        mItems[kept++] = f;
    }
    mItems.resize(kept);
    mHoles = 0;
}

}  // namespace orx
