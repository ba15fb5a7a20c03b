/*
 * Sorts tables and join rows by one or more keys and checks the record order and the group starts
 * against written-out lists or a model made with the standard library. A test first fills its
 * fields, which writes the cells and loads the index where there is one; the sorter then takes its
 * positions from those. Sort runs before any result is asked for: MakeResult gives the records in
 * order, MakeGroupMap the positions where a new combination of keys starts, and GetAllGroups the
 * same for shorter key prefixes. The last test also changes process-wide thread settings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "indexes/sorting/record_sorter.h"
#include "indexes/sorting/sort_map.h"
#include "indexes/sort_fixture.h"
#include "storage/tables/i_table_storage_join.h"
#include "tasks/task_manager.h"
#include "zshared/threads/thread_count.h"
#include "support/open_storage.h"

namespace orx {
namespace {

using test::Cell;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Keep this above 65536, the thread threshold the big test sets, or its threaded run may not
// differ from the single-threaded one.
constexpr RecID kBigTable = 100000;
#else
constexpr RecID kBigTable = 1000000;
#endif

std::vector<RecID> Ids(ArraySet const* set) {
    return set ? std::vector<RecID>(set->begin(), set->end()) : std::vector<RecID>();
}

std::vector<RecID> Bits(BitSet const* set) {
    std::vector<RecID> out;
    if (!set) return out;
    smart_ptr<SetIterator> it = set->MakeNewIterator();
    for (RecID id = it->First(); id != 0; id = it->Next()) out.push_back(id);
    return out;
}

struct Key {
    test::SortField* field;
    EOrder order;
};

class RecordSorter : public test::SortTest {
protected:
    // Returns a sorter that has already run. A null set selects every record; an empty key list
    // still makes a SortOrder, only one without keys.
    smart_ptr<Sorter_OnTable> Sorted(std::vector<Key> const& keys, bool needGroups = false,
                                     smart_ptr<Set> set = nullptr) {
        smart_ptr<SortOrder> order(new SortOrder);
        for (Key const& k : keys) order->AddKey(k.field, k.order);
        if (!set) set = smart_ptr<Set>(table->SelectAllRecords().get());
        smart_ptr<Sorter_OnTable> sorter(new Sorter_OnTable(smart_ptr<I_TableEx>(table.get()), set, order, needGroups));
        sorter->Sort();
        return sorter;
    }

    // The expected order: NULLs below every value, ties by RecID; and for
    // each prefix of the keys the positions where groups start.
    struct Model {
        // Record ids by position; the numbers in groups are 1-based positions in this list, not
        // record ids.
        std::vector<RecID> order;
        std::vector<std::vector<RecID>> groups;  // groups[k]: by keys 1..k+1
    };
    // columns[k][r - 1] is the cell of record r for key k. The first column gives the record
    // count, so the others must be as long.
    static Model Expect(std::vector<std::vector<Cell>> const& columns, std::vector<EOrder> const& orders) {
        RecID n = static_cast<RecID>(columns[0].size());
        // Two NULLs are not less than each other either way, so they tie and share a group.
        auto less = [](Cell const& a, Cell const& b) { return !a ? bool(b) : (b && *a < *b); };
        // Looks only at the first `keys` columns, so it can order the records and also find the
        // groups of each prefix. Descending flips the sign for NULLs too, which puts them last.
        auto compare = [&](RecID x, RecID y, std::size_t keys) {
            for (std::size_t k = 0; k < keys; ++k) {
                Cell const& a = columns[k][x - 1];
                Cell const& b = columns[k][y - 1];
                if (less(a, b)) return orders[k] == kOrderAscending ? -1 : 1;
                if (less(b, a)) return orders[k] == kOrderAscending ? 1 : -1;
            }
            return 0;
        };
        Model m;
        for (RecID r = 1; r <= n; ++r) m.order.push_back(r);
        std::sort(m.order.begin(), m.order.end(), [&](RecID x, RecID y) {
            int c = compare(x, y, columns.size());
            // The id breaks ties upwards even for descending keys. It also leaves no two records
            // equal, so std::sort, which is not stable, has just one possible outcome.
            return c != 0 ? c < 0 : x < y;
        });
        for (std::size_t k = 1; k <= columns.size(); ++k) {
            // A position starts a group when its record differs from the one before it in the
            // first k keys. Sorted values 1, 1, 2, 2 give starts 1 and 3.
            std::vector<RecID> starts;
            for (RecID i = 0; i < n; ++i)
                if (i == 0 || compare(m.order[i - 1], m.order[i], k) != 0) starts.push_back(i + 1);
            m.groups.push_back(starts);
        }
        return m;
    }
};

TEST_F(RecordSorter, OrdersOneKeyAndMarksGroups) {
    test::SortField* v = MakeField("v", kTypeDouble, false, true);
    test::SortField* same = MakeField("same", kTypeLong, false, false);
    // 'b', 'a', 'b', 'a' as numbers.
    Fill(v, {2, 1, 2, 1});
    Fill(same, {4, 4, 4, 4});
    // Descending swaps the two groups but not the records inside them: 1 stays before 3, and 2
    // before 4. Either way the second group starts at position 3.
    struct Case {
        char const* what;
        Key key;
        std::vector<RecID> order, groups;
    } cases[] = {
        {"ascending", {v, kOrderAscending}, {2, 4, 1, 3}, {1, 3}},
        {"descending", {v, kOrderDescending}, {1, 3, 2, 4}, {1, 3}},
        {"all equal", {same, kOrderDescending}, {1, 2, 3, 4}, {1}},
    };
    for (Case const& c : cases) {
        smart_ptr<Sorter_OnTable> s = Sorted({c.key});
        EXPECT_TRUE(s->get_IsSorted()) << c.what;
        EXPECT_EQ(Ids(s->MakeResult().get()), c.order) << c.what;
        EXPECT_EQ(Bits(s->MakeGroupMap().get()), c.groups) << c.what;
        EXPECT_TRUE(s->GetAllGroups().empty()) << c.what;
    }
}

// INT_MIN must still sort apart from NULL. Descending, positions 1 to 3 hold 3, 0 and INT_MIN, and
// the NULLs of records 2 and 4 share the group starting at 4.
TEST_F(RecordSorter, NullsComeFirstAscendingAndLastDescending) {
    test::SortField* v = MakeField("v", kTypeLong, true, true);
    Fill(v, {3, Cell(), INT_MIN, Cell(), 0});
    EXPECT_EQ(Ids(Sorted({{v, kOrderAscending}})->MakeResult().get()), (std::vector<RecID>{2, 4, 3, 5, 1}));
    EXPECT_EQ(Ids(Sorted({{v, kOrderDescending}})->MakeResult().get()), (std::vector<RecID>{1, 5, 3, 2, 4}));
    EXPECT_EQ(Bits(Sorted({{v, kOrderDescending}})->MakeGroupMap().get()), (std::vector<RecID>{1, 2, 3, 4}));
}

// Key a has three different values, so every position is already a group of its own and b cannot
// change the order. The prefix bitmap for a is still expected.
TEST_F(RecordSorter, LaterKeysStopWhenNoTieIsLeft) {
    test::SortField* a = MakeField("a", kTypeLong, false, false);
    test::SortField* b = MakeField("b", kTypeDouble, false, true);
    Fill(a, {3, 1, 2});
    Fill(b, {1, 1, 1});
    smart_ptr<Sorter_OnTable> s = Sorted({{a, kOrderAscending}, {b, kOrderAscending}}, true);
    EXPECT_EQ(Ids(s->MakeResult().get()), (std::vector<RecID>{2, 3, 1}));
    ASSERT_EQ(s->GetAllGroups().size(), 1u);
    EXPECT_EQ(Bits(s->GetAllGroups()[0].get()), (std::vector<RecID>{1, 2, 3}));
    // The second key was never asked for its map.
    EXPECT_EQ(b->forced, 0);
}

// A double field gets its map from an index, and `none` has no index. As first key it leaves
// nothing sorted and the results null; as a later key it is passed over and the order by a stands.
TEST_F(RecordSorter, KeysWithoutMapsLeaveWhatCameBefore) {
    test::SortField* a = MakeField("a", kTypeLong, false, false);
    test::SortField* none = MakeField("none", kTypeDouble, false, false);
    Fill(a, {2, 1, 2, 1});
    Fill(none, {4, 3, 2, 1});

    smart_ptr<Sorter_OnTable> first = Sorted({{none, kOrderAscending}, {a, kOrderAscending}});
    EXPECT_FALSE(first->get_IsSorted());
    EXPECT_FALSE(first->MakeResult());
    EXPECT_FALSE(first->MakeGroupMap());

    smart_ptr<Sorter_OnTable> later = Sorted({{a, kOrderDescending}, {none, kOrderAscending}}, true);
    EXPECT_TRUE(later->get_IsSorted());
    EXPECT_EQ(Ids(later->MakeResult().get()), (std::vector<RecID>{1, 3, 2, 4}));
    EXPECT_EQ(Bits(later->MakeGroupMap().get()), (std::vector<RecID>{1, 3}));
    EXPECT_EQ(later->GetAllGroups().size(), 1u);
}

TEST_F(RecordSorter, NothingToSortGivesNoResult) {
    test::SortField* a = MakeField("a", kTypeLong, false, false);
    Fill(a, {1, 2});
    smart_ptr<Set> empty(new BitSet(2));
    // No records, no keys, and no SortOrder at all. The first two have already run inside Sorted,
    // so for them the loop checks that a second Sort still gives no result.
    smart_ptr<Sorter_OnTable> cases[] = {
        Sorted({{a, kOrderAscending}}, false, empty),
        Sorted({}, false),
        smart_ptr<Sorter_OnTable>(new Sorter_OnTable(smart_ptr<I_TableEx>(table.get()),
                                                     smart_ptr<Set>(table->SelectAllRecords().get()), nullptr, true)),
    };
    for (auto& s : cases) {
        s->Sort();
        EXPECT_FALSE(s->MakeResult());
        EXPECT_FALSE(s->MakeGroupMap());
    }
}

TEST_F(RecordSorter, KeysByFieldNumberAndSubsets) {
    test::SortField* a = MakeField("a", kTypeLong, false, false);
    Fill(a, {5, 4, 3, 2, 1});
    smart_ptr<SortOrder> order(new SortOrder);
    order->AddKeyByNumber(1, kOrderAscending);
    smart_ptr<ArraySet> subset(new ArraySet());
    // Records 4, 1 and 3 hold 2, 5 and 3, which gives 4, 3, 1: the result holds record ids, not
    // places in the subset.
    for (RecID r : {4, 1, 3}) subset->Include(r);
    smart_ptr<Sorter_OnTable> s(
        new Sorter_OnTable(smart_ptr<I_TableEx>(table.get()), smart_ptr<Set>(subset.get()), order, false));
    s->Sort();
    EXPECT_EQ(Ids(s->MakeResult().get()), (std::vector<RecID>{4, 3, 1}));
}

// The keys get their positions from cells, from an index with NULLs and from an index of doubles.
// They allow 7 * 5 * 3 = 105 combinations for 3000 records, so many records tie on all keys and
// the order by id counts too.
TEST_F(RecordSorter, SeveralKeysMatchAModel) {
    test::SortField* cells = MakeField("cells", kTypeLong, false, false);
    test::SortField* nullable = MakeField("nullable", kTypeLong, true, true);
    test::SortField* real = MakeField("real", kTypeDouble, false, true);
    const RecID n = 3000;
    std::mt19937 rng(11);
    std::vector<std::vector<Cell>> columns(3);
    for (RecID r = 1; r <= n; ++r) {
        columns[0].push_back(static_cast<long long>(rng() % 7) - 3);
        columns[1].push_back(rng() % 5 == 0 ? Cell() : Cell(static_cast<long long>(rng() % 4)));
        columns[2].push_back(static_cast<long long>(rng() % 3));
    }
    Fill(cells, columns[0]);
    Fill(nullable, columns[1]);
    Fill(real, columns[2]);
    test::SortField* byColumn[] = {cells, nullable, real};
    // Bit k set makes key k descending, so the eight values cover every mix; 5, binary 101, turns
    // cells and real around and leaves nullable ascending.
    for (unsigned directions = 0; directions < 8; ++directions) {
        std::vector<Key> keys;
        std::vector<EOrder> orders;
        for (int k = 0; k < 3; ++k) {
            EOrder o = (directions >> k) & 1 ? kOrderDescending : kOrderAscending;
            keys.push_back({byColumn[k], o});
            orders.push_back(o);
        }
        Model m = Expect(columns, orders);
        smart_ptr<Sorter_OnTable> s = Sorted(keys, true);
        ASSERT_EQ(Ids(s->MakeResult().get()), m.order) << directions;
        EXPECT_EQ(Bits(s->MakeGroupMap().get()), m.groups[2]) << directions;
        // One bitmap for each prefix shorter than the full key list; the groups of the full list
        // come from MakeGroupMap.
        ASSERT_EQ(s->GetAllGroups().size(), 2u);
        EXPECT_EQ(Bits(s->GetAllGroups()[0].get()), m.groups[0]) << directions;
        EXPECT_EQ(Bits(s->GetAllGroups()[1].get()), m.groups[1]) << directions;
    }
}

// A join result of two columns: rows of record ids, all rows selected.
class TestJoinStorage : public test::OpenStorage<I_TableStorage_Join> {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int iid) const override {
        return iid == kIID ? const_cast<TestJoinStorage*>(this) : nullptr;
    }
    std::uint32_t get_ColumnCount() const override { return 2; }
    RecID GoTo(RecID row) override { return current = row; }
    // Reads the row last given to GoTo, so GoTo must come first: current starts at 0, which is no
    // row. The caller's array needs room for both columns.
    void Read(RecID* ids) override {
        ids[0] = rows[current - 1].first;
        ids[1] = rows[current - 1].second;
    }
    std::vector<std::pair<RecID, RecID>> rows;
    RecID current = 0;
};

// Just enough of a table for Sorter_OnJoin. Its record counts follow storage->rows, so the rows
// must be filled in before a sort begins.
class TestJoinTable : public I_TableEx {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    bool get_IsTemporary() const override { return true; }
    bool get_IsStatic() const override { return false; }
    smart_ptr<I_TableStorage> get_Storage() const override { return smart_ptr<I_TableStorage>(storage.get()); }
    RecID get_RecordCount() const override { return static_cast<RecID>(storage->rows.size()); }
    RecID get_PhysicalRecordCount() const override { return get_RecordCount(); }
    smart_ptr<BitSet> SelectAllRecords() const override {
        smart_ptr<BitSet> all(new BitSet(get_RecordCount()));
        all->IncludeAll();
        return all;
    }
    smart_ptr<TestJoinStorage> storage{new TestJoinStorage};
};

TEST_F(RecordSorter, JoinRowsByTheFieldsOfTheirTables) {
    test::SortField* a = MakeField("a", kTypeLong, false, false);
    test::SortField* d = MakeField("d", kTypeDouble, false, true);
    std::vector<Cell> aCells{40, 10, 30, 20, 50, 5}, dCells{2, 1, 2, 1, 3, 3};
    Fill(a, aCells);
    Fill(d, dCells);
    // Fields of the join sharing the base fields' storage, at columns 2 and 1.
    test::SortField* ja = MakeField("ja", kTypeLong, false, false);
    // ja carries its join column itself; jd below has none and relies on the sort key to name one.
    ja->brother = a;
    ja->put_JoinColumnIndex(2);
    test::SortField* jd = MakeField("jd", kTypeDouble, false, false);
    jd->brother = d;
    smart_ptr<TestJoinTable> join(new TestJoinTable);
    join->storage->rows = {{1, 4}, {2, 3}, {3, 2}, {4, 1}, {1, 2}, {2, 2}};
    RecID n = static_cast<RecID>(join->storage->rows.size());

    auto sortJoin = [&](std::vector<SortItem> const& items) {
        smart_ptr<SortOrder> order(new SortOrder);
        for (SortItem const& i : items) order->AddKey(i.mField, i.mOrder, i.mJoinColumn);
        smart_ptr<Sorter_OnJoin> s(new Sorter_OnJoin(smart_ptr<I_TableEx>(join.get()), order, true));
        s->Sort();
        return s;
    };
    // Goes from row to record id to cell: row 1 is {1, 4}, so column 2 leads to record 4 and a's
    // value 20. The cell must not be NULL.
    auto value = [&](std::vector<Cell> const& cells, RecID row, int column) {
        auto const& r = join->storage->rows[row - 1];
        return *cells[(column == 1 ? r.first : r.second) - 1];
    };
    // The stable sort keeps tied rows in row order. A descending key is passed in negated instead
    // of reversing the list, so rows 3, 5 and 6, which all reach the value 10, stay in that order.
    auto expect = [&](auto key) {
        std::vector<RecID> rows;
        for (RecID r = 1; r <= n; ++r) rows.push_back(r);
        std::stable_sort(rows.begin(), rows.end(), [&](RecID x, RecID y) { return key(x) < key(y); });
        return rows;
    };

    // By a (column 2 from the field), descending.
    EXPECT_EQ(Ids(sortJoin({{ja, nullptr, 0, 0, kOrderDescending}})->MakeResult().get()),
              expect([&](RecID r) { return -value(aCells, r, 2); }));
    // By d of column 1 (from the key), then a of column 2.
    smart_ptr<Sorter_OnJoin> two = sortJoin({{jd, nullptr, 0, 1, kOrderAscending}, {ja, nullptr, 0, 0, kOrderAscending}});
    // Rows 2, 4 and 6 reach a d of 1, rows 1, 3 and 5 a d of 2; a then gives 6, 2, 4, 3, 5, 1.
    // Groups by d alone therefore start at positions 1 and 4.
    EXPECT_EQ(Ids(two->MakeResult().get()), expect([&](RecID r) {
                  return std::make_pair(value(dCells, r, 1), value(aCells, r, 2));
              }));
    ASSERT_EQ(two->GetAllGroups().size(), 1u);
    EXPECT_EQ(Bits(two->GetAllGroups()[0].get()), (std::vector<RecID>{1, 4}));
    // A field that owns its storage is read at the row number itself; a
    // base table's field keeps its index.
    EXPECT_EQ(Ids(sortJoin({{a, nullptr, 0, 2, kOrderAscending}})->MakeResult().get()),
              (std::vector<RecID>{6, 2, 4, 3, 1, 5}));
    EXPECT_TRUE(d->sortStorage->index);
}

// A million records by one and by two integer keys in both directions, on
// worker threads and on the calling thread alike.
TEST_F(RecordSorter, MillionRecordsOnThreadsAsOnOneThread) {
    test::SortField* wide = MakeField("wide", kTypeLong, false, false);
    test::SortField* few = MakeField("few", kTypeLong, true, true);
    std::mt19937 rng(5);
    std::vector<std::vector<Cell>> columns(2);
    for (RecID r = 1; r <= kBigTable; ++r) {
        // Up to 200000 different values from -2147418112 to 2147360414, nearly the whole 32-bit
        // range. The product can pass 32 bits and needs the long long.
        columns[0].push_back(static_cast<long long>(rng() % 200000) * 21474 - 0x7FFF0000);
        columns[1].push_back(rng() % 10 == 0 ? Cell() : Cell(static_cast<long long>(rng() % 1000) - 500));
    }
    Resize(kBigTable);
    Fill(wide, columns[0]);
    Fill(few, columns[1]);

    SetOptimalThreadCountOverride(4);
    gTaskManager = new Task_Manager;
    std::uint64_t saved = gQSort_ItemsToUseThreads.load();
    struct Case {
        std::vector<Key> keys;
    } cases[] = {
        {{{wide, kOrderDescending}}},
        {{{few, kOrderAscending}, {wide, kOrderAscending}}},
        {{{few, kOrderDescending}, {wide, kOrderDescending}}},
    };
    for (Case const& c : cases) {
        std::vector<std::vector<Cell>> used;
        std::vector<EOrder> orders;
        for (Key const& k : c.keys) {
            // Columns go in key order, not field order, since the model's first prefix has to
            // match the sorter's first key.
            used.push_back(columns[k.field == wide ? 0 : 1]);
            orders.push_back(k.order);
        }
        Model m = Expect(used, orders);
        // Below the table size, so threads may be used; the later value, 2 to the 40th, is far
        // above it and keeps the second sort on the calling thread.
        gQSort_ItemsToUseThreads = 65536;
        smart_ptr<Sorter_OnTable> threaded = Sorted(c.keys, true);
        gQSort_ItemsToUseThreads = std::uint64_t{1} << 40;
        smart_ptr<Sorter_OnTable> single = Sorted(c.keys, true);
        std::vector<RecID> got = Ids(threaded->MakeResult().get());
        ASSERT_EQ(got, m.order);
        ASSERT_EQ(Ids(single->MakeResult().get()), got);
        EXPECT_EQ(Bits(threaded->MakeGroupMap().get()), m.groups.back());
        if (c.keys.size() == 2) {
            ASSERT_EQ(threaded->GetAllGroups().size(), 1u);
            EXPECT_EQ(Bits(threaded->GetAllGroups()[0].get()), m.groups[0]);
        }
    }
    gQSort_ItemsToUseThreads = saved;
    gTaskManager = nullptr;
}

}  // namespace
}  // namespace orx
