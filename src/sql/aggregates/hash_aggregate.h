// HashAggregate: GROUP BY as a hash aggregate over the numbers of a
// selection read ahead (every aggregate argument's, one entry per
// position). The keys come as ranks (KeyRanks): each position's group
// among the distinct keys in key order, the NULL key first, as the sorting
// builder gives them; a table of the keys (a direct one where integers
// span a range not much wider than their count) makes them, several keys
// combine into one rank. Each aggregate column is accumulated per group.
//
// Exactness: a group's values are taken in position order, whatever the
// number of parts, so every SUM and AVG adds in the order the sorting
// builder adds (an integer SUM overflows, 0x22003, exactly where it would)
// and MIN and MAX keep the first of equal values. The parts split the
// groups, not the positions: part p accumulates the groups g with
// g % parts == p over all positions, on the kernel's worker tasks.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "sql/aggregates/enode_func_agr.h"

namespace orx::zsql {

// The parts a grouping accumulates its groups in, here and in the one-pass
// grouping (OnePassAggregate): 0 takes as many as the machine's workers
// serve, at least 2^16 groups a part (the default; the one pass takes a
// part a worker from OnePassAggregate::sPartsFrom records on), n forces n
// (tests, benchmarks).
extern std::atomic<std::size_t> gHashAggregate_Parts;
// False: every GROUP BY sorts (tests and benchmarks set it, to hold the
// hash aggregate's rows against the sorting builder's).
extern std::atomic<bool> gHashAggregate_On;

// The groups of a selection's positions: of[i] is position i's group, the
// groups numbered from 0 in key order.
struct KeyRanks {
    std::vector<std::uint32_t> of;
    std::uint32_t count = 0;

    // Renumbers the groups in the order of their keys by less (the groups'
    // numbers, 0 the NULL group when nullFirst, which stays first), a group
    // with keys equal to its neighbour's joining it: for keys told apart by
    // their bytes and ordered by a comparison that may take some as equal
    // (texts by their collation, -0.0 and 0.0).
    template <class Less>
    void Order(bool nullFirst, Less const& less);
    // The first position of each group.
    std::vector<std::uint32_t> FirstPositions() const;
};

// Ranks of 64-bit keys that order as unsigned numbers (nulls[i]: position
// i's key is NULL, the group 0; nulls may be null for none).
KeyRanks RankOrderedKeys(std::vector<std::uint64_t> const& keys, std::vector<unsigned char> const* nulls);
// The key order of a signed integer, a real (-0.0 as 0.0) as an unsigned one.
inline std::uint64_t OrderedBits(long long x) { return static_cast<std::uint64_t>(x) ^ (1ull << 63); }
std::uint64_t OrderedBits(double x);
// Whether the real x orders before y, as ORDER BY and the index order
// reals: every NaN after every number, so that MIN and MAX answer the ends
// of that order whatever the order of the values they meet.
inline bool RealBefore(double x, double y) { return std::isnan(y) ? !std::isnan(x) : x < y; }
// The groups of the key pairs (a's key, then b's) of each position.
KeyRanks CombineRanks(KeyRanks const& a, KeyRanks const& b);

// Doubles an open-addressing table (to 1,024 slots at least), each used
// slot put again at the first free place from its hash; used(slot) and
// hashOf(slot) tell a slot's state and hash, empty is a free slot.
template <class Slot, class Used, class HashOf>
void GrowSlots(std::vector<Slot>& slots, Slot const& empty, Used const& used, HashOf const& hashOf) {
    std::vector<Slot> old = std::move(slots);
    slots.assign(std::max<std::size_t>(1024, old.size() * 2), empty);
    std::size_t const mask = slots.size() - 1;
    for (Slot const& slot : old) {
        if (!used(slot)) continue;
        std::size_t at = hashOf(slot) & mask;
        while (used(slots[at])) at = (at + 1) & mask;
        slots[at] = slot;
    }
}

// An open-addressing table of the distinct 64-bit keys met, each with the
// number of its first meeting.
class KeyTable {
public:
    // The number of key: next where it is met the first time.
    std::uint32_t Find(std::uint64_t key, std::uint32_t next) {
        if ((mUsed + 1) * 2 > mSlots.size()) Grow();
        std::size_t const mask = mSlots.size() - 1;
        for (std::size_t at = Hash(key) & mask;; at = (at + 1) & mask) {
            Slot& slot = mSlots[at];
            if (slot.group == kNone) {
                slot = {key, next};
                ++mUsed;
                return next;
            }
            if (slot.key == key) return slot.group;
        }
    }

private:
    static constexpr std::uint32_t kNone = ~0u;
    struct Slot {
        std::uint64_t key;
        std::uint32_t group;
    };
    static std::size_t Hash(std::uint64_t key) {
        std::uint64_t x = key * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(x ^ (x >> 29));
    }
    void Grow() {
        GrowSlots(mSlots, Slot{0, kNone}, [](Slot const& slot) { return slot.group != kNone; },
                  [](Slot const& slot) { return Hash(slot.key); });
    }

    std::vector<Slot> mSlots;
    std::size_t mUsed = 0;
};

// Throws the refusal of an integer SUM past the 64-bit range (0x22003).
[[noreturn]] void ThrowSumOutOfRange();

// The most groups a grouping over this many positions accumulates in one
// part before it hands them to the parts of a HashAggregate by default: no
// limit where the parts are set or the workers would not share the walk.
std::size_t OnePartGroupLimit(std::size_t positions);

class HashAggregate {
public:
    enum Kind {
        kCountStar,
        kCount,
        kSumInteger,
        kSumReal,
        kAvgInteger,
        kAvgReal,
        kMinInteger,
        kMaxInteger,
        kMinReal,
        kMaxReal
    };
    // One group's value of a column: an integer (COUNT, integer SUM, MIN
    // and MAX), a real (real SUM, AVG, real MIN and MAX), or NULL (no value
    // in the group).
    struct Results {
        std::vector<long long> integers;
        std::vector<double> reals;
        std::vector<unsigned char> nulls;
    };

    explicit HashAggregate(KeyRanks ranks) : mGroupOf(std::move(ranks.of)), mGroups(ranks.count) {}

    std::uint32_t get_GroupCount() const { return mGroups; }

    // The column of the aggregate for every group, in key order; numbers:
    // the argument's at each position (none for COUNT(*)), integers for
    // the integer kinds. An integer SUM past the 64-bit range throws
    // xDataSQLError 0x22003.
    Results Accumulate(Kind kind, ArgumentNumbers const* numbers) const;

private:
    template <class T, class Step, class Finish>
    void Walk(ArgumentNumbers const* numbers, std::vector<T> const* values, Step&& step, Finish&& finish) const;
    // AVG: the sum of a group's values in Sum, over their count.
    template <class Sum, class T>
    void Average(ArgumentNumbers const* numbers, std::vector<T> const& values, Results& out,
                 std::vector<std::uint32_t>& counts) const;

    std::vector<std::uint32_t> mGroupOf;  // position -> group in key order
    std::uint32_t mGroups = 0;
};

template <class Less>
void KeyRanks::Order(bool nullFirst, Less const& less) {
    std::uint32_t const first = nullFirst ? 1 : 0;
    std::vector<std::uint32_t> order(count - first);
    for (std::uint32_t g = first; g < count; ++g) order[g - first] = g;
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<std::uint32_t> rank(count, 0);
    std::uint32_t next = first;
    for (std::size_t r = 0; r < order.size(); ++r) {
        if (r > 0 && less(order[r - 1], order[r])) ++next;
        rank[order[r]] = next;
    }
    if (!order.empty()) ++next;
    for (std::uint32_t& g : of) g = rank[g];
    count = next;
}

}  // namespace orx::zsql
