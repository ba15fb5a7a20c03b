// A disk-table storage with real fields: the table storage creates, flushes
// and closes the field storages, and deleting the last records cuts every
// field's value file back to the last existing record.
#include <gtest/gtest.h>

#include "fields/field_fixture.h"
#include "storage/fields/fld_storage.h"
#include "storage/tables/table_storage_doubles.h"
#include "storage/tables/separate_table.h"
#include "storage/tables/table_storage_separate.h"

namespace orx {
namespace {

using test::SeparateTable;

// Replaces the plain table of the field fixture with a SeparateTable, so that fields made by
// NewField store their values through a real table storage.
class TableStorageWithFields : public test::FieldTest {
protected:
    void SetUp() override {
        test::RegisterTestValues();
        auto* t = new SeparateTable(7, folder.str(), &cache);
        table = t;
        sep = t;
        // The database comes before the table storage, which reaches the volumes for its files
        // through the table's database.
        t->database = new test::TestDatabase(new test::TestDbStorage);
        t->separate = new TableStorage_Separate(t, kTableKind_Default, kStorage_Default);
        t->separate->Create();
    }
    // The storage is closed and released while its table still exists; only then does the base
    // fixture clean up.
    void TearDown() override {
        if (sep) {
            if (sep->separate->get_IsOpen()) sep->separate->Close();
            sep->separate = nullptr;
        }
        sep = nullptr;
        FieldTest::TearDown();
    }
    // Adds a record the way a table would: the number is allocated, then marked as existing in the
    // delete map, and only then is the value written under it. Only f gets a value; other fields
    // must be written by the caller.
    RecID Add(I_FieldEx* f, long long value) {
        TableStorage_Separate& ts = *sep->separate;
        RecID r = ts.AllocateFreeRecord();
        ts.OnAddRecord(r);
        sep->record->current = r;
        f->get_Value(kValueAccessNew)->put_LLong(value);
        f->WriteValue(r);
        f->put_IsDirty(false);
        return r;
    }
    // Length in bytes. The cast holds only for fields whose storage is a FldStorage.
    std::uint64_t ValueFileLength(I_FieldEx* f) {
        return static_cast<FldStorage*>(f->get_Storage().get())->get_File()->get_Length();
    }

    // Not an owner: it points to the same object as the fixture's table, with the type that shows
    // its storage.
    SeparateTable* sep = nullptr;
};

TEST_F(TableStorageWithFields, DeletesCutEveryFieldFileAndReadsBack) {
    I_FieldEx* a = NewField("a", kTypeLong);
    I_FieldEx* b = NewField("b", kTypeLLong, kFieldNullable);
    for (long long i = 1; i <= 10; ++i) {
        Add(a, i * 10);
        b->get_Value(kValueAccessNew)->put_LLong(i * 100);
        b->WriteValue(static_cast<RecID>(i));
        b->put_IsDirty(false);
    }
    TableStorage_Separate& ts = *sep->separate;
    // Ten records of 4 bytes in a and of 8 bytes in b.
    EXPECT_EQ(ValueFileLength(a), 40u);
    EXPECT_EQ(ValueFileLength(b), 80u);
    // Records 8 and 9 become holes while 10 still follows them. Deleting 10 leaves 7 as the last
    // existing record, so both files shrink to seven values: 7 * 4 = 28 and 7 * 8 = 56 bytes.
    ts.OnDeleteRecord(8);
    ts.OnDeleteRecord(9);
    EXPECT_EQ(ts.OnDeleteRecord(10), 7u);
    EXPECT_EQ(ValueFileLength(a), 28u);
    EXPECT_EQ(ValueFileLength(b), 56u);
    // The size includes the delete map too, hence more than the two value files.
    EXPECT_GT(ts.get_Size(), 28u + 56u);

    // After the reopening, the count has to come from the delete map and the values from the field
    // files that Open brought back.
    ts.Flush();
    ts.Close();
    ts.Open();
    EXPECT_EQ(ts.get_RecordCount(), 7u);
    a->ReadValue(7);
    EXPECT_EQ(a->get_Value()->get_LLong(), 70);
    b->ReadValue(3);
    EXPECT_EQ(b->get_Value()->get_LLong(), 300);

    ts.put_RecordCount(0);
    EXPECT_EQ(ValueFileLength(a), 0u);
    EXPECT_EQ(ts.get_RecordCount(), 0u);
}

}  // namespace
}  // namespace orx
