// UnitSet: a set of UTF-16 code units, as the character-set arguments of
// HEAD, TAIL and the trim functions give it; each unit is a member by
// itself. Latin-1 units are looked up in a bit table, the others by binary
// search, so a test costs the same however long the set's text is.
#pragma once

#include <algorithm>
#include <bitset>
#include <vector>

namespace orx {

class UnitSet {
public:
    UnitSet() = default;
    UnitSet(char16_t const* units, int count) { Assign(units, count); }

    void Assign(char16_t const* units, int count) {
        mLow.reset();
        mHigh.clear();
        for (int k = 0; k < count; ++k) {
            if (units[k] < 256) mLow.set(units[k]);
            else mHigh.push_back(units[k]);
        }
        std::sort(mHigh.begin(), mHigh.end());
    }
    void Add(char16_t unit) {
        if (unit < 256) mLow.set(unit);
        else mHigh.insert(std::upper_bound(mHigh.begin(), mHigh.end(), unit), unit);
    }
    bool Contains(char16_t unit) const {
        return unit < 256 ? mLow.test(unit) : std::binary_search(mHigh.begin(), mHigh.end(), unit);
    }

private:
    std::bitset<256> mLow;
    std::vector<char16_t> mHigh;
};

}  // namespace orx
