/*
 * Groups positions by key and computes one aggregate for all groups in a single call. OrderedBits
 * turns reals into integers that sort alike, RankOrderedKeys numbers the distinct keys in
 * ascending order, and CombineRanks folds a further key column into such a numbering. Accumulate
 * then sizes the per-group arrays and has Walk feed each position's number to the step of the
 * wanted kind. Walk may split the work over several threads by group number, so each group's
 * accumulator is written by one part only and needs no lock.
 */
#include "sql/aggregates/hash_aggregate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "kernel/errors/exceptions.h"
#include "tasks/parallel_parts.h"

namespace orx::zsql {

// 0 lets the sizes decide how many parts Walk uses; any other number asks for that many, though
// Walk never uses more parts than there are groups.
std::atomic<std::size_t> gHashAggregate_Parts{0};
std::atomic<bool> gHashAggregate_On{true};

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Positions worth a part of their own: below it a worker's start costs
// more than its share of the walk.
constexpr std::size_t kPositionsPerPart = 1u << 17;
// Groups worth a part of their own. Each part walks every position, so
// parts pay only where one part's accumulators would not stay in the
// cache; fewer groups are added up faster on one thread.
constexpr std::size_t kGroupsPerPart = 1u << 16;

}  // namespace

void ThrowSumOutOfRange() { throw xDataSQLError(0x22003, "SUM"); }

// The greatest number of groups that Walk still handles in one part by default: 2 * 65536 - 1 =
// 131071, as 131072 / 65536 is the first quotient to reach 2. There is no limit when the part
// count is set by hand or the positions are too few to split. Keep it in step with the division in
// Walk.
std::size_t OnePartGroupLimit(std::size_t positions) {
    std::size_t const parts = gHashAggregate_Parts.load();
    if (parts != 0 || ParallelPartsFor(positions, kPositionsPerPart) <= 1) return std::numeric_limits<std::size_t>::max();
    // The default splits from two parts' worth of groups on.
    return 2 * kGroupsPerPart - 1;
}

// Unsigned comparison of the results orders the reals: -2.0 gives 0x3FFFFFFFFFFFFFFF, -1.0 gives
// 0x400FFFFFFFFFFFFF, 0.0 gives 0x8000000000000000 and 1.0 gives 0xBFF0000000000000.
std::uint64_t OrderedBits(double x) {
    // Every NaN one key, after every number, whatever its sign and payload.
    if (std::isnan(x)) return ~0ull;
    if (x == 0) x = 0;  // -0.0 is 0.0
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Negative reals order backwards by their bits: all bits turned over;
    // the others above them: the sign bit set.
    return bits >> 63 ? ~bits : bits | (1ull << 63);
}

// Gives each position the rank of its key among the distinct keys, with NULLs together in group 0
// ahead of the rest. Keys 30, 10, 30 give 1, 0, 1 and a count of 2; with a NULL in fourth place
// they give 2, 1, 2, 0 and a count of 3. What a NULL position holds in keys is ignored.
KeyRanks RankOrderedKeys(std::vector<std::uint64_t> const& keys, std::vector<unsigned char> const* nulls) {
    std::size_t const n = keys.size();
    KeyRanks out;
    out.of.assign(n, 0);
    auto isNull = [nulls](std::size_t i) { return nulls && (*nulls)[i]; };
    std::uint64_t low = 0, high = 0;
    bool any = false, nullGroup = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (isNull(i)) {
            nullGroup = true;
            continue;
        }
        std::uint64_t const x = keys[i];
        if (!any || x < low) low = x;
        if (!any || x > high) high = x;
        any = true;
    }
    std::uint32_t const first = nullGroup ? 1 : 0;
    out.count = first;
    if (!any) return out;
    std::uint64_t const range = high - low;
    // Dense keys need no sort. With 1000 positions the limit is 3024, so keys from 5000 to 7000
    // take a table of 2001 slots. The fixed cap keeps the table within 2^28 entries of four bytes,
    // and the test comes before the + 1, which would wrap for the full 64-bit range.
    if (range < 2ull * n + 1024 && range < (1ull << 28)) {
        // A slot per key of the range: the groups are numbered in slot order.
        std::vector<std::uint32_t> slotGroup(static_cast<std::size_t>(range) + 1, kNone);
        for (std::size_t i = 0; i < n; ++i)
            if (!isNull(i)) slotGroup[keys[i] - low] = 0;
        std::uint32_t next = first;
        for (std::uint32_t& slot : slotGroup)
            if (slot != kNone) slot = next++;
        for (std::size_t i = 0; i < n; ++i) out.of[i] = isNull(i) ? 0 : slotGroup[keys[i] - low];
        out.count = next;
        return out;
    }
    // Numbered as met, then renumbered in key order.
    KeyTable table;
    // met[g] is the key of provisional group g. Find is offered the next free number, so getting
    // that number back means the key is new.
    std::vector<std::uint64_t> met;
    for (std::size_t i = 0; i < n; ++i) {
        if (isNull(i)) continue;
        std::uint32_t const group = table.Find(keys[i], static_cast<std::uint32_t>(met.size()));
        if (group == met.size()) met.push_back(keys[i]);
        out.of[i] = group;
    }
    std::vector<std::uint32_t> order(met.size());
    for (std::uint32_t g = 0; g < order.size(); ++g) order[g] = g;
    std::sort(order.begin(), order.end(), [&met](std::uint32_t a, std::uint32_t b) { return met[a] < met[b]; });
    std::vector<std::uint32_t> rank(met.size());
    // order lists provisional groups by ascending key; rank is its inverse, moved up by one if
    // group 0 belongs to the NULLs.
    for (std::uint32_t r = 0; r < order.size(); ++r) rank[order[r]] = first + r;
    for (std::size_t i = 0; i < n; ++i) out.of[i] = isNull(i) ? 0 : rank[out.of[i]];
    out.count = first + static_cast<std::uint32_t>(met.size());
    return out;
}

// Groups by a first and then by b. With b.count = 3 the pair (2, 1) becomes 2 * 3 + 1 = 7, above
// (1, 2) at 5; since b's rank is below b.count, no two pairs share a number. Both inputs must
// cover the same positions.
KeyRanks CombineRanks(KeyRanks const& a, KeyRanks const& b) {
    // Both counts are below 2^32: the pair fits one 64-bit number that
    // orders as the pair does.
    std::size_t const n = a.of.size();
    std::vector<std::uint64_t> pairs(n);
    for (std::size_t i = 0; i < n; ++i) pairs[i] = static_cast<std::uint64_t>(a.of[i]) * b.count + b.of[i];
    return RankOrderedKeys(pairs, nullptr);
}

// Runs from the last position to the first, so the earliest one is written last and stays: ranks
// 1, 0, 1 give first positions 1 and 0.
std::vector<std::uint32_t> KeyRanks::FirstPositions() const {
    std::vector<std::uint32_t> first(count, kNone);
    for (std::size_t i = of.size(); i-- > 0;) first[of[i]] = static_cast<std::uint32_t>(i);
    return first;
}

// Calls step for each position whose number is not NULL, then finish once for each group. Without
// numbers no position is skipped, and without values step gets T(). Both callbacks may run on
// several threads at once, so they must touch nothing but the entries of the group they are given.
template <class T, class Step, class Finish>
void HashAggregate::Walk(ArgumentNumbers const* numbers, std::vector<T> const* values, Step&& step,
                         Finish&& finish) const {
    std::size_t const n = mGroupOf.size();
    std::size_t const groups = mGroups;
    std::size_t parts = gHashAggregate_Parts.load();
    if (parts == 0)
        parts = std::min(ParallelPartsFor(n, kPositionsPerPart), std::max<std::size_t>(1, groups / kGroupsPerPart));
    // More parts than groups would leave some with nothing to do; the outer max keeps one part
    // when there are no groups, so the modulo never divides by zero.
    parts = std::max<std::size_t>(1, std::min(parts, groups));
    unsigned char const* nulls = numbers ? numbers->nulls.data() : nullptr;
    T const* xs = values ? values->data() : nullptr;
    std::uint32_t const* groupOf = mGroupOf.data();
    auto walkPart = [&](std::size_t part) {
        if (parts == 1) {
            for (std::size_t i = 0; i < n; ++i)
                if (!nulls || !nulls[i]) step(groupOf[i], xs ? xs[i] : T());
        } else {
            for (std::size_t i = 0; i < n; ++i)
                if (groupOf[i] % parts == part && (!nulls || !nulls[i])) step(groupOf[i], xs ? xs[i] : T());
        }
        // With three parts, part 1 finishes groups 1, 4, 7 and so on, the same ones whose
        // positions it stepped through, so their totals are complete by now.
        for (std::size_t g = part; g < groups; g += parts) finish(static_cast<std::uint32_t>(g));
    };
    if (parts == 1)
        walkPart(0);
    else
        RunParallelParts(parts, walkPart);
}

// Expects counts zeroed and out.nulls set to 1 for each group; a group without a value keeps its 1
// and is never divided.
template <class Sum, class T>
void HashAggregate::Average(ArgumentNumbers const* numbers, std::vector<T> const& values, Results& out,
                            std::vector<std::uint32_t>& counts) const {
    std::vector<Sum> sums(mGroups, 0);
    out.reals.assign(mGroups, 0);
    Walk<T>(
        numbers, &values,
        [&](std::uint32_t g, T x) {
            sums[g] += x;
            ++counts[g];
        },
        [&](std::uint32_t g) {
            if (counts[g] == 0) return;
            out.reals[g] = static_cast<double>(static_cast<long double>(sums[g]) / counts[g]);
            out.nulls[g] = 0;
        });
}

HashAggregate::Results HashAggregate::Accumulate(Kind kind, ArgumentNumbers const* numbers) const {
    std::size_t const groups = mGroups;
    Results out;
    // Each group starts as NULL, and its first value clears the flag.
    out.nulls.assign(groups, 1);
    std::vector<std::uint32_t> counts(groups, 0);
    auto noFinish = [](std::uint32_t) {};
    switch (kind) {
        case kCountStar:
        case kCount:
            out.integers.assign(groups, 0);
            // COUNT(*) passes no numbers, so NULL positions count too. The finish clears the NULL
            // flag even at 0: COUNT over a group of NULLs answers 0.
            Walk<long long>(kind == kCount ? numbers : nullptr, nullptr, [&](std::uint32_t g, long long) { ++counts[g]; },
                            [&](std::uint32_t g) {
                                out.integers[g] = counts[g];
                                out.nulls[g] = 0;
                            });
            break;
        case kSumInteger:
            out.integers.assign(groups, 0);
            Walk<long long>(
                numbers, &numbers->integers,
                [&](std::uint32_t g, long long x) {
                    if (__builtin_add_overflow(out.integers[g], x, &out.integers[g])) ThrowSumOutOfRange();
                    out.nulls[g] = 0;
                },
                noFinish);
            break;
        case kSumReal:
            out.reals.assign(groups, 0);
            Walk<double>(
                numbers, &numbers->reals,
                [&](std::uint32_t g, double x) {
                    out.reals[g] += x;
                    out.nulls[g] = 0;
                },
                noFinish);
            break;
        case kAvgInteger: Average<__int128, long long>(numbers, numbers->integers, out, counts); break;
        case kAvgReal: Average<double, double>(numbers, numbers->reals, out, counts); break;
        case kMinInteger:
        case kMaxInteger: {
            bool const max = kind == kMaxInteger;
            out.integers.assign(groups, 0);
            Walk<long long>(
                numbers, &numbers->integers,
                [&](std::uint32_t g, long long x) {
                    long long& best = out.integers[g];
                    // The flag still set means no value yet, so the initial 0 is not taken for
                    // one: the minimum of 5 and 9 is 5.
                    if (out.nulls[g] || (max ? x > best : x < best)) best = x;
                    out.nulls[g] = 0;
                },
                noFinish);
            break;
        }
        case kMinReal:
        case kMaxReal: {
            bool const max = kind == kMaxReal;
            out.reals.assign(groups, 0);
            Walk<double>(
                numbers, &numbers->reals,
                [&](std::uint32_t g, double x) {
                    double& best = out.reals[g];
                    // RealBefore is strict on both sides, so of equal values the first one met
                    // stays.
                    if (out.nulls[g] || (max ? RealBefore(best, x) : RealBefore(x, best))) best = x;
                    out.nulls[g] = 0;
                },
                noFinish);
            break;
        }
    }
    return out;
}

}  // namespace orx::zsql
