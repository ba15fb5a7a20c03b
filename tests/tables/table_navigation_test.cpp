// Navigation and selections, checked against a model of the existing
// records while records are added and deleted at random.
#include <random>
#include <set>

#include "fields/explain_spy.h"
#include "kernel/errors/exceptions.h"
#include "tables/table_fixture.h"
#include "zshared/containers/array_set.h"
#include "zshared/values/field_types.h"

namespace orx::test {
namespace {

// Keeps, beside the real table, a set of the RecIDs that ought to exist. A record added or deleted
// without changing the set as well would make the comparisons fail. The set is sorted, so reading
// it forwards gives the order expected of a forward walk and reading it in reverse that of a
// backward walk.
class Navigation : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        t = MakeTable("T");
        a = t->CreateField(String("a"), kTypeLong, 0, nullptr).get();
    }
    // The value goes into the record buffer first, because AddRecord stores what the buffer holds
    // at that moment.
    RecID Add(int value) {
        Put(a, std::to_string(value).c_str());
        RecID r = t->AddRecord();
        model.insert(r);
        return r;
    }
    void Delete(RecID r) {
        t->DeleteRecord(r);
        model.erase(r);
    }
    // Also reads field a at each stop and expects the record's own RecID in it. A test that calls
    // this has to store that number in each record, or the walk fails even when its order is
    // right.
    std::vector<RecID> Forward() {
        std::vector<RecID> seen;
        for (bool on = t->FirstRecord(); on; on = t->NextRecord()) {
            seen.push_back(t->get_RecID());
            EXPECT_EQ(Get(a), std::to_string(t->get_RecID()));
        }
        return seen;
    }
    // Collects RecIDs only; the values are checked by the forward walk.
    std::vector<RecID> Backward() {
        std::vector<RecID> seen;
        for (bool on = t->LastRecord(); on; on = t->PrevRecord()) seen.push_back(t->get_RecID());
        return seen;
    }

    smart_ptr<Table> t;
    // A plain pointer without a reference of its own: the field lives as long as the table holds
    // it.
    I_FieldEx* a = nullptr;
    std::set<RecID> model;
};

TEST_F(Navigation, AnEmptyTableHasNoRecordToStandOn) {
    EXPECT_FALSE(t->FirstRecord());
    EXPECT_FALSE(t->LastRecord());
    // RecID 0 means that there is no current record. BOF and EOF are then both true, and a step in
    // either direction is refused.
    EXPECT_EQ(t->get_RecID(), 0u);
    EXPECT_TRUE(t->get_BOF());
    EXPECT_TRUE(t->get_EOF());
    EXPECT_FALSE(t->NextRecord());
    EXPECT_FALSE(t->PrevRecord());
    EXPECT_FALSE(t->put_RecID(1));
    EXPECT_EQ(t->get_RecordCount(), 0u);
    EXPECT_EQ(t->SelectAllRecords()->get_Count(), 0u);
}

TEST_F(Navigation, WalksTheModelOverDeletedSlots) {
    // The fixed seed repeats the same adds and deletes in each run, so a failing round can be
    // reproduced.
    std::mt19937 rng(14);
    for (int round = 0; round < 300; ++round) {
        // Adds in about two rounds of three, so the table grows while holes appear. An empty model
        // forces an add, which also keeps the modulo by model.size() below from dividing by zero.
        if (model.empty() || rng() % 3 != 0) {
            // The RecID is known only once the record exists, so the record is added first and its
            // value is written by UpdateRecord afterwards. Add works the other way round and would
            // need the number in advance.
            RecID r = t->AddRecord();
            // The value names the slot, so a read shows which record was read.
            Put(a, std::to_string(r).c_str());
            t->UpdateRecord(r);
            model.insert(r);
        } else {
            auto it = model.begin();
            std::advance(it, rng() % model.size());
            Delete(*it);
        }
        // Full walks are made every 25th round, from round 0 to round 275, twelve times in all.
        if (round % 25 != 0) continue;
        std::vector<RecID> expected(model.begin(), model.end());
        ASSERT_EQ(Forward(), expected) << round;
        std::vector<RecID> backward(model.rbegin(), model.rend());
        ASSERT_EQ(Backward(), backward) << round;
        ASSERT_EQ(t->get_RecordCount(), model.size());
        // The physical count is the highest RecID still in use, not the number of records. With 1
        // and 3 left it is 3 while the record count is 2; deleting 3 brings it down to 1.
        RecID physical = model.empty() ? 0 : *model.rbegin();
        ASSERT_EQ(t->get_PhysicalRecordCount(), physical);
        // Runs one past the physical count, so that the first RecID beyond the end is also seen to
        // be reported as absent.
        for (RecID r = 1; r <= physical + 1; ++r) ASSERT_EQ(t->get_RecordExists(r), model.count(r) != 0) << r;
    }
}

TEST_F(Navigation, EdgesOfTheWalk) {
    for (int i = 1; i <= 6; ++i) Add(i);
    // Leaves 1, 3, 4 and 6, with single holes at 2 and 5 for the steps to cross.
    Delete(2);
    Delete(5);
    // Positioning on a deleted record keeps the current one; 0 clears it.
    ASSERT_TRUE(t->put_RecID(3));
    EXPECT_FALSE(t->put_RecID(2));
    EXPECT_EQ(t->get_RecID(), 3u);
    EXPECT_EQ(Get(a), "3");
    EXPECT_TRUE(t->NextRecord());  // the walk goes on from 3, not from 2
    EXPECT_EQ(t->get_RecID(), 4u);
    EXPECT_FALSE(t->put_RecID(0));
    EXPECT_EQ(t->get_RecID(), 0u);
    // Without a current record a step fails; it does not start again at the first record.
    EXPECT_FALSE(t->NextRecord());

    // The last slot ends the forward walk, RecID 1 the backward one.
    ASSERT_TRUE(t->put_RecID(6));
    // EOF is already true on the last record, not only after a step beyond it. The refused step
    // then leaves record 6 current.
    EXPECT_TRUE(t->get_EOF());
    EXPECT_FALSE(t->NextRecord());
    EXPECT_EQ(t->get_RecID(), 6u);
    ASSERT_TRUE(t->put_RecID(1));
    EXPECT_TRUE(t->get_BOF());
    EXPECT_FALSE(t->PrevRecord());

    // Asking BOF and EOF moves the storage's walk; the step still follows
    // the current record.
    ASSERT_TRUE(t->put_RecID(3));
    EXPECT_FALSE(t->get_BOF());
    EXPECT_FALSE(t->get_EOF());
    EXPECT_TRUE(t->NextRecord());
    EXPECT_EQ(t->get_RecID(), 4u);
    EXPECT_FALSE(t->get_EOF());
    EXPECT_TRUE(t->PrevRecord());
    EXPECT_EQ(t->get_RecID(), 3u);
    // From 3 the backward step skips the hole at 2 and lands on 1.
    EXPECT_TRUE(t->PrevRecord());
    EXPECT_EQ(t->get_RecID(), 1u);

    try {
        t->CheckRecordExistsEx(5);
        FAIL();
    } catch (xTableError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x70504u);
        // The arguments of the error are the RecID as text and the table's name, in that order.
        EXPECT_EQ(String(e.get_Arg(0)).toUtf8(), "5");
        EXPECT_EQ(String(e.get_Arg(1)).toUtf8(), "T");
    }
    EXPECT_NO_THROW(t->CheckRecordExistsEx(4));
}

TEST_F(Navigation, ReadsOnlyTheFieldsAsked) {
    I_FieldEx* b = t->CreateField(String("b"), kTypeLong, 0, nullptr).get();
    Put(a, "1");
    Put(b, "2");
    t->AddRecord();
    // The stored record holds 1 and 2. Overwriting the buffer with 7 shows afterwards which fields
    // a read has replaced.
    Put(a, "7");
    Put(b, "7");
    FieldArray only{smart_ptr<I_FieldEx>(b)};
    ASSERT_TRUE(t->FirstRecord_ex(&only));
    // a was not in the list, so the buffer keeps its 7 although the record holds 1.
    EXPECT_EQ(Get(a), "7");
    EXPECT_EQ(Get(b), "2");
}

TEST_F(Navigation, Selections) {
    for (int i = 1; i <= 10; ++i) Add(i);
    Delete(4);
    Delete(7);
    smart_ptr<BitSet> all = t->SelectAllRecords();
    // Ten records less the deleted 4 and 7.
    EXPECT_EQ(all->get_Count(), 8u);
    EXPECT_FALSE(all->Contains(4));

    smart_ptr<BitSet> none = t->SelectNoneRecords();
    EXPECT_EQ(none->get_Count(), 0u);
    // An empty selection is still sized for all ten slots, so its largest possible member is 10,
    // not 0.
    EXPECT_EQ(none->get_MaxValue(), 10u);

    // A null selection counts as an empty one, so its inverse is all existing records.
    EXPECT_TRUE(t->InvertSelection(nullptr)->IsEqual(*all));
    EXPECT_TRUE(t->InvertSelection(none)->IsEqual(*all));
    EXPECT_EQ(t->InvertSelection(all)->get_Count(), 0u);
    smart_ptr<BitSet> some(new BitSet(10));
    some->Include(1);
    some->Include(4);  // deleted: never comes back
    some->Include(9);
    smart_ptr<BitSet> inverted = t->InvertSelection(some);
    // Of the eight existing records 1 and 9 were selected, which leaves 2, 3, 5, 6, 8 and 10. The
    // deleted 4 and 7 stay out whether they were in the selection, as 4 was, or not, as 7 was.
    EXPECT_EQ(inverted->get_Count(), 6u);
    for (RecID r : {1u, 4u, 7u, 9u}) EXPECT_FALSE(inverted->Contains(r)) << r;

    ExplainSpy explain;
    t->InvertSelection_WithExplain(some, &explain);
    ASSERT_EQ(explain.children.size(), 1u);
    ExplainSpy& child = *explain.children[0];
    EXPECT_EQ(child.target, "Table");
    EXPECT_EQ(child.detail, "T");
    EXPECT_EQ(child.action, "InvertSelection");
    // The row count is that of the result, six, not of the three bits passed in.
    EXPECT_EQ(child.rows, 6u);

    // Adopting: null is all records, an array set becomes the same bits, a
    // stale set loses the records deleted since it was made.
    EXPECT_TRUE(t->AdoptSet(nullptr)->IsEqual(*all));
    // Given out of order, and all three records exist, so none is dropped on the way to bits.
    RecID ids[] = {9, 2, 5};
    smart_ptr<ArraySet> array(new ArraySet(ids, 3));
    smart_ptr<BitSet> adopted = t->AdoptSet(array);
    EXPECT_EQ(adopted->get_Count(), 3u);
    EXPECT_TRUE(adopted->IsEqual(*array));
    smart_ptr<BitSet> stale(new BitSet(10));
    stale->Include(3);
    stale->Include(7);
    smart_ptr<BitSet> live = t->AdoptSet(stale);
    // 7 was deleted above and is dropped; 3 remains.
    EXPECT_EQ(live->get_Count(), 1u);
    EXPECT_TRUE(live->Contains(3));
    EXPECT_EQ(stale->get_Count(), 2u);  // the caller's set is left as it was
}

}  // namespace
}  // namespace orx::test
