/*
 * Checks the array searches, the rules that choose a kind of sort map, and the maps themselves. A
 * map turns a record id into a position that sorts as the value does, either straight from the
 * field's cells or as a rank built from the field's index. Get_SM returns the map in force and,
 * when its second argument is true, builds one if it can; a built map hangs on the index as its
 * Index2 and serves until a pair or the record count changes. Many tests therefore fill a field,
 * get a map, change something and ask again.
 */
#include <gtest/gtest.h>

#include <climits>

#include "indexes/array_search.h"
#include "indexes/sorting/sort_map.h"
#include "kernel/errors/exceptions.h"
#include "indexes/sort_fixture.h"

namespace orx {
namespace {

using test::Cell;

// Results count from 0, and the array length means not found. BinSearch gives the first item not
// below the key, LinearSearch the first equal one: in 1, 3, 7, 7, 9 the key 4 gives 2 and 5.
TEST(ArraySearch, FindsTheFirstQualifyingIndex) {
    struct Case {
        char const* what;
        std::vector<std::uint32_t> items;
        std::uint32_t key, bin, desc, linear;
    };
    // bin/desc are only meaningful for ascending/descending arrays.
    Case cases[] = {
        {"empty", {}, 7, 0, 0, 0},
        {"inside with repeats", {1, 3, 7, 7, 9}, 7, 2, 5, 2},
        {"after all", {1, 3, 7, 7, 9}, 10, 5, 5, 5},
        {"before all", {1, 3, 7, 7, 9}, 0, 0, 5, 5},
        {"between", {1, 3, 7, 7, 9}, 4, 2, 5, 5},
        {"missing from a short array", {1, 2, 3}, 4, 3, 3, 3},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(BinSearch(c.key, c.items.data(), static_cast<std::uint32_t>(c.items.size())), c.bin) << c.what;
        EXPECT_EQ(LinearSearch(c.key, c.items.data(), static_cast<std::uint32_t>(c.items.size())), c.linear)
            << c.what;
    }
    // In a descending array the answer is the first item not above the key: 8 finds the 7 at index
    // 1, while 2 is below everything and gives the length, 4.
    std::vector<std::uint32_t> down{9, 7, 7, 3};
    struct DescCase {
        std::uint32_t key, at;
    } descCases[] = {{7, 1}, {10, 0}, {8, 1}, {3, 3}, {2, 4}, {0, 4}};
    for (DescCase const& c : descCases) EXPECT_EQ(BinSearchDesc(c.key, down.data(), 4), c.at) << c.key;
    EXPECT_EQ(BinSearchDesc(1, nullptr, 0), 0u);
}

// In these cases integers of up to 32 bits without NULLs use their cells as positions, four bytes
// wide even for a 16-bit field. The rest need a map of their own: in memory for RAM tables, a
// small read-only one and temporary ones below 100,000 records, otherwise in a file. Enums get
// narrower items when their ranks fit.
TEST(SortMapKind, FollowsTypeStorageAndSize) {
    struct Case {
        char const* what;
        SortMapFacts facts;
        ESortMapKind kind;
        std::uint32_t size;
    };
    auto facts = [](std::uint32_t alloc, std::uint32_t cat, bool nullable, EStorageType st, bool tmp, bool ro,
                    RecID n, std::uint32_t distinct = 0) {
        SortMapFacts f;
        f.allocated = alloc, f.category = cat, f.nullable = nullable, f.storageType = st;
        f.temporary = tmp, f.readOnly = ro, f.physicalCount = n, f.distinctValues = distinct;
        return f;
    };
    Case cases[] = {
        {"signed 32-bit", facts(4, vcIntegerType, false, kStorage_Disk, false, false, 10),
         ESortMapKind::kOnFieldFile, 4},
        {"unsigned 16-bit", facts(2, vcUIntegerType, false, kStorage_RAM, false, false, 10),
         ESortMapKind::kOnFieldFile, 4},
        {"64-bit integer", facts(8, vcIntegerType, false, kStorage_RAM, false, false, 10), ESortMapKind::kOnArray, 4},
        // A NULL needs a position of its own, below every value.
        {"nullable integer", facts(4, vcIntegerType, true, kStorage_RAM, false, false, 10), ESortMapKind::kOnArray,
         4},
        {"RAM table", facts(8, vcRealType, false, kStorage_RAM, false, false, 500000), ESortMapKind::kOnArray, 4},
        {"temporary 99,999", facts(8, vcStringType, false, kStorage_Disk, true, false, 99999),
         ESortMapKind::kOnArray, 4},
        {"temporary 100,000", facts(8, vcStringType, false, kStorage_Disk, true, false, 100000),
         ESortMapKind::kOnFile, 4},
        {"read-only small", facts(8, vcRealType, false, kStorage_Default, false, true, 5), ESortMapKind::kOnArray, 4},
        {"permanent small", facts(8, vcRealType, false, kStorage_Disk, false, false, 5), ESortMapKind::kOnFile, 4},
        {"1-byte enum", facts(1, vcEnumType, false, kStorage_RAM, false, false, 5, 200), ESortMapKind::kOnArray, 1},
        {"2-byte enum", facts(2, vcEnumType, false, kStorage_RAM, false, false, 5, 65535), ESortMapKind::kOnArray,
         2},
        // 65,536 distinct values rank up to 65,536: more than two bytes hold.
        {"2-byte enum, every value", facts(2, vcEnumType, false, kStorage_RAM, false, false, 5, 65536),
         ESortMapKind::kOnArray, 4},
    };
    for (Case const& c : cases) {
        SortMapChoice got = ChooseSortMapKind(c.facts);
        EXPECT_EQ(got.kind, c.kind) << c.what;
        EXPECT_EQ(got.itemSize, c.size) << c.what;
    }
}

class SortMap : public test::SortTest {};

// A signed cell becomes a position by adding 0x80000000, which takes INT_MIN to 0 and INT_MAX to
// 0xFFFFFFFF and keeps the order; -5 becomes 0x7FFFFFFB. Unsigned cells are positions as they
// stand.
TEST_F(SortMap, FieldCellsArePositionsInValueOrder) {
    test::SortField* s = MakeField("s", kTypeLong, false, false);
    test::SortField* u = MakeField("u", kTypeUShort, false, false);
    Fill(s, {INT_MIN, -5, 0, 7, INT_MAX});
    Fill(u, {0, 7, 65535, 1, 2});
    smart_ptr<I_SM> sm = Get_SM(s, true);
    ASSERT_TRUE(sm);
    EXPECT_FALSE(sm->get_HaveOwnStorage());
    EXPECT_EQ(sm->get_ItemSize(), 4u);
    EXPECT_EQ(sm->Get(1), 0u);  // the smallest integer comes first
    EXPECT_EQ(sm->Get(2), 0x80000000u - 5);
    EXPECT_EQ(sm->Get(3), 0x80000000u);
    EXPECT_EQ(sm->Get(4), 0x80000000u + 7);
    EXPECT_EQ(sm->Get(5), 0xFFFFFFFFu);
    smart_ptr<I_SM> um = Get_SM(u, true);
    std::uint32_t want[] = {0, 7, 65535, 1, 2};
    for (RecID r = 1; r <= 5; ++r) EXPECT_EQ(um->Get(r), want[r - 1]) << r;
    EXPECT_EQ(s->forced, 0);
}

// A sort reads the positions of many records from the cells in one pass;
// they must be the positions read one by one, the extremes included.
TEST_F(SortMap, PositionsReadInBulkAgreeWithOneByOne) {
    test::SortField* s = MakeField("s", kTypeLong, false, false);
    std::vector<test::Cell> cells;
    // Scattered values from -50000 to 49999; the first two cells are then replaced by the ends of
    // the range, whose positions are 0 and 0xFFFFFFFF.
    for (long long r = 1; r <= 3000; ++r) cells.push_back(test::Cell((r * 2654435761LL) % 100000 - 50000));
    cells[0] = INT_MIN;
    cells[1] = INT_MAX;
    Fill(s, cells);
    smart_ptr<I_SM> sm = Get_SM(s, true);
    auto* fromCells = dynamic_cast<SM_OnFieldFile*>(sm.get());
    ASSERT_NE(fromCells, nullptr);
    std::vector<std::uint32_t> ids;
    // Leaving out every third record makes gaps, so a read that merely copied consecutive cells
    // would fail.
    for (std::uint32_t r = 1; r <= 3000; ++r)
        if (r % 3 != 0) ids.push_back(r);
    std::vector<std::uint32_t> out(ids.size(), 7);
    ASSERT_TRUE(fromCells->GetMany(ids.data(), out.data(), 1, ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(out[i], sm->Get(ids[i])) << ids[i];
    // Records out of order are refused and nothing is written.
    std::swap(ids[5], ids[6]);
    std::vector<std::uint32_t> untouched(ids.size(), 7);
    EXPECT_FALSE(fromCells->GetMany(ids.data(), untouched.data(), 1, ids.size()));
    EXPECT_EQ(untouched, std::vector<std::uint32_t>(ids.size(), 7));
}

// With so few records the temporary table's map is held in memory and the permanent one's in a
// file; both must give the same ranks.
TEST_F(SortMap, BuiltFromTheIndexAsDenseRanks) {
    for (bool temporary : {true, false}) {
        table->temporary = temporary;
        test::SortField* d = MakeField(temporary ? "dt" : "dp", kTypeDouble, true, true);
        // Records 3 and 1 share 5, record 2 holds 9, record 4 is NULL.
        Fill(d, {5, 9, 5, Cell()});
        smart_ptr<I_SM> sm = Get_SM(d, true);
        ASSERT_TRUE(sm);
        EXPECT_TRUE(sm->get_HaveOwnStorage());
        EXPECT_EQ(sm->get_ItemCount(), 4u);
        EXPECT_EQ(sm->get_Size(), 16u);
        // Equal values share a rank and ranks have no gaps: 5 gets 1, 9 gets 2, and 0 is kept for
        // NULL.
        std::uint32_t want[] = {1, 2, 1, 0};
        for (RecID r = 1; r <= 4; ++r) EXPECT_EQ(sm->Get(r), want[r - 1]) << r << " temporary " << temporary;
        EXPECT_EQ(d->forced, 1);
        smart_ptr<ArraySet> reverse = sm->GetReverse();
        // Position 0 has no entry, so two distinct values make two entries; entry 2 names record
        // 2, which holds the 9.
        ASSERT_EQ(reverse->get_Count(), 2u);
        EXPECT_EQ(reverse->get_ItemAt(2), 2u);
        // The same map object serves while nothing changes.
        EXPECT_EQ(Get_SM(d, false).get(), sm.get());
        EXPECT_EQ(d->sortStorage->index->get_Index2().get(), sm.get());
    }
}

TEST_F(SortMap, ChangedPairsDropTheMap) {
    test::SortField* d = MakeField("d", kTypeDouble, true, true);
    Fill(d, {5, 9, 5, 1});
    I_Index& index = *d->sortStorage->index;
    smart_ptr<I_Value> v = d->get_Value()->Clone(false);
    smart_ptr<I_Value> null = d->get_Value()->Clone(false);
    null->put_IsNull(true);

    // The changes run in order, each on what the last one left. They alter the index and the cell
    // separately, because this index is the test's own and a write to the cell does not reach it.
    struct Change {
        char const* what;
        std::function<void()> apply;
        std::uint32_t positionOf3;  // in the map built afterwards
    } changes[] = {
        {"record 3 set to NULL",
         [&] {
             v->put_Double(5);
             index.DeletePair(v.get(), 3);
             index.AddPair(null.get(), 3);
             Write(d, 3, Cell());
         },
         0},
        {"record 3 gets a new smallest value",
         [&] {
             v->put_Double(0);
             index.AddPair(v.get(), 3);
             Write(d, 3, 0);
         },
         1},
        {"record 3 takes a NULL again",
         [&] {
             v->put_Double(0);
             index.DeletePair(v.get(), 3);
             index.AddPair(null.get(), 3);
             Write(d, 3, Cell());
         },
         0},
    };
    for (Change const& c : changes) {
        // The map must exist before the change, or its absence afterwards would prove nothing.
        smart_ptr<I_SM> before = Get_SM(d, true);
        ASSERT_TRUE(before) << c.what;
        c.apply();
        EXPECT_FALSE(index.get_Index2()) << c.what;
        EXPECT_FALSE(Get_SM(d, false)) << c.what;
        smart_ptr<I_SM> after = Get_SM(d, true);
        ASSERT_TRUE(after) << c.what;
        // The other records hold 5, 9 and 1, so a NULL in record 3 gives 0 and the value 0 ranks
        // first, at 1.
        EXPECT_EQ(after->Get(3), c.positionOf3) << c.what;
    }
}

TEST_F(SortMap, AddedRecordsMakeTheMapStale) {
    test::SortField* d = MakeField("d", kTypeDouble, false, true);
    Fill(d, {3, 1, 2});
    smart_ptr<I_SM> first = Get_SM(d, true);
    ASSERT_EQ(first->get_ItemCount(), 3u);

    // A new record whose pair reaches the index: the index drops the map.
    Resize(4);
    Write(d, 4, 0);
    smart_ptr<I_Value> v = d->get_Value()->Clone(false);
    v->put_Double(0);
    d->sortStorage->index->AddPair(v.get(), 4);
    EXPECT_FALSE(d->sortStorage->index->get_Index2());
    EXPECT_FALSE(Get_SM(d, false));
    smart_ptr<I_SM> second = Get_SM(d, true);
    // The new 0 is the smallest value and pushes the others up: the 3 in record 1 moves from rank
    // 3 to 4.
    EXPECT_EQ(second->Get(4), 1u);
    EXPECT_EQ(second->Get(1), 4u);

    // A new slot the index never heard of: the count alone tells.
    Resize(5);
    EXPECT_FALSE(Get_SM(d, false));
    smart_ptr<I_SM> third = Get_SM(d, true);
    // second is still held, so its address cannot have been reused and a different pointer means a
    // different map.
    EXPECT_NE(third.get(), second.get());
    EXPECT_EQ(third->get_ItemCount(), 5u);

    // The cell-reading kind follows the count, too.
    test::SortField* n = MakeField("n", kTypeLong, false, false);
    Fill(n, {1, 2, 3, 4, 5});
    smart_ptr<I_SM> cells = Get_SM(n, true);
    EXPECT_EQ(cells->get_ItemCount(), 5u);
    Resize(6);
    EXPECT_EQ(Get_SM(n, true)->get_ItemCount(), 6u);
}

// Each companion settles one question of the choice of kind: disk or RAM
// table, temporary or read-only or not; the record count decides the rest.
TEST_F(SortMap, SeparateCompanionsChooseMemoryOrFile) {
    using Maker = I_SM* (*)(I_FieldEx*);
    // temporary is the table's own flag, but a companion with Tmp or NotTmp in its name goes by
    // the name: ForDisk_NotTmp gives a file for a temporary table, and ForDisk_Tmp an array for a
    // permanent one below 100,000 records.
    struct Case {
        char const* what;
        Maker make;
        bool temporary;
        RecID records;
        bool onFile;
    } const cases[] = {
        {"separate, permanent disk table", &MakeNew_SM_Separate, false, 5, true},
        {"separate, temporary disk table", &MakeNew_SM_Separate, true, 5, false},
        {"disk, temporary", &MakeNew_SM_Separate_ForDisk, true, 5, false},
        {"disk, permanent", &MakeNew_SM_Separate_ForDisk, false, 5, true},
        {"disk tmp, 99,999", &MakeNew_SM_Separate_ForDisk_Tmp, false, 99999, false},
        {"disk tmp, 100,000", &MakeNew_SM_Separate_ForDisk_Tmp, false, 100000, true},
        {"disk not tmp, temporary table", &MakeNew_SM_Separate_ForDisk_NotTmp, true, 5, true},
        {"RAM, 100,000", &MakeNew_SM_Separate_ForRam, false, 100000, false},
        {"RAM tmp", &MakeNew_SM_Separate_ForRam_Tmp, false, 100000, false},
        {"RAM not tmp", &MakeNew_SM_Separate_ForRam_NotTmp, true, 100000, false},
    };
    test::SortField* d = MakeField("d", kTypeDouble, false, true);
    test::SortField* n = MakeField("n", kTypeLong, false, true);
    for (Case const& c : cases) {
        table->temporary = c.temporary;
        Resize(c.records);
        // Never the cell-reading kind, even for a field that could be one.
        for (I_FieldEx* f : {static_cast<I_FieldEx*>(d), static_cast<I_FieldEx*>(n)}) {
            smart_ptr<I_SM> sm(c.make(f));
            ASSERT_TRUE(sm) << c.what;
            EXPECT_TRUE(sm->get_HaveOwnStorage()) << c.what;
            EXPECT_EQ(dynamic_cast<SM_OnFile*>(sm.get()) != nullptr, c.onFile) << c.what;
            EXPECT_EQ(sm->get_ItemSize(), 4u) << c.what;
            EXPECT_EQ(sm->get_ItemCount(), c.records) << c.what;
        }
    }
    table->temporary = false;
    d->sortStorage->index->put_Index2(nullptr);
    n->sortStorage->index->put_Index2(nullptr);
}

// The reverse of a map: entry p holds the first record at position p.
// Positions of the cell-reading kind are values; those past the record
// count are left out.
TEST_F(SortMap, ReverseHoldsTheFirstRecordOfEachPosition) {
    test::SortField* d = MakeField("d", kTypeDouble, true, true);
    test::SortField* u = MakeField("u", kTypeUShort, false, false);
    Fill(d, {5, 9, 5, Cell(), 5});
    Fill(u, {0, 7, 65535, 1, 2});
    // The positions of d are 1, 2, 1, 0, 1: record 1 is the first of three at position 1, and the
    // NULL at 0 gets no entry.
    smart_ptr<ArraySet> built = Get_SM(d, true)->GetReverse();
    ASSERT_TRUE(built);
    ASSERT_EQ(built->get_Count(), 2u);
    EXPECT_EQ(built->get_ItemAt(1), 1u);
    EXPECT_EQ(built->get_ItemAt(2), 2u);
    // The positions of u are its values 0, 7, 65535, 1 and 2. With five records, 7 and 65535 are
    // past the count and 0 has no entry, which leaves records 4 and 5 at positions 1 and 2.
    smart_ptr<ArraySet> cells = Get_SM(u, true)->GetReverse();
    ASSERT_TRUE(cells);
    ASSERT_EQ(cells->get_Count(), 2u);
    EXPECT_EQ(cells->get_ItemAt(1), 4u);
    EXPECT_EQ(cells->get_ItemAt(2), 5u);
}

TEST_F(SortMap, WithoutAnIndexThereIsNoMap) {
    test::SortField* d = MakeField("d", kTypeDouble, false, false);
    Fill(d, {1, 2});
    EXPECT_FALSE(Get_SM(d, false));
    EXPECT_FALSE(Get_SM(d, true));
    // Only the call that may build asks the field for an index, hence 1 and not 2. The test's
    // field merely counts the request, so there is still no index and no map.
    EXPECT_EQ(d->forced, 1);
    EXPECT_FALSE(Get_SM(nullptr, true));
}

// Runs through three item widths. The stored 200 still fits in one byte, and record 300 checks the
// last item.
TEST_F(SortMap, FileMapKeepsItsCountAcrossReopen) {
    test::SortField* d = MakeField("d", kTypeDouble, false, true);
    Resize(300);
    for (std::uint32_t size : {1u, 2u, 4u}) {
        smart_ptr<I_SM> sm(MakeNew_SM_OnFile(d, size));
        ASSERT_EQ(sm->get_ItemSize(), size);
        EXPECT_FALSE(sm->get_Exists());
        sm->Create();
        EXPECT_EQ(sm->get_Size(), 300u * size);
        sm->Set(1, 200);
        sm->Set(300, 7);
        sm->Set(301, 9);  // beyond the table: ignored
        // After closing and opening again, the count and the items must come back as they were
        // stored.
        sm->Close();
        sm->Open();
        EXPECT_EQ(sm->get_ItemCount(), 300u) << size;
        EXPECT_EQ(sm->Get(1), 200u);
        EXPECT_EQ(sm->Get(300), 7u);
        // Reads outside 1 to 300 give 0 instead of failing, and the ignored 9 has left no trace.
        EXPECT_EQ(sm->Get(301), 0u);
        EXPECT_EQ(sm->Get(0), 0u);
        // Removes the stored map, so the next width finds get_Exists false again.
        sm->ThrowOut();
        EXPECT_FALSE(sm->get_Exists());
        d->sortStorage->index->put_Index2(nullptr);
    }
}

// Tried on a map with its own storage and on one that reads cells. The line after the call is
// reached only if nothing was thrown, so a silent success counts as a failure.
TEST_F(SortMap, ReadOnlyIsNeverSwitched) {
    test::SortField* d = MakeField("d", kTypeDouble, false, true);
    test::SortField* n = MakeField("n", kTypeLong, false, false);
    Fill(d, {1});
    Fill(n, {1});
    for (I_FieldEx* f : {static_cast<I_FieldEx*>(d), static_cast<I_FieldEx*>(n)}) {
        smart_ptr<I_SM> sm = Get_SM(f, true);
        ASSERT_TRUE(sm);
        EXPECT_FALSE(sm->get_IsReadOnly());
        try {
            sm->put_IsReadOnly(true);
            ADD_FAILURE() << "no error";
        } catch (xFeatureError const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        }
    }
}

}  // namespace
}  // namespace orx
