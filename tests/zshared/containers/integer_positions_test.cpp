#include "zshared/containers/integer_positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace orx {
namespace {

constexpr long long kMin = std::numeric_limits<long long>::min();
constexpr long long kMax = std::numeric_limits<long long>::max();

// Keys close together, spread far apart (few: halved; many: hashed), and
// at both ends of the range, whose span overflows a signed difference;
// each held key is found at its own position, and the keys beside, below
// and above them are not found.
TEST(IntegerPositions, FindsEachKeyAtItsPositionAndNoOther) {
    std::vector<long long> many;
    for (long long i = -50; i < 50; ++i) many.push_back(i * 1'000'000'007LL);
    std::vector<long long> const cases[] = {
        {},
        {7},
        {-3, -1, 0, 2, 5, 9},
        {kMin, -1, 0, kMax},
        {kMin, kMin + 1, kMax - 1, kMax},
        many,
    };
    for (auto const& keys : cases) {
        IntegerPositions positions;
        positions.Assign(keys);
        EXPECT_EQ(positions.Keys(), keys);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::size_t at = keys.size();
            EXPECT_TRUE(positions.Find(keys[i], at)) << keys[i];
            EXPECT_EQ(at, i) << keys[i];
            if (keys[i] > kMin && !std::binary_search(keys.begin(), keys.end(), keys[i] - 1)) {
                EXPECT_FALSE(positions.Find(keys[i] - 1, at)) << keys[i] - 1;
            }
            if (keys[i] < kMax && !std::binary_search(keys.begin(), keys.end(), keys[i] + 1)) {
                EXPECT_FALSE(positions.Find(keys[i] + 1, at)) << keys[i] + 1;
            }
        }
        std::size_t at = 0;
        if (keys.empty() || keys.front() != kMin) {
            EXPECT_FALSE(positions.Find(kMin, at));
        }
        if (keys.empty() || keys.back() != kMax) {
            EXPECT_FALSE(positions.Find(kMax, at));
        }
    }
}

// Keys sorted and their repeats dropped as a sort and a unique would:
// close together (by their span's bits) at and around both ends of the
// range, where least + offset must not overflow, negative ones, and keys
// spread far apart (by a sort), in any order and with many repeats.
TEST(IntegerPositions, SortDistinctSortsAndDropsRepeatsAsASortWould) {
    std::vector<long long> dense, sparse;
    for (long long i = 0; i < 5000; ++i) {
        dense.push_back((i * 7919) % 1500 - 700);
        sparse.push_back((i * 104729) % 3001 * 1'000'000'007LL - (1LL << 40));
    }
    std::vector<long long> const cases[] = {
        {},
        {5},
        {3, 3, 3},
        {9, -2, 4, -2, 9, 0, 63, 64, 65, 127, 128},
        {kMax, kMax - 2, kMax - 1, kMax, kMax - 70},
        {kMin + 3, kMin, kMin + 64, kMin, kMin + 1},
        {kMin, kMax, 0, kMin, -1, kMax},
        {kMax, kMin + 1},
        dense,
        sparse,
    };
    for (auto const& keys : cases) {
        std::vector<long long> expected = keys;
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        std::vector<long long> sorted = keys;
        IntegerPositions::SortDistinct(sorted);
        EXPECT_EQ(sorted, expected) << keys.size() << " keys";
    }
}

// Assigned again, the old keys are gone.
TEST(IntegerPositions, AnAssignReplacesTheKeys) {
    IntegerPositions positions;
    positions.Assign({1, 2, 3});
    positions.Assign({100, 1'000'000'000'000LL});
    std::size_t at = 0;
    EXPECT_FALSE(positions.Find(2, at));
    EXPECT_TRUE(positions.Find(1'000'000'000'000LL, at));
    EXPECT_EQ(at, 1u);
}

}  // namespace
}  // namespace orx
