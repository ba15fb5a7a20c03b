// What a commit writes when the database holds many tables and one of them
// changes: a child process makes a dozen tables with indexed and text
// columns, fills and commits them, reads one older table through its
// indexes and commits again (its pages locked by the reads), then changes
// that table as the case says, commits and is killed before any close. The
// reopen must find every row, every key through its index as a scan finds
// it, and the diagnose sound: the commit alone made the change durable,
// index headers and all, though it flushed only the files that changed.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/sql_database.h"
#include "sql/sql_on_disk.h"
#include "support/child_process.h"
#include "support/diagnose_report.h"

namespace orx::test {
namespace {

constexpr int kTables = 12;
constexpr int kRows = 50;
// The table the cases change: neither the first nor the last made.
constexpr char const* kChanged = "t4";

struct CommitCase {
    char const* what;
    friend void PrintTo(CommitCase const& c, std::ostream* os) { *os << c.what; }
    // Run on the table t4 after the commit that followed its reads.
    std::vector<char const*> change;
    // Each query with the count of rows it must answer after the reopen.
    std::vector<std::pair<char const*, std::uint32_t>> expect;
    // Run after the reopen, before the queries.
    std::vector<char const*> after = {};
};

// Texts and BLOBs past a page, kept in their own files.
std::string const kLongValuesWritten =
    "UPDATE t4 SET g = g || repeat('x', 5000), bl = x'" + std::string(6000, 'A') + "' WHERE id <= 20";

class CommitAmongManyTables : public DatabaseTest, public ::testing::WithParamInterface<CommitCase> {
protected:
    static std::uint32_t Count(zsql::I_SqlDatabase& sql, std::string const& text) { return CountRows(sql, text); }

    void Workload(CommitCase const& c) {
        zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
        smart_ptr<zsql::I_SqlDatabase> sql = OpenSqlOnDisk(Path(), true);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        for (int t = 0; t < kTables; ++t) {
            std::string const name = "t" + std::to_string(t);
            sql->SqlExecute(String::fromUtf8("CREATE TABLE " + name +
                                             " (id INTEGER PRIMARY KEY, a INTEGER, s VARCHAR(20) UNIQUE, g TEXT)"));
            sql->SqlExecute(String::fromUtf8("CREATE INDEX " + name + "_a ON " + name + " (a)"));
            for (int i = 1; i <= kRows; ++i) {
                std::string const n = std::to_string(i);
                sql->SqlExecute(String::fromUtf8("INSERT INTO " + name + " (id, a, s, g) VALUES (" + n + ", " +
                                                 std::to_string(i % 10) + ", 's" + n + "', 'g" + n + "')"));
            }
            db->Flush();
        }
        // Reads through each index of the table, then a commit that has
        // nothing of it to write.
        if (Count(*sql, "SELECT id FROM t4 WHERE a = 3") != kRows / 10) ::_exit(3);
        if (Count(*sql, "SELECT id FROM t4 WHERE s = 's7'") != 1) ::_exit(3);
        if (Count(*sql, "SELECT id FROM t4 WHERE id = 9") != 1) ::_exit(3);
        db->Flush();
        for (char const* text : c.change) sql->SqlExecute(String(text));
        db->Flush();
        // Killed: nothing but the commit wrote the files.
        ::_exit(0);
    }
};

TEST_P(CommitAmongManyTables, TheCommitAloneMakesTheChangeOfOneOlderTableDurable) {
    CommitCase const& c = GetParam();
    ASSERT_EQ(RunInChild([&] { Workload(c); }), 0) << c.what;
    smart_ptr<zsql::I_SqlDatabase> sql;
    ASSERT_NO_THROW(sql = OpenSqlOnDisk(Path(), false)) << c.what;
    smart_ptr<I_Database> db = sql->get_BaseDatabase();
    for (char const* text : c.after) ASSERT_NO_THROW(sql->SqlExecute(String(text))) << c.what << ": " << text;
    for (auto const& [query, rows] : c.expect) EXPECT_EQ(Count(*sql, query), rows) << c.what << ": " << query;
    // The tables the case did not change are as they were committed.
    for (int t = 0; t < kTables; ++t) {
        std::string const name = "t" + std::to_string(t);
        if (name == kChanged) continue;
        EXPECT_EQ(Count(*sql, "SELECT id FROM " + name + " WHERE a = 3"), kRows / 10u) << c.what << ": " << name;
        EXPECT_EQ(Count(*sql, "SELECT id FROM " + name + " WHERE s = 's" + std::to_string(kRows) + "'"), 1u)
            << c.what << ": " << name;
    }
    EXPECT_EQ(DiagnoseReport(*db), "") << c.what;
    db->Close();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CommitAmongManyTables,
    ::testing::Values(
        CommitCase{"rows added past the index pages' room",
                   {"INSERT INTO t4 (id, a, s, g) SELECT id + 1000, a, 'n' || id, g FROM t0",
                    "INSERT INTO t4 (id, a, s, g) SELECT id + 2000, a, 'm' || id, g FROM t1",
                    "INSERT INTO t4 (id, a, s, g) SELECT id + 3000, a + 100, 'k' || id, g || g FROM t2"},
                   {{"SELECT id FROM t4", 200},
                    {"SELECT id FROM t4 WHERE a = 3", 15},
                    {"SELECT id FROM t4 WHERE a + 0 = 3", 15},
                    {"SELECT id FROM t4 WHERE a = 103", 5},
                    {"SELECT id FROM t4 WHERE s = 'm50'", 1},
                    {"SELECT id FROM t4 WHERE id = 3050", 1},
                    {"SELECT id FROM t4 WHERE id BETWEEN 1040 AND 2010", 21}}},
        CommitCase{"rows deleted by a range of the key",
                   {"DELETE FROM t4 WHERE id <= 40"},
                   {{"SELECT id FROM t4", 10},
                    {"SELECT id FROM t4 WHERE a = 3", 1},
                    {"SELECT id FROM t4 WHERE s = 's7'", 0},
                    {"SELECT id FROM t4 WHERE s = 's41'", 1},
                    {"SELECT id FROM t4 WHERE id = 40", 0}}},
        CommitCase{"indexed values rewritten",
                   {"UPDATE t4 SET a = a + 20, s = 'u' || s WHERE id > 25"},
                   {{"SELECT id FROM t4", 50},
                    {"SELECT id FROM t4 WHERE a = 3", 3},
                    {"SELECT id FROM t4 WHERE a = 23", 2},
                    {"SELECT id FROM t4 WHERE a + 0 = 23", 2},
                    {"SELECT id FROM t4 WHERE s = 's30'", 0},
                    {"SELECT id FROM t4 WHERE s = 'us30'", 1}}},
        CommitCase{"an index made over stored rows",
                   {"CREATE INDEX t4_g ON t4 (g)", "INSERT INTO t4 (id, a, s, g) VALUES (99, 9, 's99', 'g7')"},
                   {{"SELECT id FROM t4 WHERE g = 'g7'", 2}, {"SELECT id FROM t4 WHERE g = 'g8'", 1}}},
        CommitCase{"a new table beside the many",
                   {"CREATE TABLE n (id INTEGER PRIMARY KEY, v VARCHAR(10) UNIQUE)",
                    "INSERT INTO n (id, v) SELECT id, s FROM t4", "DELETE FROM t4 WHERE id > 1"},
                   {{"SELECT id FROM n", 50}, {"SELECT id FROM n WHERE v = 's50'", 1}, {"SELECT id FROM t4", 1}}},
        // The new table's indexes hold no pair yet: their first pages and
        // headers are what the commit writes of them.
        CommitCase{"a new empty table with indexes, filled after the reopen",
                   {"CREATE TABLE n (id INTEGER PRIMARY KEY, v VARCHAR(10) UNIQUE, w INTEGER)",
                    "CREATE INDEX n_w ON n (w)"},
                   {{"SELECT id FROM n", 50},
                    {"SELECT id FROM n WHERE v = 's50'", 1},
                    {"SELECT id FROM n WHERE id = 17", 1},
                    {"SELECT id FROM n WHERE w = 4", 5},
                    {"SELECT id FROM n WHERE w + 0 = 4", 5}},
                   {"INSERT INTO n (id, v, w) SELECT id, s, a FROM t4"}},
        // What reaches other files than the table's own pages and indexes:
        // a long text's and a BLOB's own storage, an added column's copy,
        // a binary link's pairs, a key-value store of the database.
        CommitCase{"long texts and BLOBs written over stored rows",
                   {"ALTER TABLE t4 ADD bl BLOB",
                    kLongValuesWritten.c_str()},
                   {{"SELECT id FROM t4 WHERE LENGTH(g) > 5000", 20},
                    {"SELECT id FROM t4 WHERE LENGTH(bl) = 3000", 20},
                    {"SELECT id FROM t4 WHERE bl IS NULL", 30}}},
        CommitCase{"a column added and filled, an index dropped",
                   {"ALTER TABLE t4 ADD w INTEGER DEFAULT 7", "UPDATE t4 SET w = id WHERE id > 45",
                    "DROP INDEX t4_a ON t4"},
                   {{"SELECT id FROM t4 WHERE w = 7", 45},
                    {"SELECT id FROM t4 WHERE w = 48", 1},
                    {"SELECT id FROM t4 WHERE a = 3", 5}}},
        CommitCase{"records linked by a binary link",
                   {"CREATE BINARY LINK l4 ON TABLES (t4, t5) AS MANY TO MANY",
                    "LINK RECORD (1) OF t4 WITH RECORD (4) OF t5 USING l4",
                    "LINK RECORD (2) OF t4 WITH RECORD (4) OF t5 USING l4",
                    "LINK RECORD (3) OF t4 WITH RECORD (5) OF t5 USING l4"},
                   {{"SELECT t4.id FROM t4 JOIN t5 ON l4", 3}, {"SELECT t4.id FROM t4 JOIN t5 ON l4 WHERE t5.id = 4", 2}}},
        CommitCase{"a key-value store filled",
                   {"CREATE KEYVALUE kv4", "KEYVALUE kv4 INSERT ('a' : 1, 'b' : 'two')"},
                   {{"KEYVALUE kv4 GET (ALL)", 2}}}),
    [](::testing::TestParamInfo<CommitCase> const& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace orx::test
