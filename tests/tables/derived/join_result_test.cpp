// Join results: rows of record ids of two tables, whose updates go to the
// records of the joined tables marked dirty, whose locks go to those
// records all or nothing, and which refuse what would change their rows.
#include <algorithm>
#include <functional>

#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "kernel/objects/i_trigger.h"
#include "storage/tables/table_storage_join.h"
#include "tables/changes/load_vertical.h"
#include "tables/recording_trigger.h"
#include "tables/result_fixture.h"
#include "values/sort_order.h"
#include "zshared/containers/range.h"

namespace orx::test {
namespace {

// Builds a two-column join over small tables and checks what reading, searching, sorting, updating
// and locking do to its rows. A join row is just a pair of record ids held by the storage, with 0
// for an absent side, so each operation has to translate a row number into a record of L or R
// through the field's join column. SetUp makes the rows and the join's own fields; OverJoin puts a
// Table_Indirect on top, which holds positions into the join. Tests therefore juggle three
// numberings: result positions, join rows and table record ids.
class JoinResultTest : public ResultTest {
protected:
    // L(x) with 1, 2, 3 and R(y) with 10, 20, 30; the join rows
    // (L1, R1), (L1, R2), (L2, none), (L3, R3).
    void SetUp() override {
        ResultTest::SetUp();
        l = db->CreateTable(String("L"));
        x = AddField(l.get(), "x", kTypeLong, kFieldNullable | kFieldIndexed);
        r = db->CreateTable(String("R"));
        y = AddField(r.get(), "y", kTypeLong, kFieldNullable | kFieldIndexed);
        for (int v : {1, 2, 3}) {
            l->SetBlank(kValueAccessNew);
            Put(l.get(), "x", std::to_string(v));
            l->AddRecord();
            r->SetBlank(kValueAccessNew);
            Put(r.get(), "y", std::to_string(10 * v));
            r->AddRecord();
        }
        join = new Table_Join(dbx, String("J"), -50);
        smart_ptr<TableStorage_Join_Array> rows(new TableStorage_Join_Array(join.get(), 2));
        // The order of these two calls fixes the join columns: L becomes column 1 and R column 2,
        // matching the first and second id of each pair below. L gets an alias and R none, so the
        // result later reports the names "left" and "R".
        rows->AppendOriginalTable(new TableOrAlias(l, String("left")));
        rows->AppendOriginalTable(new TableOrAlias(r));
        // A record may stand in several rows, as L1 does in rows 1 and 2, and the 0 in the third
        // pair marks the side an outer join found nothing for. Row 4 holds records L3 and R3, so a
        // row number mistaken for a record id shows up in the tests.
        for (auto [p, q] : std::vector<std::pair<RecID, RecID>>{{1, 1}, {1, 2}, {2, 0}, {3, 3}}) rows->AddPair(p, q);
        join->put_Storage(smart_ptr<I_TableStorage>(rows.get()));
        // A plain pointer is enough here because the join holds the storage; it must not be used
        // once the join is released.
        storage = rows.get();
        jx = Column(x, 1);
        jy = Column(y, 2);
    }
    void TearDown() override {
        // The join is released before the tables it was built on, and all three before the base
        // fixture tears down, so no reference of this class outlives that step.
        join = nullptr;
        l = r = nullptr;
        ResultTest::TearDown();
    }
    // Clones a table's field into the join and ties the clone to one join column, which decides
    // whether its values come from the first or the second id of a row. The returned pointer is
    // not owning: it stays usable after the local smart pointer is gone because the join keeps the
    // clone.
    I_FieldEx* Column(I_FieldEx* field, std::uint32_t column) {
        smart_ptr<I_FieldEx> clone = CloneField(field, join.get());
        dynamic_cast<Field_Imp*>(clone.get())->put_JoinColumnIndex(column);
        return clone.get();
    }
    smart_ptr<Table_Indirect> OverJoin() {
        smart_ptr<Table_Indirect> result = Result(join.get(), 5);
        result->AppendAllOriginalFields();
        return result;
    }
    static smart_ptr<Set> Rows(std::vector<RecID> const& rows) {
        smart_ptr<ArraySet> set(new ArraySet);
        for (RecID row : rows) set->Append(row);
        return smart_ptr<Set>(set.get());
    }

    smart_ptr<I_TableEx> l, r;
    I_FieldEx* x = nullptr;
    I_FieldEx* y = nullptr;
    smart_ptr<Table_Join> join;
    TableStorage_Join_Array* storage = nullptr;
    I_FieldEx* jx = nullptr;
    I_FieldEx* jy = nullptr;
};

TEST_F(JoinResultTest, AnUpdateWritesOnlyTheRecordsOfDirtyColumns) {
    std::vector<std::string> log;
    std::vector<smart_ptr<RecordingTrigger>> triggers;
    for (I_TableEx* table : {l.get(), r.get()}) {
        triggers.push_back(new RecordingTrigger(kTriggerUpdate, kTriggerBefore, true, log));
        // The action runs after the trigger has written its entry, so it can extend the last one
        // with the table's name. Without the name, "UBR2" could mean record 2 of either table.
        triggers.back()->action = [&log, table](RecID) { log.back() += table->get_Name().toUtf8(); };
        table->RegisterTrigger(triggers.back().get());
    }
    smart_ptr<Table_Indirect> result = OverJoin();
    // Row 2 is the pair (L1, R2). Changing y marks only column 2 dirty, so the update must reach
    // R2 and leave L1 without even a trigger call.
    ASSERT_TRUE(result->put_RecID(2));
    EXPECT_EQ(Get(result.get(), "y"), "20");
    Put(result.get(), "y", "21");
    result->UpdateRecord(2);
    EXPECT_EQ(log, (std::vector<std::string>{"UBR2R"}));
    EXPECT_EQ(Found(y, 21), (std::vector<RecID>{2}));
    EXPECT_EQ(Found(x, 1), (std::vector<RecID>{1}));

    // The next row's update names its own records only.
    log.clear();
    // Row 4 is (L3, R3), and this time only x changes. If the dirty mark of y from the update
    // before had stayed, a second entry for R3 would appear in the log.
    ASSERT_TRUE(result->put_RecID(4));
    Put(result.get(), "x", "33");
    result->UpdateRecord(4);
    EXPECT_EQ(log, (std::vector<std::string>{"UBR3L"}));
    EXPECT_EQ(Found(x, 33), (std::vector<RecID>{3}));
    // The tables live on until TearDown, while the triggers write to a log that is local to this
    // test, so they are taken off before it goes.
    for (std::size_t i = 0; i < triggers.size(); ++i) (i ? r : l)->UnRegisterTrigger(triggers[i].get());
}

TEST_F(JoinResultTest, ChangesOfRowsAreRefusedOrIgnored) {
    // Two kinds of answer have to be told apart: bulk deletion and truncation throw, with or
    // without a set, while adding or deleting a single record returns quietly and changes nothing.
    // A caller that adds a record learns of it from the returned id 0.
    EXPECT_EQ(FailureOf([&] { join->DeleteAllRecords(); }).second, "Delete record using join-table");
    EXPECT_EQ(FailureOf([&] { join->DeleteAllRecords(Rows({1})); }).first, 0xA000u);
    EXPECT_EQ(FailureOf([&] { join->Truncate(); }).second, "Truncate for join-table");
    EXPECT_EQ(join->AddRecord(), 0u);
    join->DeleteRecord(1);
    EXPECT_EQ(join->get_RecordCount(), 4u);
    EXPECT_EQ(join->get_PhysicalRecordCount(), 4u);
    EXPECT_FALSE(join->get_IsUsualTable());
    EXPECT_EQ(join->CreateField(String("z"), kTypeLong, 0, nullptr), nullptr);
    EXPECT_FALSE(join->CanModifyRecord(1));

    // The result on top passes these answers on unchanged: the same id 0 for an added record and
    // the join's own message for a deletion.
    smart_ptr<Table_Indirect> result = OverJoin();
    EXPECT_EQ(result->AddRecord(), 0u);
    EXPECT_EQ(FailureOf([&] { result->DeleteAllRecords(); }).second, "Delete record using join-table");
}

TEST_F(JoinResultTest, SortCoversEveryRowWhateverTheSet) {
    smart_ptr<SortOrder> order(new SortOrder);
    order->AddKey(jy, kOrderDescending, 2);
    // The set names three rows, but the sorted set holds all four, row 3 with its NULL y included.
    // Callers must not count on the set to filter a join.
    smart_ptr<ArraySet> sorted = join->Sort(Rows({1, 2, 4}), order);
    ASSERT_TRUE(sorted);
    EXPECT_EQ(sorted->get_Count(), 4u);
    EXPECT_EQ(sorted->get_ItemAt(1), 4u);  // y = 30 first
}

TEST_F(JoinResultTest, ARowWhoseRecordWentNamesTheJoinedTable) {
    // Row 3 is (L2, none). Its id 0 is skipped by the check; were it looked up as a record, each
    // outer row would be reported as gone.
    EXPECT_NO_THROW(join->CheckRecordExistsEx(3));  // the missing side is no record
    // Row 2 still holds the pair (L1, R2) after R2 is deleted, since the join does not follow
    // changes of its tables. The check finds this out by going to the records, and gives the same
    // code as for row 9, which the join does not have.
    r->DeleteRecord(2);
    auto failure = FailureOf([&] { join->CheckRecordExistsEx(2); });
    EXPECT_EQ(failure.first, 0x70504u);
    failure = FailureOf([&] { join->CheckRecordExistsEx(9); });
    EXPECT_EQ(failure.first, 0x70504u);
    EXPECT_EQ(failure.second, "9");
}

TEST_F(JoinResultTest, RowLocksAreAllOrNothing) {
    // Rows 1 and 2 share L1: it is locked once, and released once.
    EXPECT_EQ(join->LockSet(Rows({1, 2}), kLockExclusive, 1, false), nullptr);
    EXPECT_EQ(l->get_LockType(1), kLockExclusive);
    EXPECT_EQ(r->get_LockType(2), kLockExclusive);
    EXPECT_EQ(join->get_LockType(2), kLockExclusive);
    EXPECT_TRUE(join->UnlockSet(Rows({1, 2}), 1, false));
    // Owner 2 can take L1 only if the single unlock above released it entirely. A lock counted
    // once for each of the two rows would still be held here.
    EXPECT_EQ(l->LockRecord(1, kLockExclusive, 2), nullptr);
    EXPECT_TRUE(l->UnlockRecord(1, 2));

    // An outer row locks its present side only.
    EXPECT_EQ(join->LockRecord(3, kLockExclusive, 1), nullptr);
    EXPECT_EQ(l->get_LockType(2), kLockExclusive);
    // R3 exists and has the same number as the row just locked, so this also shows that the row
    // number was not used as a record id of R.
    EXPECT_EQ(r->get_LockType(3), kLockNone);
    EXPECT_TRUE(join->UnlockRecord(3, 1));

    // A conflict in the last row leaves none of the set locked, but a lock
    // the owner held before stays.
    EXPECT_EQ(l->LockRecord(1, kLockExclusive, 1), nullptr);
    EXPECT_EQ(r->LockRecord(3, kLockExclusive, 2), nullptr);
    LockResult failure = join->LockSet(nullptr, kLockExclusive, 1, false);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->table, r.get());
    EXPECT_EQ(failure->recID, 3u);
    EXPECT_EQ(l->get_LockType(1), kLockExclusive);
    // The lock type alone does not show that the lock still works, so a third owner tries to take
    // the record and must be refused.
    EXPECT_NE(l->LockRecord(1, kLockExclusive, 3), nullptr);
    for (RecID id : {2u, 3u}) EXPECT_EQ(l->get_LockType(id), kLockNone) << id;
    for (RecID id : {1u, 2u}) EXPECT_EQ(r->get_LockType(id), kLockNone) << id;
    EXPECT_EQ(join->LockRecord(9, kLockExclusive, 1), nullptr);  // no row, nothing to lock
    EXPECT_FALSE(join->UnlockRecord(9, 1));
}

TEST_F(JoinResultTest, ASortedResultWalksItsSortedRows) {
    smart_ptr<Table_Indirect> result = OverJoin();
    EXPECT_EQ(result->get_OriginalTablesCount(), 2u);
    EXPECT_EQ(result->get_OriginalTableName(1), String("left"));
    EXPECT_EQ(result->get_OriginalTableName(2), String("R"));
    smart_ptr<SortOrder> order(new SortOrder);
    order->AddKey(result->get_Field(String("x")), kOrderDescending);
    order->AddKey(result->get_Field(String("y")), kOrderAscending);
    // Descending x and then ascending y give the join rows 4, 3, 1, 2. Only the result takes this
    // order; the join's storage is left as it was until the selection is reduced further down.
    result->Sort(nullptr, order);
    EXPECT_EQ(storage->get_RecordCount(), 4u);  // the join keeps its rows
    EXPECT_EQ(Walk(result.get(), "x"), (std::vector<std::string>{"3", "2", "1", "1"}));
    ASSERT_TRUE(result->FirstRecord());
    EXPECT_FALSE(result->PrevRecord());
    EXPECT_EQ(result->get_Position(), 1u);
    // The first position shows row 4, so column 1 gives L3. There is no row before it, which reads
    // as 0, and the next one is row 3 with L2. The neighbours follow the sorted order, not the
    // join's.
    EXPECT_EQ(result->get_OriginalTableRecID(1), 3u);
    EXPECT_EQ(result->get_OriginalPrevTableRecID(1), 0u);
    EXPECT_EQ(result->get_OriginalNextTableRecID(1), 2u);
    ASSERT_TRUE(result->LastRecord());
    EXPECT_FALSE(result->NextRecord());
    EXPECT_EQ(result->get_OriginalTableRecID(2), 2u);
    EXPECT_EQ(result->get_OriginalNextTableRecID(2), 0u);
    // A position past the last row is refused and the current one stays at 4, so a failed move
    // does not lose the row.
    EXPECT_FALSE(result->put_Position(5));
    EXPECT_EQ(result->get_Position(), 4u);
    EXPECT_TRUE(result->put_Position(2));
    EXPECT_EQ(Get(result.get(), "x"), "2");
    EXPECT_TRUE(Get(result.get(), "y") == "<null>");

    // LIMIT cuts the sorted rows and the join keeps them in that order.
    result->ReduceSelection(2, 1);
    EXPECT_EQ(storage->get_RecordCount(), 2u);
    EXPECT_EQ(Walk(result.get(), "x"), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(Walk(join.get(), "x"), (std::vector<std::string>{"2", "1"}));
}

TEST_F(JoinResultTest, AJoinFieldIsAppendedOncePerColumnSharingIt) {
    // A self-join: L's x stands in both columns.
    Column(x, 2);
    smart_ptr<Table_Indirect> result = Result(join.get(), 5);
    // Without a column number the field is matched by the table field it was cloned from, and both
    // clones of x, in columns 1 and 2, are appended. Giving the column, as for the second result,
    // picks one of them.
    result->AppendField(x, String());
    EXPECT_EQ(result->get_FieldCount(), 2u);
    smart_ptr<Table_Indirect> second = Result(join.get(), 5);
    second->AppendField(x, String(), 2);
    ASSERT_EQ(second->get_FieldCount(), 1u);
    EXPECT_EQ(second->get_FieldEx(1)->get_JoinColumnIndex(), 2u);
    // Reading the joined tables column by column leaves them readable.
    LoadVertical_Table(smart_ptr<I_TableEx>(result.get()));
    EXPECT_TRUE(l->put_RecID(1));
}

// The join's fields count their records as the join's rows: reads and
// searches by record id go through the row to its column's record, the
// missing side of an outer row being NULL, exactly as positioning shows.
TEST_F(JoinResultTest, AJoinFieldReadsAndSearchesByTheJoinsRows) {
    auto text = [](I_Value const& v) { return v.get_IsNull() ? std::string("<null>") : v.get_String().toUtf8(); };
    std::vector<std::string> const wantX{"1", "1", "2", "3"}, wantY{"10", "20", "<null>", "30"};
    // A value of its own, so that reading a row into it can be compared with what positioning put
    // into the field's buffer.
    smart_ptr<I_Value> value = jy->get_Value()->Clone(false);
    for (RecID row = 1; row <= 4; ++row) {
        ASSERT_TRUE(join->put_RecID(row));
        EXPECT_EQ(text(*jx->get_Value()), wantX[row - 1]) << row;
        EXPECT_EQ(text(*jy->get_Value()), wantY[row - 1]) << row;
        jx->ReadValue(row, value.get());
        EXPECT_EQ(text(*value), wantX[row - 1]) << row;
        jy->ReadValue(row, value.get());
        EXPECT_EQ(text(*value), wantY[row - 1]) << row;
    }
    // Into the buffer, in another order than the rows' own.
    for (RecID row : {4u, 3u, 1u, 2u}) {
        jy->ReadValue(row);
        EXPECT_EQ(text(*jy->get_Value()), wantY[row - 1]) << row;
    }

    auto number = [&](long long n) {
        smart_ptr<I_Value> v = jy->get_Value()->Clone(false);
        v->put_LLong(n);
        return smart_ptr<I_Value const>(v.get());
    };
    smart_ptr<I_Value const> null = [&] {
        smart_ptr<I_Value> v = jy->get_Value()->Clone(false);
        v->put_IsNull(true);
        return smart_ptr<I_Value const>(v.get());
    }();
    // The low bound belongs to the range and the high one does not; a null pointer leaves that end
    // open. So range(20, null) is y >= 20 and range(null, 2) is x < 2.
    auto range = [](smart_ptr<I_Value const> low, smart_ptr<I_Value const> high) {
        return smart_ptr<Range const>(new Range(true, std::move(low), std::move(high), false));
    };
    auto bits = [](std::vector<RecID> const& rows) {
        smart_ptr<BitSet> set(new BitSet(4));
        for (RecID row : rows) set->Include(row);
        return set;
    };
    // A search without hits may give a null pointer or an empty set, and both become an empty
    // list. Sorting makes the comparison independent of the order in which a set yields its rows.
    auto ids = [](Set const* set) {
        std::vector<RecID> out;
        if (set) {
            smart_ptr<SetIterator> it = set->MakeNewIterator();
            for (RecID r = it->First(); r != 0; r = it->Next()) out.push_back(r);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    struct Case {
        char const* name;
        std::function<smart_ptr<Set>(ESearch)> search;
        std::vector<RecID> rows;
    };
    auto set = [](auto s) { return smart_ptr<Set>(s.get()); };
    // The expected numbers are join rows, so one record can give several: x = 1 is L1 alone but
    // rows 1 and 2. Row 3 is found when NULL itself is searched for, yet it is left out of "y <>
    // 10" and of the inverted selection. Distinct x keeps row 1 for the pair of rows sharing L1.
    std::vector<Case> const cases{
        {"y IS NULL", [&](ESearch k) { return set(jy->FindNulls(nullptr, k)); }, {3}},
        {"y IS NULL within 1, 3", [&](ESearch k) { return set(jy->FindNulls(bits({1, 3}), k)); }, {3}},
        {"y IS NULL within 1, 2", [&](ESearch k) { return set(jy->FindNulls(bits({1, 2}), k)); }, {}},
        {"y IS NOT NULL", [&](ESearch k) { return set(jy->FindNotNulls(nullptr, k)); }, {1, 2, 4}},
        {"x IS NOT NULL within 3", [&](ESearch k) { return set(jx->FindNotNulls(bits({3}), k)); }, {3}},
        {"x = 1", [&](ESearch k) { return set(jx->FindValue(number(1), nullptr, k)); }, {1, 2}},
        {"x = 3", [&](ESearch k) { return set(jx->FindValue(number(3), nullptr, k)); }, {4}},
        {"y = NULL", [&](ESearch k) { return set(jy->FindValue(null, nullptr, k)); }, {3}},
        {"y <> 10", [&](ESearch k) { return set(jy->FindNotValue(number(10), nullptr, k)); }, {2, 4}},
        {"y >= 20", [&](ESearch k) { return set(jy->FindRange(range(number(20), nullptr), nullptr, k)); }, {2, 4}},
        {"x < 2", [&](ESearch k) { return set(jx->FindRange(range(nullptr, number(2)), nullptr, k)); }, {1, 2}},
        {"x < 3 within 2, 3, 4",
         [&](ESearch k) { return set(jx->FindRange(range(nullptr, number(3)), bits({2, 3, 4}), k)); },
         {2, 3}},
        {"y IN (10, NULL)",
         [&](ESearch k) {
             // A NULL in the list matches the NULL row as a value of its own, so row 3 is found
             // next to row 1.
             ValueList values{number(10), null};
             return set(jy->FindValues(values, nullptr, k));
         },
         {1, 3}},
        {"y in [0, 15) or [25, 99)",
         [&](ESearch k) {
             // The first range catches y = 10 in row 1 and the second y = 30 in row 4, while the
             // 20 of row 2 falls into the gap between them.
             RangeList ranges{range(number(0), number(15)), range(number(25), number(99))};
             return set(jy->FindRanges(ranges, nullptr, k));
         },
         {1, 4}},
        {"x = 1 as an array", [&](ESearch k) { return set(jx->FindValueAsArraySet(number(1), nullptr, 0, k)); },
         {1, 2}},
        {"x >= 2 as an array",
         [&](ESearch k) { return set(jx->FindRangeAsArraySet(range(number(2), nullptr), nullptr, 0, k)); },
         {3, 4}},
        {"y outside 1", [&](ESearch) { return set(jy->InvertSelection(bits({1}))); }, {2, 4}},
        {"distinct x", [&](ESearch k) { return set(jx->FindDistinct(nullptr, k)); }, {1, 3, 4}},
    };
    // The index knows records and the scan walks rows, so both ways are run over the same cases
    // and must agree row for row.
    for (ESearch kind : {kSearchUseIndex, kSearchScan})
        for (Case const& c : cases) EXPECT_EQ(ids(c.search(kind).get()), c.rows) << c.name << " kind " << kind;
    std::uint32_t count = 0;
    // The count is of rows, not records: x = 1 is stored once in L but counts 2 here.
    EXPECT_TRUE(jx->ValueExists(number(1), nullptr, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(jy->ValueExists(null, nullptr, &count));
    EXPECT_EQ(count, 1u);
    // The value 3 is in record L3, but the answer has to be the join row holding it, which is 4.
    EXPECT_EQ(jx->FindSingleValue(number(3), nullptr), 4u);
}

}  // namespace
}  // namespace orx::test
