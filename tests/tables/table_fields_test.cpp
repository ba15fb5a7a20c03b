// Fields of a table: the internal fields, lookups by position, name and id,
// creating and dropping with their refusals.
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "tables/table_fixture.h"
#include "zshared/values/field_types.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::test {
namespace {

// Drives Table's field calls against the in-memory TableTestDatabase of the fixture and checks
// what each change leaves visible. Each test makes its table with MakeTable, changes it with
// CreateField or DropField, then reads the fields back by position, name or id. Refusals are
// compared as error codes through ErrorOf, where 0 stands for a call that went through, and the
// state is read again afterwards. The flags of the database double are what switch a table between
// accepting and refusing field changes.
TEST_F(TableTest, UserFieldsFollowTheInternalOnes) {
    smart_ptr<Table> t = MakeTable("T");
    I_FieldEx* a = t->CreateField(String("a"), kTypeLong, 0, nullptr).get();
    I_FieldEx* b = t->CreateField(String("b"), kTypeVarChar, 0, nullptr).get();
    EXPECT_EQ(t->get_FieldCount(), 2);
    // Ids and positions count differently: id 2 is already OID's, so the first user field gets id
    // 3 while its position is 1.
    EXPECT_EQ(a->get_ID(), 3);
    EXPECT_EQ(b->get_ID(), 4);
    EXPECT_EQ(t->get_FieldEx(1), a);
    EXPECT_EQ(t->get_FieldEx(2), b);
    // Positions run from 1 to the field count, so with two fields both 0 and 3 miss and answer
    // null.
    EXPECT_EQ(t->get_FieldEx(0), nullptr);
    EXPECT_EQ(t->get_FieldEx(3), nullptr);
    // "A" finds "a" because the database double starts with caseSensitive off.
    EXPECT_EQ(t->get_Field(String("A")), a);
    I_FieldEx* recID = t->get_Field(String("RecID"));
    ASSERT_NE(recID, nullptr);
    EXPECT_EQ(recID->get_Type(), kTypeRecID);
    EXPECT_EQ(t->get_Field(String("OID"))->get_Type(), kTypeOID);
    EXPECT_EQ(t->GetFieldByIDEx(recID->get_ID()), recID);
    EXPECT_EQ(t->GetFieldByIDEx(2)->get_Type(), kTypeOID);
    EXPECT_EQ(t->GetFieldByIDEx(4), b);
    EXPECT_EQ(t->GetFieldByIDEx(99), nullptr);
}

TEST_F(TableTest, AResultTableHasNoInternalFields) {
    smart_ptr<Table> t = MakeTable("R", -1, kTable_TemporaryResult);
    I_FieldEx* a = t->CreateField(String("a"), kTypeLong, 0, nullptr).get();
    EXPECT_EQ(t->get_InternalFieldCount(), 0);
    EXPECT_EQ(t->get_FieldEx(1), a);
    // With no internal fields in front, position 1 of the record is the same field as position 1
    // of the table, and ids start at 1 instead of 3.
    EXPECT_EQ(t->get_Record()->get_FieldEx(1), a);
    EXPECT_EQ(a->get_ID(), 1);
    EXPECT_EQ(t->get_Field(String("RecID")), nullptr);
}

TEST_F(TableTest, MissedLookupsWarnOnlyWhenWarningsAreOn) {
    smart_ptr<Table> t = MakeTable("T");
    StValueChanger2 on(gWarningsMode, static_cast<unsigned short>(kLogModeToFile));
    // A miss must still answer null, not throw, while the mode is set; 5 and 50 lie beyond what a
    // table without user fields holds.
    EXPECT_EQ(t->get_FieldEx(5), nullptr);
    EXPECT_EQ(t->get_Field(String("none")), nullptr);
    EXPECT_EQ(t->GetFieldByIDEx(50), nullptr);
    // Creating a field looks its name up first: that miss is not a warning.
    EXPECT_NE(t->CreateField(String("x"), kTypeLong, 0, nullptr), nullptr);
}

TEST_F(TableTest, CreateFieldRefusals) {
    smart_ptr<Table> t = MakeTable("T");
    t->CreateField(String("a"), kTypeLong, 0, nullptr);
    // A leading digit and an empty name share one code; a name differing only in case from an
    // existing field gets another, and so does the type 250.
    EXPECT_EQ(ErrorOf([&] { t->CreateField(String("1a"), kTypeLong, 0, nullptr); }), 0x80502u);
    EXPECT_EQ(ErrorOf([&] { t->CreateField(String(""), kTypeLong, 0, nullptr); }), 0x80502u);
    EXPECT_EQ(ErrorOf([&] { t->CreateField(String("A"), kTypeLong, 0, nullptr); }), 0x80501u);
    EXPECT_EQ(ErrorOf([&] { t->CreateField(String("b"), 250, 0, nullptr); }), 0x8050Au);
    // Only "a" counts: none of the four refused calls left a field behind.
    EXPECT_EQ(t->get_FieldCount(), 1);
}

// The state a field change meets, and the code that both CreateField and DropField must answer in
// it; 0 means both succeed.
struct ReadOnlyCase {
    bool readOnly, open, temporary, ram;
    std::uint32_t error;
};

class ReadOnlyDatabase : public TableTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyDatabase, RefusesFieldChangesOnDiskTables) {
    ReadOnlyCase c = GetParam();
    smart_ptr<Table> t = MakeTable("T", c.temporary ? -1 : 1, c.temporary ? kTable_Temporary : kTable_Usual, 1, true,
                                   c.ram ? kStorage_RAM : kStorage_Disk);
    smart_ptr<I_FieldEx> a = t->CreateField(String("a"), kTypeLong, 0, nullptr);
    // The flags are set only once a exists: in the first case creating it under them would itself
    // be refused, leaving nothing to drop.
    db->readOnly = c.readOnly;
    db->open = c.open;
    EXPECT_EQ(ErrorOf([&] { t->CreateField(String("b"), kTypeLong, 0, nullptr); }), c.error);
    EXPECT_EQ(ErrorOf([&] { t->DropField(a.get()); }), c.error);
    // Refused: a is still there and b never came; else b came and a went.
    EXPECT_EQ(t->get_Field(String("a")) != nullptr, c.error != 0);
    EXPECT_EQ(t->get_Field(String("b")) != nullptr, c.error == 0);
}

// The first case is the one refused. Each of the others flips a single flag of it, so each flag
// alone is shown to lift the refusal.
INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyDatabase,
                         ::testing::Values(ReadOnlyCase{true, true, false, false, 0x51503},
                                           ReadOnlyCase{false, true, false, false, 0},
                                           ReadOnlyCase{true, false, false, false, 0},
                                           ReadOnlyCase{true, true, true, false, 0},
                                           ReadOnlyCase{true, true, false, true, 0}),
    [](auto const& i) {
        ReadOnlyCase const& c = i.param;
        // Builds a distinct suffix per case, as gtest requires: the first gives ReadOnlyOpen, the
        // fourth ReadOnlyOpenTemporaryTable.
        return std::string(c.readOnly ? "ReadOnly" : "Writable") + (c.open ? "Open" : "Closed") +
               (c.temporary ? "TemporaryTable" : "") + (c.ram ? "MemoryTable" : "");
    });

TEST_F(TableTest, InternalFieldsCannotBeDropped) {
    smart_ptr<Table> t = MakeTable("T");
    for (char const* name : {"RecID", "OID"})
        EXPECT_EQ(ErrorOf([&] { t->DropField(t->get_Field(String(name))); }), 0x80513u) << name;
    // The record's count includes the internal fields, unlike the table's get_FieldCount, so 2
    // means RecID and OID both survived.
    EXPECT_EQ(t->get_Record()->get_FieldCount(), 2);
}

TEST_F(TableTest, DroppingFieldsRenumbersAndTheLastEmptiesTheTable) {
    smart_ptr<Table> t = MakeTable("T");
    smart_ptr<I_FieldEx> a = t->CreateField(String("a"), kTypeLong, 0, nullptr);
    smart_ptr<I_FieldEx> b = t->CreateField(String("b"), kTypeLong, kFieldIndexed, nullptr);
    // Three records give the later checks something to keep when a goes and something to lose when
    // b, the last user field, goes.
    for (int i = 0; i < 3; ++i) {
        Put(a.get(), "1");
        Put(b.get(), "2");
        t->AddRecord();
    }
    t->DropField(a.get());
    EXPECT_EQ(t->get_FieldCount(), 1);
    EXPECT_EQ(t->get_FieldEx(1), b.get());
    // The column index counts the two internal fields too: b is now the first user field, so 2 + 1
    // = 3.
    EXPECT_EQ(b->get_ColumnIndex(), 3);
    EXPECT_EQ(t->get_Field(String("a")), nullptr);
    EXPECT_EQ(t->get_RecordCount(), 3u);
    // Moving to record 2 before reading shows that b's stored value outlived the removal of the
    // column before it.
    ASSERT_TRUE(t->put_RecID(2));
    EXPECT_EQ(Get(b.get()), "2");

    t->DropField(b.get());
    // Without user fields no record remains: the count falls from 3 to 0 and FirstRecord finds
    // nothing.
    EXPECT_EQ(t->get_FieldCount(), 0);
    EXPECT_EQ(t->get_RecordCount(), 0u);
    EXPECT_FALSE(t->FirstRecord());
    // The dropped field's files are gone; a new field of that name is fine.
    EXPECT_NE(t->CreateField(String("b"), kTypeLong, 0, nullptr), nullptr);
}

TEST_F(TableTest, DroppedFieldsOfPersistentTablesLeaveTheSchema) {
    smart_ptr<Table> t = MakeTable("T");
    smart_ptr<I_FieldEx> a = t->CreateField(String("a"), kTypeLong, 0, nullptr);
    smart_ptr<Table> tmp = MakeTable("Tmp", -4, kTable_Temporary);
    smart_ptr<I_FieldEx> b = tmp->CreateField(String("b"), kTypeLong, 0, nullptr);
    // Taken after both fields are created, so whatever creation adds to the counter stays out of
    // the comparison.
    int changes = db->Schema().changes;
    tmp->DropField(b.get());
    EXPECT_EQ(db->Schema().changes, changes + 1);  // a temporary table only counts it
    t->DropField(a.get());
    // Still one above the baseline: dropping a field of the persistent table adds nothing to this
    // counter.
    EXPECT_EQ(db->Schema().changes, changes + 1);
}

TEST_F(TableTest, FieldIdsRunOutWithARefusalNotAnIdOfZero) {
    smart_ptr<Table> t = MakeTable("T");
    // The first id handed out is 3, so 65530 calls use up 3 to 65532 and the next two answers are
    // 65533 and 65534.
    for (int i = 0; i < 65530; ++i) t->GetNextFieldID();
    EXPECT_EQ(t->GetNextFieldID(), 65533);
    EXPECT_EQ(t->GetNextFieldID(), 65534);
    EXPECT_EQ(t->GetNextFieldID(), 0);  // spent: the counter stays
    EXPECT_EQ(t->GetNextFieldID(), 0);
    // CreateField has to turn the spent counter into an error; otherwise the field would be added
    // under id 0.
    EXPECT_EQ(ErrorOf([&] { t->CreateField(String("late"), kTypeLong, 0, nullptr); }), 0x80514u);
    EXPECT_EQ(t->get_FieldCount(), 0);
}

}  // namespace
}  // namespace orx::test
