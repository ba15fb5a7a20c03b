// The pointer registry: the order of registration kept through removals in
// any order, items found by place and from the end, and the work of n adds
// and n removals growing with n, not with its square (counted in the moves
// of the items, which a list shifted at each removal makes n * n / 2 of).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <numeric>
#include <random>
#include <vector>

#include "support/failing_allocations.h"
#include "zshared/containers/pointer_registry.h"

namespace orx {
namespace {

// An item that counts each copy and move made of it.
struct Counted {
    static inline std::uint64_t sMoves = 0;
    int value = 0;
    Counted() = default;
    explicit Counted(int v) : value(v) {}
    Counted(Counted const& o) : value(o.value) { ++sMoves; }
    Counted(Counted&& o) noexcept : value(o.value) { ++sMoves; }
    Counted& operator=(Counted const& o) {
        value = o.value;
        ++sMoves;
        return *this;
    }
    Counted& operator=(Counted&& o) noexcept {
        value = o.value;
        ++sMoves;
        return *this;
    }
};

enum class Order { kFirstFirst, kLastFirst, kShuffled };

std::vector<std::size_t> RemovalOrder(std::size_t n, Order order) {
    std::vector<std::size_t> at(n);
    std::iota(at.begin(), at.end(), 0);
    if (order == Order::kLastFirst) std::reverse(at.begin(), at.end());
    if (order == Order::kShuffled) std::shuffle(at.begin(), at.end(), std::mt19937(83));
    return at;
}

TEST(PointerRegistry, AddsAndRemovalsInAnyOrderMoveEachItemAFewTimes) {
    constexpr std::size_t n = 20000;
    std::vector<int> keys(n);
    for (Order order : {Order::kFirstFirst, Order::kLastFirst, Order::kShuffled}) {
        PointerRegistry<int, Counted> registry;
        for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(registry.Add(&keys[i], Counted(static_cast<int>(i))));
        Counted::sMoves = 0;
        for (std::size_t i : RemovalOrder(n, order)) ASSERT_TRUE(registry.Remove(&keys[i]));
        EXPECT_TRUE(registry.empty());
        // Each removal clears its slot; compaction moves each survivor at
        // most once per halving of the list.
        EXPECT_LE(Counted::sMoves, 4 * n) << "order " << static_cast<int>(order);
    }
}

// The registry against a plain list that keeps the order, over seeded
// random adds, removals, reads by place and from the end: with few keys the
// registry goes over and under the count of slots it searches without its
// map, again and again.
TEST(PointerRegistry, KeepsTheOrderOfAPlainListThroughRandomChanges) {
    for (std::size_t const keyCount : {std::size_t{20}, std::size_t{300}}) {
        std::vector<int> keys(keyCount);
        for (unsigned seed = 1; seed <= 20; ++seed) {
            std::mt19937 random(seed);
            PointerRegistry<int, int> registry;
            std::vector<int> model;  // indexes of keys, in order
            for (int step = 0; step < 3000; ++step) {
                int const k = static_cast<int>(random() % keys.size());
                bool const present = std::find(model.begin(), model.end(), k) != model.end();
                switch (random() % 5) {
                    case 0:
                    case 1:
                        ASSERT_EQ(registry.Add(&keys[k], k), !present);
                        if (!present) model.push_back(k);
                        break;
                    case 2:
                        ASSERT_EQ(registry.Remove(&keys[k]), present);
                        if (present) model.erase(std::find(model.begin(), model.end(), k));
                        break;
                    case 3:
                        if (!model.empty()) {
                            std::size_t const i = random() % model.size();
                            ASSERT_EQ(registry.at(i), model[i]) << "seed " << seed << " step " << step;
                        }
                        break;
                    default:
                        if (!model.empty()) {
                            ASSERT_EQ(registry.back(), model.back());
                            ASSERT_EQ(registry.back_key(), &keys[model.back()]);
                            if (random() % 2) {
                                registry.pop_back();
                                model.pop_back();
                            }
                        }
                        break;
                }
                ASSERT_EQ(registry.size(), model.size());
                ASSERT_EQ(registry.Contains(&keys[k]), std::find(model.begin(), model.end(), k) != model.end());
            }
            std::vector<int> walked;
            registry.ForEach([&](int item) { walked.push_back(item); });
            EXPECT_EQ(walked, model) << "seed " << seed;
        }
    }
}

TEST(PointerRegistry, AnAddThatRunsOutOfMemoryRegistersNothing) {
    // The key's place was kept when its slot failed to come: the registry
    // counted an item it did not hold, and a removal wrote past the end.
#ifdef ZK_SANITIZED
    GTEST_SKIP() << "the sanitizers keep their own allocator";
#endif
    // Thirty-two items fill the slots' room, past the slots searched
    // without the map of places: the next one needs room in both.
    int const full = 32;
    int keys[full + 1] = {};
    std::vector<int> before(full);
    std::iota(before.begin(), before.end(), 0);
    for (long n : {0L, 1L, 2L, 3L}) {
        PointerRegistry<int, int> registry;
        for (int i = 0; i < full; ++i) registry.Add(&keys[i], i);
        bool failed = false;
        orx::test::FailAllocationAfter(n);
        try {
            registry.Add(&keys[full], full);
        } catch (std::bad_alloc const&) {
            failed = true;
        }
        if (!orx::test::StopFailingAllocations()) continue;
        EXPECT_TRUE(failed) << n;
        EXPECT_FALSE(registry.Contains(&keys[full])) << n;
        EXPECT_EQ(registry.size(), static_cast<std::size_t>(full)) << n;
        EXPECT_FALSE(registry.Remove(&keys[full])) << n;
        std::vector<int> held;
        registry.ForEach([&](int v) { held.push_back(v); });
        EXPECT_EQ(held, before) << n;
        EXPECT_TRUE(registry.Add(&keys[full], full)) << n;
        EXPECT_TRUE(registry.Remove(&keys[full])) << n;
        EXPECT_EQ(registry.size(), static_cast<std::size_t>(full)) << n;
    }
}

}  // namespace
}  // namespace orx
