// A disk database made fresh for each test, closed and opened again on
// demand, with the shortcuts the schema-object tests share.
#pragma once

#include "database/database_fixture.h"
#include "database/i_database_ex.h"

namespace orx::test {

class SchemaTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
    }
    void TearDown() override {
        db = nullptr;
        DatabaseTest::TearDown();
    }

    I_DatabaseEx& Ex() const { return *static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID)); }
    I_SchemaStorable& Storable() const {
        return *static_cast<I_SchemaStorable*>(db->QueryInterface(I_SchemaStorable::kIID));
    }
    void Reopen(bool readOnly = false) {
        db->Close();
        db->put_IsReadOnly(readOnly);
        db->Open();
    }
    // The schema's change counter: how many changes were written.
    std::uint64_t Changes() const { return Storable().get_Schema()->get_ObjectsChangesCounter(); }

    smart_ptr<I_Database> db;
};

}  // namespace orx::test
