// Data changes our engine refuses where SQLite has no peer statement: a
// column named twice, an array item past the array or of a field that is
// none, or in an upsert or MERGE, a view as the
// target of an upsert, a TRUNCATE or a MERGE (also when the view has
// INSTEAD OF triggers), an upsert's VALUES(c) inside an expression, each
// with its code and nothing
// changed; and OVERRIDING USER VALUE / OVERRIDING SYSTEM VALUE, which make
// the statement they qualify; the MERGE that writes the sum such an upsert
// cannot, beside SQLite's upsert. Every table is read again after a reopen.
#include <string>
#include <vector>

#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class DataChangeRefusals : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        for (char const* text : {
                 "CREATE TABLE u (id INTEGER, a INTEGER, arr INT ARRAY[3])",
                 "INSERT INTO u (id, a) VALUES (1, 1), (2, 2)",
                 "CREATE TABLE w (id INTEGER UNIQUE, a INTEGER DEFAULT 7)",
                 "INSERT INTO w VALUES (1, 10)",
                 "CREATE VIEW v AS SELECT id, a FROM u",
                 "CREATE VIEW bare AS SELECT id, a FROM u",
                 "CREATE TRIGGER vi INSTEAD OF INSERT ON v FOR EACH ROW BEGIN INSERT INTO u (id, a) VALUES (NEW.id, NEW.a); END",
                 "CREATE TRIGGER vu INSTEAD OF UPDATE ON v FOR EACH ROW BEGIN UPDATE u SET a = NEW.a WHERE id = OLD.id; END",
                 "CREATE TRIGGER vd INSTEAD OF DELETE ON v FOR EACH ROW BEGIN DELETE FROM u WHERE id = OLD.id; END",
                 "CREATE TABLE t (id INTEGER IDENTITY, a INTEGER)",
                 "INSERT INTO t (a) VALUES (1)",
             })
            ASSERT_EQ(ExecOurs(text), 0u) << text;
    }

    std::string State() {
        std::string s;
        for (char const* query : {"SELECT id, a, arr FROM u ORDER BY id", "SELECT id, a FROM w ORDER BY id",
                                  "SELECT RecID, id, a FROM t ORDER BY RecID"}) {
            for (Row const& row : RunOursText(query)) s += Show(row) + " ";
            s += "| ";
        }
        return s;
    }
};

struct RefusalCase {
    char const* text;
    std::uint32_t code;
};

TEST_F(DataChangeRefusals, EachIsRefusedWithItsCodeAndChangesNothing) {
    RefusalCase const cases[] = {
        // a column named twice
        {"INSERT INTO u (a, a) VALUES (1, 2)", 0x57502},
        {"INSERT INTO u (id, a, id) SELECT id, a, id FROM u", 0x57502},
        {"UPDATE u SET a = 1, a = 2", 0x57502},
        {"UPDATE u SET a = 1, id = 3, a = 2 WHERE id = 1", 0x57502},
        {"MERGE INTO w USING u ON w.id = u.id WHEN MATCHED THEN UPDATE SET a = 1, a = 2", 0x57502},
        // an array element as the target of an assignment
        {"UPDATE u SET arr[4] = 5", 0x62510},
        {"UPDATE u SET arr[0] = 5", 0x62510},
        {"UPDATE u SET arr[a + 2] = 5", 0x62510},
        {"UPDATE u SET a[1] = 5", 0x8050A},
        {"INSERT INTO u (id, a) VALUES (1, 1) ON DUPLICATE KEY UPDATE arr[1] = 5", 0xA000},
        {"MERGE INTO w USING u ON w.id = u.id WHEN MATCHED THEN UPDATE SET a[1] = 5", 0xA000},
        // a view where only a table will do, with or without INSTEAD OF triggers
        {"INSERT INTO v VALUES (3, 3) ON DUPLICATE KEY UPDATE a = 1", 0xA000},
        {"INSERT INTO bare VALUES (3, 3) ON DUPLICATE KEY UPDATE a = 1", 0xA000},
        {"TRUNCATE TABLE v", 0xA000},
        {"TRUNCATE bare", 0xA000},
        {"MERGE INTO v USING w ON w.id = v.id WHEN MATCHED THEN UPDATE SET a = w.a", 0xA000},
        {"MERGE INTO v USING w ON w.id = v.id WHEN MATCHED THEN DELETE", 0xA000},
        {"MERGE INTO bare USING w ON w.id = bare.id WHEN MATCHED THEN DELETE", 0xA000},
        // VALUES(c) stands only as an assignment's whole value, not inside
        // an expression (SQLite's excluded.c may): a syntax error
        {"INSERT INTO w VALUES (1, 5) ON DUPLICATE KEY UPDATE a = a + VALUES(a)", 0x71000},
        {"INSERT INTO w VALUES (1, 5) ON DUPLICATE KEY UPDATE a = COALESCE(VALUES(a), 0)", 0x71000},
        {"INSERT INTO w VALUES (1, 5), (2, 6) ON DUPLICATE KEY UPDATE a = VALUE(a) * 2", 0x71000},
        // an identity column takes the RecID
        {"INSERT INTO t (id, a) VALUES (50, 2)", 0x80504},
        {"UPDATE t SET id = 5", 0x80504},
    };
    std::string const before = State();
    for (RefusalCase const& c : cases) EXPECT_EQ(ExecOurs(c.text), c.code) << c.text;
    EXPECT_EQ(State(), before);
    Reopen();
    EXPECT_EQ(State(), before) << "after reopening";
}

// UPDATE … SET arr[i] = v sets one item of an array field, the index and
// the value read from the record as it was; an array that is NULL takes
// the item among zeros. What it wrote is read back after a reopen.
TEST_F(DataChangeRefusals, AnUpdateSetsOneItemOfAnArray) {
    ASSERT_EQ(ExecOurs("UPDATE u SET arr = ARRAY[1, 2, 3] WHERE id = 1"), 0u);
    struct {
        char const* text;
        char const* state;
    } const steps[] = {
        {"UPDATE u SET arr[2] = 20 WHERE id = 1", "(1, 1, '{1,20,3}') (2, 2, NULL) "},
        {"UPDATE u SET arr[a + 1] = a * 100, a = a + 1", "(1, 2, '{1,100,3}') (2, 3, '{0,0,200}') "},
        {"UPDATE u SET arr[1] = arr[3] + 1 WHERE id = 2", "(1, 2, '{1,100,3}') (2, 3, '{201,0,200}') "},
    };
    for (auto const& step : steps) {
        EXPECT_EQ(ExecOurs(step.text), 0u) << step.text;
        std::string rows;
        for (Row const& row : RunOursText("SELECT id, a, arr FROM u ORDER BY id")) rows += Show(row) + " ";
        EXPECT_EQ(rows, step.state) << step.text;
    }
    std::string const before = State();
    Reopen();
    EXPECT_EQ(State(), before);
}

// OVERRIDING USER VALUE and OVERRIDING SYSTEM VALUE change nothing of the
// statement: an identity column gets the RecID whatever the row gives it,
// and naming it in the column list is refused as it is without the clause.
TEST_F(DataChangeRefusals, OverridingMakesTheStatementItQualifies) {
    struct Pair {
        char const* plain;
        char const* overriding;
        std::uint32_t code;
    } const pairs[] = {
        {"INSERT INTO t VALUES (80, 5)", "INSERT INTO t OVERRIDING USER VALUE VALUES (80, 5)", 0},
        {"INSERT INTO t VALUES (90, 6)", "INSERT INTO t OVERRIDING SYSTEM VALUE VALUES (90, 6)", 0},
        {"INSERT INTO t (a) SELECT a FROM u", "INSERT INTO t (a) OVERRIDING SYSTEM VALUE SELECT a FROM u", 0},
        {"INSERT INTO t (id, a) VALUES (60, 3)", "INSERT INTO t (id, a) OVERRIDING USER VALUE VALUES (60, 3)", 0x80504},
        {"INSERT INTO t (id, a) VALUES (70, 4)", "INSERT INTO t (id, a) OVERRIDING SYSTEM VALUE VALUES (70, 4)", 0x80504},
    };
    std::string const query = "SELECT RecID, id, a FROM t ORDER BY RecID";
    for (Pair const& p : pairs) {
        SCOPED_TRACE(p.overriding);
        EXPECT_EQ(ExecOurs(p.plain), p.code);
        Rows const plain = RunOursText(query);
        ASSERT_EQ(ExecOurs("DELETE FROM t WHERE RecID > 1"), 0u);
        ASSERT_EQ(ExecOurs("COMPACT TABLE t"), 0u);
        EXPECT_EQ(ExecOurs(p.overriding), p.code);
        EXPECT_EQ(DiffRows(RunOursText(query), plain, Compare::kOrdered), "");
        ASSERT_EQ(ExecOurs("DELETE FROM t WHERE RecID > 1"), 0u);
    }
    EXPECT_EQ(Show(RunOursText(query).at(0)), "(1, 1, 1)");
}

// Where an upsert's sum of the old and the inserted value is wanted (the
// form refused above), a MERGE from a table of the rows writes it: the
// clashing row takes the sum, the new one goes in. SQLite's
// `ON CONFLICT (id) DO UPDATE SET a = a + excluded.a` gives the same.
TEST_F(DataChangeRefusals, TheSumAnUpsertCannotWriteIsAMergesUpdate) {
    for (char const* text : {"CREATE TABLE s (id INTEGER, a INTEGER)", "INSERT INTO s VALUES (1, 5), (2, 6)",
                             "CREATE TABLE w2 (id INTEGER UNIQUE, a INTEGER)", "INSERT INTO w2 VALUES (1, 10)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    std::string const merge = "MERGE INTO w2 USING s ON w2.id = s.id WHEN MATCHED THEN UPDATE SET a = w2.a + s.a "
                              "WHEN NOT MATCHED THEN INSERT (id, a) VALUES (s.id, s.a)";
    EXPECT_EQ(ExecOurs(merge), 0u) << MessageOf(merge);
    ASSERT_EQ(ExecSqlite("INSERT INTO w2 SELECT id, a FROM s WHERE true ON CONFLICT (id) DO UPDATE SET a = a + excluded.a"),
              SQLITE_OK);
    for (bool const reopened : {false, true}) {
        if (reopened) Reopen();
        EXPECT_EQ(DiffRows(RunOursText("SELECT id, a FROM w2 ORDER BY id"), RunSqlite("SELECT id, a FROM w2 ORDER BY id"),
                           Compare::kOrdered),
                  "");
    }
}

}  // namespace
}  // namespace orx::zsql::test
