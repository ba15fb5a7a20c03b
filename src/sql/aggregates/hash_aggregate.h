// HashAggregate: GROUP BY one integer key as a hash aggregate over the
// numbers of a selection read ahead (the key's and every aggregate
// argument's, one entry per position). The positions are put into groups
// by a table of the keys (a direct one where the keys span a range not
// much wider than their count), the groups come out in key order (the
// NULL key first, as the sorting builder gives them), and each aggregate
// column is accumulated per group.
//
// Exactness: a group's values are taken in position order, whatever the
// number of parts, so every SUM and AVG adds in the order the sorting
// builder adds (an integer SUM overflows, 0x22003, exactly where it would)
// and MIN and MAX keep the first of equal values. The parts split the
// groups, not the positions: part p accumulates the groups g with
// g % parts == p over all positions, on the kernel's worker tasks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sql/aggregates/enode_func_agr.h"

namespace orx::zsql {

// The parts a hash aggregate accumulates its groups in: 0 takes as many as
// the machine's workers serve, at least 2^16 groups a part (the default),
// n forces n (tests, benchmarks).
extern std::atomic<std::size_t> gHashAggregate_Parts;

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

    // The positions' keys (nulls[i]: position i's key is NULL).
    HashAggregate(std::vector<long long> const& keys, std::vector<bool> const& nulls);

    std::uint32_t get_GroupCount() const { return static_cast<std::uint32_t>(mKeys.size()); }
    // Group g (from 0, in key order): its key, or NULL.
    bool get_KeyIsNull(std::uint32_t g) const { return mNullGroup && g == 0; }
    long long get_Key(std::uint32_t g) const { return mKeys[g]; }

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
    std::vector<long long> mKeys;         // group -> key (the NULL group's 0)
    bool mNullGroup = false;
};

}  // namespace orx::zsql
