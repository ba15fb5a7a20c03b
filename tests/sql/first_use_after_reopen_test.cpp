// Tables first used after a reopen, against SQLite: seeded schemas of plain
// tables, tables with a foreign key to an earlier one, a view and a
// trigger, made by SQL on both sides and filled; then, after each reopen,
// statements whose first touch of a table is a query, a join, a data
// change (through a trigger or a foreign key too), a rename, an index, a
// drop or a new table under a taken name. Each statement is taken or
// refused by both, and every table then holds the same rows on both sides.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "database/database_imp.h"
#include "database/i_database.h"
#include "sql_differential.h"

namespace orx::zsql::test {
namespace {

class FirstUseAfterReopen : public SqlDifferential {
protected:
    int Pick(int n) { return static_cast<int>(mRandom() % static_cast<unsigned>(n)); }

    // Ours and SQLite's text of one statement: both take it or both refuse it.
    std::string Both(std::string const& ours, std::string const& peer) {
        std::uint32_t code = ExecOurs(ours);
        int result = ExecSqlite(peer);
        if ((code == 0) != (result == SQLITE_OK))
            return ours + ": ours " + std::to_string(code) + ", SQLite " + std::to_string(result);
        return "";
    }
    std::string Both(std::string const& text) { return Both(text, text); }

    std::mt19937 mRandom;
};

TEST_F(FirstUseAfterReopen, EveryKindOfFirstUseAnswersAsSqlite) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        mRandom.seed(seed * 104729u);
        std::string const s = std::to_string(seed);
        // p0..p5 plain (p0 fills a log table by a trigger, p1 is read by a
        // view, p5 is named by nothing); c0..c2 each with a foreign key to
        // one of p2..p4.
        std::vector<std::string> plain, child;
        for (int i = 0; i < 6; ++i) plain.push_back("p" + std::to_string(i) + "_" + s);
        for (int i = 0; i < 3; ++i) child.push_back("c" + std::to_string(i) + "_" + s);
        std::string const log = "log_" + s, view = "v_" + s, trigger = "tr_" + s;
        for (std::string const& t : plain) {
            ASSERT_EQ(Both("CREATE TABLE " + t + " (id INTEGER NOT NULL UNIQUE, a INTEGER, b VARCHAR(20))"), "");
        }
        std::vector<std::string> parentOf;
        for (std::string const& t : child) {
            std::string const parent = plain[static_cast<std::size_t>(2 + Pick(3))];
            parentOf.push_back(parent);
            char const* rule = Pick(2) ? "CASCADE" : "SET NULL";
            ASSERT_EQ(Both("CREATE TABLE " + t + " (id INTEGER NOT NULL UNIQUE, pid INTEGER REFERENCES " + parent +
                           " (id) ON DELETE " + rule + ", c INTEGER)"),
                      "");
        }
        ASSERT_EQ(Both("CREATE TABLE " + log + " (what VARCHAR(10), n INTEGER)"), "");
        ASSERT_EQ(Both("CREATE VIEW " + view + " AS SELECT id, a FROM " + plain[1] + " WHERE a > 3"), "");
        ASSERT_EQ(Both("CREATE TRIGGER " + trigger + " AFTER INSERT ON " + plain[0] +
                       " FOR EACH ROW BEGIN INSERT INTO " + log + " VALUES ('ins', NEW.id); END"),
                  "");
        for (std::string const& t : plain)
            for (int id = 1; id <= 6; ++id)
                ASSERT_EQ(Both("INSERT INTO " + t + " VALUES (" + std::to_string(id) + ", " + std::to_string(Pick(9)) +
                               ", 'b" + std::to_string(Pick(5)) + "')"),
                          "");
        for (std::string const& t : child)
            for (int id = 1; id <= 5; ++id)
                ASSERT_EQ(Both("INSERT INTO " + t + " VALUES (" + std::to_string(id) + ", " +
                               std::to_string(1 + Pick(6)) + ", " + std::to_string(Pick(9)) + ")"),
                          "");
        int renamed = 0;
        std::set<std::string> indexed;
        for (int round = 0; round < 4; ++round) {
            Reopen();
            // The tables no key, view or trigger names wait for their first use.
            auto* imp = dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
            ASSERT_NE(imp, nullptr);
            EXPECT_FALSE(imp->get_DeferredTableIDs().empty());
            for (int step = 0; step < 6; ++step) {
                std::string const& t = plain[static_cast<std::size_t>(Pick(static_cast<int>(plain.size())))];
                std::string const& c = child[static_cast<std::size_t>(Pick(static_cast<int>(child.size())))];
                std::string answer;
                switch (Pick(10)) {
                    case 0:
                        answer = DiffersAsText("SELECT id, a, b FROM " + t + " WHERE a >= 2", nullptr, Compare::kMultiset);
                        break;
                    case 1:
                        answer = DiffersAsText("SELECT x.id, y.c FROM " + t + " x JOIN " + c + " y ON y.pid = x.id",
                                               nullptr, Compare::kMultiset);
                        break;
                    case 2:
                        answer = DiffersAsText("SELECT id, a FROM " + view, nullptr, Compare::kMultiset);
                        break;
                    case 3:
                        answer = Both("INSERT INTO " + plain[0] + " VALUES (" + std::to_string(10 + Pick(20)) + ", 1, 'x')");
                        break;
                    case 4:
                        answer = Both("INSERT INTO " + c + " VALUES (" + std::to_string(10 + Pick(20)) + ", " +
                                      std::to_string(1 + Pick(9)) + ", 0)");
                        break;
                    case 5:
                        answer = Both("DELETE FROM " + t + " WHERE id = " + std::to_string(1 + Pick(6)));
                        break;
                    case 6:
                        answer = Both("UPDATE " + t + " SET a = a + 1 WHERE id < " + std::to_string(1 + Pick(6)));
                        break;
                    case 7:
                        answer = Both("CREATE TABLE " + t + " (z INTEGER)");
                        break;
                    case 8: {
                        // A plain table no foreign key, view or trigger names.
                        std::string& leaf = plain[5];
                        std::string const to = "r" + std::to_string(++renamed) + "_" + s;
                        answer = Both("ALTER TABLE " + leaf + " RENAME AS " + to, "ALTER TABLE " + leaf + " RENAME TO " + to);
                        if (indexed.count(leaf)) indexed.insert(to);
                        leaf = to;
                        break;
                    }
                    default:
                        // A field keeps one index: each table's b gets one.
                        if (!indexed.insert(t).second) continue;
                        answer = Both("CREATE INDEX i" + std::to_string(round) + "_" + std::to_string(step) + "_" + s +
                                      " ON " + t + " (b)");
                        break;
                }
                EXPECT_EQ(answer, "");
                EXPECT_EQ(DiffEveryTable(), "");
            }
        }
        // A table dropped as its first use after a reopen (the leaf no key,
        // view or trigger names).
        Reopen();
        EXPECT_EQ(Both("DROP TABLE " + plain[5]), "") << "first use: drop";
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "");
        EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_None));
        if (HasFailure()) break;
    }
}

// The index names of a table not read yet are taken all the same: a new
// index may not take one, before or after the table's first use.
TEST_F(FirstUseAfterReopen, AnIndexOfATableNotReadYetKeepsItsName) {
    ASSERT_EQ(ExecOurs("CREATE TABLE da (x INTEGER, y INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE INDEX dix ON da (x, y)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE INDEX dsx ON da (x)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TABLE db2 (x INTEGER, y INTEGER)"), 0u);
    for (char const* text : {"CREATE INDEX dix ON db2 (x, y)", "CREATE INDEX dix ON db2 (y, x)"}) {
        SCOPED_TRACE(text);
        Reopen();
        EXPECT_NE(ExecOurs(text), 0u);
        EXPECT_EQ(ExecOurs("SELECT x FROM da"), 0u);
        EXPECT_NE(ExecOurs(text), 0u);
    }
}

// So are the names of its one-column indexes, UNIQUE or not: CREATE INDEX
// under one of them is refused on another table, as SQLite refuses it,
// before the table is used and after.
TEST_F(FirstUseAfterReopen, AOneColumnIndexOfATableNotReadYetKeepsItsName) {
    ASSERT_EQ(Both("CREATE TABLE oa (x INTEGER, y INTEGER, z INTEGER)"), "");
    ASSERT_EQ(Both("CREATE INDEX oix ON oa (x)"), "");
    ASSERT_EQ(Both("CREATE UNIQUE INDEX oux ON oa (y)"), "");
    ASSERT_EQ(Both("CREATE TABLE ob (x INTEGER, y INTEGER)"), "");
    for (char const* text : {"CREATE INDEX oix ON ob (x)", "CREATE UNIQUE INDEX oix ON ob (y)",
                             "CREATE INDEX oux ON ob (x)", "CREATE INDEX oux ON ob (x, y)"}) {
        SCOPED_TRACE(text);
        Reopen();
        EXPECT_EQ(Both(text), "");
        EXPECT_EQ(ExecOurs("SELECT x FROM oa"), 0u);
        EXPECT_EQ(Both(text), "");
    }
    // A free name is still taken, and is then taken for good.
    EXPECT_EQ(Both("CREATE INDEX obx ON ob (x)"), "");
    Reopen();
    EXPECT_EQ(Both("CREATE INDEX obx ON oa (z)"), "");
    EXPECT_EQ(ExecOurs("CREATE INDEX ozx ON oa (z)"), 0u);
}

}  // namespace
}  // namespace orx::zsql::test
