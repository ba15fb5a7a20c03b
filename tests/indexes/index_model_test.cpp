// Not-unique and unique indexes of every integer width against the model,
// in both byte orders, before and after reopening.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "indexes/index_harness.h"
#include "indexes/index_imp.h"
#include "indexes/kinds/index_not_unique.h"
#include "indexes/kinds/index_unique.h"
#include "zshared/strings/type_names.h"

namespace orx {
namespace {

using Param = std::tuple<std::uint32_t, bool, bool>;  // type, swapped, unique

test::IndexFactory FactoryFor(bool unique) {
    return [unique](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
        return unique ? CreateIndex_Unique(key, file, 1, String(u"idx")) : CreateIndex_NotUnique(key, file, 1, String(u"idx"));
    };
}

class IndexModel : public ::testing::TestWithParam<Param> {};

TEST_P(IndexModel, RandomOperationsMatchTheModel) {
    auto [type, swap, unique] = GetParam();
    test::IndexHarness h(FactoryFor(unique), type, swap, unique, 1234 + type);
    for (int batch = 0; batch < 6; ++batch) {
        h.RandomBatch(1500);
        ASSERT_NO_FATAL_FAILURE(h.Verify()) << "batch " << batch;
    }
    h.Reopen();
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    h.RandomBatch(1000);
    ASSERT_NO_FATAL_FAILURE(h.Verify());
}

INSTANTIATE_TEST_SUITE_P(
    AllWidths, IndexModel,
    ::testing::Combine(::testing::Values(kTypeByte, kTypeShort, kTypeUShort, kTypeMedium, kTypeUMedium, kTypeLong, kTypeULong, kTypeLLong,
                                         kTypeULLong),
                       ::testing::Bool(), ::testing::Bool()),
    [](auto const& info) {
        return std::string(TypeCode2String(std::get<0>(info.param)).toUtf8()) + (std::get<1>(info.param) ? "_Swapped" : "_Native") +
               (std::get<2>(info.param) ? "_Unique" : "_NotUnique");
    });

}  // namespace
}  // namespace orx

namespace orx {
namespace {

// The page search gives the same answers with the current-page and
// key-point narrowing switched off, alone or together.
class IndexModelSwitches : public ::testing::TestWithParam<std::tuple<bool, bool, bool>> {
protected:
    void TearDown() override { gIndex_Opt1_Allowed = gIndex_Opt2_Allowed = true; }
};

TEST_P(IndexModelSwitches, RandomOperationsMatchTheModel) {
    auto [opt1, opt2, unique] = GetParam();
    gIndex_Opt1_Allowed = opt1;
    gIndex_Opt2_Allowed = opt2;
    test::IndexHarness h(FactoryFor(unique), kTypeLong, false, unique, 99);
    for (int batch = 0; batch < 4; ++batch) {
        h.RandomBatch(1500);
        ASSERT_NO_FATAL_FAILURE(h.Verify()) << "batch " << batch;
    }
}

std::string SwitchesName(::testing::TestParamInfo<std::tuple<bool, bool, bool>> const& i) {
    auto [opt1, opt2, unique] = i.param;
    return std::string(opt1 ? "CurrentPage" : "NoCurrentPage") + (opt2 ? "KeyPoints" : "NoKeyPoints") +
           (unique ? "Unique" : "NotUnique");
}

INSTANTIATE_TEST_SUITE_P(Switches, IndexModelSwitches,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Bool()),
    SwitchesName);

// An add searched first, as a unique check searches it, with other changes
// and searches between the two: the same answers as plain adds.
TEST(IndexAddsSearchedFirst, RandomOperationsMatchTheModel) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed)
        for (std::uint32_t type : {kTypeShort, kTypeLong, kTypeULLong})
            for (bool unique : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "seed " << seed << " type " << type << (unique ? " unique" : ""));
                test::IndexHarness h(FactoryFor(unique), type, seed % 2 == 0, unique, 300 + seed);
                h.put_ChecksBeforeAdds(true);
                ASSERT_NO_FATAL_FAILURE(h.RoundsWithReopen(3, 1500));
            }
}

// Kinds without the one-search add find first: the same answers.
TEST(IndexAddUnlessHeld, NumberKindsAnswerAHeldKeysRecord) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed)
        for (bool unique : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << (unique ? " unique" : " not unique"));
            test::IndexHarness h(FactoryFor(unique), kTypeUShort, seed % 2 == 0, unique, 900 + seed);
            h.put_AddsUnlessHeld(true);
            ASSERT_NO_FATAL_FAILURE(h.RoundsWithReopen(3, 800));
        }
}

// A pair held already is told from the add's own page search by the
// not-unique kind, groups of many pages among them, and by a look first
// elsewhere; over many seeds, with a reopen between rounds.
TEST(IndexAddUnlessPairHeld, HeldPairsAnswerFalseAndChangeNothing) {
    for (std::uint32_t seed = 1; seed <= 8; ++seed)
        for (bool unique : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << (unique ? " unique" : " not unique"));
            test::IndexHarness h(FactoryFor(unique), seed % 2 ? kTypeULong : kTypeShort, seed % 3 == 0, unique,
                                 700 + seed);
            h.put_AddsUnlessPairHeld(true);
            // Rounds enough for the hot key's records to fill a page and
            // more, so its group spans pages.
            ASSERT_NO_FATAL_FAILURE(h.RoundsWithReopen(5, 4000));
        }
}

// With key points a lookup in a many-page index reads few pages.
TEST(IndexKeyPoints, LookupsReadFewPages) {
    test::IndexHarness h(FactoryFor(false), kTypeULong, false, false, 5);
    for (RecID r = 1; r <= 20000; ++r) h.Add(r * 7919 % 100003, r);
    ASSERT_GT(h.Index().get_DataPageCount(), 40u);
    ASSERT_NO_FATAL_FAILURE(h.VerifyWalk());  // every page visited once
    Index_Statistics const& stats = h.Index().get_Statistics();
    std::uint64_t before = stats.counters[Index_Statistics::kLoadPage];
    for (long long k = 1; k <= 100; ++k) h.Index().ValueExists(*test::MakeKey(kTypeULong, k * 997), nullptr);
    EXPECT_LE(stats.counters[Index_Statistics::kLoadPage] - before, 100u * 3);
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

// Compacting moves each page's successors onto it while they fit: an index
// thinned by deletions takes fewer pages and answers as before, and keeps
// working afterwards.
class IndexCompact : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(IndexCompact, ThinnedIndexTakesFewerPagesAndAnswersAsBefore) {
    auto [swap, unique] = GetParam();
    test::IndexHarness h(FactoryFor(unique), kTypeULong, swap, unique, 77);
    for (RecID r = 1; r <= 12000; ++r) h.Add(r * 7919 % 100003 / (unique ? 1 : 9), ++h.NextRecID());
    // Two of three pairs go, spread over every page: most pages stay over
    // 20 % full, so deletions alone join few of them.
    std::vector<std::pair<long long, RecID>> gone;
    std::size_t i = 0;
    for (auto const& [k, ids] : h.Model())
        for (RecID r : ids)
            if (i++ % 3 != 0) gone.emplace_back(k, r);
    for (auto const& [k, r] : gone) h.Delete(k, r);
    std::uint32_t before = h.Index().get_DataPageCount();
    h.Index().Compact();
    EXPECT_LT(h.Index().get_DataPageCount(), before * 3 / 4);
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    h.RandomBatch(2000);
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    h.Reopen();
    ASSERT_NO_FATAL_FAILURE(h.Verify());
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexCompact, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
    [](auto const& i) {
        return std::string(std::get<0>(i.param) ? "Swapped" : "NativeOrder") + (std::get<1>(i.param) ? "Unique" : "NotUnique");
    });

}  // namespace
}  // namespace orx

namespace orx {
namespace {

// A unique or not-unique index of keys with an image deletes a sorted set
// of pairs a page at a time: it must end as deleting each pair would, over
// every layout of the set among the pages (runs at the ends and in the
// middle, scattered pairs, whole pages, every pair), and go on working
// after it. The not-unique index holds one to three records a key, so a
// key may lose some of its records and keep the others.
class IndexSortedDeletes : public ::testing::TestWithParam<std::tuple<std::uint32_t, bool, bool>> {};

TEST_P(IndexSortedDeletes, ASortedSetGoesAsEachPairWould) {
    auto [type, swap, unique] = GetParam();
    struct Layout {
        char const* name;
        std::function<bool(std::size_t i, std::size_t n)> goes;
    };
    Layout const layouts[] = {
        {"a leading run", [](std::size_t i, std::size_t n) { return i < n / 10; }},
        {"a trailing run", [](std::size_t i, std::size_t n) { return i >= n - n / 7; }},
        {"a middle run", [](std::size_t i, std::size_t n) { return i > n / 3 && i < n / 2; }},
        {"every other", [](std::size_t i, std::size_t) { return i % 2 == 1; }},
        {"nine of ten", [](std::size_t i, std::size_t) { return i % 10 != 3; }},
        {"one", [](std::size_t i, std::size_t n) { return i == n / 2; }},
        {"the first and the last", [](std::size_t i, std::size_t n) { return i == 0 || i + 1 == n; }},
        {"all", [](std::size_t, std::size_t) { return true; }},
    };
    for (auto const& layout : layouts) {
        SCOPED_TRACE(layout.name);
        test::IndexHarness h(FactoryFor(unique), type, swap, unique, 99 + type);
        long long lo = 0, hi = 0;
        test::KeyRange(type, lo, hi);
        long long const span = std::min<long long>(hi - lo + 1, unique ? 20000 : 8000);
        for (long long k = 0; k < span; ++k)
            for (long long copies = unique ? 1 : 1 + k % 3; copies > 0; --copies)
                h.Add(lo + k * 7919 % span, h.NewRecID());
        h.AddNulls(4);
        std::vector<std::pair<long long, RecID>> gone;
        std::size_t i = 0;
        std::size_t n = 0;
        for (auto const& [k, ids] : h.Model()) n += ids.size();
        for (auto const& [k, ids] : h.Model())
            for (RecID r : ids)
                if (layout.goes(i++, n)) gone.emplace_back(k, r);
        ASSERT_NO_FATAL_FAILURE(h.DeleteSorted(gone, 3));
        ASSERT_NO_FATAL_FAILURE(h.Verify());
        h.RandomBatch(1500);
        ASSERT_NO_FATAL_FAILURE(h.Verify());
        h.Reopen();
        ASSERT_NO_FATAL_FAILURE(h.Verify());
    }
}

// A pair the index does not hold is refused, and the page it names is left
// as it was, in either kind: a key it does not hold, or a held key of a
// record the key's list does not name.
TEST(IndexSortedDeleteRefusals, APairNotHeldIsRefusedBeforeItsPageChanges) {
    for (bool unique : {true, false}) {
        SCOPED_TRACE(unique ? "unique" : "not unique");
        test::IndexHarness h(FactoryFor(unique), kTypeLong, false, unique, 5);
        for (long long k = 1; k <= 3000; ++k) h.Add(k * 2, h.NewRecID());
        if (!unique)
            for (long long k = 1; k <= 3000; k += 5) h.Add(k * 2, h.NewRecID());
        struct Case {
            char const* name;
            std::vector<std::pair<long long, RecID>> pairs;
            std::uint32_t notUniqueCode;
        };
        Case const cases[] = {
            {"a key between two held", {{4, 2}, {5, 3}}, 0x83500},
            {"a held key of another record", {{6, 3}, {8, 9}}, 0x83502},
            {"a held key of a record past its list", {{12, 6}, {12, 4000}}, 0x83502},
            {"a key past the last", {{7000, 1}}, 0x83500},
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(c.name);
            MapSet set;
            for (auto const& [key, id] : c.pairs) set.Append(MapSet::ImageOf(*test::MakeKey(kTypeLong, key)), id);
            std::uint32_t code = 0;
            try {
                h.Index().DeleteSortedPairs(set, 0);
            } catch (xException const& e) {
                code = e.get_ErrorCode();
            }
            EXPECT_EQ(code, unique ? 0x83500u : c.notUniqueCode);
            ASSERT_NO_FATAL_FAILURE(h.Verify());
        }
    }
}

// A key whose records fill pages of their own (a big group) is left to the
// pair-by-pair way: a set whose pages reach the group is refused with
// nothing changed, a set on the pages before or after it goes at once.
TEST(IndexSortedDeleteRefusals, ASetReachingABigGroupChangesNothing) {
    test::IndexHarness h(FactoryFor(false), kTypeLong, false, false, 7);
    for (long long k = 1; k <= 3000; ++k) h.Add(k, h.NewRecID());
    for (int copies = 0; copies < 2500; ++copies) h.Add(1500, h.NewRecID());
    ASSERT_TRUE(h.Index().get_HoldsBigGroups());
    auto pairsOf = [&](long long from, long long to) {
        std::vector<std::pair<long long, RecID>> pairs;
        for (auto const& [k, ids] : h.Model())
            if (k >= from && k <= to) pairs.emplace_back(k, *ids.begin());
        return pairs;
    };
    for (auto const& [from, to] : {std::pair{1400LL, 1600LL}, std::pair{1500LL, 1500LL}, std::pair{1LL, 3000LL}}) {
        SCOPED_TRACE(from);
        MapSet set;
        for (auto const& [key, id] : pairsOf(from, to)) set.Append(MapSet::ImageOf(*test::MakeKey(kTypeLong, key)), id);
        EXPECT_FALSE(h.Index().DeleteSortedPairs(set, 0));
        ASSERT_NO_FATAL_FAILURE(h.Verify());
    }
    ASSERT_NO_FATAL_FAILURE(h.DeleteSorted(pairsOf(1, 1000), 0));
    ASSERT_NO_FATAL_FAILURE(h.DeleteSorted(pairsOf(2000, 3000), 0));
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    h.Reopen();
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    EXPECT_TRUE(h.Index().get_HoldsBigGroups());
}

INSTANTIATE_TEST_SUITE_P(
    ImageWidths, IndexSortedDeletes,
    ::testing::Combine(::testing::Values(kTypeByte, kTypeShort, kTypeUShort, kTypeLong, kTypeULong), ::testing::Bool(),
                       ::testing::Bool()),
    [](auto const& info) {
        return std::string(TypeCode2String(std::get<0>(info.param)).toUtf8()) +
               (std::get<1>(info.param) ? "_Swapped" : "_Native") + (std::get<2>(info.param) ? "_Unique" : "_NotUnique");
    });

}  // namespace
}  // namespace orx

namespace orx {
namespace {

// A few busy keys take most adds, in ascending record ids, so their records
// span groups of pages; other keys' adds and deletions split, join and
// remove pages before and between those groups. The page an add of a busy
// key went to is noted for its next add and must follow those moves, and a
// note gone wrong must never place a pair where the search would not: the
// index answers as the model, before and after a reopen, with the current
// page's narrowing on and off (the note is taken only with it on).
TEST(IndexLastKeyPlaces, BusyKeysAmongSplitsAndJoinsMatchTheModel) {
    struct Case {
        char const* name;
        std::uint32_t type;
        int busyKeys;     // the keys most adds take
        int otherEvery;   // one add in so many goes to a random key
        int deleteEvery;  // one operation in so many deletes (0: none)
        int readdEvery;   // one in so many adds takes back a deleted record (0: none)
        bool swap;
        bool opt1;
    };
    Case const cases[] = {
        {"three busy keys, others between", kTypeULong, 3, 4, 0, 0, false, true},
        {"thirty busy keys, as the schema's kinds", kTypeULong, 30, 10, 0, 0, false, true},
        {"more busy keys than notes", kTypeLong, 150, 6, 0, 0, true, true},
        {"busy keys with deletions joining pages", kTypeULong, 12, 5, 3, 0, false, true},
        {"short keys, byte-swapped, deletions", kTypeShort, 20, 3, 4, 0, true, true},
        // An old record taken back lands before the key's last page: the
        // next add must not take the page so noted.
        {"deleted records taken back", kTypeULong, 3, 6, 4, 3, false, true},
        {"many keys, deleted records taken back", kTypeLong, 40, 5, 3, 2, true, true},
        {"the current page's narrowing off", kTypeULong, 12, 5, 3, 2, false, false},
    };
    for (Case const& c : cases) {
        for (std::uint32_t seed : {11u, 12u, 13u}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", seed " << seed);
            gIndex_Opt1_Allowed = c.opt1;
            test::IndexHarness h(FactoryFor(false), c.type, c.swap, false, 5000 + seed);
            h.put_Ordered(true);
            std::mt19937 random(seed);
            std::uniform_int_distribution<int> pick(0, 1 << 30);
            auto busyKey = [&](int i) { return static_cast<long long>(i) * 97 + 700; };
            std::vector<std::pair<long long, RecID>> deleted;
            for (int round = 0; round < 3; ++round) {
                for (int op = 0; op < 6000; ++op) {
                    int const r = pick(random);
                    if (c.deleteEvery != 0 && r % c.deleteEvery == 0 && !h.Model().empty()) {
                        // The oldest records of a key go first, as a table's
                        // first rows, and emptied pages go with them.
                        auto it = h.Model().lower_bound(busyKey(r % c.busyKeys));
                        if (it == h.Model().end()) it = h.Model().begin();
                        deleted.emplace_back(it->first, *it->second.begin());
                        h.Delete(it->first, *it->second.begin());
                    } else if (c.readdEvery != 0 && r % (c.readdEvery * 7) < 7 && !deleted.empty()) {
                        std::size_t const at = static_cast<std::size_t>(r) % deleted.size();
                        h.Add(deleted[at].first, deleted[at].second);
                        deleted.erase(deleted.begin() + static_cast<std::ptrdiff_t>(at));
                    } else if (r % c.otherEvery == 0) {
                        h.Add(r % 20000, h.NewRecID());
                    } else {
                        h.Add(busyKey(r % c.busyKeys), h.NewRecID());
                    }
                    ASSERT_FALSE(::testing::Test::HasFatalFailure());
                }
                ASSERT_NO_FATAL_FAILURE(h.Verify()) << "round " << round;
                h.Reopen();
                ASSERT_NO_FATAL_FAILURE(h.Verify()) << "round " << round << " reopened";
            }
            gIndex_Opt1_Allowed = true;
        }
    }
}

// Adds of a few busy keys in ascending record ids, each key's records a
// group of many pages, while other keys' adds split pages before and
// between the groups: each add reads the noted page and its neighbour, not
// a search through the group.
TEST(IndexLastKeyPlaces, AddsOfBusyKeysReadFewPages) {
    test::IndexHarness h(FactoryFor(false), kTypeULong, false, false, 8);
    auto other = [](RecID r) { return static_cast<long long>(r * 7919 % 50021) * 4; };
    auto busy = [](RecID r) { return static_cast<long long>(r % 5) * 40000 + 3; };
    for (RecID r = 1; r <= 60000; ++r) h.Add(r % 3 == 0 ? other(r) : busy(r), h.NewRecID());
    ASSERT_GT(h.Index().get_DataPageCount(), 60u);
    Index_Statistics const& stats = h.Index().get_Statistics();
    std::uint64_t busyLoads = 0, busyAdds = 0;
    std::uint32_t const pagesBefore = h.Index().get_DataPageCount();
    for (RecID r = 1; r <= 30000; ++r) {
        if (r % 3 == 0) {
            h.Add(other(r + 60000), h.NewRecID());
            continue;
        }
        std::uint64_t const before = stats.counters[Index_Statistics::kLoadPage];
        h.Add(busy(r), h.NewRecID());
        busyLoads += stats.counters[Index_Statistics::kLoadPage] - before;
        ++busyAdds;
    }
    // Pages were inserted before the busy keys' groups meanwhile.
    ASSERT_GT(h.Index().get_DataPageCount(), pagesBefore + 20);
    // The search through the key points reads 4 pages for each add here
    // (a group's pages share their first key); the noted page and the one
    // after it, with the add's own visit, 3.
    EXPECT_LE(busyLoads, busyAdds * 7 / 2);
    ASSERT_NO_FATAL_FAILURE(h.Verify());
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

smart_ptr<I_Index> HoldingIndex(smart_ptr<I_Value> key, smart_ptr<I_File> file) {
    smart_ptr<I_Index> index = CreateIndex_NotUnique(key, file, 1, String(u"idx"));
    if (auto* kinds = dynamic_cast<Index_NotUnique*>(index.get())) kinds->put_HoldsAddsBack(true);
    return index;
}

// Adds held back and placed key by key at the index's next other use give
// the answers adds placed at once give: adds between deletions of held
// records, searches, held pairs added again, and a close that must place
// them before the reopen, over many seeds and key widths.
TEST(IndexHeldAdds, RandomOperationsMatchTheModel) {
    struct Case {
        std::uint32_t type;
        bool unlessPairHeld;
    };
    Case const cases[] = {{kTypeULong, false}, {kTypeShort, false}, {kTypeLLong, false}, {kTypeUShort, true}};
    for (Case const& c : cases)
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(::testing::Message() << "type " << c.type << " seed " << seed);
            test::IndexHarness h(&HoldingIndex, c.type, seed % 2 == 0, false, 400 + seed);
            h.put_AddsUnlessPairHeld(c.unlessPairHeld);
            ASSERT_NO_FATAL_FAILURE(h.RoundsWithReopen(3, 3000));
        }
}

// The adds wait until a read: the pages take none of them before it, and
// every one of them after it, in order.
TEST(IndexHeldAdds, AddsWaitForTheNextRead) {
    test::IndexHarness h(&HoldingIndex, kTypeULong, false, false, 3);
    h.put_Ordered(true);
    Index_Statistics const& stats = h.Index().get_Statistics();
    std::uint64_t const before = stats.counters[Index_Statistics::kAddPair];
    for (RecID r = 1; r <= 5000; ++r) h.Add(static_cast<long long>(r % 7) * 1000, h.NewRecID());
    EXPECT_EQ(stats.counters[Index_Statistics::kAddPair], before);
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    EXPECT_EQ(stats.counters[Index_Statistics::kAddPair], before + 5000);
    // Held adds of keys already placed, then a deletion of one of them.
    for (RecID r = 1; r <= 300; ++r) h.Add(static_cast<long long>(r % 3) * 1000, h.NewRecID());
    h.Delete(0, h.NextRecID());
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    for (RecID r = 1; r <= 300; ++r) h.Add(static_cast<long long>(r % 5) * 1000 + 1, h.NewRecID());
    h.Reopen();
    ASSERT_NO_FATAL_FAILURE(h.Verify());
}

}  // namespace
}  // namespace orx
