// The waits on the disk of a CREATE TABLE committed on its own, into a
// database whose volumes already hold a table: every sync the journal makes
// in the statement and its commit is counted through the OS seam. The
// journal's protocol needs one flush of its copies before the commit's
// write-back (its pages, then the header that covers them: two syncs) and
// one sync of its emptied header; a volume's first growth in the commit
// needs its length durable in the journal first. Whatever else syncs the
// journal in the middle of a statement is a wait the statement need not
// make. Each volume's file changes its length once, however many segments
// the table's files took. After the commit the database opens again with
// the table whole.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "database/database_fixture.h"
#include "sql/sql_on_disk.h"
#include "support/disk_waits.h"

namespace orx::test {
namespace {

struct SyncCase {
    char const* what;
    // Printed for a failed case.
    friend void PrintTo(SyncCase const& c, std::ostream* os) { *os << c.what; }
    char const* statement;
    // The column that must come back a NOT NULL unique key, if any.
    char const* key;
    int journalSyncs;
};

class CreateTableSyncs : public DatabaseTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(CreateTableSyncs, ACommittedCreateTableSyncsTheJournalOnlyAsItsProtocolNeeds) {
    SyncCase const& c = GetParam();
    {
        smart_ptr<zsql::I_SqlDatabase> sql = OpenSqlOnDisk(Path(), true);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        sql->SqlExecute(String("CREATE TABLE earlier (id INTEGER PRIMARY KEY, s VARCHAR(30), t TEXT)"));
        sql->SqlExecute(String("INSERT INTO earlier (id, s, t) VALUES (1, 'a', 'b')"));
        db->Flush();

        std::map<std::string, int> lengthChanges;
        {
            DiskWaits waits;
            sql->SqlExecute(String(c.statement));
            db->Flush();
            EXPECT_EQ(waits.get_JournalSyncs(), c.journalSyncs) << c.what;
            lengthChanges = waits.get_LengthChanges();
        }
        // A volume grows by a segment for each new file of the table: its
        // file takes the length they add up to once, before the commit's
        // sync, not once a segment.
        for (auto const& [file, changes] : lengthChanges) EXPECT_EQ(changes, 1) << c.what << ": " << file;
        db->Close();
    }
    smart_ptr<zsql::I_SqlDatabase> sql = OpenSqlOnDisk(Path(), false);
    smart_ptr<I_Database> db = sql->get_BaseDatabase();
    smart_ptr<I_TableEx> t = db->get_Table(String("n"));
    ASSERT_TRUE(t) << c.what;
    if (c.key) {
        I_FieldEx* key = t->get_Field(String(c.key));
        ASSERT_TRUE(key) << c.what;
        EXPECT_FALSE(key->get_Nullable()) << c.what;
        EXPECT_TRUE(key->get_Unique()) << c.what;
    }
    db->Close();
}

// One flush before the write-back (2) and the emptied header (1). The
// volumes' growth (the data volume's for every file, the BLOB volume's for
// a TEXT column's) waits for the same flush: the copies the write-back
// needs are saved before the held changes and lengths go out, so the one
// sync covers them all; a new file's first pages wait in the cache for
// the commit.
INSTANTIATE_TEST_SUITE_P(
    Statements, CreateTableSyncs,
    ::testing::Values(
        SyncCase{"two columns, no key", "CREATE TABLE n (v INTEGER, w VARCHAR(10))", nullptr, 3},
        SyncCase{"a key of one column", "CREATE TABLE n (id INTEGER PRIMARY KEY, v INTEGER)", "id", 3},
        SyncCase{"a key written after the columns", "CREATE TABLE n (id BIGINT, v INTEGER, PRIMARY KEY (id))", "id", 3},
        SyncCase{"ten columns with a key, a UNIQUE and a CHECK",
                 "CREATE TABLE n (id INTEGER PRIMARY KEY, a INTEGER NOT NULL, b BIGINT DEFAULT 7, c SMALLINT, "
                 "d DOUBLE CHECK (d >= 0), e VARCHAR(20) UNIQUE, f VARCHAR(200), g TEXT, h DATE, k BOOLEAN)",
                 "id", 3}),
    [](::testing::TestParamInfo<SyncCase> const& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace orx::test
