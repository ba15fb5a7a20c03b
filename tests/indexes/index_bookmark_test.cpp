// Range searches by bookmarks against the model of the index harness: the
// records between the bookmarks in index order, the estimate as an upper
// bound that is 0 exactly for empty ranges, limits and a key predicate.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "fields/predicates.h"
#include "indexes/index_harness.h"
#include "indexes/index_imp.h"
#include "indexes/kinds/index_not_unique.h"
#include "indexes/kinds/index_unique.h"

namespace orx {
namespace {

using Bound = std::optional<long long>;

// The lambda copies the flag, so it can still be called after this function has returned.
test::IndexFactory FactoryFor(bool unique) {
    return [unique](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
        return unique ? CreateIndex_Unique(key, file, 1, String(u"u")) : CreateIndex_NotUnique(key, file, 1, String(u"n"));
    };
}

class EvenKeys : public Predicate_Field {
public:
    // The remainder of a negative odd number is -1, not 0, so negative keys are told apart rightly
    // too. Expected repeats this test for evenOnly, and the two must change together.
    bool operator()(I_Value const& v) const override { return v.get_LLong() % 2 == 0; }
};

// An empty bound leaves its side open, and Expected then ignores the flag beside it.
struct Query {
    Bound lo;
    bool loIn;
    Bound hi;
    bool hiIn;
};

// Walks the model by key and then by record id, so the result is in index order, not in id order:
// keys 3 with record 9 and 5 with record 2 give 9, 2.
std::vector<RecID> Expected(std::map<long long, std::set<RecID>> const& m, Query const& q, bool evenOnly) {
    std::vector<RecID> out;
    for (auto const& [k, ids] : m) {
        // A bound's own key is dropped only when its flag is false: with lo 3 and loIn false, key
        // 3 is skipped and key 4 stays.
        if (q.lo && (k < *q.lo || (k == *q.lo && !q.loIn))) continue;
        if (q.hi && (k > *q.hi || (k == *q.hi && !q.hiIn))) continue;
        if (evenOnly && k % 2 != 0) continue;
        out.insert(out.end(), ids.begin(), ids.end());
    }
    return out;
}

class Bookmarks : public ::testing::TestWithParam<bool> {
protected:
    // Short keys give big groups; unique keys need a wider type to spread.
    std::uint32_t kType = GetParam() ? kTypeLong : kTypeShort;

    // An open side is passed to Range as a null value.
    smart_ptr<Range> RangeOf(Query const& q) {
        smart_ptr<I_Value const> lo = q.lo ? test::MakeKey(kType, *q.lo) : nullptr;
        smart_ptr<I_Value const> hi = q.hi ? test::MakeKey(kType, *q.hi) : nullptr;
        return new Range(q.loIn, lo, hi, q.hiIn);
    }
    // The result comes back in id order whatever the index order was, so expected lists must go
    // through Sorted before they are compared.
    std::vector<RecID> Load(Index_Imp& index, TIndexSearchContext& sctx, std::uint32_t limit,
                            Predicate_Field const* p = nullptr, bool* loaded = nullptr) {
        ArraySet out;
        bool any = index.LoadIntoSet_Bookmarks(out, sctx, limit, p);
        if (loaded) *loaded = any;
        // An ArraySet keeps its items ascending.
        return std::vector<RecID>(out.begin(), out.end());
    }
    // Sorts a copy, because the test still needs the index order of the list it passes in.
    static std::vector<RecID> Sorted(std::vector<RecID> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_P(Bookmarks, RangesMatchTheModel) {
    bool unique = GetParam();
    test::IndexHarness h(FactoryFor(unique), kType, unique, unique, 77);
    auto& index = dynamic_cast<Index_Imp&>(h.Index());
    TIndexSearchContext sctx;
    // This one context serves every search below, so each SetBookmarks has to replace all that the
    // previous range left in it.
    index.SetBookmarks(*RangeOf({Bound(), true, Bound(), true}), sctx);
    EXPECT_EQ(sctx.RecordEstimate, 0u) << "no data page";
    EXPECT_TRUE(Load(index, sctx, 10).empty());

    h.RandomBatch(unique ? 6000 : 12000);
    ASSERT_GE(index.get_DataPageCount(), 3u);
    bool big = false;
    // Page numbers start at 1 and the catalog pages come first: with 2 catalog pages of 5 in all,
    // pages 3 to 5 are looked at.
    for (std::uint32_t p = index.get_CatalogPageCount() + 1; p <= index.get_LogicalPageCount(); ++p)
        big = big || index.get_Inventory()->get_IsPageBig(p);
    // Ranges must also start and end inside a big group's pages.
    EXPECT_EQ(big, !unique);
    auto const& model = h.Model();
    long long first = model.begin()->first, last = model.rbegin()->first;
    std::mt19937 rng(5);
    std::vector<long long> keys;
    for (auto const& kv : model) keys.push_back(kv.first);
    // Gives no bound about once in eight calls, else an existing key moved by -1, 0 or 1, so
    // bounds also fall beside keys. The cast comes before the subtraction because an unsigned 0 -
    // 1 would wrap.
    auto near = [&]() -> Bound {
        if (rng() % 8 == 0) return Bound();
        return keys[rng() % keys.size()] + static_cast<long long>(rng() % 3) - 1;
    };
    std::vector<Query> queries = {
        {Bound(), true, Bound(), true},
        {first, true, first, true},
        {last, false, Bound(), true},     // after the last key: the end bookmark
        {Bound(), true, first, false},    // before the first key: the beginning bookmark
        {last + 5, true, first - 5, true},
    };
    // The key with the most records; among equals the first one wins.
    long long hot = std::max_element(model.begin(), model.end(), [](auto const& a, auto const& b) {
                        return a.second.size() < b.second.size();
                    })->first;
    // The hot key alone, then all after it, then all before it, which puts a bound at either edge
    // of its group.
    queries.push_back({hot, true, hot, true});
    queries.push_back({hot, false, Bound(), true});
    queries.push_back({Bound(), true, hot, false});
    // Both bounds are drawn independently, so reversed ranges occur as well. Braces evaluate from
    // left to right, which keeps the random sequence the same on each run.
    for (int i = 0; i < 300; ++i) queries.push_back({near(), rng() % 2 == 0, near(), rng() % 2 == 0});
    EvenKeys even;
    for (Query const& q : queries) {
        std::string what = (q.lo ? std::to_string(*q.lo) : "-") + (q.loIn ? "[" : "(") + " .. " +
                           (q.hi ? std::to_string(*q.hi) : "-") + (q.hiIn ? "]" : ")");
        index.SetBookmarks(*RangeOf(q), sctx);
        std::vector<RecID> want = Expected(model, q, false);
        // The bookmarks are set once per query and then used by up to four loads, so a load must
        // leave the context fit for the next one.
        EXPECT_EQ(Load(index, sctx, 0xFFFFFFFFu), Sorted(want)) << what;
        if (want.empty())
            EXPECT_EQ(sctx.RecordEstimate, 0u) << what;
        else
            EXPECT_GE(sctx.RecordEstimate, want.size()) << what;
        EXPECT_EQ(Load(index, sctx, 0xFFFFFFFFu, &even), Sorted(Expected(model, q, true))) << what;
        // With at least eight records a limit of five really cuts. If the index order is 9, 2, 7,
        // 4, 1, 3, 8, 6, the load must give 1, 2, 4, 7, 9 and not the five lowest ids.
        if (want.size() >= 8) {
            bool loaded = false;
            // The first five in index order.
            EXPECT_EQ(Load(index, sctx, 5, nullptr, &loaded), Sorted(std::vector<RecID>(want.begin(), want.begin() + 5)));
            EXPECT_TRUE(loaded);
            // A limit of 0 must report that nothing was loaded, even though the range has records.
            EXPECT_TRUE(Load(index, sctx, 0, nullptr, &loaded).empty());
            EXPECT_FALSE(loaded);
        }
    }
    index.SetBookmarks(*RangeOf({last, false, Bound(), true}), sctx);
    EXPECT_EQ(sctx.LeftBookMark->Type, BookMark::kEnd);
    index.SetBookmarks(*RangeOf({Bound(), true, first, false}), sctx);
    EXPECT_EQ(sctx.RightBookMark->Type, BookMark::kBegin);
    index.SetBookmarks(*RangeOf({first, true, last, true}), sctx);
    EXPECT_EQ(sctx.LeftBookMark->Type, BookMark::kPosition);
    // Data pages follow the catalog without a gap: 1 catalog page and 4 data pages put the left
    // bookmark on page 2 and the right one on page 5. Positions within a page count from 0.
    EXPECT_EQ(sctx.LeftBookMark->Page, index.get_CatalogPageCount() + 1);
    EXPECT_EQ(sctx.LeftBookMark->Position, 0u);
    EXPECT_EQ(sctx.RightBookMark->Page, index.get_CatalogPageCount() + index.get_DataPageCount());
    EXPECT_EQ(sctx.FirstPage, sctx.LeftBookMark->Page);
    EXPECT_EQ(sctx.LastPage, sctx.RightBookMark->Page);
}

// The names become part of the test names, so they must differ and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, Bookmarks, ::testing::Bool(),
                         [](auto const& info) { return std::string(info.param ? "Unique" : "NotUnique"); });

}  // namespace
}  // namespace orx
