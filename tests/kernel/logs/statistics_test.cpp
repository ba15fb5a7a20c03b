/*
 * Checks the engine's counter sets: blocks of signed counters that carry a kind number and a key
 * count, with a dictionary of names and levels for some kinds. A table of all ten kinds drives the
 * size and dictionary checks. The other tests cover copying through the base class, access outside
 * the block, subtraction between sets of equal and unequal size, and increments from many threads.
 * Most work on sets of their own; the last one looks at the two process-wide sets.
 */
#include "kernel/logs/statistics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace orx {
namespace {

// What a kind must report. The make pointer lets rows for different classes share one type.
struct KindRow {
    char const* name;
    std::unique_ptr<Statistics> (*make)();
    std::uint32_t kind;
    std::uint32_t count;
    bool hasDictionary;
};

// Gives each class a function with the same signature, so that its address fits the table.
template <class T>
std::unique_ptr<Statistics> Make() {
    return std::make_unique<T>();
}

// Kind numbers run from 1 to 10 without gaps. Adding a counter to a kind means changing its count
// here, and for kinds 1 and 10 also the sElementCount checks further down.
KindRow const kKinds[] = {
    {"Db", &Make<Db_Statistics>, 1, 28, true},
    {"Table", &Make<Table_Statistics>, 2, 15, true},
    {"Link", &Make<Link_Statistics>, 3, 9, true},
    {"Field", &Make<Field_StatisticsSet>, 4, 5, true},
    {"Index", &Make<Index_StatisticsSet>, 5, 7, true},
    {"Trigger", &Make<Trigger_Statistics>, 6, 1, false},
    {"SP", &Make<SP_Statistics>, 7, 1, false},
    {"View", &Make<View_Statistics>, 8, 1, false},
    {"Server", &Make<Server_Statistics>, 9, 2, true},
    {"Kernel", &Make<Kernel_Statistics>, 10, 11, true},
};

TEST(Statistics, EachKindHasItsCountersAllZeroAndItsDictionary) {
    for (KindRow const& row : kKinds) {
        SCOPED_TRACE(row.name);
        auto s = row.make();
        EXPECT_EQ(s->GetKind(), row.kind);
        ASSERT_EQ(s->GetKeyCount(), row.count);
        for (std::uint32_t i = 0; i < row.count; ++i) EXPECT_EQ(s->Get(i), 0);

        // The clone is a plain Statistics, so kind and size must be carried over as data, not
        // taken from the class.
        Statistics clone = s->CloneInit();
        EXPECT_EQ(clone.GetKind(), row.kind);
        EXPECT_EQ(clone.GetKeyCount(), row.count);

        // Starts at a value no row uses, so the last branch shows that the call really writes 0
        // when a kind has no dictionary.
        std::uint32_t n = 99;
        StatisticsDictEntry const* dict = GetStatisticsDictionary(row.kind, n);
        if (row.hasDictionary) {
            ASSERT_NE(dict, nullptr);
            EXPECT_EQ(n, row.count);
            for (std::uint32_t i = 0; i < n; ++i) EXPECT_NE(dict[i].mName, nullptr);
        } else {
            EXPECT_EQ(dict, nullptr);
            EXPECT_EQ(n, 0u);
        }
    }
    Statistics plain;
    EXPECT_EQ(plain.GetKind(), 0u);
    EXPECT_EQ(plain.GetKeyCount(), 0u);
    Statistics sized(4);
    EXPECT_EQ(sized.GetKind(), 0u);
    EXPECT_EQ(sized.GetKeyCount(), 4u);
}

// The names and levels are what SHOW STATISTICS prints: spot-check each
// dictionary at its ends and at the rows most easily shifted.
TEST(Statistics, DictionariesNameEachCounterWithItsLevel) {
    struct Row {
        std::uint32_t kind;
        std::uint32_t index;
        char const* name;
        std::uint16_t level;
    };
    Row const rows[] = {
        {1, 0, "COMMIT", 0},
        {1, 10, "CREATE TYPE", 1},
        {1, 11, "DROP INDEX STYLE", 1},
        {1, 23, "POOL_USAGE", 0},
        {1, 25, "SELECT", 1},
        {1, 27, "IMPLICITLY STARTED TRANSACTION COUNT", 0},
        {2, 0, "ADD RECORD", 0},
        {2, 3, "DELETE RECORD", 0},
        {2, 12, "UPDATE RECORD", 0},
        {2, 14, "DROP KEYVALUE", 1},
        {3, 2, "FIND EXCLUSIVELY LINKED", 1},
        {3, 5, "LINK RECORDS", 0},
        {3, 8, "DROP KEYVALUE", 1},
        {4, 0, "FIND INDEXED", 1},
        {4, 4, "WRITE VALUE", 0},
        {5, 0, "ADD PAIR", 0},
        {5, 6, "LOAD PAGE SAME", 1},
        {9, 0, "CONNECT", 0},
        {9, 1, "DISCONNECT", 0},
        {10, 0, "CACHE DIRTY PAGES", 0},
        {10, 9, "WARNINGS", 0},
        {10, 10, "CACHE VERSION PAGES", 0},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        std::uint32_t n = 0;
        StatisticsDictEntry const* dict = GetStatisticsDictionary(r.kind, n);
        ASSERT_NE(dict, nullptr);
        // Stops the test before the entry is read, since an index past the end would go beyond the
        // dictionary.
        ASSERT_LT(r.index, n);
        EXPECT_STREQ(dict[r.index].mName, r.name);
        EXPECT_EQ(dict[r.index].mLevel, r.level);
    }
    EXPECT_EQ(Db_Statistics::sElementCount, 28u);
    EXPECT_EQ(Kernel_Statistics::sElementCount, 11u);
    EXPECT_STREQ(Server_Statistics::sStatistics_Dict[1].mName, "DISCONNECT");
}

TEST(Statistics, CopyThroughBaseReferenceKeepsKindAndCounters) {
    Kernel_Statistics k;
    k.Set(kKS_CacheReadPages, 42);
    k.Increment(kKS_Warnings);
    Statistics const& base = k;
    // Copying into the base type slices the object. Nothing is lost, because kind, count and
    // counters all belong to the base.
    Statistics copy(base);
    EXPECT_EQ(copy.GetKind(), 10u);
    EXPECT_EQ(copy.GetKeyCount(), 11u);
    EXPECT_EQ(copy.Get(kKS_CacheReadPages), 42);
    EXPECT_EQ(copy.Get(kKS_Warnings), 1);

    Statistics assigned(3);
    // The target had 3 counters and kind 0; assignment must replace its size as well as its
    // values, giving 11 counters of kind 10.
    assigned = base;
    EXPECT_EQ(assigned.GetKind(), 10u);
    EXPECT_EQ(assigned.Get(kKS_CacheReadPages), 42);
    // The copy has a block of its own.
    copy.Increment(kKS_Warnings);
    EXPECT_EQ(k.Get(kKS_Warnings), 1);
}

TEST(Statistics, GetSetIncrementAndPointerAccess) {
    Table_Statistics t;
    t.Increment(0);
    t.Increment(0);
    // Counters are signed and Set takes any value, so a negative one reads back unchanged.
    t.Set(12, -5);
    EXPECT_EQ(t.Get(0), 2);
    EXPECT_EQ(t.Get(12), -5);
    ASSERT_NE(t.get_Statistics(12), nullptr);
    EXPECT_EQ(*t.get_Statistics(12), -5);
    EXPECT_EQ(t.get_StatisticsData()[0], 2);
    // Outside the object: nothing is read or written.
    t.Increment(15);
    t.Set(1000, 7);
    EXPECT_EQ(t.Get(15), 0);
    EXPECT_EQ(t.get_Statistics(15), nullptr);
}

TEST(Statistics, DifferenceSubtractsCounterByCounter) {
    Table_Statistics now;
    Table_Statistics before;
    for (int i = 0; i < 10; ++i) now.Increment(0);
    for (int i = 0; i < 4; ++i) before.Increment(0);
    now.Set(12, 3);
    before.Set(12, 5);
    Statistics d = now.GetDifference(before);
    EXPECT_EQ(d.GetKind(), 2u);
    EXPECT_EQ(d.GetKeyCount(), 15u);
    // 10 - 4 = 6. The next counter gives 3 - 5 = -2: a difference may go below zero and is not
    // clamped.
    EXPECT_EQ(d.Get(0), 6);
    EXPECT_EQ(d.Get(12), -2);
    EXPECT_EQ(d.Get(1), 0);
}

// Kinds differ in size: the subtraction stops where the smaller one ends,
// and the rest keeps this object's values. ASan catches a read past the
// other's block.
TEST(Statistics, DifferenceAgainstASmallerKindStaysInsideIt) {
    Db_Statistics db;
    // Counter i holds 100 + i, so a wrong offset shows up in the result.
    for (std::uint32_t i = 0; i < db.GetKeyCount(); ++i) db.Set(i, 100 + i);
    Field_StatisticsSet field;
    field.Set(0, 1);
    Statistics d = db.GetDifference(field);
    EXPECT_EQ(d.GetKind(), 1u);
    ASSERT_EQ(d.GetKeyCount(), 28u);
    // 100 - 1 = 99. Index 4 is the last one both sets have and loses 0; index 27 lies past the
    // smaller set and keeps 127.
    EXPECT_EQ(d.Get(0), 99);
    EXPECT_EQ(d.Get(4), 104);
    EXPECT_EQ(d.Get(27), 127);

    // The result takes its size from the left side, here 5 counters, so the other 23 of the larger
    // set are ignored.
    Statistics e = field.GetDifference(db);
    EXPECT_EQ(e.GetKeyCount(), 5u);
    EXPECT_EQ(e.Get(0), 1 - 100);
}

TEST(Statistics, ConcurrentIncrementsOnOneSetAreNotLost) {
    Kernel_Statistics k;
    constexpr int kThreads = 8;
    constexpr int kPerThread = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&k] {
            for (int i = 0; i < kPerThread; ++i) k.Increment(kKS_Warnings);
        });
    for (auto& th : threads) th.join();
    // 8 * 20000 = 160000 exactly; an increment made of a separate read and write would lose some
    // under this load.
    EXPECT_EQ(k.Get(kKS_Warnings), kThreads * kPerThread);
}

TEST(Statistics, ProcessWideSetsExist) {
    // Only kind and size are checked, because the counts in these shared sets depend on what ran
    // earlier in the process.
    EXPECT_EQ(gKernelStatistics.GetKind(), 10u);
    EXPECT_EQ(gKernelStatistics.GetKeyCount(), 11u);
    EXPECT_EQ(gServerStatistics.GetKind(), 9u);
    EXPECT_EQ(gServerStatistics.GetKeyCount(), 2u);
}

}  // namespace
}  // namespace orx
