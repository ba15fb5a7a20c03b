// UPDATE with a correlated scalar subquery on its right-hand side, against
// SQLite: each target record takes the one value its source records give
// (NULL when none does), in one table and across two, with a WHERE on the
// UPDATE; the affected count and every table compared after each change.
// A source that gives a target record two values is refused (0x21000) and
// changes nothing, where SQLite takes the first. The form whose value is a
// field of another table found by a key reads that table once per run;
// seeded random updates of that form against SQLite.
#include <gtest/gtest.h>

#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class CorrelatedUpdate : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        LoadJoinTables();
    }
};

TEST_F(CorrelatedUpdate, AnswersAsSqlite) {
    char const* const changes[] = {
        "UPDATE a SET v = (SELECT b.w FROM b WHERE b.id = a.id)",
        "UPDATE c SET z = (SELECT a.v FROM a WHERE a.id = c.bk)",
        "UPDATE a SET k = (SELECT MAX(b.w) FROM b WHERE b.ak = a.id)",
        "UPDATE b SET w = (SELECT c.z FROM c WHERE c.id = b.id) WHERE b.id > 2",
        "UPDATE a SET s = (SELECT x.s FROM a AS x WHERE x.id = a.id + 1)",
        "UPDATE c SET z = (SELECT e.x FROM e WHERE e.id = c.id)",
        // By a key of the other table: NULL keys on both sides, NULL values,
        // texts, the equality either way round, an unqualified source field,
        // the key itself set by the same statement, a WHERE on the UPDATE.
        "UPDATE b SET w = (SELECT a.v FROM a WHERE a.id = b.ak)",
        "UPDATE b SET w = (SELECT a.k FROM a WHERE b.ak = a.id)",
        "UPDATE c SET z = (SELECT v FROM a WHERE id = c.bk)",
        "UPDATE b SET ak = b.ak + 1, w = (SELECT a.v FROM a WHERE a.id = b.ak)",
        "UPDATE b SET w = (SELECT a.id FROM a WHERE a.k = b.w) WHERE b.id < 5",
        "UPDATE c SET bk = (SELECT b.ak FROM b WHERE b.id = c.bk), z = (SELECT a.v FROM a WHERE a.id = c.z)",
        "UPDATE a SET s = (SELECT c.z FROM c WHERE c.id = a.k)",
    };
    for (char const* change : changes) {
        EXPECT_EQ(DiffersAsChange(change), "") << change;
        EXPECT_EQ(TablesDiffer(), "") << change;
    }
    Reopen();
    EXPECT_EQ(TablesDiffer(), "");
}

TEST_F(CorrelatedUpdate, TwoValuesForOneRecordAreRefusedAndChangeNothing) {
    EXPECT_EQ(ExecOurs("UPDATE a SET v = (SELECT b.w FROM b WHERE b.ak = a.id)"), 0x21000u);
    EXPECT_EQ(TablesDiffer(), "");
    // Only a record that meets two: keys the target never names may repeat.
    EXPECT_EQ(ExecOurs("UPDATE a SET v = (SELECT b.w FROM b WHERE b.ak = a.id) WHERE a.id = 4"), 0x21000u);
    EXPECT_EQ(TablesDiffer(), "");
    EXPECT_EQ(DiffersAsChange("UPDATE c SET z = (SELECT b.w FROM b WHERE b.ak = c.id) WHERE c.id > 1 AND c.id <> 4"), "");
    EXPECT_EQ(TablesDiffer(), "");
}

// A held UPDATE reads the source as it is at each run.
TEST_F(CorrelatedUpdate, ASecondRunReadsTheSourceAsItIsThen) {
    smart_ptr<I_SqlStatement> update =
        db->CreateStatement(String("UPDATE a SET v = (SELECT e.x FROM e WHERE e.id = a.id)"));
    update->SqlExecute();
    ASSERT_EQ(ExecSqlite("UPDATE a SET v = (SELECT e.x FROM e WHERE e.id = a.id)"), 0);
    EXPECT_EQ(TablesDiffer(), "");
    ASSERT_EQ(ExecOurs("INSERT INTO e VALUES (3, 77)"), 0u);
    ASSERT_EQ(ExecSqlite("INSERT INTO e VALUES (3, 77)"), 0);
    update->SqlExecute();
    ASSERT_EQ(ExecSqlite("UPDATE a SET v = (SELECT e.x FROM e WHERE e.id = a.id)"), 0);
    EXPECT_EQ(TablesDiffer(), "");
    Reopen();
    EXPECT_EQ(TablesDiffer(), "");
}

// A source that the target's foreign keys change as the statement runs
// (a cascade, a SET NULL): each record reads it as the records before it
// left it, as SQLite, which writes them one by one.
TEST_F(CorrelatedUpdate, ASourceTheRulesChangeIsReadAsTheRecordsBeforeLeftIt) {
    for (char const* text : {"CREATE TABLE kp (id INTEGER PRIMARY KEY, a INTEGER UNIQUE, b INTEGER)",
                             "CREATE TABLE kc (id INTEGER PRIMARY KEY, pk INTEGER, "
                             "FOREIGN KEY (pk) REFERENCES kp (a) ON UPDATE CASCADE)",
                             "CREATE TABLE kn (id INTEGER PRIMARY KEY, pk INTEGER, "
                             "FOREIGN KEY (pk) REFERENCES kp (a) ON UPDATE SET NULL)",
                             "INSERT INTO kp (id, a, b) VALUES (1, 1, NULL), (2, 2, NULL), (3, 3, NULL)",
                             "INSERT INTO kc (id, pk) VALUES (1, 3), (2, 1), (3, 2)",
                             "INSERT INTO kn (id, pk) VALUES (1, 2), (2, 1), (3, 3)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), 0) << text;
    }
    auto differ = [&] {
        std::string diff;
        for (char const* t : {"kp", "kc", "kn"})
            diff += DiffersAsText(std::string("SELECT * FROM ") + t, nullptr, Compare::kMultiset);
        return diff;
    };
    for (char const* change : {"UPDATE kp SET a = a + 10, b = (SELECT kc.pk FROM kc WHERE kc.id = kp.id)",
                               "UPDATE kp SET a = a - 10, b = (SELECT kn.pk FROM kn WHERE kn.id = kp.id)",
                               "UPDATE kp SET b = (SELECT kc.pk FROM kc WHERE kc.id = kp.id), a = a + 1"}) {
        SCOPED_TRACE(change);
        EXPECT_EQ(DiffersAsChange(change), "");
        EXPECT_EQ(differ(), "");
    }
    Reopen();
    EXPECT_EQ(differ(), "");
}

// Seeded random UPDATEs whose value is a field of another table found by a
// key (unique there, NULL and unmatched keys on both sides), with and
// without a WHERE, beside a second value of another form; the tables
// compared after each, a reopen between rounds.
TEST_F(CorrelatedUpdate, RandomKeyedUpdatesAnswerAsSqlite) {
    for (int round = 0; round < 8; ++round) {
        DropLoaded();
        SeededPicks g(4000u + static_cast<unsigned>(round));
        auto small = [&](int span) { return g.Chance(20) ? Cell::Null() : Cell::Int(g.Pick(span)); };
        TableSpec t{"t", {{"id", kTypeLong, 0, true, "INTEGER"}, {"a", kTypeLong, 0, false, "INTEGER"},
                          {"f", kTypeLong, 0, false, "INTEGER"}, {"s", kTypeVarChar, 8, false, "TEXT"}},
                    {}};
        TableSpec src{"src", {{"b", kTypeLong, 0, g.Chance(50), "INTEGER"}, {"x", kTypeLong, 0, false, "INTEGER"},
                              {"y", kTypeVarChar, 8, false, "TEXT"}},
                      {}};
        int const rows = 1 + g.Pick(30);
        for (int i = 1; i <= rows; ++i)
            t.rows.push_back({Cell::Int(i), small(12), small(50), g.Chance(20) ? Cell::Null() : Cell::Text("t")});
        std::vector<int> keys;
        for (int k = 0; k < 12; ++k)
            if (g.Chance(60)) keys.push_back(k);
        for (int k : keys)
            src.rows.push_back({Cell::Int(k), small(100), g.Chance(25) ? Cell::Null() : Cell::Text(std::to_string(k))});
        if (g.Chance(50)) src.rows.push_back({Cell::Null(), small(100), Cell::Text("n")});
        Load(t);
        Load(src);
        Reopen();
        for (int n = 0; n < 15; ++n) {
            static char const* const values[] = {"(SELECT src.x FROM src WHERE src.b = t.a)",
                                                 "(SELECT src.x FROM src WHERE t.id = src.b)",
                                                 "(SELECT x FROM src WHERE b = t.f)"};
            std::string change = "UPDATE t SET f = " + std::string(values[g.Pick(3)]);
            if (g.Chance(40)) change += ", s = (SELECT src.y FROM src WHERE src.b = t.id)";
            if (g.Chance(30)) change += ", a = t.a + 1";
            if (g.Chance(40)) change += " WHERE t.id > " + std::to_string(g.Pick(rows));
            SCOPED_TRACE(change);
            EXPECT_EQ(DiffersAsChange(change), "");
            EXPECT_EQ(TablesDiffer(), "");
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test
