// Formula tasks over the records of a table, and column-wide data moves
// between fields of different types.
#include <random>

#include "fields/convert_data.h"
#include "fields/formulas.h"
#include "support/error_of.h"
#include "tables/table_fixture.h"
#include "zshared/containers/array_set.h"
#include "zshared/values/field_types.h"

namespace orx::test {
namespace {

// Counts the records it is shown and answers true for one value.
class CountingFormula : public ConstFormula {
public:
    explicit CountingFormula(long long hit) : mHit(hit) {}
    // Notes the id before looking at the value, so records that do not match are listed too. NULL
    // never counts as a hit; a hit counts toward the limit of the task.
    bool DoFormula(RecID id, I_Value const& value) override {
        seen.push_back(id);
        return !value.get_IsNull() && value.get_LLong() == mHit;
    }
    std::vector<RecID> seen;

private:
    long long mHit;
};

// Adds 100 to every value it is given.
class AddFormula : public ModifyFormula {
public:
    // The value is changed in place and the true result tells the task to keep it. The ids are
    // noted in the order in which the task hands them over.
    bool DoFormula(RecID id, I_Value& value) override {
        order.push_back(id);
        value.put_LLong(value.get_LLong() + 100);
        return true;
    }
    std::vector<RecID> order;
};

class Formulas : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        t = MakeTable("T");
        // The raw pointer is good only while the table held in t is alive, and t lives as long as
        // the fixture.
        a = t->CreateField(String("a"), kTypeLong, kFieldIndexed | kFieldNullable, nullptr).get();
        for (int i = 1; i <= 10; ++i) {
            // The values repeat as 1, 2, 3, 0, so every value but those of deleted records is
            // shared by several rows in the index.
            Put(a, std::to_string(i % 4).c_str());
            t->AddRecord();
        }
        // Leaves a gap: nine records remain, with ids up to 10. Code that takes the count for the
        // last id would miss one.
        t->DeleteRecord(6);
    }
    // The searched value is cloned from the field so that its type matches. The result can be
    // null, so callers check it before use.
    smart_ptr<BitSet> Find(long long v, ESearch how) {
        smart_ptr<I_Value> value = a->get_Value()->Clone(false);
        value->put_LLong(v);
        return a->FindValue(smart_ptr<I_Value const>(value.get()), nullptr, how);
    }
    // The index answers every value as a scan does.
    void ExpectIndexAgreesWithScan(std::initializer_list<long long> values) {
        for (long long v : values) {
            smart_ptr<BitSet> byIndex = Find(v, kSearchUseIndex), byScan = Find(v, kSearchScan);
            // A null set must come back from both ways or from neither; only then can the contents
            // be compared.
            ASSERT_EQ(byIndex == nullptr, byScan == nullptr) << v;
            if (byIndex) {
                EXPECT_TRUE(byIndex->IsEqual(*byScan)) << v;
            }
        }
    }
    smart_ptr<Table> t;
    I_FieldEx* a = nullptr;
};

TEST_F(Formulas, ApplyKeepsTheIndexInStep) {
    // Given out of order, so that the order of the walk can be told apart from the order of the
    // selection.
    RecID ids[] = {7, 2, 5};
    smart_ptr<ArraySet> selection(new ArraySet(ids, 3));
    smart_ptr<AddFormula> formula(new AddFormula);
    ApplyFormula task(a, formula.get(), selection);
    EXPECT_EQ(task.get_Name().toUtf8(), "ApplyFormula");
    EXPECT_EQ(task.get_Completion(), 0.0);
    task.Run();
    EXPECT_EQ(task.get_State(), I_Task::kTaskCompleted);
    EXPECT_EQ(task.get_Completion(), 1.0);
    EXPECT_EQ(formula->order, (std::vector<RecID>{2, 5, 7}));  // ascending, whatever the set's order
    smart_ptr<BitSet> moved = Find(103, kSearchUseIndex);  // 7 % 4 = 3
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->get_Count(), 1u);
    EXPECT_TRUE(moved->Contains(7));
    // Record 3 still holds 3, so the set exists; only record 7 must have left it. An index that
    // merely added the new entry would keep both.
    smart_ptr<BitSet> old3 = Find(3, kSearchUseIndex);
    ASSERT_NE(old3, nullptr);
    EXPECT_FALSE(old3->Contains(7));
    // Covers the old values and the new ones: record 2 went from 2 to 102, record 5 from 1 to 101
    // and record 7 from 3 to 103.
    ExpectIndexAgreesWithScan({0, 1, 2, 3, 101, 102, 103});
    ASSERT_TRUE(t->put_RecID(5));
    EXPECT_EQ(Get(a), "101");
}

TEST_F(Formulas, ApplyWithANullSetOrOnACalculatedFieldChangesNothing) {
    smart_ptr<AddFormula> formula(new AddFormula);
    // A null set selects nothing here; it does not stand for all records. The fourth argument
    // replaces the default name of the task.
    ApplyFormula none(a, formula.get(), nullptr, String("mine"));
    EXPECT_EQ(none.get_Name().toUtf8(), "mine");
    none.Run();
    EXPECT_TRUE(formula->order.empty());

    // An identity field is calculated and cannot take values, so the task must finish without
    // calling the formula, even with every record selected.
    I_FieldEx* id = t->CreateField(String("id"), kTypeLong, kFieldIdentity, nullptr).get();
    ASSERT_TRUE(id->get_IsMethod());
    ApplyFormula onMethod(id, formula.get(), t->SelectAllRecords());
    onMethod.Run();
    EXPECT_TRUE(formula->order.empty());
    EXPECT_EQ(onMethod.get_State(), I_Task::kTaskCompleted);
}

TEST_F(Formulas, UseStopsAtItsLimit) {
    // Values by record: 1 1, 2 2, 3 3, 4 0, 5 1, 7 3, ...
    smart_ptr<CountingFormula> formula(new CountingFormula(3));
    // With a limit of 1 the walk ends at the first hit: records 1 and 2 hold 1 and 2, and record 3
    // matches.
    UseFormula first(a, formula.get(), t->SelectAllRecords(), 1, nullptr);
    first.Run();
    EXPECT_EQ(formula->seen, (std::vector<RecID>{1, 2, 3}));
    EXPECT_EQ(first.get_Completion(), 0.0);  // stopped before the end

    smart_ptr<CountingFormula> all(new CountingFormula(3));
    // A limit larger than the table can reach, so both hits, records 3 and 7, are passed and the
    // walk goes to the end.
    UseFormula every(a, all.get(), t->SelectAllRecords(), 0xFFFFFFFF, nullptr);
    every.Run();
    EXPECT_EQ(all->seen.size(), 9u);  // the deleted record is not in the set
    EXPECT_EQ(every.get_Completion(), 1.0);

    smart_ptr<CountingFormula> zero(new CountingFormula(3));
    // The limit is tested before the first record, so zero means no calls at all, not one call and
    // then a stop.
    UseFormula never(a, zero.get(), t->SelectAllRecords(), 0, nullptr);
    never.Run();
    EXPECT_TRUE(zero->seen.empty());
}

TEST_F(Formulas, DataMovesBetweenTypesWithTheirNulls) {
    I_FieldEx* text = t->CreateField(String("text"), kTypeVarChar, kFieldNullable, nullptr).get();
    I_FieldEx* back = t->CreateField(String("back"), kTypeLLong, kFieldNullable, nullptr).get();
    ASSERT_TRUE(t->put_RecID(3));
    // Gives the chain of conversions one NULL to carry, which must not turn into an empty text or
    // a zero.
    a->put_IsNull(true);
    t->UpdateRecord(3);

    // The order matters: the second move reads the text column that this one fills, going from
    // number to text and back to a wider number.
    Convert_Data(text, a);
    Convert_Data(back, text);
    for (RecID r = 1; r <= 10; ++r) {
        if (!t->get_RecordExists(r)) continue;
        ASSERT_TRUE(t->put_RecID(r));
        if (r == 3) {
            EXPECT_TRUE(text->get_IsNull());
            EXPECT_TRUE(back->get_IsNull());
            continue;
        }
        std::string expected = std::to_string(r % 4);
        EXPECT_EQ(Get(text), expected) << r;
        EXPECT_EQ(Get(back), expected) << r;
    }
    EXPECT_FALSE(IsBLOB(text));

    // The field is indexed, so its old values have to leave the index too; searches for 0 to 3
    // must then agree with a scan of nothing but NULLs.
    FillByNull(a);
    smart_ptr<BitSet> nulls = a->FindNulls(nullptr, kSearchScan);
    ASSERT_NE(nulls, nullptr);
    EXPECT_EQ(nulls->get_Count(), t->get_RecordCount());
    ExpectIndexAgreesWithScan({0, 1, 2, 3});
    EXPECT_EQ(GetValueType(a, 1), kTypeLong);
    // The record is NULL by now, so its size is zero although the field still reports its type.
    EXPECT_EQ(GetValueSize(a, 1), 0u);
    EXPECT_EQ(GetValueSize(text, 1), 2u);  // one UTF-16 unit
}

TEST_F(TableTest, KeyValuesBecomeRecordIds) {
    smart_ptr<Table> keys = MakeTable("K", 1);
    I_FieldEx* key = keys->CreateField(String("key"), kTypeLong, 0, nullptr).get();
    // The records become 50 as 1, 60 as 2, 70 as 3 and 60 again as 4, so 60 has to resolve to 4.
    for (int k : {50, 60, 70, 60}) {  // 60 twice: the later record wins
        Put(key, std::to_string(k).c_str());
        keys->AddRecord();
    }
    smart_ptr<Table> rows = MakeTable("P", 2);
    I_FieldEx* fk = rows->CreateField(String("fk"), kTypeLong, 0, nullptr).get();
    I_FieldEx* ptr = rows->CreateField(String("ptr"), kTypeULong, kFieldNullable, nullptr).get();
    for (int k : {70, 60, 99, 0, 50}) {
        Put(fk, std::to_string(k).c_str());
        // Starts every pointer as NULL, so a number found later was written by the conversion. The
        // foreign key 0 becomes 0, whereas 99, which matches no key, ends as NULL.
        ptr->put_IsNull(true);
        rows->AddRecord();
    }
    ConvertRecIDs(ptr, key, fk);
    // The field was created without an index, so the conversion added one and leaves it in place.
    EXPECT_TRUE(fk->get_Indexed());
    std::vector<std::string> got;
    for (bool on = rows->FirstRecord(); on; on = rows->NextRecord())
        got.push_back(ptr->get_IsNull() ? "null" : Get(ptr));
    EXPECT_EQ(got, (std::vector<std::string>{"3", "4", "null", "0", "1"}));
}

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

TEST_F(Formulas, RecordChangesKeepTheIndexInStep) {
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        // The physical count includes deleted records, so the picked id may be a gap, and both
        // later branches have to check for that.
        RecID physical = t->get_PhysicalRecordCount();
        RecID r = physical ? 1 + rng() % physical : 0;
        switch (rng() % 3) {
            case 0:
                Put(a, std::to_string(rng() % 5).c_str());
                t->AddRecord();
                break;
            case 1:
                // Moving to a deleted record fails and the round then does nothing; writing anyway
                // would change whichever record was current.
                if (!r || !t->put_RecID(r)) break;
                Put(a, std::to_string(rng() % 5).c_str());
                t->UpdateRecord(0);
                break;
            default:
                if (r && t->get_RecordExists(r)) t->DeleteRecord(r);
                break;
        }
    }
    // New values run from 0 to 4 and the starting ones from 0 to 3, so these five cover everything
    // the index can hold.
    ExpectIndexAgreesWithScan({0, 1, 2, 3, 4});
}

// A value the unique index refuses puts its record back as it was, in the
// index too, and ends the walk; the records before it keep their change.
TEST_F(TableTest, ARefusedValueLeavesItsRecordAndIndexAsTheyWere) {
    smart_ptr<Table> t = MakeTable("T");
    I_FieldEx* u = t->CreateField(String("u"), kTypeLong, kFieldUnique | kFieldNullable, nullptr).get();
    for (char const* v : {"1", "2", "3"}) {
        Put(u, v);
        t->AddRecord();
    }
    smart_ptr<I_Value> nine = u->get_Value()->Clone(false);
    nine->put_LLong(9);
    // Writes 9 into every record of a unique field, so the first change succeeds and the second
    // must collide.
    smart_ptr<ReplaceFormula> formula(new ReplaceFormula(smart_ptr<I_Value const>(nine.get())));
    ApplyFormula task(u, formula.get(), t->SelectAllRecords());
    EXPECT_EQ(ErrorOf([&] { task.Run(); }), 0x83504u);
    auto found = [&](long long v, ESearch how) {
        smart_ptr<I_Value> value = u->get_Value()->Clone(false);
        value->put_LLong(v);
        smart_ptr<BitSet> set = u->FindValue(smart_ptr<I_Value const>(value.get()), nullptr, how);
        std::vector<RecID> ids;
        // A search may return no set at all; that becomes an empty list, which then fails the
        // comparison without a null being followed.
        if (set) set->ForEach([&](RecID r) { ids.push_back(r); });
        return ids;
    };
    // Both ways of searching are needed: the scan shows what the records hold, the index whether
    // its entries were put back as well.
    for (auto how : {kSearchUseIndex, kSearchScan}) {
        EXPECT_EQ(found(9, how), (std::vector<RecID>{1}));
        EXPECT_EQ(found(2, how), (std::vector<RecID>{2}));
        // The walk ended at record 2, so record 3 was never offered the new value.
        EXPECT_EQ(found(3, how), (std::vector<RecID>{3}));
    }
}

}  // namespace
}  // namespace orx::test
