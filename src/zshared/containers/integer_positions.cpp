#include "zshared/containers/integer_positions.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace orx {

namespace {

constexpr std::uint32_t kEmptySlot = static_cast<std::uint32_t>(-1);

std::size_t HashOf(long long key) {
    // The finaliser of splitmix64: neighbouring keys land far apart.
    auto x = static_cast<std::uint64_t>(key);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>(x ^ (x >> 31));
}

// Below this many keys the halving is as quick as a hash.
constexpr std::size_t kHashedFrom = 32;

}  // namespace

void IntegerPositions::Assign(std::vector<long long> keys) {
    mKeys = std::move(keys);
    mDirect.clear();
    mSlots.clear();
    mSlotMask = 0;
    std::size_t const n = mKeys.size();
    if (n == 0 || n >= kEmptySlot / 2) return;
    // Sorted: the span is the last less the first, taken without overflow.
    unsigned long long const span =
        static_cast<unsigned long long>(mKeys.back()) - static_cast<unsigned long long>(mKeys.front());
    // The offsets take 4 bytes each: up to 16 a key cost 64 bytes a key,
    // twice the hash's slots, and spare the probes of the keys not held.
    if (span < 16ULL * n + 64) {
        mDirectBase = mKeys.front();
        mDirect.assign(static_cast<std::size_t>(span) + 1, kEmptySlot);
        for (std::size_t i = 0; i < n; ++i)
            mDirect[static_cast<unsigned long long>(mKeys[i]) - static_cast<unsigned long long>(mDirectBase)] =
                static_cast<std::uint32_t>(i);
        return;
    }
    if (n < kHashedFrom) return;
    std::size_t slots = 1;
    while (slots < n * 2) slots <<= 1;
    mSlots.assign(slots, Slot{0, kEmptySlot});
    mSlotMask = slots - 1;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t s = HashOf(mKeys[i]) & mSlotMask;
        while (mSlots[s].position != kEmptySlot) s = (s + 1) & mSlotMask;
        mSlots[s] = Slot{mKeys[i], static_cast<std::uint32_t>(i)};
    }
}

void IntegerPositions::SortDistinct(std::vector<long long>& keys) {
    if (keys.size() < 2) return;
    auto const [low, high] = std::minmax_element(keys.begin(), keys.end());
    auto const least = static_cast<unsigned long long>(*low);
    // The span taken without overflow, as Assign takes it.
    unsigned long long const span = static_cast<unsigned long long>(*high) - least;
    if (span < 16ULL * keys.size() + 64) {
        std::vector<std::uint64_t> bits(static_cast<std::size_t>(span / 64) + 1, 0);
        for (long long key : keys) {
            unsigned long long const offset = static_cast<unsigned long long>(key) - least;
            bits[offset >> 6] |= std::uint64_t{1} << (offset & 63);
        }
        keys.clear();
        for (std::size_t w = 0; w < bits.size(); ++w)
            for (std::uint64_t b = bits[w]; b != 0; b &= b - 1)
                keys.push_back(static_cast<long long>(least + (std::uint64_t{w} << 6) +
                                                      static_cast<unsigned>(std::countr_zero(b))));
        return;
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

bool IntegerPositions::Find(long long key, std::size_t& at) const {
    at = 0;
    if (!mDirect.empty()) {
        if (key < mDirectBase) return false;
        unsigned long long const offset =
            static_cast<unsigned long long>(key) - static_cast<unsigned long long>(mDirectBase);
        if (offset >= mDirect.size() || mDirect[offset] == kEmptySlot) return false;
        at = mDirect[offset];
        return true;
    }
    if (mSlotMask == 0) {
        auto const it = std::lower_bound(mKeys.begin(), mKeys.end(), key);
        at = static_cast<std::size_t>(it - mKeys.begin());
        return it != mKeys.end() && *it == key;
    }
    // The keys are distinct, so the first slot holding the key is its own.
    for (std::size_t s = HashOf(key) & mSlotMask; mSlots[s].position != kEmptySlot; s = (s + 1) & mSlotMask)
        if (mSlots[s].key == key) {
            at = mSlots[s].position;
            return true;
        }
    return false;
}

void IntegerPositions::Holds(long long const* keys, std::size_t n, unsigned char* held) const {
    if (!mDirect.empty()) {
        // One bounds check and one load a key, no branch on the answer.
        std::size_t const size = mDirect.size();
        std::uint32_t const* direct = mDirect.data();
        auto const base = static_cast<unsigned long long>(mDirectBase);
        for (std::size_t i = 0; i < n; ++i) {
            unsigned long long const offset = static_cast<unsigned long long>(keys[i]) - base;
            bool const within = offset < size;
            held[i] = within && direct[within ? offset : 0] != kEmptySlot;
        }
        return;
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) held[i] = Find(keys[i], at);
}

}  // namespace orx
