// A correlated subquery whose join is keyed by a value over the enclosing
// record (m.k = s.k + d.g) keeps the keys of the side that reads no
// enclosing value from one run to the next, against SQLite: each run must
// see that side's table as it is then. Seeded tables with NULL keys,
// repeats, reals and texts; keys of integers, of reals beside integers,
// of texts and of an expression over the kept side; inner and LEFT joins,
// EXISTS. The table written between runs of one prepared statement (its
// keys updated, records added, taken out and their ids taken again, a
// transaction rolled back, the probing side and the enclosing table
// changed instead) and inside one statement (an UPDATE of the kept side's
// own table whose value is such a subquery, an UPDATE whose row trigger
// adds records to the kept side);
// a reopen between the writes and the reads that check them. The probing
// side's values computed a chunk of records at a time, the enclosing value
// read once a run: integer and real values, NULL and large enclosing
// values, a bound placeholder beside them, s at and past the sizes where
// the walk takes chunks (64 records; 1,024 a chunk).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "planner/joins/join_keys_kept.h"
#include "planner/joins/join_value_keys.h"
#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class JoinKeysKeptTest : public SqlDifferential {
protected:
    void ExecBoth(std::string const& text) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    // d(id, g, t) of 12 records, s(id, k, r, t) and m(id, k, r, t, v) of 60:
    // keys in a small range so that each run meets some, NULLs among them.
    void MakeTables(unsigned seed) {
        SeededPicks picks(seed);
        ExecBoth("CREATE TABLE d (id INTEGER PRIMARY KEY, g INTEGER, t VARCHAR(8))");
        ExecBoth("CREATE TABLE s (id INTEGER PRIMARY KEY, k INTEGER, r DOUBLE, t VARCHAR(8))");
        ExecBoth("CREATE TABLE m (id INTEGER PRIMARY KEY, k INTEGER, r DOUBLE, t VARCHAR(8), v INTEGER)");
        auto number = [&](int most) { return picks.Chance(12) ? std::string("NULL") : std::to_string(picks.Pick(most)); };
        auto text = [&] { return picks.Chance(12) ? std::string("NULL") : "'k" + std::to_string(picks.Pick(6)) + "'"; };
        auto real = [&] {
            return picks.Chance(12) ? std::string("NULL") : std::to_string(picks.Pick(24)) + (picks.Chance(30) ? ".5" : ".0");
        };
        std::string values;
        for (int i = 1; i <= 12; ++i) values += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " + number(6) + ", " + text() + ")";
        ExecBoth("INSERT INTO d (id, g, t) VALUES " + values);
        values.clear();
        for (int i = 1; i <= 60; ++i)
            values += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " + number(18) + ", " + real() + ", " + text() + ")";
        ExecBoth("INSERT INTO s (id, k, r, t) VALUES " + values);
        values.clear();
        for (int i = 1; i <= 60; ++i)
            values += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " + number(24) + ", " + real() + ", '" +
                      (picks.Chance(12) ? std::string("") : "k" + std::to_string(picks.Pick(6))) + "k" +
                      std::to_string(picks.Pick(6)) + "', " + number(9) + ")";
        ExecBoth("INSERT INTO m (id, k, r, t, v) VALUES " + values);
    }
    static PreparedStep After(std::vector<std::string> const& changes) {
        PreparedStep step;
        for (std::string const& change : changes) step.changes.emplace_back(change, "");
        return step;
    }
};

// The subqueries whose joins key by a value over the enclosing record.
std::vector<std::string> const kQueries = {
    "SELECT d.id, (SELECT COUNT(*) FROM s JOIN m ON m.k = s.k + d.g) FROM d",
    "SELECT d.id, (SELECT SUM(m.v) FROM s JOIN m ON m.r = s.k + d.g) FROM d",
    "SELECT d.id, (SELECT COUNT(*) FROM s JOIN m ON m.t = s.t || d.t) FROM d",
    "SELECT d.id, (SELECT SUM(s.id) FROM s JOIN m ON m.k * 2 = s.k + d.g) FROM d",
    "SELECT d.id, (SELECT COUNT(m.id) FROM s LEFT JOIN m ON m.k = s.k - d.g) FROM d",
    "SELECT d.id FROM d WHERE EXISTS (SELECT 1 FROM s JOIN m ON m.k = s.k + d.g AND m.v > 4)",
};

TEST_F(JoinKeysKeptTest, APreparedStatementSeesTheKeptSideAsItIsAtEachRun) {
    std::vector<PreparedStep> const steps = {
        {},
        {},
        After({"UPDATE m SET k = k + 1, r = r + 1, t = t || 'k' WHERE id % 3 = 0"}),
        After({"INSERT INTO m (id, k, r, t, v) VALUES (100, 5, 5.0, 'k5', 1), (101, 7, 7.5, 'k1k2', 8)"}),
        After({"DELETE FROM m WHERE id % 4 = 1"}),
        After({"DELETE FROM m WHERE id = 100", "INSERT INTO m (id, k, r, t, v) VALUES (102, 9, 9.0, 'k3', 6)"}),
        {},
        After({"BEGIN TRANSACTION", "UPDATE m SET k = NULL, r = NULL, t = NULL WHERE id < 30"}),
        After({"ROLLBACK"}),
        {},
        After({"UPDATE s SET k = k + 2, t = 'k1' WHERE id < 20"}),
        After({"UPDATE d SET g = g + 1"}),
        {},
        After({"UPDATE m SET v = v + 3 WHERE id > 40"}),
        After({"DELETE FROM m"}),
        After({"INSERT INTO m (id, k, r, t, v) VALUES (1, 3, 3.0, 'k3k3', 5), (2, NULL, NULL, NULL, NULL)"}),
    };
    for (unsigned seed : {11u, 12u, 13u, 14u}) {
        SCOPED_TRACE(seed);
        MakeTables(seed);
        Reopen();
        std::uint64_t const used = JoinKeysKept::get_KeysUsedAgain();
        for (std::string const& text : kQueries) {
            SCOPED_TRACE(text);
            EXPECT_EQ(DiffersAsPreparedRuns(text, steps, Compare::kMultiset), "");
            Reopen();
            EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kMultiset), "") << "after reopening";
        }
        // The runs between the writes took the keys already read.
        EXPECT_GT(JoinKeysKept::get_KeysUsedAgain(), used);
        for (char const* table : {"d", "s", "m"}) ExecBoth(std::string("DROP TABLE ") + table);
    }
}

TEST_F(JoinKeysKeptTest, TheProbingSideComputedInChunksAnswersAsSqlite) {
    std::vector<std::string> const texts = {
        "SELECT o.id, (SELECT COUNT(*) FROM w JOIN m ON m.k = w.k + o.g) FROM o",
        "SELECT o.id, (SELECT SUM(w.id) FROM w JOIN m ON m.r = w.r * o.g) FROM o",
        "SELECT o.id, (SELECT COUNT(*) FROM w JOIN m ON m.k = w.k - o.r) FROM o",
        "SELECT o.id, (SELECT COUNT(m.id) FROM w LEFT JOIN m ON m.k = w.k * o.g - w.id % 3) FROM o",
        "SELECT o.id FROM o WHERE NOT EXISTS (SELECT 1 FROM w JOIN m ON w.k + o.g + o.g = m.k)",
    };
    char const* const bound = "SELECT o.id, (SELECT COUNT(*) FROM w JOIN m ON m.k = w.k + ? + o.g) FROM o";
    std::vector<PreparedStep> const bindings = {
        {{}, {Cell::Int(0)}}, {{}, {Cell::Int(-3)}}, {{}, {Cell::Null()}}, {{}, {Cell::Real(2.0)}}, {{}, {Cell::Int(5)}}};
    for (int records : {63, 64, 1024, 1025, 2200}) {
        SCOPED_TRACE(records);
        MakeTables(static_cast<unsigned>(records));
        SeededPicks picks(static_cast<unsigned>(records) * 7);
        // o: enclosing values small, negative, NULL and far from any key.
        ExecBoth("CREATE TABLE o (id INTEGER PRIMARY KEY, g BIGINT, r DOUBLE)");
        ExecBoth("INSERT INTO o (id, g, r) VALUES (1, 0, 0.5), (2, 3, 3.0), (3, -2, -2.0), (4, NULL, NULL), "
                 "(5, 1099511627776, 1.5), (6, 7, 7.0), (7, 1, NULL)");
        ExecBoth("CREATE TABLE w (id INTEGER PRIMARY KEY, k INTEGER, r DOUBLE)");
        std::string values;
        for (int i = 1; i <= records; ++i)
            values += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " +
                      (picks.Chance(10) ? std::string("NULL") : std::to_string(picks.Pick(30) - 6)) + ", " +
                      (picks.Chance(10) ? std::string("NULL") : std::to_string(picks.Pick(12)) + ".5") + ")";
        ExecBoth("INSERT INTO w (id, k, r) VALUES " + values);
        Reopen();
        std::uint64_t const runs = JoinValueKeys::get_EarlierRunsMade();
        for (std::string const& text : texts) EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kMultiset), "") << text;
        EXPECT_EQ(DiffersAsPreparedRuns(bound, bindings, Compare::kMultiset), "");
        // Past the fewest records worth a chunk, the runs computed them so.
        if (records >= 64) {
            EXPECT_GT(JoinValueKeys::get_EarlierRunsMade(), runs);
        }
        for (char const* table : {"o", "w", "d", "s", "m"}) ExecBoth(std::string("DROP TABLE ") + table);
    }
}

TEST_F(JoinKeysKeptTest, AWriteInsideTheStatementIsSeenByItsLaterRuns) {
    // Each record of m updated takes the count over m as the records
    // before it left it; each record of d updated adds, through its
    // trigger, a record of m whose key is the count it took, which the
    // next record's subquery must meet.
    std::vector<std::vector<std::string>> const changes = {
        {"UPDATE m SET k = (SELECT COUNT(*) FROM s JOIN m AS y ON y.k = s.k + m.v)"},
        {"CREATE TABLE lg (id INTEGER PRIMARY KEY, n INTEGER)",
         "CREATE TRIGGER dm AFTER UPDATE ON d FOR EACH ROW BEGIN "
         "INSERT INTO m (id, k, r, t, v) VALUES (NEW.id + 500, NEW.g, NEW.g, 'k1', 1); END",
         "UPDATE d SET g = (SELECT COUNT(*) FROM s JOIN m ON m.k = s.k + d.g)"},
    };
    for (unsigned seed : {21u, 22u, 23u}) {
        for (std::vector<std::string> const& change : changes) {
            SCOPED_TRACE(seed);
            SCOPED_TRACE(change.back());
            MakeTables(seed);
            // SQLite builds its automatic index over the subquery's table
            // once a statement, and would not see the statement's own
            // writes to it: it reads that table record by record here.
            ASSERT_EQ(ExecSqlite("PRAGMA automatic_index = OFF"), SQLITE_OK);
            for (std::size_t i = 0; i + 1 < change.size(); ++i) ExecBoth(change[i]);
            EXPECT_EQ(DiffersAsChange(change.back()), "");
            EXPECT_EQ(DiffEveryTable(), "");
            Reopen();
            EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
            for (std::string const& text : kQueries)
                EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kMultiset), "") << text;
            for (char const* table : {"lg", "d", "s", "m"}) {
                ExecOurs(std::string("DROP TABLE IF EXISTS ") + table);
                ExecSqlite(std::string("DROP TABLE IF EXISTS ") + table);
            }
        }
    }
}

// An INSERT's query is read whole before its first row goes in (standard
// SQL evaluates the query expression before any row is inserted), so what
// the target's triggers write into the tables a correlated subquery of the
// query reads reaches none of its rows. SQLite answers so with its
// automatic index (built once, before the first row) and without it (it
// reads the rows ahead where the target has triggers): both are run. A
// statement's BEFORE trigger, which SQLite lacks, fires once the query is
// read: SQLite runs its body after the INSERT.
TEST_F(JoinKeysKeptTest, AnInsertsQueryIsReadWholeBeforeTheTargetsTriggersWrite) {
    struct Case {
        char const* trigger;  // ours
        char const* peerTrigger;  // SQLite's; null: the same, empty: none
        char const* peerAfter;    // what SQLite runs after the INSERT; null: nothing
    };
    std::vector<Case> const cases = {
        {"CREATE TRIGGER lt AFTER INSERT ON lg FOR EACH ROW BEGIN "
         "INSERT INTO m (id, k, r, t, v) VALUES (NEW.id + 500, NEW.n, NEW.n, 'k1', 1); END",
         nullptr, nullptr},
        {"CREATE TRIGGER lt BEFORE INSERT ON lg FOR EACH ROW BEGIN "
         "INSERT INTO m (id, k, r, t, v) VALUES (NEW.id + 600, NEW.id % 5, NEW.id, 'k2', 2); END",
         nullptr, nullptr},
        {"CREATE TRIGGER lt AFTER INSERT ON lg FOR EACH ROW BEGIN DELETE FROM m WHERE id = NEW.id * 3; END", nullptr,
         nullptr},
        {"CREATE TRIGGER lt BEFORE INSERT ON lg FOR EACH STATEMENT BEGIN "
         "INSERT INTO m (id, k, r, t, v) SELECT id + 700, k + 1, r, t, v FROM m WHERE id < 30; END",
         "",
         "INSERT INTO m (id, k, r, t, v) SELECT id + 700, k + 1, r, t, v FROM m WHERE id < 30"},
    };
    std::vector<std::string> const inserts = {
        "INSERT INTO lg (id, n) SELECT d.id, (SELECT COUNT(*) FROM s JOIN m ON m.k = s.k + d.g) FROM d",
        "INSERT INTO lg (id, n) SELECT d.id, (SELECT SUM(m.v) FROM m WHERE m.k = d.g + 1) FROM d WHERE d.id > 2",
    };
    for (bool automatic : {true, false}) {
        for (Case const& c : cases) {
            for (std::string const& insert : inserts) {
                for (unsigned seed : {21u, 22u, 23u}) {
                    SCOPED_TRACE(std::string(automatic ? "automatic index, " : "no automatic index, ") + c.trigger);
                    SCOPED_TRACE(insert + ", seed " + std::to_string(seed));
                    MakeTables(seed);
                    ASSERT_EQ(ExecSqlite(automatic ? "PRAGMA automatic_index = ON" : "PRAGMA automatic_index = OFF"),
                              SQLITE_OK);
                    ExecBoth("CREATE TABLE lg (id INTEGER PRIMARY KEY, n INTEGER)");
                    ASSERT_EQ(ExecOurs(c.trigger), 0u) << MessageOf(c.trigger);
                    std::string const peerTrigger = c.peerTrigger ? c.peerTrigger : c.trigger;
                    if (!peerTrigger.empty()) {
                        ASSERT_EQ(ExecSqlite(peerTrigger), SQLITE_OK) << sqlite3_errmsg(peer);
                    }
                    EXPECT_EQ(ExecOurs(insert), 0u) << MessageOf(insert);
                    ASSERT_EQ(ExecSqlite(insert), SQLITE_OK) << sqlite3_errmsg(peer);
                    if (c.peerAfter) {
                        ASSERT_EQ(ExecSqlite(c.peerAfter), SQLITE_OK) << sqlite3_errmsg(peer);
                    }
                    EXPECT_EQ(DiffEveryTable(), "");
                    Reopen();
                    EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
                    for (char const* table : {"lg", "d", "s", "m"}) {
                        ExecOurs(std::string("DROP TABLE IF EXISTS ") + table);
                        ExecSqlite(std::string("DROP TABLE IF EXISTS ") + table);
                    }
                }
            }
        }
    }
}

// Keys of texts at and past the lengths where a text's form changes (5,
// 250, 260 and 4,100 characters), and of integers, kept from run to run
// of one prepared statement: a TRUNCATE of the kept side's table, records
// of the same ids added again after it, a text rewritten in place at the
// same length and at another, a transaction that rewrites one rolled
// back: each run sees the table as it is then.
// A text of n characters `c` and the tag's digits.
std::string LongText(char c, std::size_t n, int tag) { return "'" + std::string(n, c) + std::to_string(tag) + "'"; }

// Keys of texts at and past the lengths where a text's form changes (5,
// 250, 260 and 4,100 characters), and of integers, kept from run to run
// of one prepared statement: a TRUNCATE of the kept side's table, records
// of the same ids added again after it, a text rewritten in place at the
// same length and at another, a transaction that rewrites one rolled
// back: each run sees the table as it is then, and again after a reopen.
TEST_F(JoinKeysKeptTest, KeptKeysOfLongTextsSeeATruncationAndTheTextsRewritten) {
    std::vector<std::size_t> const lengths = {5, 250, 260, 4100};
    // Four records of each length into `table`, keys from k0 on.
    auto fill = [&](char const* table, int k0) {
        std::string v;
        for (std::size_t n : lengths)
            for (int i = 1; i <= 4; ++i)
                v += (v.empty() ? "(" : ", (") + std::to_string(n * 10 + i) + ", " + std::to_string(i + k0) + ", " +
                     LongText('a', n, i % (3 + k0)) + ")";
        ExecBoth(std::string("INSERT INTO ") + table + " VALUES " + v);
    };
    ExecBoth("CREATE TABLE ld (id INTEGER PRIMARY KEY, g INTEGER, t TEXT)");
    ExecBoth("CREATE TABLE ls (id INTEGER PRIMARY KEY, k INTEGER, t TEXT)");
    ExecBoth("CREATE TABLE lm (id INTEGER PRIMARY KEY, k INTEGER, t TEXT)");
    ExecBoth("INSERT INTO ld VALUES (1, 0, '1'), (2, 1, '2'), (3, NULL, '3')");
    fill("ls", 0);
    auto truncate = [](std::string const& then) {
        PreparedStep step;
        step.changes = {{"TRUNCATE TABLE lm", "DELETE FROM lm"}};
        if (!then.empty()) step.changes.emplace_back(then, "");
        return step;
    };
    std::vector<PreparedStep> const steps = {
        {},
        {},
        After({"UPDATE lm SET k = k + 1 WHERE id % 2 = 0"}),
        {},
        truncate(""),
        After({"INSERT INTO lm VALUES (51, 1, " + LongText('a', 5, 1) + "), (52, 3, " + LongText('a', 5, 2) + ")"}),
        {},
        truncate("INSERT INTO lm VALUES (51, 2, " + LongText('a', 5, 2) + "), (52, 2, " + LongText('a', 5, 3) + ")"),
        {},
        After({"DELETE FROM lm", "INSERT INTO lm VALUES (2501, 1, " + LongText('a', 250, 1) + "), (41001, 2, " +
                                     LongText('a', 4100, 2) + ")"}),
        {},
        After({"UPDATE lm SET t = " + LongText('a', 250, 2) + " WHERE id = 2501"}),
        {},
        After({"UPDATE lm SET t = " + LongText('a', 4100, 1) + " WHERE id = 41001"}),
        {},
        After({"BEGIN TRANSACTION", "UPDATE lm SET t = " + LongText('a', 4100, 2) + ", k = 7 WHERE id = 41001"}),
        {},
        After({"ROLLBACK"}),
        {},
    };
    std::vector<std::string> const queries = {
        "SELECT d.id, (SELECT COUNT(*) FROM ls AS s JOIN lm AS m ON m.k = s.k + d.g) FROM ld AS d",
        "SELECT d.id, (SELECT COUNT(*) FROM ls AS s JOIN lm AS m ON m.t = s.t || d.t) FROM ld AS d",
        "SELECT d.id, (SELECT COUNT(*) FROM ls AS s JOIN lm AS m ON m.t = substr(s.t, 1, length(s.t) - 1) || d.t) "
        "FROM ld AS d",
        "SELECT d.id FROM ld AS d WHERE EXISTS (SELECT 1 FROM ls AS s JOIN lm AS m ON m.k = s.k + d.g AND m.t = s.t)",
    };
    std::uint64_t const used = JoinKeysKept::get_KeysUsedAgain();
    for (std::string const& text : queries) {
        SCOPED_TRACE(text);
        ExecBoth("DELETE FROM lm");
        fill("lm", 1);
        EXPECT_EQ(DiffersAsPreparedRuns(text, steps, Compare::kMultiset), "");
        Reopen();
        EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kMultiset), "") << "after reopening";
    }
    // The runs between the writes took the keys already read.
    EXPECT_GT(JoinKeysKept::get_KeysUsedAgain(), used);
}

}  // namespace
}  // namespace orx::zsql::test
