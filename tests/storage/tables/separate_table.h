// SeparateTable: the field fixture's table, but with a real disk-table
// storage over a test database: its fields get embedded files in volumes.
#pragma once

#include "fields/field_fixture.h"
#include "storage/tables/table_storage_doubles.h"
#include "storage/tables/table_storage_separate.h"

namespace orx::test {

class SeparateTable : public TestTable {
public:
    using TestTable::TestTable;
    smart_ptr<I_TableStorage> get_Storage() const override { return smart_ptr<I_TableStorage>(separate.get()); }
    RecID get_RecordCount() const override { return separate->get_RecordCount(); }
    RecID get_PhysicalRecordCount() const override { return separate->get_PhysicalRecordCount(); }
    smart_ptr<BitSet> SelectAllRecords() const override { return separate->SelectAllRecords(); }
    I_DatabaseEx* get_DatabaseEx() const override { return database.get(); }

    smart_ptr<TestDatabase> database;
    smart_ptr<TableStorage_Separate> separate;
};

}  // namespace orx::test
