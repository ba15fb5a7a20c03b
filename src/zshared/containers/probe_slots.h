// ProbeSlots: slots found by a 64-bit key through open addressing (linear
// probing, at most half full), in one array: a table of tens of thousands
// of keys is made, walked and let go with one allocation, where a node
// container allocates and frees each entry. Key 0 marks a free slot, so it
// is never stored. A removal moves later members of the run back where
// their home allows, so that no search stops early at the gap.
//
// `KeyOf(Slot const&)` gives a slot's key. No lock: the owner serialises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orx {

template <class Slot, auto KeyOf>
class ProbeSlots {
public:
    std::size_t Count() const { return mCount; }

    // Room for `n` keys without growth.
    void Reserve(std::size_t n) {
        std::size_t size = kFirstSlots;
        while (size < n * 2) size *= 2;
        if (size > mSlots.size()) Resize(size);
    }

    // Every slot and the memory for them go.
    void Clear() {
        mSlots = std::vector<Slot>();
        mCount = 0;
        mShift = 64;
    }

    Slot* Find(std::uint64_t key) {
        if (key == 0 || mSlots.empty()) return nullptr;
        Slot& s = mSlots[SlotOf(key)];
        return KeyOf(s) == key ? &s : nullptr;
    }
    Slot const* Find(std::uint64_t key) const { return const_cast<ProbeSlots*>(this)->Find(key); }

    // The slot takes the place of the one of its key, or a new one; a slot
    // of key 0 is not stored (null).
    Slot* Put(Slot const& slot) {
        std::uint64_t key = KeyOf(slot);
        if (key == 0) return nullptr;
        if ((mCount + 1) * 2 > mSlots.size()) Resize(mSlots.empty() ? kFirstSlots : mSlots.size() * 2);
        Slot& s = mSlots[SlotOf(key)];
        if (KeyOf(s) == 0) ++mCount;
        s = slot;
        return &s;
    }

    // Every held slot, in no order.
    template <class Fn>
    void ForEach(Fn fn) const {
        for (Slot const& s : mSlots)
            if (KeyOf(s) != 0) fn(s);
    }

    // False when the key is not held.
    bool Remove(std::uint64_t key) {
        if (key == 0 || mSlots.empty()) return false;
        std::size_t mask = mSlots.size() - 1;
        std::size_t gap = SlotOf(key);
        if (KeyOf(mSlots[gap]) != key) return false;
        for (std::size_t j = (gap + 1) & mask; KeyOf(mSlots[j]) != 0; j = (j + 1) & mask) {
            std::size_t home = HomeOf(KeyOf(mSlots[j]));
            bool stays = gap <= j ? (home > gap && home <= j) : (home > gap || home <= j);
            if (stays) continue;
            mSlots[gap] = mSlots[j];
            gap = j;
        }
        mSlots[gap] = Slot{};
        --mCount;
        return true;
    }

private:
    static constexpr std::size_t kFirstSlots = 64;

    std::size_t HomeOf(std::uint64_t key) const {
        // Keys often share their low bits; a multiplicative hash spreads them.
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> mShift);
    }

    // The slot that holds the key, or the free one where it would go.
    std::size_t SlotOf(std::uint64_t key) const {
        std::size_t mask = mSlots.size() - 1;
        std::size_t i = HomeOf(key);
        while (KeyOf(mSlots[i]) != 0 && KeyOf(mSlots[i]) != key) i = (i + 1) & mask;
        return i;
    }

    void Resize(std::size_t size) {
        std::vector<Slot> old;
        old.swap(mSlots);
        mSlots.assign(size, Slot{});
        mShift = 64;
        for (std::size_t s = size; s > 1; s >>= 1) --mShift;
        for (Slot const& slot : old)
            if (KeyOf(slot) != 0) mSlots[SlotOf(KeyOf(slot))] = slot;
    }

    std::vector<Slot> mSlots;  // a power of two in size, or empty
    unsigned mShift = 64;
    std::size_t mCount = 0;
};

}  // namespace orx
