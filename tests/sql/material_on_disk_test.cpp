// A derived table's copy of its rows lives in memory while its source's
// storage holds at most 10,485,760 bytes, in files of the database's
// temporary volume past that (a selection of records holds 4 bytes a
// record: 2,621,440 records and one more), and answers the same rows
// either way, against SQLite. The copy on disk goes when the cursor over
// it is released, and when the statement is refused after the copy was
// made: no table and no file of it is left behind.
#include <gtest/gtest.h>

#include <string>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"
#include "storage/i_database_storage.h"
#include "storage/tables/i_table_storage.h"
#include "storage/volume/i_volume.h"
#include "tables/derived/table_indirect.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

constexpr long long kBound = 10485760 / 4;  // records of a selection at the bound

class MaterialOnDisk : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        TableSpec big;
        big.name = "big";
        big.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"a", kTypeLong, 0, false, "INTEGER"}};
        big.rows.reserve(kBound + 8);
        for (long long i = 1; i <= kBound + 8; ++i)
            big.rows.push_back({Cell::Int(i), i % 97 ? Cell::Int(i % 1000) : Cell::Null()});
        Load(big);
    }

    static std::string Derived(long long last) {
        return "(SELECT id, a FROM big WHERE id <= " + std::to_string(last) + ") AS x";
    }
    // The files open on the temporary volume, and the database's tables.
    std::pair<std::uint32_t, std::uint32_t> Held() const {
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        auto* ex = static_cast<I_DatabaseEx*>(base->QueryInterface(I_DatabaseEx::kIID));
        I_DatabaseStorage* storage = ex ? ex->get_Storage() : nullptr;
        smart_ptr<I_Volume> volume = storage ? storage->get_Volume(kSlotTemporary) : nullptr;
        return {volume ? volume->get_FileCount() : 0u, base->get_TableCount()};
    }
    // The storage of the copy the cursor's rows are a selection of.
    static EStorageType CopyStorage(I_Cursor& cursor) {
        auto* result = dynamic_cast<Table_Indirect*>(cursor.get_Table().get());
        I_TableEx* copy = result ? result->get_Original() : nullptr;
        smart_ptr<I_TableStorage> storage = copy ? copy->get_Storage() : nullptr;
        return storage ? storage->get_StorageType() : kStorage_Default;
    }
};

// One test: the source takes a while to load, and each copy of it to make.
TEST_F(MaterialOnDisk, ASourcePastTheBoundIsCopiedToDiskAndLeavesNothingBehind) {
    auto const before = Held();
    struct {
        long long last;
        bool onDisk;
    } const cases[] = {{kBound, false}, {kBound + 1, true}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.last);
        // Every row, through a statement that keeps its copy while it lives.
        std::string const whole = "SELECT COUNT(*), COUNT(x.a), SUM(x.a), MIN(x.id), MAX(x.id) FROM " + Derived(c.last);
        smart_ptr<I_SqlStatement> statement = db->CreateStatement(String::fromUtf8(whole));
        Rows rows;
        {
            smart_ptr<I_Cursor> cursor = statement->SqlSelect();
            ASSERT_TRUE(cursor);
            for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) rows.push_back(CursorRow(*cursor));
        }
        EXPECT_EQ(DiffRows(rows, RunSqlite(whole), Compare::kOrdered), "");
        auto const kept = Held();
        EXPECT_GT(kept.second, before.second) << "the statement's copy (and its groups)";
        EXPECT_EQ(kept.first > before.first, c.onDisk) << "its files on the temporary volume";
        db->RemoveStatement(*statement);
        statement = nullptr;
        EXPECT_EQ(Held(), before) << "once the statement is gone";
    }
    // The last rows, through a cursor over the copy on disk that outlives its statement.
    std::string const tail = "SELECT x.id, x.a FROM " + Derived(kBound + 1) + " WHERE x.id > " + std::to_string(kBound - 4);
    {
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String::fromUtf8(tail));
        ASSERT_TRUE(cursor);
        EXPECT_EQ(CopyStorage(*cursor), kStorage_Disk);
        Rows rows;
        for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) rows.push_back(CursorRow(*cursor));
        EXPECT_EQ(DiffRows(rows, RunSqlite(tail), Compare::kMultiset), "");
    }
    EXPECT_EQ(Held(), before) << "once the cursor is released";
    // Refused after the copy was made.
    EXPECT_EQ(TextFails("SELECT x.nosuch FROM " + Derived(kBound + 1)), 0x51500u);
    EXPECT_EQ(Held(), before) << "after the refused statement";
}

}  // namespace
}  // namespace orx::zsql::test
