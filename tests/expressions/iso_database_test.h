// A started kernel and a new disk database whose date-time format writes
// dates as SQLite does (year, month, day joined by "-"), for the tests that
// prepare expressions against a database.
#pragma once

#include "database/database_fixture.h"
#include "database/i_database_ex.h"

namespace orx::test {

class IsoDatabaseTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
        Imp(db).put_DateFormat(kYMD);
        Imp(db).put_DateSep(u'-');
    }
    void TearDown() override {
        db = nullptr;
        DatabaseTest::TearDown();
    }
    I_DatabaseEx* Ex() const { return static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID)); }

    smart_ptr<I_Database> db;
};

}  // namespace orx::test
