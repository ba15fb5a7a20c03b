// The waits on the disk of a DELETE committed on its own, counted through
// the OS seam. A deletion that takes many keys out of an index frees the
// index volume's last segments: their map nodes, the volume's header and
// its file record change, and its file is cut. The journal's protocol needs
// one flush of its copies before the commit's write-back (the pages, then
// the header covering them, which also tells the next open to rebuild the
// indexes) and one sync of the emptied header; the index volume's changes
// wait for that flush instead of a mark of their own in the middle of the
// statement. So do the writes in place of the journalled volumes (map
// nodes, file records, zeros past a shorter file's end): a deletion of
// every row cuts each field's file page by page, and each cut would
// otherwise flush the copies it overwrites. After the commit the database opens again with the rows that
// stayed, each found by its key, and diagnoses sound.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "database/database_fixture.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_on_disk.h"
#include "support/diagnose_report.h"
#include "support/disk_waits.h"

namespace orx::test {
namespace {

constexpr int kRows = 100000;

struct DeleteCase {
    char const* what;
    friend void PrintTo(DeleteCase const& c, std::ostream* os) { *os << c.what; }
    char const* statement;
    int stay;                // the rows left, the last ids
    int indexLengthChanges;  // of the index volume's file
};

class DeleteSyncs : public DatabaseTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteSyncs, ACommittedDeleteSyncsTheJournalOnlyAsItsProtocolNeeds) {
    DeleteCase const& c = GetParam();
    {
        smart_ptr<zsql::I_SqlDatabase> sql = OpenSqlOnDisk(Path(), true);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        sql->SqlExecute(String("CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER, b DOUBLE, s VARCHAR(20))"));
        smart_ptr<zsql::I_SqlStatement> add = sql->CreateStatement(String("INSERT INTO t (id, a, b, s) VALUES (?, ?, ?, ?)"));
        for (int i = 1; i <= kRows; ++i) {
            add->Bind_int32(0, i);
            add->Bind_int32(1, i % 1000);
            add->Bind_double(2, i / 4.0);
            add->Bind_string(3, String::fromUtf8("s" + std::to_string(i)));
            add->SqlExecute();
        }
        sql->RemoveStatement(*add);
        db->Flush();
        std::map<std::string, int> lengthChanges;
        {
            DiskWaits waits;
            EXPECT_EQ(sql->SqlExecute(String(c.statement)), static_cast<std::uint32_t>(kRows - c.stay)) << c.what;
            db->Flush();
            EXPECT_EQ(waits.get_JournalSyncs(), 3) << c.what;
            lengthChanges = waits.get_LengthChanges();
        }
        int indexCuts = 0;
        for (auto const& [file, changes] : lengthChanges)
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".ind") == 0) indexCuts += changes;
        EXPECT_EQ(indexCuts, c.indexLengthChanges) << c.what;
        db->Close();
    }
    smart_ptr<zsql::I_SqlDatabase> sql = OpenSqlOnDisk(Path(), false);
    smart_ptr<I_Database> db = sql->get_BaseDatabase();
    EXPECT_FALSE(db->get_IsRestored());
    smart_ptr<zsql::I_SqlStatement> all = sql->CreateStatement(String("SELECT id FROM t"));
    smart_ptr<zsql::I_Cursor> rows = all->SqlSelect();
    ASSERT_TRUE(rows) << c.what;
    EXPECT_EQ(rows->get_RecordCount(), static_cast<std::uint32_t>(c.stay)) << c.what;
    rows = nullptr;
    sql->RemoveStatement(*all);
    smart_ptr<zsql::I_SqlStatement> point = sql->CreateStatement(String("SELECT s FROM t WHERE id = ?"));
    for (int id : {1, kRows / 10, kRows / 10 + 1, kRows / 2, kRows}) {
        point->Bind_int32(0, id);
        smart_ptr<zsql::I_Cursor> found = point->SqlSelect();
        bool const stays = id > kRows - c.stay;
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(found->get_RecordCount(), stays ? 1u : 0u) << c.what << ": id " << id;
    }
    sql->RemoveStatement(*point);
    EXPECT_EQ(DiagnoseReport(*db), "") << c.what;
    db->Close();
}

INSTANTIATE_TEST_SUITE_P(
    Statements, DeleteSyncs,
    ::testing::Values(DeleteCase{"a tenth by a range of the key", "DELETE FROM t WHERE id <= 10000", kRows - 10000, 1},
                      DeleteCase{"one row", "DELETE FROM t WHERE id = 1", kRows - 1, 0},
                      // Every field's file is cut page by page, each cut
                      // writing map nodes, file records and zeros in place;
                      // the index volume is cut, then takes a segment again.
                      DeleteCase{"every row by a range of the key", "DELETE FROM t WHERE id > 0", 0, 2}),
    [](::testing::TestParamInfo<DeleteCase> const& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace orx::test
