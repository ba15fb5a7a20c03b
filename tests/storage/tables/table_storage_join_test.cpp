// Join storages: rows of record ids kept in memory, walked a row at a
// time, cut down to selections and turned into sets of one joined table.
#include <gtest/gtest.h>

#include <vector>

#include "storage/tables/table_storage_join.h"
#include "support/error_of.h"

namespace orx::test {
namespace {

// A joined table: its record sets span its physical records.
class JoinedTable : public I_TableEx {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit JoinedTable(RecID physical) : physical(physical) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    bool get_IsTemporary() const override { return false; }
    bool get_IsStatic() const override { return false; }
    smart_ptr<I_TableStorage> get_Storage() const override { return nullptr; }
    RecID get_PhysicalRecordCount() const override { return physical; }
    // The set's capacity is the physical record count, which is how a converted selection gets its
    // get_MaxValue.
    smart_ptr<BitSet> SelectNoneRecords() const override { return smart_ptr<BitSet>(new BitSet(physical)); }
    RecID physical;
};

// Lists a set in the order of its iterator. Zero ends the walk, so it can't stand for an item; a
// null set gives an empty list.
std::vector<RecID> Items(Set const* s) {
    std::vector<RecID> out;
    if (!s) return out;
    smart_ptr<SetIterator> it = s->MakeNewIterator();
    for (RecID r = it->First(); r; r = it->Next()) out.push_back(r);
    return out;
}

// Reads all rows into one flat list, row after row. It moves the storage's own position and leaves
// it on the last row, which matters to tests that ask for get_CurrentRow afterwards.
std::vector<RecID> Rows(TableStorage_Join_Array& s) {
    std::vector<RecID> out;
    std::vector<RecID> row(s.get_ColumnCount());
    for (RecID r = s.First(); r; r = s.Next()) {
        s.Read(row.data());
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

class JoinStorageTest : public ::testing::Test {
protected:
    // Five rows of three tables: (r, 10 + r, 20 + r).
    void Fill(TableStorage_Join_Array& s, RecID count) {
        // Write appends, so filling a storage that already has rows adds to them.
        for (RecID r = 1; r <= count; ++r) {
            RecID ids[] = {r, 10 + r, 20 + r};
            s.Write(ids);
        }
    }
    smart_ptr<TableStorage_Join_Array> s = new TableStorage_Join_Array(nullptr, 3);
};

// Having no rows is not the same as not existing: a fresh storage exists, while one whose rows
// were dropped by a reduction doesn't. Setting the read-only flag fails for either value.
TEST_F(JoinStorageTest, ANewStorageHasNoRowsButExists) {
    EXPECT_EQ(s->get_RecordCount(), 0u);
    EXPECT_EQ(s->First(), 0u);
    EXPECT_EQ(s->Last(), 0u);
    EXPECT_TRUE(s->get_Exists());
    EXPECT_FALSE(s->get_IsReadOnly());
    EXPECT_EQ(s->get_TableKind(), kTableKind_Indirect);
    EXPECT_EQ(s->GetDirtyTablesRecID()->size(), 3u);
    for (bool flag : {false, true})
        EXPECT_EQ(ErrorOf([&] { s->put_IsReadOnly(flag); }), 0xA000u);
}

TEST_F(JoinStorageTest, RowsAreWrittenReadAndAddressedByRowAndColumn) {
    RecID a[] = {1, 2, 3}, b[] = {4, 5, 6};
    s->Write(a);
    s->Write(b);
    EXPECT_EQ(s->get_RecordCount(), 2u);
    EXPECT_EQ(s->get_PhysicalRecordCount(), 2u);
    // Two rows of three ids, 4 bytes each.
    EXPECT_EQ(s->get_Size(), 24u);
    // GetRowColumn counts from 0, so (1, 2) is the third id of the second row, 6. GetColumn counts
    // from 1, so column 2 holds 2 and 5.
    EXPECT_EQ(s->GetRowColumn(1, 2), 6u);
    EXPECT_EQ(Items(s->GetColumn(2).get()), (std::vector<RecID>{2, 5}));
    EXPECT_EQ(s->Last(), 2u);
    // Next past the end answers 0 but stays on row 2, which is why Prev then gives row 1.
    EXPECT_EQ(s->Next(), 0u);
    EXPECT_EQ(s->Prev(), 1u);
    EXPECT_EQ(s->Prev(), 0u);
    EXPECT_EQ(s->GoTo(3), 0u);
    EXPECT_EQ(s->GoTo(2), 2u);
    RecID row[3];
    s->Read(row);
    EXPECT_EQ(row[0], 4u);
    // Zero is a legal id in a row: it stands for a table that has no record there.
    RecID c[] = {7, 0, 9};
    s->Update(1, c);
    EXPECT_EQ(Rows(*s), (std::vector<RecID>{7, 0, 9, 4, 5, 6}));
    EXPECT_EQ(Items(s->SelectAllRecords().get()), (std::vector<RecID>{1, 2}));
}

// Deleting the last row steps back to the one before. Deleting an earlier row answers the same
// number, since the next row has moved up into it. Row 0 and a row past the end change nothing and
// answer 0.
TEST_F(JoinStorageTest, DeletingARowAnswersTheRowToStandOn) {
    struct Case {
        RecID deleted;
        RecID answer;
        std::vector<RecID> left;
    } cases[] = {
        {2, 1, {1, 11, 21}},
        {1, 1, {2, 12, 22}},
        {0, 0, {1, 11, 21, 2, 12, 22}},
        {3, 0, {1, 11, 21, 2, 12, 22}},
    };
    for (auto const& c : cases) {
        smart_ptr<TableStorage_Join_Array> t = new TableStorage_Join_Array(nullptr, 3);
        Fill(*t, 2);
        EXPECT_EQ(t->OnDeleteRecord(c.deleted), c.answer) << c.deleted;
        EXPECT_EQ(Rows(*t), c.left) << c.deleted;
    }
}

TEST_F(JoinStorageTest, SelectionsKeepTheRowsAsked) {
    Fill(*s, 5);
    // Both bounds are row numbers from 1 and both are kept, so (2, 3) leaves two of the five rows.
    s->ReduceSelection(2, 3);
    EXPECT_EQ(Rows(*s), (std::vector<RecID>{2, 12, 22, 3, 13, 23}));

    smart_ptr<TableStorage_Join_Array> t = new TableStorage_Join_Array(nullptr, 3);
    Fill(*t, 5);
    RecID listed[] = {4, 1};
    t->ReduceSelection(smart_ptr<ArraySet>(new ArraySet(listed, 2)));  // the list's order
    EXPECT_EQ(Rows(*t), (std::vector<RecID>{4, 14, 24, 1, 11, 21}));

    Fill(*t, 1);  // rows 4, 1, 1
    // Rows 1 and 3 are kept although 3 is included first: a bit set has no order of its own,
    // unlike the list above.
    smart_ptr<BitSet> bits(new BitSet(3));
    bits->Include(3);
    bits->Include(1);
    t->SetSelection(bits);  // row order
    EXPECT_EQ(Rows(*t), (std::vector<RecID>{4, 14, 24, 1, 11, 21}));
    EXPECT_EQ(t->get_CurrentRow(), 2u);  // a walk stays on the last row

    // Only row 2 is kept and becomes row 1. The walk had stood on row 2, which no longer exists,
    // so the position has to move as well.
    RecID second[] = {2};
    t->SetSelection(smart_ptr<ArraySet>(new ArraySet(second, 1)));
    EXPECT_EQ(t->get_CurrentRow(), 1u);
    EXPECT_EQ(Rows(*t), (std::vector<RecID>{1, 11, 21}));

    // A null set leaves an empty storage that still exists. A range starting at 0 drops the
    // storage itself, and later reductions don't bring it back.
    t->SetSelection(smart_ptr<BitSet>());
    EXPECT_EQ(t->get_RecordCount(), 0u);
    EXPECT_TRUE(t->get_Exists());

    t->ReduceSelection(0, 4);
    EXPECT_EQ(t->get_RecordCount(), 0u);
    EXPECT_FALSE(t->get_Exists());
    t->ReduceSelection(1, 1);  // nothing to cut
    EXPECT_FALSE(t->get_Exists());
}

TEST_F(JoinStorageTest, AnEmptyListDropsTheRows) {
    Fill(*s, 2);
    // An empty list acts like a range from 0: the rows are dropped, not just emptied, so there is
    // no set of all records either.
    s->ReduceSelection(smart_ptr<ArraySet>(new ArraySet));
    EXPECT_FALSE(s->get_Exists());
    EXPECT_EQ(s->get_RecordCount(), 0u);
    EXPECT_FALSE(s->SelectAllRecords());
}

TEST_F(JoinStorageTest, ColumnsTurnIntoSetsOfTheirTables) {
    // The different record counts, 9 and 30, show which table a converted set was sized for.
    smart_ptr<JoinedTable> left = new JoinedTable(9), right = new JoinedTable(30);
    s = new TableStorage_Join_Array(nullptr, 2);
    s->AppendOriginalTable(new TableOrAlias(smart_ptr<I_TableEx>(left.get()), String("l")));
    s->AppendOriginalTable(new TableOrAlias(smart_ptr<I_TableEx>(right.get())));
    // Each pair is one row of the two-column storage. Left record 3 occurs twice, and the 0 means
    // that it has no partner on the right in that row.
    s->AddPair(3, 20);
    s->AddPair(3, 0);  // an outer row
    s->AddPair(5, 21);
    EXPECT_EQ(s->get_OriginalTablesCount(), 2u);
    // Tables are numbered from 1, so 0 is free to mean that a table isn't among them.
    EXPECT_EQ(s->FindIndex(s->get_OriginalTable(2)), 2u);
    EXPECT_EQ(s->FindIndex(nullptr), 0u);
    EXPECT_EQ(s->get_OriginalTable(1)->get_Alias(), String("l"));

    smart_ptr<BitSet> lefts = s->ConvertSelection(1);
    ASSERT_TRUE(lefts);
    EXPECT_EQ(lefts->get_MaxValue(), 9u);
    EXPECT_EQ(Items(lefts.get()), (std::vector<RecID>{3, 5}));  // 3 once
    // The 0 of the outer row is no record and is left out.
    EXPECT_EQ(Items(s->ConvertSelection(2).get()), (std::vector<RecID>{20, 21}));
    // The given set selects rows, not records: rows 2 and 3 hold 0 and 21 in the second column,
    // and 0 is skipped.
    smart_ptr<BitSet> rows(new BitSet(3));
    rows->Include(2);
    rows->Include(3);
    EXPECT_EQ(Items(s->ConvertSelection(rows, 2).get()), (std::vector<RecID>{21}));
    // With a list of rows the result keeps the list's order: row 3 gives 5, row 1 gives 3. The bit
    // set form would give 3, 5.
    RecID listed[] = {3, 1};
    EXPECT_EQ(Items(s->ConvertSelection(smart_ptr<ArraySet>(new ArraySet(listed, 2)), 1).get()),
              (std::vector<RecID>{5, 3}));

    // A join of one more table shares the joined tables and has no rows.
    smart_ptr<TableStorage_Join_Array> wider = new TableStorage_Join_Array(*s);
    // The copy has one column more than its source, 2 + 1, for the table about to be joined.
    EXPECT_EQ(wider->get_ColumnCount(), 3u);
    EXPECT_EQ(wider->get_RecordCount(), 0u);
    // The list of joined tables is one object used by both storages, so a table appended through
    // wider shows up in s, although s keeps two columns.
    wider->AppendOriginalTable(new TableOrAlias(smart_ptr<I_TableEx>(left.get())));
    EXPECT_EQ(s->get_OriginalTablesCount(), 3u);
}

}  // namespace
}  // namespace orx::test
