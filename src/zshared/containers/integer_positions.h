// IntegerPositions: sorted distinct integer keys, each found in one step:
// by its offset from the least key where the keys lie close together (an
// array a position an offset), else hashed to its position by open
// addressing; a few keys spread far apart are found by halving, which is
// as quick there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orx {

class IntegerPositions {
public:
    // Takes the keys, ascending and distinct.
    void Assign(std::vector<long long> keys);
    // Sorts keys and drops repeats, as Assign takes them: keys close
    // together by a bit a value of their span, in n + span / 64 steps,
    // others by a sort.
    static void SortDistinct(std::vector<long long>& keys);
    std::vector<long long> const& Keys() const { return mKeys; }
    // Whether `key` is held, and at which position among the keys.
    bool Find(long long key, std::size_t& at) const;
    // Whether each of keys[0, n) is held: held[i] 1 or 0.
    void Holds(long long const* keys, std::size_t n, unsigned char* held) const;

private:
    struct Slot {
        long long key;
        std::uint32_t position;
    };
    std::vector<long long> mKeys;
    std::vector<std::uint32_t> mDirect;
    long long mDirectBase = 0;
    std::vector<Slot> mSlots;
    std::size_t mSlotMask = 0;
};

}  // namespace orx
