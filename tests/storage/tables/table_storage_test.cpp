// Table storages: the delete map of disk tables (counts, allocation, deletes
// that cut the files back, navigation, reopening, both byte orders, damaged
// headers), the volume choice and file names, the solid storage, and the
// array-set and bit-set storages of indirect tables.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "storage/tables/table_storage.h"
#include "storage/tables/table_storage_indirect.h"
#include "storage/tables/table_storage_separate.h"
#include "storage/volume/i_file_embedded.h"
#include "indexes/i_index.h"
#include "storage/tables/table_storage_doubles.h"
#include "storage/volume/volume_test_support.h"
#include "tables/i_table_ex.h"

namespace orx {
namespace {

using test::ErrorCodeOf;
using test::TestDatabase;
using test::TestDbStorage;

// A table with just enough behaviour for a storage to work against: an id, a database, and lists
// of key-value stores and compound indexes. It has no fields, so the field side of a storage has
// to be observed through NotedStorage.
class TestTable : public I_TableEx {
    ORX_IMPLEMENT_REFCOUNT
public:
    TestTable(I_DatabaseEx* db, std::uint32_t id) : mDb(db), mID(id) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    bool get_IsTemporary() const override { return false; }
    bool get_IsStatic() const override { return isStatic; }
    smart_ptr<I_TableStorage> get_Storage() const override { return nullptr; }
    std::uint32_t get_ID() const override { return mID; }
    String get_Name() const override { return String("T"); }
    I_DatabaseEx* get_DatabaseEx() const override { return mDb; }
    bool get_IndexChanges() const override { return true; }
    RecID get_RecordCount() const override { return 0; }
    // Answers the number set by the test, not the count of any storage; the indirect storages size
    // their record sets by it.
    RecID get_PhysicalRecordCount() const override { return physical; }
    std::uint16_t get_FieldCount() const override { return 0; }
    I_FieldEx* get_FieldEx(std::uint16_t) const override { return nullptr; }
    I_FieldEx* get_Field(String const&) const override { return nullptr; }
    std::uint16_t GetNextFieldID() override { return 1; }
    I_Record* get_Record() const override { return nullptr; }
    smart_ptr<BitSet> SelectAllRecords() const override { return nullptr; }
    smart_ptr<BitSet> SelectNoneRecords() const override { return nullptr; }
    smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet>, Node_Explain*) const override {
        return nullptr;
    }
    void CopyEncryptorsTo(I_FieldEx*) override {}
    std::uint32_t get_KeyValueCount() const override { return static_cast<std::uint32_t>(keyValues.size()); }
    // Items are numbered from 1 and the number isn't checked, so 0 or a number past the count must
    // not be passed.
    I_KeyValue* get_KeyValue(std::uint32_t i) const override { return keyValues[i - 1].get(); }
    std::uint32_t get_CompoundIndexCount() const override { return static_cast<std::uint32_t>(indexes.size()); }
    I_Index* get_CompoundIndex(std::uint32_t i) const override { return indexes[i - 1].get(); }
    // Closes nothing and only leaves a mark, so a test can see where this call falls among the
    // flushes and closes in the same log.
    void CloseAllCompoundIndexes() override { log.push_back("close compound indexes"); }

    bool isStatic = false;
    RecID physical = 0;
    // Noted objects keep a plain pointer to this list, so they must not outlive the table. It is
    // declared before them and is therefore destroyed after the two lists below.
    std::vector<std::string> log;
    std::vector<smart_ptr<I_KeyValue>> keyValues;
    std::vector<smart_ptr<I_Index>> indexes;

private:
    I_DatabaseEx* mDb;
    std::uint32_t mID;
};

// A storage object that notes its flush and close in a log.
template <class Base>
class Noted : public Base {
    ORX_IMPLEMENT_REFCOUNT
public:
    Noted(std::vector<std::string>* log, std::string name) : mLog(log), mName(std::move(name)) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    void put_IsReadOnly(bool) override {}
    // A fixed size that a test can find again in the total of the table storage.
    std::uint64_t get_Size() const override { return 5; }
    void Create() override {}
    void Open() override {}
    void Close() override { mLog->push_back("close " + mName); }
    void Flush() override { mLog->push_back("flush " + mName); }
    void ThrowOut() override {}

private:
    std::vector<std::string>* mLog;
    std::string mName;
};

// Adds what I_Index asks for beyond a storage object; the notes of flush and close come from the
// base.
class NotedIndex : public Noted<I_Index> {
public:
    using Noted<I_Index>::Noted;
    std::uint32_t get_ID() const override { return 1; }
    String get_Name() const override { return String("i"); }
    bool get_IsUnique() const override { return false; }
    void OpenIndex2(I_FieldEx*) override {}
    void ThrowOutIndex2(I_FieldEx*) override {}
};

// A disk-table storage whose field storages are notes of the steps asked.
class NotedStorage : public TableStorage_Separate {
public:
    using TableStorage_Separate::TableStorage_Separate;
    // The record counts the field storages were told to cut to, in order. Deletes that only leave
    // a hole don't appear here.
    std::vector<RecID> recordCounts;
    std::vector<RecID> fieldDeletes;

protected:
    // Stands in for the walk over the fields' storages. It keeps the value of the two steps that
    // change records and answers 1000 for the size, so that get_Size can be checked as 1000 plus
    // the other parts.
    std::uint64_t ForEachFieldStorage(EFieldWalk what, RecID value) override {
        if (what == EFieldWalk::kSetRecordCount) recordCounts.push_back(value);
        if (what == EFieldWalk::kDeleteRecord) fieldDeletes.push_back(value);
        return what == EFieldWalk::kSize ? 1000 : 0;
    }
};

// One table storage with everything under it. The members are declared from the bottom up, so they
// are released from the top down: the storage before its table, and the table before the database
// it holds by plain pointer.
struct World {
    smart_ptr<TestDbStorage> storage;
    smart_ptr<TestDatabase> db;
    smart_ptr<TestTable> table;
    smart_ptr<NotedStorage> ts;

    explicit World(bool bigEndian = false, std::uint32_t tableID = 7) {
        storage = new TestDbStorage(bigEndian);
        db = new TestDatabase(storage.get());
        table = new TestTable(db.get(), tableID);
        ts = new NotedStorage(table.get(), kTableKind_Default, kStorage_Default);
        ts->Create();
    }
    // Continues with a new storage object over the same volumes. The table id is unchanged, so the
    // file name is too, and the delete map is found again. Flush comes before Close so that the
    // map holds the current counts. The notes of the old object are gone: recordCounts and
    // fieldDeletes start empty.
    void Reopen() {
        ts->Flush();
        ts->Close();
        ts = new NotedStorage(table.get(), kTableKind_Default, kStorage_Default);
        ASSERT_TRUE(ts->get_Exists());
        ts->Open();
    }
    // Adds records one at a time, each first allocated, then marked. Holes are filled before the
    // table grows, so the new numbers needn't follow the last record.
    void AddRecords(RecID n) {
        for (RecID i = 0; i < n; ++i) ts->OnAddRecord(ts->AllocateFreeRecord());
    }
    std::uint64_t MapLength() { return ts->get_DeleteMap()->get_Length(); }
};

TEST(TableStorageSeparate, NewTableAllocatesFromOne) {
    World w;
    // An empty map is 16 bytes of header. After it comes one bit for each record, so eight records
    // share a byte.
    EXPECT_EQ(w.MapLength(), 16u);
    EXPECT_EQ(w.ts->get_RecordCount(), 0u);
    EXPECT_EQ(w.ts->get_PhysicalRecordCount(), 0u);
    EXPECT_EQ(w.ts->First(), 0u);
    EXPECT_EQ(w.ts->AllocateFreeRecord(), 1u);
    w.ts->OnAddRecord(1);
    EXPECT_EQ(w.ts->get_RecordCount(), 1u);
    EXPECT_EQ(w.ts->get_PhysicalRecordCount(), 1u);
    EXPECT_EQ(w.ts->OnDeleteRecord(7), 0u);  // no such record: nothing changes
    EXPECT_EQ(w.ts->get_RecordCount(), 1u);
    EXPECT_EQ(w.ts->get_StorageType(), kStorage_Disk);
    EXPECT_EQ(w.ts->get_Size(), 1000u + w.MapLength());
}

TEST(TableStorageSeparate, HolesAreReusedBeforeTheTableGrows) {
    World w;
    w.AddRecords(10);
    EXPECT_EQ(w.ts->OnDeleteRecord(5), 6u);  // stands on the next record
    // A hole leaves the physical count at 10, as record 10 still exists; only the count of
    // existing records drops.
    EXPECT_EQ(w.ts->get_PhysicalRecordCount(), 10u);
    EXPECT_EQ(w.ts->get_RecordCount(), 9u);
    EXPECT_EQ(w.ts->fieldDeletes, std::vector<RecID>{5});
    // The prediction has to name the record that the allocation then gives.
    EXPECT_EQ(w.ts->PredictFreeRecord(), 5u);
    EXPECT_EQ(w.ts->AllocateFreeRecord(), 5u);
    w.ts->OnAddRecord(5);
    EXPECT_EQ(w.ts->get_PhysicalRecordCount(), 10u);
    EXPECT_EQ(w.ts->get_RecordCount(), 10u);
    EXPECT_EQ(w.ts->AllocateFreeRecord(), 11u);
}

TEST(TableStorageSeparate, DeletingTheLastRecordCutsBackToTheLastExisting) {
    World w;
    w.AddRecords(10);
    w.ts->OnDeleteRecord(8);
    w.ts->OnDeleteRecord(9);
    // Deleting 8 and 9 leaves two holes below record 10, so the field files are not cut yet.
    EXPECT_TRUE(w.ts->recordCounts.empty());
    // With 10 gone, the last existing record is 7, not 9: the cut passes over both holes. The map
    // keeps 16 + 1 bytes, one byte being enough for seven records.
    EXPECT_EQ(w.ts->OnDeleteRecord(10), 7u);
    EXPECT_EQ(w.ts->recordCounts, std::vector<RecID>{7});
    EXPECT_EQ(w.ts->get_PhysicalRecordCount(), 7u);
    EXPECT_EQ(w.ts->get_RecordCount(), 7u);
    EXPECT_EQ(w.MapLength(), 17u);
    EXPECT_EQ(w.ts->AllocateFreeRecord(), 8u);
}

TEST(TableStorageSeparate, DeletingTheOnlyRecordEmptiesEverything) {
    World w;
    w.AddRecords(1);
    // No record is left to stand on, so the answer is 0, the fields are cut to 0 records, and the
    // map shrinks to its header.
    EXPECT_EQ(w.ts->OnDeleteRecord(1), 0u);
    EXPECT_EQ(w.ts->recordCounts, std::vector<RecID>{0});
    EXPECT_EQ(w.ts->get_RecordCount(), 0u);
    EXPECT_EQ(w.ts->get_PhysicalRecordCount(), 0u);
    EXPECT_EQ(w.MapLength(), 16u);
    EXPECT_EQ(w.ts->OnDeleteRecord(1), 0u);  // empty table: nothing
}

TEST(TableStorageSeparate, NavigationOverExistingRecords) {
    World w;
    w.AddRecords(20);
    // The deleted records are chosen for the edges: the first and the last one, and both sides of
    // byte borders, since records 1 to 8, 9 to 16 and 17 to 24 each share a byte of the map.
    for (RecID r : {1u, 2u, 9u, 16u, 17u, 20u}) w.ts->OnDeleteRecord(r);
    std::vector<RecID> forward, backward;
    for (RecID r = w.ts->First(); r != 0; r = w.ts->Next()) forward.push_back(r);
    for (RecID r = w.ts->Last(); r != 0; r = w.ts->Prev()) backward.push_back(r);
    std::vector<RecID> expected{3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 18, 19};
    EXPECT_EQ(forward, expected);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(backward, expected);
    EXPECT_EQ(w.ts->GoTo(0), 0u);
    // A record that was deleted and one past the end answer the same 0 as record 0 does.
    EXPECT_EQ(w.ts->GoTo(9), 0u);
    EXPECT_EQ(w.ts->GoTo(500), 0u);
    EXPECT_EQ(w.ts->GoTo(8), 8u);
    EXPECT_EQ(w.ts->Next(), 10u);
    EXPECT_EQ(w.ts->GoTo(3), 3u);
    EXPECT_EQ(w.ts->Prev(), 0u);
    EXPECT_EQ(w.ts->Next(), 4u);  // a failed Prev leaves the position
    EXPECT_TRUE(w.ts->get_RecordExists(18));
    EXPECT_FALSE(w.ts->get_RecordExists(17));
    EXPECT_FALSE(w.ts->get_RecordExists(0));
    EXPECT_FALSE(w.ts->get_RecordExists(1000));
    smart_ptr<BitSet> all = w.ts->SelectAllRecords();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->get_Count(), 14u);
    // Deleting record 20 cut the table back to 19, so the set ends there: 20 records less 6 are
    // 14.
    EXPECT_EQ(all->get_MaxValue(), 19u);
    EXPECT_TRUE(all->Contains(19));
    EXPECT_FALSE(all->Contains(9));
}

TEST(TableStorageSeparate, CuttingTheTable) {
    {
        World w;  // an empty table: the map stays, the fields get 0 records
        w.ts->put_RecordCount(0);
        EXPECT_EQ(w.ts->recordCounts, std::vector<RecID>{0});
        EXPECT_EQ(w.MapLength(), 16u);
    }
    {
        World w;
        w.AddRecords(12);
        w.ts->OnDeleteRecord(4);
        // Of the twelve records, 1, 2, 3 and 5 remain. The bits of 6 to 8 have to be cleared in
        // the byte that is kept, or those records would exist again as soon as the table grew over
        // them.
        w.ts->put_RecordCount(5);  // records 6, 7, 8 share the kept byte
        EXPECT_EQ(w.ts->get_RecordCount(), 4u);
        EXPECT_EQ(w.ts->get_PhysicalRecordCount(), 5u);
        EXPECT_EQ(w.ts->recordCounts, std::vector<RecID>{5});
        EXPECT_EQ(w.ts->Last(), 5u);
        EXPECT_FALSE(w.ts->get_RecordExists(6));
        // The hole at 4 lies below the cut and is still the first free record.
        EXPECT_EQ(w.ts->AllocateFreeRecord(), 4u);
        w.ts->put_RecordCount(100);  // past the end: nothing is lost
        EXPECT_EQ(w.ts->get_RecordCount(), 4u);
        w.ts->put_RecordCount(0);
        EXPECT_EQ(w.ts->get_RecordCount(), 0u);
        EXPECT_EQ(w.ts->get_PhysicalRecordCount(), 0u);
        EXPECT_EQ(w.ts->AllocateFreeRecord(), 1u);
        w.ts->OnAddRecord(1);
        EXPECT_EQ(w.ts->First(), 1u);
        EXPECT_EQ(w.ts->Next(), 0u);  // no record comes back from before the cut
    }
}

// Many records added at once are the records as many single adds give:
// after the last one (the bits of a byte already begun included), or in the
// holes first; also after reopening.
TEST(TableStorageSeparate, RecordsAddedAtOnceAreThoseOfSingleAdds) {
    // The cases start on an empty table, within a byte, with a hole and with nothing to add. For
    // {5, 0, 11} the new records 6 to 8 complete a byte already begun, and 9 to 16 fill the next.
    // For {9, 4, 3} they are 4, 10 and 11.
    struct Case {
        RecID before, hole, added;
    };
    for (Case c : {Case{0, 0, 21}, Case{5, 0, 11}, Case{9, 4, 3}, Case{8, 0, 0}}) {
        World bulk, single;
        for (World* w : {&bulk, &single}) {
            w->AddRecords(c.before);
            if (c.hole) w->ts->OnDeleteRecord(c.hole);
        }
        bulk.ts->AddRecords(c.added);
        single.AddRecords(c.added);
        // Only the storage filled in bulk is reopened, so its answers below come from what reached
        // the map, while the other still answers from its open state.
        bulk.Reopen();
        std::string where = "after " + std::to_string(c.before) + " adding " + std::to_string(c.added);
        EXPECT_EQ(bulk.ts->get_RecordCount(), single.ts->get_RecordCount()) << where;
        EXPECT_EQ(bulk.ts->get_PhysicalRecordCount(), single.ts->get_PhysicalRecordCount()) << where;
        // Going nine records further shows that no bit was set past the last record, neither in
        // its own byte nor in the next one.
        for (RecID r = 1; r <= c.before + c.added + 9; ++r)
            EXPECT_EQ(bulk.ts->get_RecordExists(r), single.ts->get_RecordExists(r)) << where << ", record " << r;
        EXPECT_EQ(bulk.ts->AllocateFreeRecord(), single.ts->AllocateFreeRecord()) << where;
    }
}

// The records of a list found to exist as each is found alone, up to the
// first that does not: lists in either order, across the stretches of the
// map read at once (2,048 records a stretch), past the last record and 0.
TEST(TableStorageSeparate, ALeadOfExistingRecordsIsCountedAsEachIsFound) {
    World w;
    // Deleted are the first record, the ones around 2048, the one just after 4096, and the one
    // before the last. Record 6000 stays, so the table isn't cut.
    w.ts->AddRecords(6000);
    for (RecID gone : {1u, 2047u, 2048u, 2049u, 4097u, 5999u}) w.ts->OnDeleteRecord(gone);
    // These give leads of very different lengths: ascending stops at once, since 1 is gone;
    // descending stops after 6000; existing runs to its end; and strided passes 20 records, from 3
    // to 5722, before 6023 lies past the table.
    std::vector<RecID> ascending, descending, existing, strided;
    for (RecID r = 1; r <= 6010; ++r) ascending.push_back(r);
    for (RecID r = 6000; r >= 1; --r) descending.push_back(r);
    for (RecID r = 2; r <= 6000; ++r)
        if (w.ts->get_RecordExists(r)) existing.push_back(r);
    for (RecID r = 3; r <= 6200; r += 301) strided.push_back(r);
    std::vector<RecID> const lists[] = {ascending, descending, existing, strided,
                                        {}, {0}, {5, 6, 0, 7}, {3000, 6001}, {6000, 2, 4097, 8}, {2050, 2046, 2049}};
    // The second round asks the same of a storage opened anew.
    for (int round = 0; round < 2; ++round) {
        for (auto const& list : lists) {
            std::size_t lead = 0;
            while (lead < list.size() && w.ts->get_RecordExists(list[lead])) ++lead;
            // The expected lead is counted with get_RecordExists one record at a time. An empty
            // list gives 0, and {5, 6, 0, 7} gives 2, because 0 ends the lead even though 7
            // exists.
            EXPECT_EQ(w.ts->CountLeadingExisting(list.data(), list.size()), lead)
                << "a list of " << list.size() << " from " << (list.empty() ? 0 : list[0]) << ", round " << round;
        }
        w.Reopen();
    }
    EXPECT_EQ(w.ts->CountLeadingExisting(existing.data(), existing.size()), existing.size());
}

// The parameter is true for volumes in big-endian order.
class TableStorageOrder : public ::testing::TestWithParam<bool> {};

TEST_P(TableStorageOrder, CountsAndMapSurviveReopen) {
    World w(GetParam());
    // Deleting 3 leaves a hole, and deleting 30 cuts the table to 29, so the two counts differ: 28
    // existing records, 29 physical ones.
    w.AddRecords(30);
    w.ts->OnDeleteRecord(3);
    w.ts->OnDeleteRecord(30);
    w.Reopen();
    EXPECT_EQ(w.ts->get_RecordCount(), 28u);
    EXPECT_EQ(w.ts->get_PhysicalRecordCount(), 29u);
    EXPECT_FALSE(w.ts->get_RecordExists(3));
    EXPECT_EQ(w.ts->AllocateFreeRecord(), 3u);
    // The counts are in the volume's byte order.
    unsigned char raw[8];
    // The map begins with two 32-bit numbers, first the existing and then the physical records.
    // Both are below 256, so just one byte of each is non-zero: the last in big-endian order, the
    // first in little-endian.
    w.ts->get_DeleteMap()->Read(reinterpret_cast<char*>(raw), 0, 8);
    if (GetParam()) {
        EXPECT_EQ(raw[3], 28);
        EXPECT_EQ(raw[7], 29);
    } else {
        EXPECT_EQ(raw[0], 28);
        EXPECT_EQ(raw[4], 29);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, TableStorageOrder, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "BigEndian" : "LittleEndian"; });

// Random adds, deletes and cuts against a set of existing records; every
// count, existence test, walk and allocation agrees, also after reopening.
TEST_P(TableStorageOrder, RandomChangesAgreeWithAModel) {
    World w(GetParam());
    // A fixed seed makes each run take the same steps, so a failing step number can be reached
    // again.
    std::mt19937 rng(11);
    std::set<RecID> model;
    // Compares everything that can be asked with the model. The physical count has to equal the
    // model's highest record, which fails if a delete or a cut leaves holes at the end.
    auto check = [&](int step) {
        RecID last = model.empty() ? 0 : *model.rbegin();
        ASSERT_EQ(w.ts->get_RecordCount(), model.size()) << step;
        ASSERT_EQ(w.ts->get_PhysicalRecordCount(), last) << step;
        std::vector<RecID> walk;
        for (RecID r = w.ts->First(); r != 0; r = w.ts->Next()) walk.push_back(r);
        ASSERT_EQ(walk, std::vector<RecID>(model.begin(), model.end())) << step;
        for (RecID r = 1; r <= last + 9; ++r) ASSERT_EQ(w.ts->get_RecordExists(r), model.count(r) == 1) << r;
    };
    for (int step = 0; step < 600; ++step) {
        // Six of ten steps add, three delete and one cuts. An empty model always adds, as there is
        // nothing to pick or to cut, and rbegin below needs an element.
        unsigned op = rng() % 10;
        if (op < 6 || model.empty()) {
            // The expected record is the lowest number missing from the model, be it a hole or the
            // one after the last.
            RecID expected = 1;
            while (model.count(expected)) ++expected;
            RecID r = w.ts->AllocateFreeRecord();
            ASSERT_EQ(r, expected) << step;
            w.ts->OnAddRecord(r);
            model.insert(r);
        } else if (op < 9) {
            auto it = model.begin();
            std::advance(it, rng() % model.size());
            RecID r = *it;
            model.erase(it);
            // A delete answers the next existing record, or the last one left if none follows, or
            // 0 for an empty table. In {3, 5, 9}, deleting 5 answers 9, and deleting 9 after that
            // answers 3.
            auto after = model.upper_bound(r);
            RecID expected = model.empty() ? 0 : after != model.end() ? *after : *model.rbegin();
            ASSERT_EQ(w.ts->OnDeleteRecord(r), expected) << step;
        } else {
            // From 0, which empties the table, up to the last record, which cuts nothing.
            RecID n = static_cast<RecID>(rng() % (*model.rbegin() + 1));
            w.ts->put_RecordCount(n);
            model.erase(model.upper_bound(n), model.end());
        }
        if (step % 50 == 0) check(step);
        // At steps 199, 399 and 599 the test goes on with a new storage object, so the later
        // changes build on counts and bits read back from the map.
        if (step % 200 == 199) {
            w.Reopen();
            check(step);
        }
    }
    check(-1);
}

// Records deleted downwards, as a bulk deletion goes, each stand on the
// record after the run deleted so far; a deletion of that record, an add
// into the run and a deletion elsewhere in between keep the answers right.
TEST(TableStorageSeparate, DownwardDeletionsStandOnTheRecordAfterTheRun) {
    World w;
    w.AddRecords(3000);
    std::set<RecID> model;
    for (RecID r = 1; r <= 3000; ++r) model.insert(r);
    // Takes the record out of the model first, then works out from what is left where the storage
    // should stand.
    auto remove = [&](RecID r, int step) {
        model.erase(r);
        auto after = model.upper_bound(r);
        RecID expected = model.empty() ? 0 : after != model.end() ? *after : *model.rbegin();
        ASSERT_EQ(w.ts->OnDeleteRecord(r), expected) << "record " << r << " step " << step;
    };
    int step = 0;
    // Runs from 2000 down to 1001. The expected answer is 2001 until that record goes too, and
    // 2002 from then on, so an answer carried over from the previous deletion has to be renewed at
    // that point.
    for (RecID r = 2000; r > 1000; --r, ++step) {
        remove(r, step);
        if (r == 1800) remove(2001, step);  // the record after the run
        if (r == 1600) remove(2900, step);  // a deletion elsewhere
        if (r == 1400) {
            // Everything below 1400 still exists, so the record just deleted is the first hole.
            // Once it is back, the run has a record at its lower end, and deleting it again must
            // still answer 2002.
            RecID hole = w.ts->AllocateFreeRecord();  // the lowest hole: into the run
            ASSERT_EQ(hole, 1400u);
            w.ts->OnAddRecord(hole);
            model.insert(hole);
            remove(1400, step);
        }
    }
    std::vector<RecID> walk;
    for (RecID r = w.ts->First(); r != 0; r = w.ts->Next()) walk.push_back(r);
    EXPECT_EQ(walk, std::vector<RecID>(model.begin(), model.end()));
}

TEST(TableStorageSeparate, DamagedMapHeadersAreRefused) {
    struct Case { std::uint32_t count, physical; };
    // In turn: more existing records than physical ones; 100 physical records, which need 13 bytes
    // of bits where eight records have one; a last record although none exist; and existing
    // records without a last one.
    for (Case c : {Case{5, 3}, Case{2, 100}, Case{0, 4}, Case{3, 0}}) {
        World w;
        w.AddRecords(8);
        // The counts are overwritten in the map itself, at offset 0 for the existing and 4 for the
        // physical records.
        w.ts->get_DeleteMap()->Write_ulong(0, c.count);
        w.ts->get_DeleteMap()->Write_ulong(4, c.physical);
        w.ts->Close();
        // A new object has no counts of its own, so Open must take them from the damaged header.
        w.ts = new NotedStorage(w.table.get(), kTableKind_Default, kStorage_Default);
        EXPECT_EQ(ErrorCodeOf([&] { w.ts->Open(); }), 0x9952Au) << c.count << " " << c.physical;
    }
}

TEST(TableStorageSeparate, KeyValueStoresAndCompoundIndexesGoAlong) {
    World w;
    w.table->keyValues.push_back(new Noted<I_KeyValue>(&w.table->log, "kv"));
    w.table->indexes.push_back(new NotedIndex(&w.table->log, "index"));
    // The fields' 1000, the map, and 5 each for the key-value store and the index.
    EXPECT_EQ(w.ts->get_Size(), 1000u + w.MapLength() + 5u + 5u);
    w.ts->Flush();
    w.ts->Close();
    // A flush goes to each store and index. On closing, the table is asked to close its compound
    // indexes as a whole, so the index notes no close of its own, and the key-value store is
    // closed after them.
    std::vector<std::string> expected{"flush kv", "flush index", "close compound indexes", "close kv"};
    EXPECT_EQ(w.table->log, expected);
}

TEST(TableStorageSeparate, ReadOnlyAndExistence) {
    World w;
    EXPECT_TRUE(w.ts->get_Exists());
    EXPECT_TRUE(w.ts->get_IsOpen());
    EXPECT_FALSE(w.ts->get_IsReadOnly());
    EXPECT_EQ(ErrorCodeOf([&] { w.ts->put_IsReadOnly(true); }), 0xA000u);
    // Throwing out leaves the storage closed, and from then on even asking for the read-only state
    // fails.
    w.ts->ThrowOut();
    EXPECT_FALSE(w.ts->get_IsOpen());
    EXPECT_EQ(ErrorCodeOf([&] { w.ts->get_IsReadOnly(); }), 0xA000u);
    // The lock file is made on the temporary volume and goes with Close.
    World v;
    // Clears the requests made while the world was set up, so that the last one belongs to the
    // lock file.
    v.storage->requests.clear();
    smart_ptr<I_LogicalFile> lock = v.ts->get_LockFile(true);
    ASSERT_TRUE(lock);
    EXPECT_EQ(v.storage->requests.back(), std::make_pair(std::uint32_t(kSlotTemporary), false));
    // The file has to be created first; otherwise its absence after Close would prove nothing.
    lock->Create();
    v.ts->Close();
    EXPECT_FALSE(lock->get_Exists());
}

// The numeric name of an embedded file, or 0 for a file that doesn't offer that interface, such as
// one that isn't kept in a volume. The pointer is only borrowed from the file.
std::uint64_t NameOf(smart_ptr<I_File> const& file) {
    auto* e = static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kIID));
    return e ? e->get_NumericName() : 0;
}

TEST(TableStorageImp, VolumeChoiceAndFileNames) {
    struct Case {
        std::uint32_t tableID;
        ETableKind kind;
        EmbededType file;
        bool b1, b2, readOnly;
        std::uint32_t slot;
    };
    // A table id that is negative when read as signed, 0xFFFFFFFD; its files belong on the
    // temporary volume.
    std::uint32_t const negative = static_cast<std::uint32_t>(-3);
    // Each case gives the table, the kind of file, the two flags passed to MakeNewFile, the
    // storage's read-only state and the slot expected. With b2 set, an index of a default table
    // goes to the temporary slot, while a system table's stays with the indexes. In the read-only
    // case it is the storage double that turns the request for the index slot into the temporary
    // one.
    Case cases[] = {
        {7, kTableKind_Default, kEmbeded_Lock, false, false, false, kSlotTemporary},
        {7, kTableKind_System, kEmbeded_Index, false, true, false, kSlotIndexes},
        {7, kTableKind_System, kEmbeded_Values, false, true, false, kSlotDescription},
        {negative, kTableKind_Default, kEmbeded_Values, false, false, false, kSlotTemporary},
        {7, kTableKind_Default, kEmbeded_Index, false, true, false, kSlotTemporary},
        {7, kTableKind_Default, kEmbeded_CompoundIndex, false, false, false, kSlotIndexes},
        {7, kTableKind_Default, kEmbeded_Index, true, false, true, kSlotTemporary},
        {7, kTableKind_Default, kEmbeded_SortMap, true, false, false, kSlotIndexes},
        {7, kTableKind_Default, kEmbeded_Blob, false, false, false, kSlotBlobs},
        {7, kTableKind_Default, kEmbeded_Nulls, false, false, false, kSlotData},
    };
    for (Case const& c : cases) {
        smart_ptr<TestDbStorage> storage = new TestDbStorage;
        storage->readOnly = c.readOnly;
        smart_ptr<TestDatabase> db = new TestDatabase(storage.get());
        smart_ptr<TestTable> table = new TestTable(db.get(), c.tableID);
        // The solid storage serves here only as a concrete class through which to call
        // MakeNewFile.
        smart_ptr<TableStorage_Imp> ts = new TableStorage_Solid(table.get(), c.kind, kStorage_Default);
        smart_ptr<I_File> file = ts->MakeNewFile(c.file, 0x1234, kStorage_Default, c.b1, c.b2);
        ASSERT_TRUE(file);
        file->Create();
        // Stays 0 unless the volume of the expected slot knows the name, so a file created in
        // another slot fails here.
        std::uint32_t index = 0;
        storage->Volume(c.slot).volume->GetFileRecordByName(NameOf(file), &index);
        EXPECT_NE(index, 0u) << c.file << " slot " << c.slot;
        // The name packs three numbers: the table id in the low 32 bits, the kind of file from bit
        // 32, and the given number from bit 48. For table 7 the low half is 7 and the top 16 bits
        // are 0x1234.
        EXPECT_EQ(NameOf(file), std::uint64_t(c.tableID) | std::uint64_t(c.file) << 32 | 0x1234ull << 48);
    }
}

TEST(TableStorageImp, MemoryTablesGetMemoryFiles) {
    smart_ptr<TestDbStorage> storage = new TestDbStorage;
    // Has to be set before the table storage is made, which is given kStorage_Default and takes
    // its type from the database's storage.
    storage->storageType = kStorage_RAM;
    smart_ptr<TestDatabase> db = new TestDatabase(storage.get());
    smart_ptr<TestTable> table = new TestTable(db.get(), 7);
    smart_ptr<TableStorage_Separate> ts = new TableStorage_Separate(table.get(), kTableKind_Default, kStorage_Default);
    EXPECT_EQ(ts->get_StorageType(), kStorage_RAM);
    EXPECT_TRUE(AsFileRAM(ts->get_DeleteMap()->get_FileStorage().get()));
    ts->Create();
    ts->OnAddRecord(ts->AllocateFreeRecord());
    EXPECT_EQ(ts->get_RecordCount(), 1u);
    // No volume was asked for at any time, so the delete map really lives in memory alone.
    EXPECT_TRUE(storage->requests.empty());
}

TEST(TableStorageFactory, KindsAndTheSolidStorage) {
    smart_ptr<TestDbStorage> storage = new TestDbStorage;
    smart_ptr<TestDatabase> db = new TestDatabase(storage.get());
    smart_ptr<TestTable> table = new TestTable(db.get(), 7);
    // The last argument picks the class: 1 separate, 2 solid, 3 bit set, 4 array set. An unknown
    // number such as 9 gives null rather than a default.
    EXPECT_TRUE(dynamic_cast<TableStorage_Separate*>(CreateTableStorage(table.get(), kTableKind_Default, kStorage_Disk, 1).get()));
    EXPECT_TRUE(dynamic_cast<TableStorage_BitSet*>(CreateTableStorage(table.get(), kTableKind_Default, kStorage_Disk, 3).get()));
    EXPECT_TRUE(dynamic_cast<TableStorage_ArraySet*>(CreateTableStorage(table.get(), kTableKind_Default, kStorage_Disk, 4).get()));
    EXPECT_FALSE(CreateTableStorage(table.get(), kTableKind_Default, kStorage_Disk, 9));
    smart_ptr<I_TableStorage> solid = CreateTableStorage(table.get(), kTableKind_System, kStorage_RAM, 2);
    ASSERT_TRUE(solid);
    EXPECT_FALSE(solid->get_IsSystem());  // kind and type are not passed on
    // The solid storage keeps no records: it offers record 1 as free and yet has nothing to walk,
    // count or select, and it doesn't exist even after Create.
    EXPECT_EQ(solid->AllocateFreeRecord(), 1u);
    EXPECT_EQ(solid->First(), 0u);
    EXPECT_EQ(solid->get_RecordCount(), 0u);
    EXPECT_FALSE(solid->SelectAllRecords());
    EXPECT_FALSE(solid->get_Exists());
    solid->Create();
    solid->Flush();
    solid->Close();
    EXPECT_EQ(ErrorCodeOf([&] { solid->put_IsReadOnly(true); }), 0xA000u);
}

// ---- indirect storages --------------------------------------------------------

TEST(TableStorageArraySet, WalksByPosition) {
    smart_ptr<TestDbStorage> storage = new TestDbStorage;
    smart_ptr<TestDatabase> db = new TestDatabase(storage.get());
    smart_ptr<TestTable> table = new TestTable(db.get(), 7);
    // Sets the capacity of the set that SelectAllRecords builds, checked as 20 below.
    table->physical = 20;
    smart_ptr<TableStorage_ArraySet> s = new TableStorage_ArraySet(table.get());
    EXPECT_FALSE(s->get_Exists());
    EXPECT_EQ(s->get_RecordCount(), 0u);
    EXPECT_EQ(s->First(), 0u);
    EXPECT_EQ(s->GetPosition(), 0u);
    EXPECT_FALSE(s->SelectAllRecords());

    RecID ids[] = {7, 3, 9};
    s->SetSelection(smart_ptr<ArraySet>(new ArraySet(ids, 3)));
    EXPECT_TRUE(s->get_Exists());
    // Three record ids of 4 bytes.
    EXPECT_EQ(s->get_Size(), 12u);
    EXPECT_EQ(s->GetPosition(), 1u);
    // The walk goes by position but answers the record id found there, in the order of the list:
    // 7, 3, 9.
    EXPECT_EQ(s->First(), 7u);
    EXPECT_EQ(s->Next(), 3u);
    EXPECT_EQ(s->Next(), 9u);
    EXPECT_EQ(s->Next(), 0u);
    EXPECT_EQ(s->GetPosition(), 3u);
    EXPECT_EQ(s->Prev(), 3u);
    // GoTo takes a position, not a record: position 2 holds record 3. Position 4 is past the end
    // and leaves the walk at 2.
    EXPECT_EQ(s->GoTo(2), 3u);
    EXPECT_EQ(s->GoTo(4), 0u);
    EXPECT_EQ(s->GetPosition(), 2u);
    EXPECT_TRUE(s->get_RecordExists(9));
    EXPECT_FALSE(s->get_RecordExists(2));
    smart_ptr<BitSet> all = s->SelectAllRecords();
    EXPECT_EQ(all->get_MaxValue(), 20u);
    EXPECT_EQ(all->get_Count(), 3u);

    EXPECT_EQ(s->Last(), 9u);
    // The argument is again a position: record 9 goes and the answer is 2, the new last position.
    EXPECT_EQ(s->OnDeleteRecord(3), 2u);  // the last item: back one
    EXPECT_EQ(s->GetPosition(), 2u);
    // A new record is appended and the walk moves onto it: 7, 3, 11 at position 3.
    s->OnAddRecord(11);
    EXPECT_EQ(s->GetPosition(), 3u);
    // Removes record 7 at position 1; record 3 moves up into its place, so the position stays
    // valid.
    EXPECT_EQ(s->OnDeleteRecord(1), 1u);  // keeps its position
    EXPECT_EQ(s->GetOriginalRecID(1), 3u);
    EXPECT_EQ(s->GetOriginalRecID(0), 0u);

    s->SetSelection(smart_ptr<ArraySet>(new ArraySet(ids, 3)));
    // Keeps positions 2 to 3, both included. A range from 0, as further down, leaves no records.
    s->ReduceSelection(2, 3);
    EXPECT_EQ(s->get_RecordCount(), 2u);
    EXPECT_EQ(s->GetOriginalRecID(1), 3u);
    EXPECT_EQ(s->GetOriginalRecID(2), 9u);
    s->put_RecordCount(1);
    EXPECT_EQ(s->get_RecordCount(), 1u);
    s->ReduceSelection(0, 5);
    EXPECT_EQ(s->get_RecordCount(), 0u);

    smart_ptr<BitSet> bits = new BitSet(10);
    // Turned into a list, a bit set gives its records in ascending order, whatever the order they
    // were included in.
    bits->Include(4);
    bits->Include(2);
    s->SetSelection(bits);
    EXPECT_EQ(s->First(), 2u);
    EXPECT_EQ(s->Next(), 4u);
    // A null set still counts as a selection, an empty one: the storage exists, unlike before the
    // first SetSelection, but has no position.
    s->SetSelection(smart_ptr<BitSet>());
    EXPECT_TRUE(s->get_Exists());
    EXPECT_EQ(s->GetPosition(), 0u);
}

TEST(TableStorageBitSet, MembershipWithoutWalking) {
    smart_ptr<TestDbStorage> storage = new TestDbStorage;
    smart_ptr<TestDatabase> db = new TestDatabase(storage.get());
    smart_ptr<TestTable> table = new TestTable(db.get(), 7);
    smart_ptr<TableStorage_BitSet> s = new TableStorage_BitSet(table.get());
    EXPECT_FALSE(s->get_Exists());
    EXPECT_FALSE(s->SelectAllRecords());
    smart_ptr<BitSet> bits = new BitSet(10);
    for (RecID r : {2u, 5u, 6u, 9u}) bits->Include(r);
    s->SetSelection(bits);
    EXPECT_EQ(s->GetSelection().get(), bits.get());  // shared, not copied
    // This storage answers membership and counts but offers no walk, so First gives 0 although
    // four records are selected.
    EXPECT_EQ(s->First(), 0u);
    EXPECT_EQ(s->get_RecordCount(), 4u);
    // Cuts by record number, not by how many are kept: of 2, 5, 6 and 9, those up to 5 remain,
    // which are two.
    s->put_RecordCount(5);
    EXPECT_EQ(s->get_RecordCount(), 2u);
    EXPECT_FALSE(s->get_RecordExists(6));
    s->OnAddRecord(40);  // past the set's capacity
    EXPECT_TRUE(s->get_RecordExists(40));
    // Here the argument is the record itself, unlike in the array set, and it is also the answer.
    // Records 5 and 40 are left.
    EXPECT_EQ(s->OnDeleteRecord(2), 2u);
    EXPECT_EQ(s->get_RecordCount(), 2u);
    smart_ptr<BitSet> copy = s->SelectAllRecords();
    // A caller gets a set of its own and can change it without changing the selection.
    EXPECT_NE(copy.get(), bits.get());
    EXPECT_EQ(copy->get_Count(), 2u);
    EXPECT_FALSE(s->GetSelectionAsArraySet());
}

TEST(TableStorageIndirect, CommonAnswers) {
    smart_ptr<TestDbStorage> storage = new TestDbStorage;
    smart_ptr<TestDatabase> db = new TestDatabase(storage.get());
    smart_ptr<TestTable> table = new TestTable(db.get(), 7);
    smart_ptr<TableStorage_ArraySet> s = new TableStorage_ArraySet(table.get());
    // An indirect table has no place on disk: its index and sort map are made as memory files, and
    // a request for a value file gives null.
    EXPECT_TRUE(AsFileRAM(s->MakeNewFile(kEmbeded_Index, 1, kStorage_Default, false, false).get()));
    EXPECT_TRUE(AsFileRAM(s->MakeNewFile(kEmbeded_SortMap, 1, kStorage_Default, false, false).get()));
    EXPECT_FALSE(s->MakeNewFile(kEmbeded_Values, 1, kStorage_Default, false, false));
    EXPECT_EQ(s->get_TableKind(), kTableKind_Indirect);
    // Zero means that no record can be allocated; the records of an indirect table belong to
    // another one.
    EXPECT_EQ(s->AllocateFreeRecord(), 0u);
    EXPECT_FALSE(s->get_IsReadOnly());
    // The read-only state is asked of the database each time, so a change shows at once, and it
    // can't be set on the storage itself.
    db->readOnly = true;
    EXPECT_TRUE(s->get_IsReadOnly());
    EXPECT_EQ(ErrorCodeOf([&] { s->put_IsReadOnly(false); }), 0xA000u);
    EXPECT_EQ(s->get_Table(), table.get());
    // QueryInterface answers an untyped pointer, so it is compared with the address of the
    // I_TableStorage part of the object.
    EXPECT_EQ(s->QueryInterface(I_TableStorage::kIID), static_cast<I_TableStorage*>(s.get()));
}

}  // namespace
}  // namespace orx
