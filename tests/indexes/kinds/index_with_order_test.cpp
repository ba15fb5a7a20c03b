// The not-unique index with order: single pairs against the model, whole
// lists replaced in their callers' order (short lists on shared pages,
// long ones in big groups, and back), in both byte orders and after reopen.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <vector>

#include "indexes/index_factory.h"
#include "indexes/index_harness.h"
#include "indexes/kinds/index_not_unique.h"
#include "indexes/kinds/index_not_unique_with_order.h"

namespace orx {
namespace {

using Ids = std::vector<RecID>;

// Returns 0 when f finishes without throwing, so a test that expects a code also fails when
// nothing is thrown. Exceptions of other types pass through and fail the test by themselves.
std::uint32_t CodeOf(std::function<void()> const& f) {
    try {
        f();
    } catch (xException const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

test::IndexFactory OrderFactory() {
    return [](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
        return CreateIndex(kIndexKindWithOrder, nullptr, key, file, 1, String(u"o"), nullptr, nullptr);
    };
}

class WithOrderModel : public ::testing::TestWithParam<std::tuple<std::uint32_t, bool>> {};

// Lists grown pair by pair keep the order of the not-unique index.
TEST_P(WithOrderModel, SinglePairsMatchTheModel) {
    auto [type, swap] = GetParam();
    test::IndexHarness h(OrderFactory(), type, swap, false, 555 + type);
    for (int batch = 0; batch < 4; ++batch) {
        h.RandomBatch(1500);
        // An ASSERT inside Verify only returns from Verify. The wrapper turns that failure into a
        // stop here, so the first bad batch is the one reported.
        ASSERT_NO_FATAL_FAILURE(h.Verify()) << "batch " << batch;
    }
    h.Reopen();
    ASSERT_NO_FATAL_FAILURE(h.Verify());
}

INSTANTIATE_TEST_SUITE_P(Kinds, WithOrderModel,
                         ::testing::Combine(::testing::Values(kTypeULong, kTypeLLong), ::testing::Bool()),
                         [](auto const& info) {
                             // The std::string around the first literal is needed because two char
                             // pointers cannot be added. A sample name is ULong_Swapped.
                             return std::string(std::get<0>(info.param) == kTypeULong ? "ULong" : "LLong") +
                                    (std::get<1>(info.param) ? "_Swapped" : "_Native");
                         });

// One index with order over a memory file, and the lists it should hold.
struct OrderWorld {
    // Members are destroyed in reverse order, so the index and the file go before the cache.
    Cache cache{256 * 4096, 4096, Cache::kMain};
    smart_ptr<test::TestFile> file = new test::TestFile();
    smart_ptr<I_Index> index;
    std::map<long long, Ids> model;

    explicit OrderWorld(bool swap = false) {
        file->swap = swap;
        test::Attach(file, cache);
        index = Make();
        index->Create();
    }
    // The test for an open index matters when Open throws inside Reopen: the index is then a fresh
    // object that was never opened, and Close is skipped.
    ~OrderWorld() {
        if (index && index->get_IsOpen()) index->Close();
    }
    smart_ptr<I_Index> Make() {
        return CreateIndex_NotUnique_WithOrder(test::MakeKey(kTypeULong, 0), smart_ptr<I_File>(file.get()), 1,
                                               String(u"o"));
    }
    void Reopen() {
        index->Close();
        index = Make();
        index->Open();
    }
    // The model changes only after the index call returns, so an exception leaves it at the old
    // list. An empty list erases the key, because Verify compares the number of model entries with
    // the distinct values. Pass asNull only with empty ids, or the model would record ids the
    // index never received.
    void Save(long long key, Ids const& ids, bool asNull = false) {
        smart_ptr<ArraySet> list = new ArraySet();
        for (RecID r : ids) list->Append(r);
        index->SaveParentAndChildList(*test::MakeKey(kTypeULong, key), asNull ? nullptr : list.get());
        if (ids.empty())
            model.erase(key);
        else
            model[key] = ids;
    }
    Ids Find(long long key) {
        ArraySet out;
        std::uint32_t limit = 0xFFFFFFFF;
        index->FindValue(*test::MakeKey(kTypeULong, key), out, limit);
        return Ids(out.begin(), out.end());
    }
    // Every key's list as a walk of the index reads it.
    std::map<long long, Ids> Walk() {
        std::map<long long, Ids> lists;
        smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
        smart_ptr<I_Value> key = test::MakeKey(kTypeULong, 0);
        // Record id 0 ends the walk. The guard stops a walk that runs in circles after a million
        // pairs, so the comparison in Verify fails instead of the test hanging.
        std::size_t guard = 0;
        for (RecID r = it->FirstPair(); r != 0 && guard < 1000000; r = it->NextPair(), ++guard) {
            it->get_Value(*key);
            // Ids are appended as they are met, so comparing with the model checks the order
            // inside each list and not just its content.
            lists[key->get_LLong()].push_back(r);
        }
        return lists;
    }
    // Diagnose runs first so that its text explains a damaged index before the plainer count and
    // list comparisons fail. Callers wrap this in ASSERT_NO_FATAL_FAILURE to stop at a failure.
    void Verify() {
        smart_ptr<String_Stream> out = new String_Stream();
        bool ok = index->Diagnose(smart_ptr<I_OStream>(out.get()), 3);
        ASSERT_TRUE(ok) << out->get_String().toUtf8();
        std::uint32_t records = 0;
        for (auto const& [k, ids] : model) records += static_cast<std::uint32_t>(ids.size());
        ASSERT_EQ(index->get_RecordCount(), records);
        ASSERT_EQ(index->get_DistinctValuesCount(), model.size());
        ASSERT_EQ(Walk(), model);
    }
};

// Gives the n ids from, from + 1 and so on, each once, in random order. Shuffled(3, 100, random)
// is some order of 100, 101 and 102; n = 0 gives an empty list.
Ids Shuffled(std::uint32_t n, RecID from, std::mt19937& random) {
    Ids ids(n);
    for (std::uint32_t i = 0; i < n; ++i) ids[i] = from + i;
    std::shuffle(ids.begin(), ids.end(), random);
    return ids;
}

class WithOrderLists : public ::testing::TestWithParam<bool> {};

TEST_P(WithOrderLists, RandomReplacementsKeepEveryListInItsOrder) {
    OrderWorld w(GetParam());
    std::mt19937 random(2024);
    // Starts at 1 because 0 is no valid record id, and grows by n after each save, so no id is
    // ever used in two lists.
    RecID next = 1;
    for (int step = 0; step < 400; ++step) {
        long long key = random() % 40;
        std::uint32_t pick = random() % 10, n;
        // One pick in ten empties the key, six give 1 to 30 ids, and three give 900 to 2499. With
        // only 40 keys in 400 steps, lists of different sizes often replace each other.
        if (pick == 0)
            n = 0;
        else if (pick < 7)
            n = 1 + random() % 30;
        else
            n = 900 + random() % 1600;  // around and above one page
        // A pick of 9 on a key without a list falls through to saving a long one. Lists in the
        // model are never empty, so the modulo by ids.size() below cannot divide by zero.
        if (pick == 9 && w.model.count(key)) {
            // Deleting one record id finds it wherever it stands.
            Ids& ids = w.model[key];
            std::size_t at = random() % ids.size();
            w.index->DeletePair(test::MakeKey(kTypeULong, key).get(), ids[at]);
            ids.erase(ids.begin() + std::ptrdiff_t(at));
            if (ids.empty()) w.model.erase(key);
        } else {
            w.Save(key, Shuffled(n, next, random));
            next += n;
        }
        // Checks after steps 49, 99 and so on up to 399, so the last check comes just before the
        // reopen.
        if (step % 50 == 49) {
            ASSERT_NO_FATAL_FAILURE(w.Verify()) << "step " << step;
        }
    }
    w.Reopen();
    ASSERT_NO_FATAL_FAILURE(w.Verify());
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, WithOrderLists, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "Swapped" : "Native"; });

TEST(WithOrder, AListReadsBackInTheOrderGiven) {
    OrderWorld w;
    w.Save(7, {9, 2, 5});
    EXPECT_EQ(w.Find(7), (Ids{9, 2, 5}));
    EXPECT_EQ(w.index->get_RecordCount(), 3u);
    // The same records in another order change only the order.
    w.Save(7, {5, 9, 2});
    EXPECT_EQ(w.Find(7), (Ids{5, 9, 2}));
    EXPECT_EQ(w.index->get_RecordCount(), 3u);
    EXPECT_EQ(w.index->get_DistinctValuesCount(), 1u);
    // Deleting one record id of an unsorted list finds it where it stands.
    w.index->DeletePair(test::MakeKey(kTypeULong, 7).get(), 9);
    EXPECT_EQ(w.Find(7), (Ids{5, 2}));
    // Neighbours keep their own lists.
    w.Save(3, {30, 10});
    w.Save(9, {4});
    EXPECT_EQ(w.Find(3), (Ids{30, 10}));
    EXPECT_EQ(w.Find(7), (Ids{5, 2}));
    // No list, or an empty one, removes the key.
    w.Save(7, {}, true);
    EXPECT_TRUE(w.Find(7).empty());
    w.Save(3, {});
    EXPECT_EQ(w.index->get_DistinctValuesCount(), 1u);
    EXPECT_EQ(w.index->get_RecordCount(), 1u);
    // Only key 9 is left, with its single record; the expected content is spelled out here rather
    // than taken from what Save recorded.
    w.model = {{9, {4}}};
    ASSERT_NO_FATAL_FAILURE(w.Verify());
}

TEST(WithOrder, ALongListMovesToABigGroupBetweenItsNeighboursAndBack) {
    OrderWorld w;
    std::mt19937 random(8);
    // Keys 10 to 600 in tens, so key 305 lands between 300 and 310. Key 10 holds ids 100 to 104,
    // key 20 holds 200 to 204.
    for (long long k = 1; k <= 60; ++k) w.Save(k * 10, Shuffled(5, RecID(k * 100), random));
    Ids longList = Shuffled(3000, 100000, random);
    w.Save(305, longList);
    EXPECT_EQ(w.Find(305), longList);
    // This refers to the index object w holds now; calling Reopen would replace that object and
    // leave the reference dangling.
    Index_Imp& imp = static_cast<Index_Imp&>(*w.index);
    std::uint32_t bigPages = 0;
    for (std::uint32_t L = imp.CatalogPages() + 1; L <= imp.get_LogicalPageCount(); ++L)
        bigPages += imp.get_Inventory()->get_IsPageBig(L);
    // At four bytes an id, 3000 ids take 12000 bytes: more than two pages of 4096 bytes and less
    // than three.
    EXPECT_EQ(bigPages, 3u);
    ASSERT_NO_FATAL_FAILURE(w.Verify());
    // A longer and then a shorter group, and back to a short list.
    w.Save(305, Shuffled(4000, 200000, random));
    ASSERT_NO_FATAL_FAILURE(w.Verify());
    // Each replacement draws from its own id range, so an id left over from an earlier list would
    // show up in the walk.
    w.Save(305, Shuffled(1500, 300000, random));
    ASSERT_NO_FATAL_FAILURE(w.Verify());
    w.Save(305, {8, 1, 4});
    EXPECT_EQ(w.Find(305), (Ids{8, 1, 4}));
    bigPages = 0;
    for (std::uint32_t L = imp.CatalogPages() + 1; L <= imp.get_LogicalPageCount(); ++L)
        bigPages += imp.get_Inventory()->get_IsPageBig(L);
    EXPECT_EQ(bigPages, 0u);
    ASSERT_NO_FATAL_FAILURE(w.Verify());
    // A record id in the middle of a big group is deleted wherever it is.
    w.Save(1, longList);
    w.index->DeletePair(test::MakeKey(kTypeULong, 1).get(), longList[2500]);
    // DeletePair was called past Save, so the model has to be changed by hand at the same
    // position.
    w.model[1].erase(w.model[1].begin() + 2500);
    ASSERT_NO_FATAL_FAILURE(w.Verify());
    // Key 1 holds ids from 100000 to 102999, so 7 is not among them, and deleting it must raise
    // this code rather than pass silently.
    EXPECT_EQ(CodeOf([&] { w.index->DeletePair(test::MakeKey(kTypeULong, 1).get(), 7); }), 0x83502u);
}

TEST(WithOrder, RecordIdZeroIsRefusedBeforeAnyChange) {
    OrderWorld w;
    w.Save(4, {3, 1});
    smart_ptr<ArraySet> bad = new ArraySet();
    bad->Append(5);
    // The zero comes after a valid id, so storing ids one by one before checking them would
    // already have changed the list of key 4.
    bad->Append(0);
    EXPECT_EQ(CodeOf([&] { w.index->SaveParentAndChildList(*test::MakeKey(kTypeULong, 4), bad.get()); }), 0x83000u);
    EXPECT_EQ(w.Find(4), (Ids{3, 1}));
    ASSERT_NO_FATAL_FAILURE(w.Verify());
}

// Kinds that keep lists sorted leave a replacement undone.
TEST(WithOrder, OtherKindsIgnoreAListReplacement) {
    Cache cache{16 * 4096, 4096, Cache::kMain};
    smart_ptr<test::TestFile> file = new test::TestFile();
    test::Attach(file, cache);
    smart_ptr<I_Index> index = CreateIndex_NotUnique(test::MakeKey(kTypeULong, 0), smart_ptr<I_File>(file.get()), 1, String(u"n"));
    index->Create();
    smart_ptr<ArraySet> list = new ArraySet();
    list->Append(3);
    index->SaveParentAndChildList(*test::MakeKey(kTypeULong, 4), list.get());
    // Key 4 had no list before, so an applied replacement would show as one record.
    EXPECT_EQ(index->get_RecordCount(), 0u);
    index->Close();
}

}  // namespace
}  // namespace orx
