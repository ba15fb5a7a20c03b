// Result tables: columns cloned from the original or calculated, the WHERE
// selection, DISTINCT, ORDER BY, LIMIT with OFFSET, walking by position, and
// records added, changed, dropped and deleted through the original.
#include "kernel/objects/i_trigger.h"
#include "tables/recording_trigger.h"
#include "tables/result_fixture.h"
#include "values/sort_order.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

// Drives Table_Indirect over the fixture's table t, and once over another result, to check that
// rows, changes and locks map correctly between the two. A result holds a selection, an ordered
// list of record ids of its original; a position in that list is what most of its calls take,
// while get_RecID gives the id found there. The usual order is to fill t, append columns, set the
// WHERE condition, which builds the selection, and only then sort, remove duplicates or cut it.
// Expected values are compared as the texts that Walk reads, which Texts makes from numbers.
std::vector<std::string> Texts(std::vector<int> const& values) {
    std::vector<std::string> out;
    for (int v : values) out.push_back(std::to_string(v));
    return out;
}

// A calculated value that reads another table through a pointer: the
// records of the set point to the records of the same ids there.
class PointingNode : public FieldNode {
public:
    // Adding 0 keeps the calculated value equal to the field's own, so the node matters here only
    // for the table it points to.
    PointingNode(I_FieldEx* field, I_TableEx* target) : FieldNode(field, kPlus, 0), mTarget(target) {}
    // The set is handed on unchanged because the ids are the same in both tables. The call is
    // counted before the target answers, so a refused lock counts too, and the target's refusal,
    // with its table and record, goes back to the caller as it is.
    LockResult Lock_PointedTable(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner) override {
        ++locks;
        return mTarget->LockSet(set, kind, owner, true);
    }
    bool Unlock_PointedSet(smart_ptr<Set> set, std::uint16_t owner) override {
        ++unlocks;
        return mTarget->UnlockSet(set, owner, true);
    }
    int locks = 0;
    int unlocks = 0;

private:
    I_TableEx* mTarget;  // not held: the database keeps it
};

class ResultTableTest : public ResultTest {
protected:
    // Records 1..10 with a = 1..10, and a result showing all of them.
    smart_ptr<Table_Indirect> AllOfTen() {
        Fill(t.get(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        smart_ptr<Table_Indirect> r = Result(t.get());
        r->AppendAllOriginalFields();
        r->put_Where(nullptr);
        return r;
    }
};

// What stays after skipping offset rows and taking up to limit rows; kept lists the values of
// column a in the order of the walk, not record ids.
struct LimitCase {
    std::uint32_t limit;
    std::uint32_t offset;
    std::vector<int> kept;
};

TEST_F(ResultTableTest, LimitAndOffsetKeepTheirPositions) {
    // With limit 5 and offset 8 only positions 9 and 10 are left. In 32 bits, 0xFFFFFFFF + 1 would
    // be 0, an end before the start, and nothing would be kept instead of nine rows.
    LimitCase const cases[] = {
        {3, 2, {3, 4, 5}},
        {5, 8, {9, 10}},
        {5, 10, {}},
        {0, 2, {}},
        {20, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        // The sum of a limit near 2^32 and an offset must not wrap.
        {0xFFFFFFFFu, 1, {2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {0xFFFFFFFFu, 0xFFFFFFFFu, {}},
    };
    Fill(t.get(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    for (auto const& c : cases) {
        // Each case needs a new result, since reducing cuts the selection itself and the next case
        // would start from what is left.
        smart_ptr<Table_Indirect> r = Result(t.get());
        r->AppendAllOriginalFields();
        r->put_Where(nullptr);
        r->ReduceSelection(c.limit, c.offset);
        EXPECT_EQ(Walk(r.get(), "a"), Texts(c.kept)) << c.limit << " " << c.offset;
    }
    smart_ptr<I_TableEx> empty = db->CreateTable(String("E"));
    AddField(empty.get(), "a", kTypeLong);
    // A selection with no rows must survive an offset that lies past its end.
    smart_ptr<Table_Indirect> none = Result(empty.get());
    none->AppendAllOriginalFields();
    none->put_Where(nullptr);
    none->ReduceSelection(3, 2);
    EXPECT_EQ(none->get_RecordCount(), 0u);
}

TEST_F(ResultTableTest, DistinctKeepsOneRowOfEachAndItsOrder) {
    Fill(t.get(), {3, 1, 3, 2, 1});
    struct Case {
        bool orderBy;
        std::vector<std::string> rows;
        bool sortedByOrderBy;
    } const cases[] = {
        {false, {"1", "2", "3"}, false},  // by the indexed column
        {true, {"3", "2", "1"}, true},    // by the ORDER BY keys
    };
    for (auto const& c : cases) {
        smart_ptr<Table_Indirect> r = Result(t.get());
        r->AppendField(a, String());
        r->put_Where(nullptr);
        // The ORDER BY has to be set before DISTINCT, which looks at its keys while it removes the
        // duplicates. The five rows 3, 1, 3, 2, 1 then come out as 3, 2, 1, already in the wanted
        // order, and the flag says so.
        if (c.orderBy) {
            smart_ptr<SortOrder> order(new SortOrder);
            order->AddKeyByNumber(1, kOrderDescending);
            r->put_OrderBy(order);
        }
        r->put_Distinct(true);
        EXPECT_EQ(Walk(r.get(), "a"), c.rows);
        EXPECT_EQ(r->get_SortedByOrderBy(), c.sortedByOrderBy);
    }
    // Two rows equal in every column: one stays.
    smart_ptr<Table_Indirect> both = Result(t.get());
    both->AppendAllOriginalFields();
    both->put_Where(nullptr);
    both->put_Distinct(true);
    // Column b is filled with ten times a, so rows equal in a are equal in b as well, and five
    // rows become three.
    EXPECT_EQ(both->get_RecordCount(), 3u);
}

TEST_F(ResultTableTest, AnOrderByColumnPastTheColumnsIsRefused) {
    Fill(t.get(), {1, 2});
    AddField(t.get(), "c", kTypeLong, kFieldNullable);
    smart_ptr<Table_Indirect> r = Result(t.get());
    r->AppendAllOriginalFields();
    ASSERT_EQ(r->get_FieldCount(), 3u);
    r->put_Where(nullptr);
    smart_ptr<SortOrder> order(new SortOrder);
    // The result has three columns, so number 4 names none. Setting the order is still accepted;
    // the error comes when the keys are first put to use, whether by DISTINCT, its refresh or a
    // sort, and its text is the bad number.
    order->AddKeyByNumber(4);
    r->put_OrderBy(order);
    auto failure = FailureOf([&] { r->put_Distinct(true); });
    EXPECT_EQ(failure.first, 0x8050Bu);
    EXPECT_EQ(failure.second, "4");
    EXPECT_EQ(FailureOf([&] { r->RefreshDistinct(); }).first, 0x8050Bu);
    EXPECT_EQ(FailureOf([&] { r->Sort(nullptr, order); }).first, 0x8050Bu);
}

TEST_F(ResultTableTest, WhereKeepsTheOrderOfAResultAndAscendsOverATable) {
    Fill(t.get(), {5, 1, 4, 2, 3});
    smart_ptr<Table_Indirect> sorted = Result(t.get());
    sorted->AppendAllOriginalFields();
    sorted->put_Where(nullptr);
    smart_ptr<SortOrder> order(new SortOrder);
    order->AddKey(sorted->get_Field(String("a")), kOrderDescending);
    sorted->Sort(nullptr, order);
    EXPECT_EQ(Walk(sorted.get(), "a"), Texts({5, 4, 3, 2, 1}));

    smart_ptr<Table_Indirect> over = Result(sorted.get());
    over->AppendAllOriginalFields();
    // The condition reads field a of t although this result stands on another result, so the
    // record ids must lead through both levels. The rows keep the descending order of the result
    // below.
    over->put_Where(smart_ptr<I_ENode>(new FieldNode(a, FieldNode::kGreater, 2)));
    EXPECT_EQ(Walk(over.get(), "a"), Texts({5, 4, 3}));
    // A new condition starts again from all rows of the original and does not narrow the last
    // selection, so the rows with 2 and 1 return.
    over->put_Where(nullptr);
    EXPECT_EQ(Walk(over.get(), "a"), Texts({5, 4, 3, 2, 1}));

    smart_ptr<Table_Indirect> plain = Result(t.get());
    plain->AppendAllOriginalFields();
    plain->put_Where(smart_ptr<I_ENode>(new FieldNode(a, FieldNode::kGreater, 2)));
    // Over a plain table the rows come by ascending record id. Records 1, 3 and 5 hold 5, 4 and 3,
    // so their order by value is only a matter of how t was filled.
    EXPECT_EQ(Ids(plain->ToArraySet().get()), (std::vector<RecID>{1, 3, 5}));
    plain->put_NoneRecords();
    EXPECT_EQ(plain->get_RecordCount(), 0u);
    EXPECT_FALSE(plain->FirstRecord());
}

TEST_F(ResultTableTest, SortWithoutOrderUsesEveryColumnAscending) {
    Fill(t.get(), {2, 1, 2});
    // Record 3 gets b = 5 in place of 20, so that records 1 and 3 tie on a and only the second
    // column can decide between them.
    Put(t.get(), "b", "5");
    t->UpdateRecord(3);  // a = 2, b = 5 comes before a = 2, b = 20
    smart_ptr<Table_Indirect> r = Result(t.get());
    r->AppendAllOriginalFields();
    r->put_Where(nullptr);
    // The sorted set is returned and also becomes the result's own selection, which is why the ids
    // and the walk below must show the same order.
    smart_ptr<ArraySet> sorted = r->Sort(nullptr, nullptr);
    EXPECT_EQ(Ids(sorted.get()), (std::vector<RecID>{2, 3, 1}));
    EXPECT_EQ(Walk(r.get(), "b"), (std::vector<std::string>{"10", "5", "20"}));
}

TEST_F(ResultTableTest, CalculatedColumnsTakeTheirTypeFromTheExpression) {
    Fill(t.get(), {1, 2});
    struct Case {
        std::uint32_t given;
        std::uint32_t made;  // 0: no column
    } const cases[] = {
        {kTypeRecID, kTypeULong}, {kTypeObjectPtr, kTypeULong}, {kTypeOID, kTypeLLong},
        {kTypeLLong, kTypeLLong}, {0, 0},
    };
    for (auto const& c : cases) {
        smart_ptr<Table_Indirect> r = Result(t.get());
        smart_ptr<FieldNode> node(new FieldNode(a, FieldNode::kPlus, 100));
        // The type is set before the column is appended, because AppendField asks the node for it.
        // Row ids and object pointers become an unsigned number, an OID a 64-bit one, and type 0
        // gives no column at all.
        node->columnType = c.given;
        I_FieldEx* f = r->AppendField(smart_ptr<I_ENode>(node.get()), String("m"));
        if (c.made == 0) {
            // A node without a type is turned down by a null pointer, not an exception, and leaves
            // the result with no half-made column.
            EXPECT_EQ(f, nullptr);
            EXPECT_EQ(r->get_FieldCount(), 0u);
            continue;
        }
        ASSERT_NE(f, nullptr) << c.given;
        EXPECT_EQ(f->get_Type(), c.made) << c.given;
        EXPECT_TRUE(f->get_IsMethod());
        r->put_Where(nullptr);
        EXPECT_EQ(Walk(r.get(), "m"), (std::vector<std::string>{"101", "102"})) << c.given;
    }
}

TEST_F(ResultTableTest, PositionsWalkTheSelection) {
    Fill(t.get(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    smart_ptr<Table_Indirect> r = Result(t.get());
    r->AppendAllOriginalFields();
    RecID ids[] = {7, 3, 9};
    // The selection is set by hand to an order that is neither ascending nor complete, so position
    // and record id differ: positions 1, 2, 3 are records 7, 3, 9.
    dynamic_cast<TableStorage_Indirect*>(r->get_Storage().get())->SetSelection(smart_ptr<ArraySet>(new ArraySet(ids, 3)));
    // The argument is a position, in spite of the method's name, while get_RecID answers with the
    // record of the original: 2 goes in and 3 comes out.
    EXPECT_TRUE(r->put_RecID(2));
    EXPECT_EQ(r->get_RecID(), 3u);
    EXPECT_EQ(r->get_Position(), 2u);
    EXPECT_EQ(Get(r.get(), "a"), "3");
    EXPECT_TRUE(r->LastRecord());
    // Stepping past the end fails but stays on the last row, so the step back that follows lands
    // on record 3, not on 9 again.
    EXPECT_FALSE(r->NextRecord());
    EXPECT_EQ(r->get_RecID(), 9u);
    EXPECT_TRUE(r->PrevRecord());
    EXPECT_EQ(r->get_RecID(), 3u);
    EXPECT_TRUE(r->put_Position(1));
    EXPECT_EQ(Get(r.get(), "a"), "7");
    // Positions start at 1. A move to 0 is refused and also empties the buffer's record id, so
    // there is no current record afterwards.
    EXPECT_FALSE(r->put_Position(0));
    EXPECT_EQ(r->get_Record()->get_RecID(), 0u);
    EXPECT_FALSE(r->put_Position(4));
}

TEST_F(ResultTableTest, RecordsAddedThroughAResultJoinTheOriginalAndTheSelection) {
    AddField(t.get(), "u", kTypeLong, kFieldNullable | kFieldUnique);
    Fill(t.get(), {1, 2});
    Put(t.get(), "u", "7");
    t->UpdateRecord(2);
    smart_ptr<Table_Indirect> r = Result(t.get());
    r->AppendAllOriginalFields();
    r->put_Where(nullptr);

    r->SetBlank(kValueAccessNew);
    Put(r.get(), "a", "30");
    Put(r.get(), "u", "8");
    // The record is stored in t and its id joins the end of the selection, so the last row of the
    // result is the new record.
    RecID added = r->AddRecord();
    EXPECT_EQ(added, 3u);
    EXPECT_EQ(r->get_RecordCount(), 3u);
    EXPECT_TRUE(r->LastRecord());
    EXPECT_EQ(r->get_RecID(), 3u);
    ASSERT_TRUE(t->put_RecID(3));
    EXPECT_EQ(Get(t.get(), "a"), "30");

    // A clash in the original leaves its fields clean and the selection as it was.
    r->SetBlank(kValueAccessNew);
    Put(r.get(), "u", "7");
    EXPECT_EQ(FailureOf([&] { r->AddRecord(); }).first, 0x23503u);
    // The check is on the fields of t, not on those of the result: the values were handed over to
    // t before the unique field refused them, and a mark left there could carry them into the next
    // write of t.
    for (std::uint16_t i = 1; i <= t->get_FieldCount(); ++i) EXPECT_FALSE(t->get_FieldEx(i)->get_IsDirty()) << i;
    EXPECT_EQ(r->get_RecordCount(), 3u);
    EXPECT_EQ(t->get_RecordCount(), 3u);
}

TEST_F(ResultTableTest, UpdatesAndDeletionsGoThroughTheOriginal) {
    Fill(t.get(), {1, 2, 3, 4});
    std::vector<std::string> log;
    smart_ptr<RecordingTrigger> before(new RecordingTrigger(kTriggerUpdate, kTriggerBefore, true, log));
    t->RegisterTrigger(before.get());
    smart_ptr<Table_Indirect> r = Result(t.get());
    r->AppendAllOriginalFields();
    r->put_Where(smart_ptr<I_ENode>(new FieldNode(a, FieldNode::kGreater, 1)));  // records 2, 3, 4

    // Position 2 of the selection 2, 3, 4 is record 3. The 0 given to UpdateRecord means the
    // current row, while 9 is past the selection and is refused.
    ASSERT_TRUE(r->put_RecID(2));
    Put(r.get(), "a", "33");
    r->UpdateRecord(0);
    EXPECT_EQ(log, (std::vector<std::string>{"UBR3"}));
    EXPECT_EQ(Found(a, 33), (std::vector<RecID>{3}));
    EXPECT_EQ(FailureOf([&] { r->UpdateRecord(9); }).first, 0x70504u);

    // Positions for a bulk update with a set, the original's row trigger per record.
    log.clear();
    Put(r.get(), "b", "0");
    smart_ptr<ArraySet> positions(new ArraySet);
    // Positions 3 and 1 stand for records 4 and 2. They are appended in falling order, yet the
    // triggers run by rising record id.
    positions->Append(3);
    positions->Append(1);
    r->UpdateAllRecords(smart_ptr<Set>(positions.get()));
    EXPECT_EQ(log, (std::vector<std::string>{"UBR2", "UBR4"}));

    // Without a set every record of the selection, the original's own way.
    log.clear();
    Put(r.get(), "b", "9");
    r->UpdateAllRecords();
    EXPECT_EQ(log, (std::vector<std::string>{"UBR2", "UBR3", "UBR4"}));
    // Record 1 is outside the condition a > 1, so its b keeps the 10 it was filled with even
    // though no set was given.
    ASSERT_TRUE(t->put_RecID(1));
    EXPECT_EQ(Get(t.get(), "b"), "10");
    ASSERT_TRUE(t->put_RecID(4));
    EXPECT_EQ(Get(t.get(), "b"), "9");
    t->UnRegisterTrigger(before.get());

    // Dropping keeps the record; deleting takes it from both.
    ASSERT_TRUE(r->put_RecID(1));
    r->DropRecord(0);
    EXPECT_EQ(r->get_RecordCount(), 2u);
    EXPECT_EQ(t->get_RecordCount(), 4u);
    EXPECT_EQ(r->get_RecID(), 3u);
    r->DeleteRecord(0);
    EXPECT_EQ(r->get_RecordCount(), 1u);
    EXPECT_FALSE(t->get_RecordExists(3));
    EXPECT_EQ(r->get_RecID(), 4u);

    // A set given to DeleteAllRecords holds record ids.
    smart_ptr<ArraySet> ids(new ArraySet);
    ids->Append(4);
    // By now the result has one row, record 4 at position 1. Were the set read as positions, this
    // 1 would mean that row; read as ids, it names a record outside the result, which must be left
    // alone.
    ids->Append(1);  // not in the result: stays
    r->DeleteAllRecords(smart_ptr<Set>(ids.get()));
    EXPECT_EQ(r->get_RecordCount(), 0u);
    EXPECT_TRUE(t->get_RecordExists(1));
    EXPECT_FALSE(t->get_RecordExists(4));
    EXPECT_EQ(FailureOf([&] { r->Truncate(); }).second, "Truncate for indirect table");
}

TEST_F(ResultTableTest, DroppingAnAliasedColumnDropsItsOwnField) {
    Fill(t.get(), {1});
    smart_ptr<Table_Indirect> r = Result(t.get());
    // Column "b" of the result stands for field a; field b is another one.
    r->AppendField(a, String("b"));
    r->AppendField(b, String("x"));
    // The column is looked up by its alias in the result, but the field to drop in t is the one it
    // was cloned from. Going by the name "b" would drop the wrong field of t and lose its data.
    r->DropField(r->get_Field(String("b")));
    EXPECT_EQ(t->get_Field(String("a")), nullptr);
    EXPECT_NE(t->get_Field(String("b")), nullptr);
    EXPECT_EQ(r->get_FieldCount(), 1u);

    // A field created through the result is made in t as well, and what comes back is the result's
    // own field, not the one of t.
    I_FieldEx* made = r->CreateField(String("n"), kTypeLong, kFieldNullable, nullptr).get();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_TableEx(), r.get());
    EXPECT_NE(t->get_Field(String("n")), nullptr);
}

TEST_F(ResultTableTest, LocksAreTheOriginals) {
    Fill(t.get(), {1, 2, 3});
    smart_ptr<Table_Indirect> r = Result(t.get());
    r->AppendAllOriginalFields();
    r->put_Where(smart_ptr<I_ENode>(new FieldNode(a, FieldNode::kLess, 3)));
    EXPECT_EQ(r->LockRecord(2, kLockExclusive, 1), nullptr);
    EXPECT_EQ(t->get_LockType(2), kLockExclusive);
    // A second owner is refused by t itself, so locking through the result and locking directly
    // exclude each other.
    EXPECT_NE(t->LockRecord(2, kLockExclusive, 2), nullptr);
    EXPECT_TRUE(r->UnlockRecord(2, 1));
    // No set: the result's rows, not the whole original.
    EXPECT_EQ(r->LockSet(nullptr, kLockExclusive, 1, false), nullptr);
    EXPECT_EQ(t->get_LockType(1), kLockExclusive);
    EXPECT_EQ(t->get_LockType(3), kLockNone);
    EXPECT_TRUE(r->UnlockSet(nullptr, 1, false));
    EXPECT_EQ(t->get_LockType(1), kLockNone);
}

TEST_F(ResultTableTest, OrderingOnlyTheRowsALimitShowsKeepsTheirOrder) {
    Fill(t.get(), {5, 3, 9, 1, 7, 3, 8, 2, 6, 4});
    LimitCase const cases[] = {{3, 2, {3, 3, 4}}, {4, 8, {8, 9}}, {2, 10, {}}, {0, 0, {}}, {20, 0, {1, 2, 3, 3, 4, 5, 6, 7, 8, 9}}};
    for (auto const& c : cases) {
        smart_ptr<Table_Indirect> r = Result(t.get());
        r->AppendAllOriginalFields();
        r->put_Where(smart_ptr<I_ENode>(new FieldNode(a, FieldNode::kGreater, 0)));
        smart_ptr<SortOrder> order(new SortOrder);
        order->AddKey(r->get_FieldEx(1), kOrderAscending);
        // The sort has to cover limit plus offset rows, since the skipped ones must be in place
        // too. For limit 3 and offset 2 the first five are 1, 2, 3, 3, 4, of which 3, 3, 4 remain.
        // The sum is taken in 64 bits so that it cannot wrap. Cutting before sorting would keep
        // rows by their old order instead.
        r->SortTop(nullptr, order, std::uint64_t{c.limit} + c.offset);
        r->ReduceSelection(c.limit, c.offset);
        EXPECT_EQ(Walk(r.get(), "a"), Texts(c.kept)) << c.limit << " " << c.offset;
    }
}

TEST_F(ResultTableTest, CalculatedColumnsLockWhatTheyPointToFirst) {
    Fill(t.get(), {1, 2, 3});
    smart_ptr<I_TableEx> p = db->CreateTable(String("P"));
    AddField(p.get(), "a", kTypeLong, kFieldNullable);
    AddField(p.get(), "b", kTypeLong, kFieldNullable);
    Fill(p.get(), {7, 8, 9});
    smart_ptr<Table_Indirect> r = Result(t.get());
    r->AppendAllOriginalFields();
    smart_ptr<PointingNode> node(new PointingNode(a, p.get()));
    ASSERT_NE(r->AppendField(smart_ptr<I_ENode>(node.get()), String("m")), nullptr);
    // Rows 1 and 2 are selected, so the set handed to the node names two records and record 3 of P
    // must stay unlocked.
    r->put_Where(smart_ptr<I_ENode>(new FieldNode(a, FieldNode::kLess, 3)));

    // No set: the result's rows, here and where the column points.
    EXPECT_EQ(r->LockSet(nullptr, kLockExclusive, 1, false), nullptr);
    // The node is asked once for the whole set, not once for each row.
    EXPECT_EQ(node->locks, 1);
    for (RecID id : {1u, 2u}) {
        EXPECT_EQ(t->get_LockType(id), kLockExclusive) << id;
        EXPECT_EQ(p->get_LockType(id), kLockExclusive) << id;
    }
    EXPECT_EQ(p->get_LockType(3), kLockNone);
    EXPECT_TRUE(r->UnlockSet(nullptr, 1, false));
    EXPECT_EQ(node->unlocks, 1);
    EXPECT_EQ(t->get_LockType(1), kLockNone);
    EXPECT_EQ(p->get_LockType(1), kLockNone);

    // A refusal where the column points comes back before the original's
    // records are touched.
    ASSERT_EQ(p->LockRecord(2, kLockExclusive, 2), nullptr);
    LockResult refused = r->LockSet(nullptr, kLockExclusive, 1, false);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->table, p.get());
    EXPECT_EQ(refused->recID, 2u);
    EXPECT_EQ(t->get_LockType(1), kLockNone);
    EXPECT_EQ(t->get_LockType(2), kLockNone);
    EXPECT_TRUE(p->UnlockRecord(2, 2));
    // Makes sure owner 1 holds nothing in P before the next step. The answer is not checked,
    // because there may be nothing to release.
    p->UnlockSet(nullptr, 1, true);

    // A refusal of the original's records gives back what the column took.
    ASSERT_EQ(t->LockRecord(2, kLockExclusive, 2), nullptr);
    refused = r->LockSet(nullptr, kLockExclusive, 1, false);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->table, t.get());
    EXPECT_EQ(refused->recID, 2u);
    EXPECT_EQ(p->get_LockType(1), kLockNone);
    EXPECT_EQ(p->get_LockType(2), kLockNone);
    EXPECT_EQ(t->get_LockType(1), kLockNone);
    EXPECT_TRUE(t->UnlockRecord(2, 2));
}

TEST_F(ResultTableTest, ATableLocksThroughItsCalculatedFieldsOnlyWhenAsked) {
    Fill(t.get(), {1, 2});
    smart_ptr<I_TableEx> p = db->CreateTable(String("P"));
    AddField(p.get(), "a", kTypeLong, kFieldNullable);
    AddField(p.get(), "b", kTypeLong, kFieldNullable);
    Fill(p.get(), {7, 8});
    smart_ptr<PointingNode> node(new PointingNode(a, p.get()));
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    // Passing the node as this property is what makes the new field a calculated one, so here the
    // table itself, not a result, has a column that points elsewhere.
    props->Add(new Prop_Simple(String("METHOD_TREE"), smart_ptr<I_Unknown>(static_cast<I_Unknown*>(node.get()))));
    ASSERT_TRUE(AddField(t.get(), "m", kTypeLLong, kFieldNullable, smart_ptr<I_PropertyContainer>(props.get()))
                    ->get_IsMethod());

    // The last argument of LockSet decides whether the calculated field is asked to lock as well.
    // The unlock gets the same flag as the lock, otherwise the locks in P would stay behind.
    for (bool withPointed : {false, true}) {
        EXPECT_EQ(t->LockSet(nullptr, kLockShared, 1, withPointed), nullptr);
        EXPECT_EQ(t->get_LockType(2), kLockShared);
        EXPECT_EQ(p->get_LockType(2), withPointed ? kLockShared : kLockNone) << withPointed;
        EXPECT_TRUE(t->UnlockSet(nullptr, 1, withPointed));
        EXPECT_EQ(p->get_LockType(2), kLockNone);
        EXPECT_EQ(t->get_LockType(2), kLockNone);
    }
    // Two rounds ran but the node was called in one of them, so the round without the flag did not
    // reach it at all.
    EXPECT_EQ(node->locks, 1);
    EXPECT_EQ(node->unlocks, 1);
}

}  // namespace
}  // namespace orx::test
