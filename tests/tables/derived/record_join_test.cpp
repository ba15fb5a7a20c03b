// The record buffer of a join result: each row's values come from the
// records of the joined tables, and a missing side of an outer join reads
// as NULL.
#include <array>

#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "storage/tables/i_table_storage_join.h"
#include "support/open_storage.h"
#include "tables/table_fixture.h"
#include "zshared/values/field_types.h"

namespace orx::test {
namespace {

class RowsJoin : public OpenStorage<I_TableStorage_Join> {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    std::uint32_t get_ColumnCount() const override { return 2; }
    void Read(RecID* ids) override {
        ids[0] = rows[current - 1][0];
        ids[1] = rows[current - 1][1];
    }
    RecID GoTo(RecID row) override { return current = row; }
    std::vector<std::array<RecID, 2>> rows;
    RecID current = 0;
};

TEST_F(TableTest, JoinRowsReadTheirTablesRecordsAndNullsForAMissingSide) {
    smart_ptr<Table> left = MakeTable("L", 1), right = MakeTable("R", 2);
    I_FieldEx* lx = left->CreateField(String("x"), kTypeLong, kFieldNullable, nullptr).get();
    I_FieldEx* ry = right->CreateField(String("y"), kTypeLong, kFieldNullable, nullptr).get();
    for (char const* v : {"10", "20"}) {
        Put(lx, v);
        left->AddRecord();
    }
    for (char const* v : {"7", "8", "9"}) {
        Put(ry, v);
        right->AddRecord();
    }
    smart_ptr<Table> join = MakeTable("J", -5, kTable_TemporaryResult, 5, false);
    ASSERT_EQ(join->get_Storage(), nullptr);
    smart_ptr<I_FieldEx> jx = CloneField(lx, join.get());
    smart_ptr<I_FieldEx> jy = CloneField(ry, join.get());
    dynamic_cast<Field_Imp*>(jx.get())->put_JoinColumnIndex(1);
    dynamic_cast<Field_Imp*>(jy.get())->put_JoinColumnIndex(2);
    smart_ptr<RowsJoin> rows(new RowsJoin);
    rows->rows = {{2, 3}, {1, 0}};
    auto* record = dynamic_cast<Record_Join*>(join->get_Record());
    ASSERT_NE(record, nullptr);
    record->put_JoinStorage(smart_ptr<I_TableStorage_Join>(rows.get()));

    record->put_RecID(1);
    EXPECT_EQ(rows->current, 1u);
    record->ReadRecord(nullptr);
    EXPECT_EQ(Get(jx.get()), "20");
    EXPECT_EQ(Get(jy.get()), "9");

    Put(jy.get(), "5");  // dirty before the read of an outer row
    record->put_RecID(2);
    record->ReadRecord(nullptr);
    EXPECT_EQ(Get(jx.get()), "10");
    EXPECT_TRUE(jy->get_IsNull());
    EXPECT_FALSE(jy->get_IsDirty());
    // Nothing of a join row is written back through its buffer.
    EXPECT_NO_THROW(record->WriteRecord());
    ASSERT_TRUE(right->put_RecID(3));
    EXPECT_EQ(Get(ry), "9");
}

}  // namespace
}  // namespace orx::test
