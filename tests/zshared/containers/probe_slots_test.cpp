#include "zshared/containers/probe_slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

namespace orx {
namespace {

struct Entry {
    std::uint64_t key = 0;
    int value = 0;
};
std::uint64_t KeyOfEntry(Entry const& e) { return e.key; }
using Slots = ProbeSlots<Entry, &KeyOfEntry>;

// Random puts (new keys and replacements) and removals over a small key
// space, checked against a plain map after every step: every key must be
// found with its last value, whatever moved at removals (runs that wrap
// past the table's end included) and at growth. Dense keys and keys that
// differ only in their high bits both come.
TEST(ProbeSlots, RandomPutsAndRemovesAgreeWithAModel) {
    for (int shape : {0, 1}) {
        SCOPED_TRACE(shape);
        std::mt19937 rng(5 + shape);
        Slots slots;
        std::unordered_map<std::uint64_t, int> model;
        auto keyOf = [&](std::uint32_t i) { return shape == 0 ? std::uint64_t(i) : std::uint64_t(i) << 40; };
        for (int step = 0; step < 30000; ++step) {
            std::uint64_t key = keyOf(1 + rng() % 3000);
            if (rng() % 3 != 0) {
                int value = static_cast<int>(rng());
                ASSERT_NE(slots.Put(Entry{key, value}), nullptr);
                model[key] = value;
            } else {
                ASSERT_EQ(slots.Remove(key), model.erase(key) == 1) << step;
            }
            ASSERT_EQ(slots.Count(), model.size()) << step;
            if (step % 499 == 0 || step > 29000) {
                for (std::uint32_t i = 1; i <= 3000; ++i) {
                    auto it = model.find(keyOf(i));
                    Entry const* found = slots.Find(keyOf(i));
                    ASSERT_EQ(found != nullptr, it != model.end()) << step << " key " << i;
                    if (found) {
                        ASSERT_EQ(found->value, it->second) << step << " key " << i;
                    }
                }
            }
        }
    }
}

TEST(ProbeSlots, KeyZeroIsNeverStoredAndClearForgetsAll) {
    Slots slots;
    EXPECT_EQ(slots.Find(7), nullptr);
    EXPECT_FALSE(slots.Remove(7));
    EXPECT_EQ(slots.Put(Entry{0, 1}), nullptr);
    EXPECT_EQ(slots.Find(0), nullptr);
    EXPECT_EQ(slots.Count(), 0u);
    slots.Reserve(1000);
    for (std::uint64_t k = 1; k <= 1000; ++k) slots.Put(Entry{k, int(k)});
    EXPECT_EQ(slots.Count(), 1000u);
    EXPECT_EQ(slots.Find(0), nullptr);
    slots.Clear();
    EXPECT_EQ(slots.Count(), 0u);
    EXPECT_EQ(slots.Find(500), nullptr);
    slots.Put(Entry{500, 5});
    ASSERT_NE(slots.Find(500), nullptr);
    EXPECT_EQ(slots.Find(500)->value, 5);
}

}  // namespace
}  // namespace orx
