// Joins in SQL against SQLite: INNER, LEFT, RIGHT, FULL and CROSS joins
// with ON, USING and NATURAL, FROM lists, self-joins, joins over a link on
// values, an ObjectPtr field and a binary link (a junction table on
// SQLite's side), conditions in ON and in WHERE on either side, over
// tables with NULL keys, duplicate keys, rows unmatched on both sides and
// an empty table; each case prepared once and run twice; then the forms
// refused, with their codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "kernel/logs/field_statistics.h"
#include "planner/joins/join_row_judge.h"
#include "planner/plan/node_explain_imp.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"
#include "sql/sql_environment.h"
#include "sql/sql_parser.h"
#include "sql/sql_parser_pool.h"
#include "storage/tables/join_name_probes.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/string_stream.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {

// The value our statements take bound for the cell (the harness's).
smart_ptr<I_Value> OurBinding(Cell const& c);

namespace {

class QueryJoin : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        LoadJoinTables();
    }
    // A statement both engines take.
    void Both(std::string const& statement) {
        ASSERT_EQ(ExecOurs(statement), 0u) << statement;
        ASSERT_EQ(ExecSqlite(statement), SQLITE_OK) << statement;
    }
    // Five tables of which four have k and s, qb neither: NULL keys, ''
    // keys, repeats and keys one side alone has.
    void LoadNameTables() {
        Both("CREATE TABLE qa (id INTEGER, k INTEGER, x INTEGER, s VARCHAR(4))");
        Both("CREATE TABLE qb (id INTEGER, x INTEGER, y INTEGER)");
        Both("CREATE TABLE qc (id INTEGER, k INTEGER, z INTEGER, s VARCHAR(4))");
        Both("CREATE TABLE qd (id INTEGER, k INTEGER, x INTEGER, s VARCHAR(4))");
        Both("CREATE TABLE qe (id INTEGER, k INTEGER, w INTEGER, s VARCHAR(4))");
        Both("INSERT INTO qa VALUES (1, 1, 1, ''), (2, 2, 2, 'a'), (3, NULL, 3, NULL), (4, 4, 1, ''), (5, 2, 5, 'b')");
        Both("INSERT INTO qb VALUES (1, 1, 10), (2, 2, 20), (3, 5, 50), (4, NULL, 60)");
        Both("INSERT INTO qc VALUES (1, 1, 100, ''), (2, 2, 200, 'a'), (3, 3, 300, NULL), (4, NULL, 400, 'c'), "
             "(5, 6, 600, '')");
        Both("INSERT INTO qd VALUES (1, 1, 1, 'a'), (2, 3, 2, ''), (3, NULL, 5, NULL), (4, 6, 9, 'c')");
        Both("INSERT INTO qe VALUES (1, 2, 7, ''), (2, 5, 8, 'b'), (3, 3, 9, NULL)");
    }
    // Tables each keyed to the one before (ta <- tb.ak, tb <- tc.bk, tc <-
    // td.ck) with a value column of their own, NULLs among keys and values,
    // te a fifth, tz empty.
    void LoadChainTables() {
        for (char const* statement : {
                 "CREATE TABLE ta (id INTEGER, k INTEGER, v INTEGER)",
                 "CREATE TABLE tb (id INTEGER, ak INTEGER, w INTEGER)",
                 "CREATE TABLE tc (id INTEGER, bk INTEGER, z INTEGER)",
                 "CREATE TABLE td (id INTEGER, ck INTEGER, u INTEGER)",
                 "CREATE TABLE te (id INTEGER, x INTEGER)",
                 "CREATE TABLE tz (id INTEGER, bk INTEGER, z INTEGER)",
                 "INSERT INTO ta VALUES (1, 1, 5), (2, 2, NULL), (3, NULL, 7), (4, 2, 1), (5, 6, 3)",
                 "INSERT INTO tb VALUES (1, 1, 4), (2, 2, 9), (3, NULL, NULL), (4, 4, 6)",
                 "INSERT INTO tc VALUES (1, 1, 3), (2, 2, 14), (3, 3, NULL), (4, NULL, 8), (5, 1, 6)",
                 "INSERT INTO td VALUES (1, 1, 4), (2, 2, 6), (3, NULL, 0), (4, 3, NULL)",
                 "INSERT INTO te VALUES (1, 2), (2, NULL), (4, 5)",
             })
            Both(statement);
    }
    // Tables (id, k, s) of 40 rows each: k of 13 values with repeats and
    // NULLs, s a short text with NULLs, alike in every table.
    void LoadKeyTables(std::vector<char const*> const& names) {
        for (char const* name : names) {
            Both(std::string("CREATE TABLE ") + name + " (id INTEGER, k INTEGER, s VARCHAR(4))");
            for (int i = 1; i <= 40; ++i) {
                std::string const k = i % 9 == 0 ? "NULL" : std::to_string(i % 13);
                std::string const s =
                    i % 7 == 0 ? "NULL" : "'" + std::string(i % 3 ? "a" : "A") + std::to_string(i % 4) + "'";
                Both(std::string("INSERT INTO ") + name + " VALUES (" + std::to_string(i) + ", " + k + ", " + s + ")");
            }
        }
    }
    // t of 600 records over 40 of d's 60 (NULL a and dk among them), p of
    // 60 (x even, a NULL x among them), u keyed by t.id; with `nulls` NULL
    // in t.b, d.g and p.y too. Views nv (t's records with b < 7) and nj
    // (d LEFT JOIN t).
    // Tables of SMALLINT, BIGINT, DOUBLE and short text columns, NULLs
    // among each: table, rows, and the step its values take from row to row.
    struct NumberTable {
        char const* name;
        int rows;
        int step;
    };
    void LoadNumberTables(std::vector<NumberTable> const& tables) {
        for (NumberTable const& t : tables) {
            Both(std::string("CREATE TABLE ") + t.name + " (id INTEGER, a SMALLINT, b BIGINT, r DOUBLE, s VARCHAR(3))");
            if (t.rows == 0) continue;
            std::string text = std::string("INSERT INTO ") + t.name + " VALUES ";
            for (int i = 1; i <= t.rows; ++i) {
                int const j = i * t.step;
                std::string const a = j % 7 == 0 ? "NULL" : std::to_string(j % 50 - 25);
                std::string const b = j % 11 == 0 ? "NULL" : std::to_string(j * 1000003LL % 97 - 40);
                std::string const r = j % 5 == 0 ? "NULL" : std::to_string(j % 13) + ".25";
                std::string const s = j % 3 == 0 ? "NULL" : "'" + std::to_string(j % 4) + "'";
                text += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " + a + ", " + b + ", " + r + ", " + s + ")";
            }
            Both(text);
        }
    }

    void LoadNestedJoinTables(bool nulls) {
        Both("CREATE TABLE nt (id INTEGER, a INTEGER, dk INTEGER, b INTEGER)");
        Both("CREATE TABLE nd (id INTEGER PRIMARY KEY, g INTEGER)");
        Both("CREATE TABLE np (x INTEGER, y INTEGER)");
        Both("CREATE TABLE nu (k INTEGER, w INTEGER)");
        auto rows = [](int from, int to, auto&& row) {
            std::string values;
            for (int i = from; i <= to; ++i) values += (i > from ? ", " : "") + row(i);
            return values;
        };
        auto orNull = [](int i, int every, int value) {
            return every != 0 && i % every == 0 ? std::string("NULL") : std::to_string(value);
        };
        Both("INSERT INTO nt VALUES " + rows(1, 600, [&](int i) {
                 return "(" + std::to_string(i) + ", " + orNull(i, 37, i * 7 % 600) + ", " + orNull(i, 53, i % 40 + 1) +
                        ", " + orNull(i, nulls ? 41 : 0, i % 9) + ")";
             }));
        Both("INSERT INTO nd VALUES " + rows(1, 60, [&](int i) {
                 return "(" + std::to_string(i) + ", " + orNull(i, nulls ? 17 : 0, i % 7) + ")";
             }));
        Both("INSERT INTO np VALUES " + rows(0, 59, [&](int i) {
                 return "(" + orNull(i + 1, 29, 2 * i) + ", " + orNull(i, nulls ? 6 : 0, i % 5) + ")";
             }));
        Both("INSERT INTO nu VALUES " + rows(1, 300, [&](int i) {
                 return "(" + std::to_string(i * 2) + ", " + orNull(i, 11, i % 13) + ")";
             }));
        Both("CREATE VIEW nv AS SELECT id, a, dk FROM nt WHERE b < 7");
        Both("CREATE VIEW nj AS SELECT nd.id AS did, nt.a AS a FROM nd LEFT JOIN nt ON nt.dk = nd.id");
    }
    struct KeyedCase {
        std::string text;
        bool keyed;  // each step, and the join table, makes at most 400 rows
    };
    // Each text as SQLite answers it around a reopen; a keyed one's steps
    // each make at most 400 rows, as does its join table.
    void ExpectAsSqliteAndKeyed(std::vector<KeyedCase> const& cases);
    // Each text as SQLite answers it (as a multiset, ordered when it says
    // ORDER BY), before and after a close and open of both databases.
    void ExpectAsSqliteAroundAReopen(std::vector<std::string> const& texts) {
        std::vector<TextCase> cases;
        for (std::string const& text : texts) cases.push_back({text.c_str(), nullptr});
        ExpectAsSqliteAroundAReopen(cases);
    }
    struct Held {
        std::string text;
        unsigned long most;  // the most rows any step or the join may hold
    };
    // Each text as SQLite answers it around a reopen (the texts of `more`
    // too), each step of it and its join table holding at most its `most`
    // rows.
    void ExpectAsSqliteHoldingAtMost(std::vector<Held> const& cases, std::vector<std::string> more = {}) {
        for (Held const& c : cases) more.push_back(c.text);
        ExpectAsSqliteAroundAReopen(more);
        for (Held const& c : cases) {
            std::vector<unsigned long> const rows = JoinStepRows(Ours(), c.text);
            EXPECT_FALSE(rows.empty()) << c.text;
            for (unsigned long made : rows) EXPECT_LE(made, c.most) << c.text;
        }
    }
    // The same, SQLite's text given where it reads ours apart.
    void ExpectAsSqliteAroundAReopen(std::vector<TextCase> const& cases) {
        for (bool reopened : {false, true}) {
            for (TextCase const& c : cases) {
                std::string const text = c.ours;
                Compare const mode =
                    text.find("ORDER BY") != std::string::npos ? Compare::kOrdered : Compare::kMultiset;
                EXPECT_EQ(DiffersAsText(text, c.sqlite, mode), "") << text << (reopened ? " (reopened)" : "");
            }
            Reopen();
        }
    }
};

TEST_F(QueryJoin, AnswersAsSqlite) {
    std::vector<TextCase> const cases = {
        // ON with one equality, each type, unmatched rows and NULL keys on both sides.
        {"SELECT a.id, b.id FROM a JOIN b ON a.k = b.w", nullptr},
        {"SELECT a.id, b.id FROM a INNER JOIN b ON b.w = a.k", nullptr},
        {"SELECT a.id, b.id FROM a LEFT JOIN b ON a.k = b.w", nullptr},
        {"SELECT a.id, b.id FROM a LEFT OUTER JOIN b ON a.k = b.w", nullptr},
        {"SELECT a.id, b.id FROM a RIGHT JOIN b ON a.k = b.w", nullptr},
        {"SELECT a.id, b.id FROM a FULL JOIN b ON a.k = b.w", nullptr},
        {"SELECT a.id, b.id FROM a FULL OUTER JOIN b ON a.k = b.w AND b.w > 10", nullptr},
        {"SELECT a.id, c.id FROM a CROSS JOIN c", nullptr},
        {"SELECT a.id, e.id FROM a LEFT JOIN e ON a.id = e.x", nullptr},
        {"SELECT a.id, e.id FROM a JOIN e ON a.id = e.x", nullptr},
        {"SELECT e.id, a.id FROM e RIGHT JOIN a ON a.id = e.x", nullptr},
        {"SELECT e.id, a.id FROM e FULL JOIN a ON a.id = e.x", nullptr},
        // Conditions in ON on either side, and the same in WHERE.
        {"SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak AND b.w > 15", nullptr},
        {"SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak WHERE b.w > 15", nullptr},
        {"SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak AND a.v > 4", nullptr},
        {"SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak WHERE a.v > 4", nullptr},
        {"SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak WHERE b.id IS NULL", nullptr},
        {"SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak WHERE COALESCE(b.w, 0) = 0", nullptr},
        {"SELECT a.id, b.id FROM a JOIN b ON a.id = b.ak AND a.v > 4 AND b.w <> 20", nullptr},
        {"SELECT a.id, b.id FROM a JOIN b ON a.id = b.ak AND a.v < b.w", nullptr},
        {"SELECT a.id, b.id FROM a JOIN b ON a.v < b.w", nullptr},
        {"SELECT a.id, b.id FROM a RIGHT JOIN b ON a.id = b.ak AND b.w > 15", nullptr},
        {"SELECT a.id, b.id FROM a RIGHT JOIN b ON a.id = b.ak AND a.v > 4", nullptr},
        {"SELECT a.id, b.id FROM a FULL JOIN b ON a.id = b.ak AND a.v > 4 AND b.w > 15", nullptr},
        {"SELECT a.id, b.id FROM a FULL JOIN b ON a.id = b.ak WHERE a.v > 4 OR b.w IS NULL", nullptr},
        {"SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak AND 1 = 0", nullptr},
        // Two equalities of one pair: one link of two fields.
        {"SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak AND a.k = b.w", nullptr},
        // USING and NATURAL.
        {"SELECT a.id, e.x FROM a LEFT JOIN e USING (id)", nullptr},
        {"SELECT b.id, c.z FROM b JOIN c USING (id)", nullptr},
        {"SELECT a.s, e.x FROM a NATURAL LEFT JOIN e", nullptr},
        // USING of two columns holds for both (k = 20 alone pairs rows 2 and 4; v tells them apart).
        {"SELECT x.id, y.id FROM a AS x JOIN a AS y USING (k, v)", nullptr},
        {"SELECT x.id, y.id FROM a AS x LEFT JOIN a AS y USING (k, s)", nullptr},
        {"SELECT x.id, y.id FROM a AS x JOIN a AS y USING (s, k) WHERE x.id <> y.id", nullptr},
        // Three and four tables, and a FROM list.
        {"SELECT a.id, b.id, c.id FROM a JOIN b ON a.id = b.ak JOIN c ON b.id = c.bk", nullptr},
        {"SELECT a.id, b.id, c.id FROM a LEFT JOIN b ON a.id = b.ak LEFT JOIN c ON b.id = c.bk", nullptr},
        {"SELECT a.id, b.id, c.id FROM a LEFT JOIN b ON a.id = b.ak RIGHT JOIN c ON b.id = c.bk", nullptr},
        {"SELECT a.id, b.id, c.id FROM a FULL JOIN b ON a.id = b.ak FULL JOIN c ON b.id = c.bk AND c.z > 3", nullptr},
        {"SELECT a.id, b.id, c.id FROM a JOIN b ON a.id = b.ak RIGHT JOIN c ON a.id = c.bk", nullptr},
        {"SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak LEFT JOIN c ON b.id = c.bk "
         "LEFT JOIN e ON c.id = e.x",
         nullptr},
        {"SELECT a.id, b.id FROM a, b WHERE a.id = b.ak AND b.w > 10", nullptr},
        {"SELECT a.id, b.id, c.id FROM a, b, c WHERE b.id = c.bk AND a.id = b.ak AND a.v IS NOT NULL", nullptr},
        {"SELECT x.id, y.id FROM a AS x, a AS y WHERE x.k = y.k AND x.id < y.id", nullptr},
        // Self-joins.
        {"SELECT x.id, y.id FROM a AS x JOIN a AS y ON x.k = y.k", nullptr},
        {"SELECT x.id, y.id FROM a AS x LEFT JOIN a AS y ON x.v = y.id", nullptr},
        {"SELECT x.id, y.id FROM b AS x LEFT JOIN b AS y ON y.ak = x.id", nullptr},
        // Over links: the link on values, the ObjectPtr field, the binary link.
        {"SELECT a.id, b.id FROM a JOIN b ON ab", "SELECT a.id, b.id FROM a JOIN b ON a.id = b.ak"},
        {"SELECT a.id, b.id FROM a LEFT JOIN b ON ab", "SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak"},
        {"SELECT a.id, b.id FROM b JOIN a ON ab", "SELECT a.id, b.id FROM a JOIN b ON a.id = b.ak"},
        {"SELECT a.id, b.id FROM a JOIN b ON b.op = a.RecID", "SELECT a.id, b.id FROM a JOIN b ON b.op = a.rowid"},
        {"SELECT a.id, b.id FROM b LEFT JOIN a ON b.op = a.RecID",
         "SELECT a.id, b.id FROM b LEFT JOIN a ON b.op = a.rowid"},
        // An ObjectPtr against the record id of a table it does not point to: values, not its link.
        {"SELECT b.id, c.id FROM b JOIN c ON b.op = c.RecID", "SELECT b.id, c.id FROM b JOIN c ON b.op = c.rowid"},
        {"SELECT b.id, c.id FROM b LEFT JOIN c ON b.op = c.RecID",
         "SELECT b.id, c.id FROM b LEFT JOIN c ON b.op = c.rowid"},
        {"SELECT a.id, c.id FROM a JOIN c ON ac",
         "SELECT a.id, c.id FROM a JOIN ac ON ac.l = a.rowid JOIN c ON c.rowid = ac.r"},
        {"SELECT a.id, c.id FROM a LEFT JOIN c ON ac",
         "SELECT a.id, c.id FROM a LEFT JOIN (SELECT ac.l, c.id FROM ac JOIN c ON c.rowid = ac.r) AS c "
         "ON c.l = a.rowid"},
        {"SELECT a.id, c.id FROM a JOIN c", "SELECT a.id, c.id FROM a JOIN ac ON ac.l = a.rowid JOIN c ON c.rowid = ac.r"},
        {"SELECT a.id, c.id FROM c, a", "SELECT a.id, c.id FROM a JOIN ac ON ac.l = a.rowid JOIN c ON c.rowid = ac.r"},
        // The select list, stars, ORDER BY, DISTINCT and LIMIT over a join.
        {"SELECT a.v + b.w, a.s || 'q' FROM a JOIN b ON a.id = b.ak", nullptr},
        {"SELECT * FROM a JOIN e ON a.id = e.x", nullptr},
        {"SELECT * FROM b LEFT JOIN c ON b.id = c.bk", nullptr},
        {"SELECT x.*, y.id FROM a AS x JOIN a AS y ON x.k = y.k", nullptr},
        {"SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak ORDER BY b.w DESC, a.id, b.id", nullptr,
         Compare::kOrdered},
        {"SELECT y.id FROM a AS x JOIN a AS y ON x.k = y.k ORDER BY y.v, x.id, y.id", nullptr, Compare::kOrdered},
        {"SELECT DISTINCT a.s FROM a JOIN b ON a.id = b.ak", nullptr},
        {"SELECT a.id, b.id FROM a JOIN b ON a.id = b.ak ORDER BY a.id, b.id LIMIT 2 OFFSET 1", nullptr,
         Compare::kOrdered},
        // Aggregates and grouping over a join (NULLs of a missing side count as NULLs).
        {"SELECT COUNT(*), SUM(b.w) FROM a JOIN b ON a.id = b.ak", nullptr},
        {"SELECT a.id, COUNT(b.id), SUM(b.w), MAX(b.w) FROM a LEFT JOIN b ON a.id = b.ak GROUP BY a.id", nullptr},
        {"SELECT a.s, MAX(b.w) + 1 FROM a JOIN b ON a.id = b.ak GROUP BY a.s HAVING COUNT(*) > 1", nullptr},
        {"SELECT x.k, COUNT(*) FROM a AS x JOIN a AS y ON x.k = y.k GROUP BY x.k", nullptr},
        {"SELECT COUNT(c.id), MIN(a.v) FROM a FULL JOIN c ON a.id = c.bk", nullptr},
        // HAVING over a join names the GROUP BY values by their tables, shown or not; two keys of one
        // field name from two tables stay apart.
        {"SELECT a.s, COUNT(*) FROM a JOIN b ON a.id = b.ak GROUP BY a.s HAVING a.s IS NOT NULL AND SUM(b.w) > 10",
         nullptr},
        {"SELECT a.id, b.id, COUNT(*) FROM a LEFT JOIN b ON a.id = b.ak GROUP BY a.id, b.id", nullptr},
        {"SELECT a.id, b.id, COUNT(*) FROM a LEFT JOIN b ON a.id = b.ak GROUP BY a.id, b.id "
         "HAVING b.id IS NULL OR a.id > 3",
         nullptr},
        {"SELECT COUNT(*), MAX(a.v) FROM a JOIN b ON a.id = b.ak GROUP BY a.k, b.w HAVING b.w > 10 AND a.k IS NOT NULL",
         nullptr},
        {"SELECT COUNT(*) FROM a LEFT JOIN b ON a.id = b.ak GROUP BY b.id HAVING b.id > 2 OR b.id IS NULL", nullptr},
        {"SELECT x.k, COUNT(*) FROM a AS x JOIN a AS y ON x.k = y.k GROUP BY x.k HAVING x.k > 10", nullptr},
        {"SELECT y.id, COUNT(*) FROM a AS x JOIN a AS y ON x.k = y.k GROUP BY y.id, x.id HAVING x.id < y.id", nullptr},
        // A condition of an earlier table in a later step's ON, and an IN
        // list over the join's rows.
        {"SELECT x.id, y.id, z.id FROM a AS x JOIN a AS y ON x.k = y.k JOIN c AS z ON x.v = z.z AND x.k IN (10, 20)", nullptr},
        {"SELECT x.id, y.id, z.id FROM a AS x JOIN a AS y ON x.k = y.k JOIN c AS z ON x.k IN (10, 40)", nullptr},
        {"SELECT x.id, y.id FROM a AS x JOIN a AS y ON x.k = y.k WHERE x.k IN (10, 40) OR y.v > 1000", nullptr},
        {"SELECT x.id, y.id, z.id FROM a AS x JOIN a AS y ON x.k = y.k JOIN c AS z ON x.k = 10 OR x.k = 40", nullptr},
        {"SELECT x.id, y.id, z.id FROM a AS x JOIN a AS y ON x.k = y.k JOIN c AS z ON x.k = 10", nullptr},
        {"SELECT x.id, y.id, z.id FROM a AS x JOIN b AS y ON x.id = y.ak JOIN c AS z ON x.k IN (10, 40)", nullptr},
        {"SELECT x.id, y.id, z.id FROM a AS x JOIN b AS y ON x.id = y.ak JOIN c AS z ON y.w IN (10, 30)", nullptr},
        {"SELECT x.id, y.id, z.id FROM a AS x JOIN b AS y ON x.id = y.ak JOIN c AS z ON z.bk = y.id AND y.w NOT IN (10, 30)",
         nullptr},
        {"SELECT x.id, z.id FROM a AS x LEFT JOIN c AS z ON z.bk = x.id AND x.k IN (10, 20)", nullptr},
        {"SELECT x.id, y.id FROM a AS x JOIN b AS y ON x.id = y.ak WHERE x.k IN (10, 40) OR y.w IN (99)", nullptr},
        {"SELECT x.id, y.id, z.id FROM a AS x FULL JOIN a AS y ON x.k = y.k JOIN c AS z ON x.v = z.z AND x.k IN (10, 20)", nullptr},
        // A derived table as an operand.
        {"SELECT a.id, d.n FROM a JOIN (SELECT ak, w + 1 AS n FROM b WHERE w > 10) AS d ON d.ak = a.id", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// An integer column meets a real one only at its own value, not at the
// value the other type rounds it to (3.5 is no 3, 2^53 + 1 no 2^53, the
// real 2^63 no 2^63 - 1), by
// every join type, with and without an index on either side; the NULL side
// of an outer join sorts first, by a unique key column too.
TEST_F(QueryJoin, IntegersMeetRealsAtTheirOwnValueOnly) {
    long long const big = (1LL << 53) + 1;
    TableSpec ints{"i",
                   {{"id", kTypeLong, 0, true, "INTEGER", true, true, true},
                    {"k", kTypeLLong, 0, false, "INTEGER"},
                    {"ki", kTypeLLong, 0, true, "INTEGER"}},
                   {}};
    TableSpec reals{"r",
                    {{"id", kTypeLong, 0, true, "INTEGER", true, true, true},
                     {"x", kTypeDouble, 0, false, "REAL"},
                     {"xi", kTypeDouble, 0, true, "REAL"}}, {}};
    long long const keys[] = {3, big, 5, -7, 0, 9223372036854775807LL};
    for (long long id = 1; id <= 7; ++id) {
        Cell const k = id == 7 ? Cell::Null() : Cell::Int(keys[id - 1]);
        ints.rows.push_back(Row{Cell::Int(id), k, k});
    }
    double const values[] = {3.0, static_cast<double>(1LL << 53), 3.5, 5.0000001, -7.0, 3.0, 1e30, 9223372036854775808.0};
    for (long long id = 1; id <= 9; ++id) {
        Cell const x = id == 9 ? Cell::Null() : Cell::Real(values[id - 1]);
        reals.rows.push_back(Row{Cell::Int(id), x, x});
    }
    Load(ints);
    Load(reals);
    std::vector<std::string> texts;
    for (char const* join : {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"})
        for (char const* on : {"i.k = r.x", "r.x = i.k", "i.ki = r.xi", "i.k = r.xi", "i.ki = r.x"}) {
            texts.push_back(std::string("SELECT i.id, r.id FROM i ") + join + " r ON " + on + " ORDER BY r.id, i.id");
            texts.push_back(std::string("SELECT r.id, i.id FROM r ") + join + " i ON " + on + " ORDER BY i.id DESC, r.id");
        }
    std::vector<TextCase> cases;
    for (std::string const& text : texts) cases.push_back({text.c_str(), nullptr, Compare::kOrdered});
    ExpectTextsAnswerAsSqlite(cases);
    Reopen();
    ExpectTextsAnswerAsSqlite(cases);
}

// A join keyed by a value over a placeholder makes each pair by the value's
// key: an integer's key is the integer, so its pairs need no judging; a
// real's is its nearest double, which integers past 2^53 share, so the ON
// still judges the pairs (2^53 + 1 is no 2^53.0). One prepared statement
// bound in turn to an integer and a real, run as SQLite runs it, with a
// condition beside the key and without.
TEST_F(QueryJoin, AKeyedJoinJudgesThePairsWhoseKeysAreNotTheirValues) {
    long long const top = 1LL << 53;
    TableSpec big{"i", {{"id", kTypeLong, 0, true, "INTEGER"}, {"k", kTypeLLong, 0, false, "INTEGER"}}, {}};
    long long const keys[] = {top, top + 1, top + 2, top - 1, 3, 4};
    for (long long id = 1; id <= 7; ++id)
        big.rows.push_back(Row{Cell::Int(id), id == 7 ? Cell::Null() : Cell::Int(keys[id - 1])});
    TableSpec small{"j", {{"id", kTypeLong, 0, true, "INTEGER"}, {"v", kTypeLLong, 0, false, "INTEGER"}}, {}};
    for (long long id = 1; id <= 5; ++id) small.rows.push_back(Row{Cell::Int(id), id == 5 ? Cell::Null() : Cell::Int(id - 2)});
    Load(big);
    Load(small);
    Reopen();
    std::vector<Cell> const bound = {Cell::Int(top), Cell::Real(static_cast<double>(top)), Cell::Int(4),
                                     Cell::Real(static_cast<double>(top) + 2), Cell::Int(top + 1)};
    for (char const* text : {"SELECT i.id, j.id FROM i JOIN j ON i.k = j.v + ?",
                             "SELECT i.id, j.id FROM j JOIN i ON j.v + ? = i.k AND j.id < 4",
                             "SELECT i.id, j.id FROM i CROSS JOIN j WHERE i.k = j.v + ?"}) {
        smart_ptr<I_SqlStatement> statement = Ours()->CreateStatement(String(text));
        for (Cell const& value : bound) {
            SCOPED_TRACE(std::string(text) + " bound to " + Show(value));
            statement->Bind_value(0, OurBinding(value));
            smart_ptr<I_Cursor> cursor = statement->SqlSelect();
            ASSERT_TRUE(cursor);
            EXPECT_EQ(DiffRows(ReadCursor(*cursor), RunSqlite(text, {value}), Compare::kMultiset), "");
        }
        Ours()->RemoveStatement(*statement);
    }
}

// A step keyed by an integer equality of values over its tables, whose
// pairs the keys alone make: with outer steps after it that keep rows the
// step did not make, under a correlated subquery, and kept prepared over
// changes between its runs that add, move, set NULL and delete keys, as
// SQLite answers each run.
TEST_F(QueryJoin, AStepMetByExactKeysAnswersAsSqliteAroundOuterStepsAndChanges) {
    TableSpec m{"m", {{"id", kTypeLong, 0, true, "INTEGER"}, {"k", kTypeLLong, 0, false, "INTEGER"}}, {}};
    TableSpec n{"n", {{"id", kTypeLong, 0, true, "INTEGER"}, {"v", kTypeLLong, 0, false, "INTEGER"}}, {}};
    TableSpec o{"o", {{"id", kTypeLong, 0, true, "INTEGER"}, {"w", kTypeLLong, 0, false, "INTEGER"}}, {}};
    for (long long id = 1; id <= 9; ++id) {
        m.rows.push_back(Row{Cell::Int(id), id % 4 == 0 ? Cell::Null() : Cell::Int(id % 5)});
        n.rows.push_back(Row{Cell::Int(id), id % 3 == 0 ? Cell::Null() : Cell::Int(id % 4)});
        o.rows.push_back(Row{Cell::Int(id), id == 5 ? Cell::Null() : Cell::Int(id % 6)});
    }
    Load(m);
    Load(n);
    Load(o);
    Reopen();
    std::vector<PreparedStep> const steps = {
        {{}, {}},
        {{{"INSERT INTO n VALUES (20, 3)", ""}, {"UPDATE m SET k = NULL WHERE id = 2", ""}}, {}},
        {{{"UPDATE n SET v = v + 1 WHERE id % 2 = 1", ""}, {"DELETE FROM m WHERE id = 1", ""}}, {}},
        {{{"UPDATE n SET v = NULL", ""}}, {}},
        {{{"INSERT INTO n VALUES (21, 1)", ""}, {"INSERT INTO m VALUES (22, 2)", ""}}, {}},
    };
    for (char const* text : {
             "SELECT m.id, n.id FROM m JOIN n ON m.k = n.v + 1",
             "SELECT m.id, n.id FROM m JOIN n ON n.v * 2 = m.k AND n.id > 1",
             "SELECT m.id, n.id, o.id FROM m JOIN n ON m.k = n.v + 1 LEFT JOIN o ON o.w = n.id",
             "SELECT m.id, n.id, o.id FROM m JOIN n ON m.k = n.v + 1 RIGHT JOIN o ON o.w = m.k",
             "SELECT m.id, n.id, o.id FROM m JOIN n ON m.k = n.v - 1 FULL JOIN o ON o.w = n.v",
             "SELECT m.id, n.id FROM m CROSS JOIN n WHERE m.k = n.v + 1 AND m.id <> n.id",
             "SELECT m.id FROM m WHERE EXISTS (SELECT 1 FROM n JOIN o ON o.w = n.v + m.k)",
             "SELECT m.id, (SELECT COUNT(*) FROM n JOIN o ON o.w = n.v + m.k) FROM m",
         })
        EXPECT_EQ(DiffersAsPreparedRuns(text, steps, Compare::kMultiset), "") << text;
}

// A join in parentheses is the join itself, not a derived table: its
// tables keep their names for the rest of the query. On the left of a JOIN
// it reads as without the parentheses; on the right, joins of INNER and
// CROSS steps are taken.
TEST_F(QueryJoin, ParenthesisedJoinsAnswerAsSqlite) {
    std::vector<TextCase> const cases = {
        {"SELECT a.id, b.id FROM (a JOIN b ON a.id = b.ak)", nullptr},
        {"SELECT * FROM (a LEFT JOIN b ON a.id = b.ak)", nullptr},
        {"SELECT a.id, b.id, c.id FROM (a JOIN b ON a.id = b.ak) JOIN c ON b.id = c.bk", nullptr},
        {"SELECT a.id, b.id, c.id FROM (a LEFT JOIN b ON a.id = b.ak) LEFT JOIN c ON b.id = c.bk", nullptr},
        {"SELECT a.id, b.id, c.id FROM (a LEFT JOIN b ON a.id = b.ak) RIGHT JOIN c ON b.id = c.bk", nullptr},
        {"SELECT a.id, b.id, c.id FROM (a FULL JOIN b ON a.id = b.ak) FULL JOIN c ON b.id = c.bk AND c.z > 3",
         nullptr},
        {"SELECT a.id, b.id, c.id, e.id FROM ((a JOIN b ON a.id = b.ak) LEFT JOIN c ON b.id = c.bk) "
         "LEFT JOIN e ON c.id = e.x",
         nullptr},
        {"SELECT x.id, y.id, b.id FROM (a AS x JOIN a AS y ON x.k = y.k) JOIN b ON b.ak = y.id", nullptr},
        {"SELECT a.id, b.id FROM (a JOIN b ON ab)", "SELECT a.id, b.id FROM a JOIN b ON a.id = b.ak"},
        // A link outside a join on the right, of every type on either level.
        {"SELECT a.id, b.id, c.id FROM a LEFT JOIN (b JOIN c ON b.id = c.bk) ON ab",
         "SELECT a.id, b.id, c.id FROM a LEFT JOIN (b JOIN c ON b.id = c.bk) ON a.id = b.ak"},
        {"SELECT a.id, b.id, c.id FROM a JOIN (b LEFT JOIN c ON b.id = c.bk) ON ab",
         "SELECT a.id, b.id, c.id FROM a JOIN (b LEFT JOIN c ON b.id = c.bk) ON a.id = b.ak"},
        {"SELECT a.id, b.id, c.id FROM a RIGHT JOIN (c LEFT JOIN b ON b.id = c.bk) ON ab",
         "SELECT a.id, b.id, c.id FROM a RIGHT JOIN (c LEFT JOIN b ON b.id = c.bk) ON a.id = b.ak"},
        {"SELECT a.id, b.id, c.id FROM a FULL JOIN (b FULL JOIN c ON b.id = c.bk) ON ab",
         "SELECT a.id, b.id, c.id FROM a FULL JOIN (b FULL JOIN c ON b.id = c.bk) ON a.id = b.ak"},
        {"SELECT a.id, b.id, c.id FROM a LEFT JOIN (b LEFT JOIN c ON b.id = c.bk) ON b_op",
         "SELECT a.id, b.id, c.id FROM a LEFT JOIN (b LEFT JOIN c ON b.id = c.bk) ON b.op = a.rowid"},
        {"SELECT * FROM a LEFT JOIN (b JOIN c ON b.id = c.bk) ON ab",
         "SELECT * FROM a LEFT JOIN (b JOIN c ON b.id = c.bk) ON a.id = b.ak"},
        {"SELECT a.id, b.id, c.id FROM a LEFT JOIN (c JOIN b ON b.id = c.bk) ON ab WHERE c.z > 3 OR a.v IS NULL",
         "SELECT a.id, b.id, c.id FROM a LEFT JOIN (c JOIN b ON b.id = c.bk) ON a.id = b.ak WHERE c.z > 3 OR a.v IS NULL"},
        {"SELECT a.id, b.id, c.id FROM (a JOIN b USING (id)) LEFT JOIN c ON c.bk = b.id", nullptr},
        {"SELECT a.id, b.id FROM (a JOIN b ON a.id = b.ak) WHERE b.w > 10 AND a.v IS NOT NULL", nullptr},
        {"SELECT a.s, COUNT(*) FROM (a JOIN b ON a.id = b.ak) LEFT JOIN c ON b.id = c.bk GROUP BY a.s", nullptr},
        {"SELECT a.id, b.id, c.id FROM (a JOIN b ON a.id = b.ak) JOIN c ON b.id = c.bk ORDER BY c.id, a.id, b.id "
         "LIMIT 3",
         nullptr, Compare::kOrdered},
        {"SELECT a.id, d.n FROM (a JOIN (SELECT ak, w + 1 AS n FROM b) AS d ON d.ak = a.id)", nullptr},
        {"SELECT n FROM (SELECT a.id AS n FROM (a JOIN b ON a.id = b.ak)) AS q", nullptr},
        {"SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM (b JOIN c ON b.id = c.bk) WHERE b.ak = a.id)", nullptr},
        // On the right of a JOIN.
        {"SELECT a.id, b.id, c.id FROM a JOIN (b JOIN c ON b.id = c.bk) ON a.id = b.ak", nullptr},
        {"SELECT a.id, b.id, c.id FROM a INNER JOIN (b CROSS JOIN c) ON a.id = b.ak AND c.bk = b.id", nullptr},
        {"SELECT a.id, b.id, c.id FROM a CROSS JOIN (b JOIN c ON b.id = c.bk) WHERE a.id = b.ak", nullptr},
        {"SELECT x.id, b.id, c.id, e.id FROM a AS x JOIN (b JOIN c ON b.id = c.bk JOIN e ON e.x = c.id) "
         "ON x.id = b.ak",
         nullptr},
        // Outer joins on either level, after one FROM item; SELECT * in the order written.
        {"SELECT a.id, b.id, c.id FROM a LEFT JOIN (b JOIN c ON b.id = c.bk) ON a.id = b.ak", nullptr},
        {"SELECT * FROM a LEFT JOIN (b JOIN c ON b.id = c.bk) ON a.id = b.ak", nullptr},
        {"SELECT a.id, b.id, c.id FROM a JOIN (b LEFT JOIN c ON b.id = c.bk) ON a.id = b.ak", nullptr},
        {"SELECT * FROM a RIGHT JOIN (b LEFT JOIN c ON b.id = c.bk) ON a.id = b.ak", nullptr},
        {"SELECT a.id, b.id, c.id FROM a FULL JOIN (b JOIN c ON b.id = c.bk) ON a.id = b.ak", nullptr},
        {"SELECT a.id, b.id, c.id FROM a LEFT JOIN (b FULL JOIN c ON b.id = c.bk) ON a.id = b.ak", nullptr},
        {"SELECT a.id, b.id, c.id FROM a RIGHT JOIN (b RIGHT JOIN c ON b.id = c.bk) ON a.id = b.ak", nullptr},
        {"SELECT a.id, b.id, c.id FROM a LEFT JOIN (b JOIN c ON b.id = c.bk) ON a.id = b.ak WHERE c.z IS NULL",
         nullptr},
        {"SELECT a.id, b.id, c.id FROM a LEFT JOIN (b JOIN c ON b.id = c.bk) ON c.id = a.id", nullptr},
        {"SELECT a.id, b.id, c.id FROM a JOIN (b JOIN c USING (id)) ON a.id = b.ak", nullptr},
        {"SELECT a.id, b.id, c.id, e.id FROM a LEFT JOIN (b LEFT JOIN (c JOIN e ON e.x = c.id) ON c.bk = b.id) "
         "ON a.id = b.ak",
         nullptr},
        {"SELECT * FROM a LEFT JOIN (b LEFT JOIN (c LEFT JOIN e ON e.x = c.id) ON c.bk = b.id) ON a.id = b.ak",
         nullptr},
        {"SELECT a.id, COUNT(c.id) FROM a LEFT JOIN (b JOIN c ON b.id = c.bk) ON a.id = b.ak GROUP BY a.id", nullptr},
        {"SELECT x.id, y.id, c.id FROM a AS x RIGHT JOIN (a AS y JOIN c ON c.bk = y.id) ON x.k = y.k", nullptr},
        {"SELECT a.id, b.id, c.id FROM a CROSS JOIN (b LEFT JOIN c ON b.id = c.bk)", nullptr},
        {"SELECT d.n, b.id, c.id FROM (SELECT a.id AS n FROM a) AS d LEFT JOIN (b JOIN c ON b.id = c.bk) "
         "ON d.n = b.ak",
         nullptr},
        {"SELECT a.id, b.id, c.id FROM a LEFT JOIN (b JOIN c ON b.id = c.bk) ON a.id = b.ak ORDER BY a.id, b.id, "
         "c.id LIMIT 4",
         nullptr, Compare::kOrdered},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// A column of a USING or NATURAL join is one column of the joined tables:
// named unqualified it reads the side that has a row (the left one of an
// inner or left join, the right one of a right join, the first with a row
// of a full join), in the select list, WHERE, aggregates, GROUP BY and
// ORDER BY, over every join kind and chains of joins. SELECT * still shows
// each table's copy (this system's reading of USING as ON l.c = r.c).
TEST_F(QueryJoin, UsingAndNaturalColumnsAreNamedUnqualified) {
    std::vector<TextCase> const cases = {
        {"SELECT id FROM a JOIN c USING (id)", nullptr},
        {"SELECT id, a.k, c.z FROM a INNER JOIN c USING (id) WHERE id > 1", nullptr},
        {"SELECT id, c.z FROM a LEFT JOIN c USING (id)", nullptr},
        {"SELECT id, a.k FROM c RIGHT JOIN a USING (id)", nullptr},
        {"SELECT id, a.k, b.w FROM a FULL JOIN b USING (id)", nullptr},
        {"SELECT id FROM b FULL JOIN a USING (id) WHERE id IS NOT NULL", nullptr},
        {"SELECT id + 1, COUNT(id) FROM a LEFT JOIN b USING (id) GROUP BY id", nullptr},
        {"SELECT COUNT(id), SUM(id), MAX(id) FROM a JOIN c USING (id)", nullptr},
        {"SELECT a.s FROM a JOIN c USING (id) ORDER BY id DESC", nullptr, Compare::kOrdered},
        {"SELECT id, x.v, y.v FROM a AS x JOIN a AS y USING (id, k)", nullptr},
        {"SELECT k FROM a AS x JOIN a AS y USING (k) WHERE k > 10", nullptr},
        {"SELECT id FROM a JOIN b USING (id) JOIN c USING (id)", nullptr},
        {"SELECT id FROM a LEFT JOIN b USING (id) LEFT JOIN c USING (id)", nullptr},
        {"SELECT id, c.z FROM a NATURAL JOIN c", nullptr},
        {"SELECT id FROM c NATURAL LEFT JOIN a WHERE id < 5", nullptr},
        {"SELECT id FROM a NATURAL LEFT JOIN e", nullptr},
        {"SELECT id, COUNT(*) FROM a NATURAL FULL JOIN c GROUP BY id", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
    // A name the join does not share stays one of two.
    EXPECT_EQ(TextFails("SELECT v FROM a AS x JOIN a AS y USING (id)"), 0x80501u);
    EXPECT_EQ(TextFails("SELECT id FROM a JOIN b USING (id) JOIN c ON c.bk = b.id"), 0x80501u);
}

// The column a full join shares, named unqualified in the select list, is
// that column (its value the first side's with a row) and takes its name,
// as SQLite names it: a derived table, a view and a WITH query over such a
// select list read it by that name, also joining by it again.
TEST_F(QueryJoin, AColumnAFullJoinSharesTakesItsName) {
    struct {
        char const* text;
        std::vector<std::string> names;
    } const named[] = {
        {"SELECT id, a.v, b.w FROM a FULL JOIN b USING (id)", {"id", "v", "w"}},
        {"SELECT ID FROM b NATURAL FULL JOIN a", {"id"}},
        {"SELECT DISTINCT id FROM a FULL JOIN c USING (id)", {"id"}},
    };
    for (auto const& n : named) {
        EXPECT_EQ(DiffersAsText(n.text, nullptr, Compare::kMultiset), "") << n.text;
        EXPECT_EQ(columns, n.names) << n.text;
    }
    ASSERT_EQ(ExecOurs("CREATE VIEW fj AS SELECT id, a.v, b.w FROM a FULL JOIN b USING (id)"), 0u);
    ASSERT_EQ(ExecSqlite("CREATE VIEW fj AS SELECT id, a.v, b.w FROM a FULL JOIN b USING (id)"), SQLITE_OK);
    ExpectAsSqliteAroundAReopen({
        "SELECT id, v FROM fj WHERE id > 2",
        "SELECT fj.id, c.z FROM fj JOIN c ON c.id = fj.id",
        "SELECT id, c.z FROM c JOIN fj USING (id)",
        "SELECT id, c.z FROM fj LEFT JOIN c USING (id)",
        "SELECT d.id, d.w FROM (SELECT id, b.w FROM a FULL JOIN b USING (id)) AS d WHERE d.id IS NOT NULL",
        "SELECT id, n FROM (SELECT id, COUNT(*) AS n FROM a FULL JOIN c USING (id) GROUP BY id) AS g",
        "WITH f AS (SELECT id, a.v FROM a FULL JOIN b USING (id)) SELECT id FROM f WHERE id < 4",
    });
}

// ORDER BY a column a USING or NATURAL join shares, unqualified, sorts by
// the value the name reads (the right side of a right join, the first side
// with a row of a full join), not by whichever side's column of that name
// the select list shows first; not shown, it is a hidden key, a value of
// two sides where the join is full.
TEST_F(QueryJoin, UsingAndNaturalColumnsOrderByTheSideTheJoinReads) {
    std::vector<TextCase> const cases = {
        {"SELECT a.id, b.id FROM b LEFT JOIN a USING (id) ORDER BY id", nullptr, Compare::kOrdered},
        {"SELECT a.id, b.id FROM a RIGHT JOIN b USING (id) ORDER BY id", nullptr, Compare::kOrdered},
        {"SELECT c.id, b.id FROM c NATURAL RIGHT JOIN b ORDER BY id DESC", nullptr, Compare::kOrdered},
        {"SELECT id, a.id, b.id FROM a FULL JOIN b USING (id) ORDER BY id DESC", nullptr, Compare::kOrdered},
        {"SELECT a.id, b.id, id FROM b FULL JOIN a USING (id) ORDER BY id", nullptr, Compare::kOrdered},
        {"SELECT b.w, a.v FROM a FULL JOIN b USING (id) ORDER BY id DESC", nullptr, Compare::kOrdered},
        {"SELECT b.w FROM b NATURAL FULL JOIN a ORDER BY id NULLS LAST LIMIT 4", nullptr, Compare::kOrdered},
        {"SELECT a.id AS x, b.w FROM a FULL JOIN b USING (id) ORDER BY id, x", nullptr, Compare::kOrdered},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// A later USING or NATURAL join compares the value the shared name reads,
// as the select list reads it: after a right join the right table's, so a
// row the right join kept without partner meets its partners further on
// (e is empty: e.id is NULL in every row); after a full join the first
// side's with a row, COALESCE(a.id, b.id), so a row of either side alone
// meets its partners by its own key.
TEST_F(QueryJoin, ALaterUsingComparesTheValueTheSharedNameReads) {
    ExpectAsSqliteAroundAReopen({
        "SELECT id, b.w, c.z FROM e RIGHT JOIN b USING (id) JOIN c USING (id)",
        "SELECT id, b.w, c.z FROM e RIGHT JOIN b USING (id) LEFT JOIN c USING (id)",
        "SELECT id, e.x, b.w, c.z FROM e RIGHT JOIN b USING (id) RIGHT JOIN c USING (id)",
        "SELECT id, a.v, c.z FROM e RIGHT JOIN a USING (id) JOIN b USING (id) JOIN c USING (id) WHERE id > 1",
        "SELECT id, COUNT(*) FROM e NATURAL RIGHT JOIN b JOIN c USING (id) GROUP BY id",
        "SELECT id, c.z FROM e RIGHT JOIN b USING (id) NATURAL JOIN c",
        "SELECT id, b.w, c.z FROM a JOIN e USING (id) RIGHT JOIN b USING (id) JOIN c USING (id)",
        "SELECT id, b.w FROM c RIGHT JOIN b USING (id) JOIN a USING (id) ORDER BY id DESC",
        "SELECT id, a.s, c.z FROM e RIGHT JOIN a USING (id) LEFT JOIN b USING (id) JOIN c USING (id) ORDER BY id",
        "SELECT id, a.v, b.w, c.z FROM a FULL JOIN b USING (id) JOIN c USING (id)",
        "SELECT id, c.z FROM a FULL JOIN b USING (id) LEFT JOIN c USING (id)",
        "SELECT id, b.w, c.z FROM e NATURAL FULL JOIN b NATURAL JOIN c",
        // A full join's other column, or one it does not share, joins as before.
        "SELECT a.id, b.id, c.z FROM a FULL JOIN b USING (id) JOIN c ON c.id = b.id",
        "SELECT a.id, x.id FROM a FULL JOIN b USING (id) JOIN a AS x USING (k)",
    });
}

// After a full join the shared key reads the first side with a row, and a
// later join of each kind compares it: rows of one side alone (either
// side), NULL keys on every side (which meet nothing), duplicate keys, three
// and four tables, chains of full joins, the name in SELECT, WHERE, GROUP BY
// and ORDER BY, NATURAL, parenthesised joins, and the same COALESCE written
// in ON (where a side with a row but a NULL key gives way to the next).
TEST_F(QueryJoin, ALaterJoinAfterAFullJoinMeetsTheKeyOfTheSideWithARow) {
    Both("CREATE TABLE fa (k INTEGER, x INTEGER, s VARCHAR(4))");
    Both("CREATE TABLE fb (k INTEGER, y INTEGER, s VARCHAR(4))");
    Both("CREATE TABLE fc (k INTEGER, z INTEGER, s VARCHAR(4))");
    Both("CREATE TABLE fd (k INTEGER, w INTEGER)");
    Both("INSERT INTO fa (k, x, s) VALUES (1, 10, ''), (2, 20, 'a'), (2, 21, ''), (NULL, 30, NULL), (5, 50, 'b'), "
         "(9, 90, NULL)");
    Both("INSERT INTO fb (k, y, s) VALUES (2, 200, ''), (3, 300, 'c'), (NULL, 310, ''), (6, 600, NULL), "
         "(6, 601, 'a'), (9, 900, 'd')");
    Both("INSERT INTO fc (k, z, s) VALUES (1, 1000, ''), (2, 2000, 'a'), (3, 3000, 'c'), (3, 3001, NULL), "
         "(6, 6000, 'd'), (7, 7000, ''), (NULL, 9000, 'e'), (5, 5000, 'b')");
    Both("INSERT INTO fd (k, w) VALUES (3, 30000), (5, 50000), (7, 70000), (8, 80000), (NULL, 99999), (2, 20000)");
    ExpectAsSqliteAroundAReopen({
        // Each kind of later join, USING and NATURAL.
        "SELECT k, fa.x, fb.y, fc.z FROM fa FULL JOIN fb USING (k) JOIN fc USING (k)",
        "SELECT k, fa.x, fb.y, fc.z FROM fa FULL JOIN fb USING (k) LEFT JOIN fc USING (k)",
        "SELECT k, fa.x, fb.y, fc.z FROM fa FULL JOIN fb USING (k) RIGHT JOIN fc USING (k)",
        "SELECT k, fa.x, fb.y, fc.z FROM fa FULL JOIN fb USING (k) FULL JOIN fc USING (k)",
        "SELECT k, fa.x, fb.y, fc.z FROM fa FULL OUTER JOIN fb USING (k) INNER JOIN fc USING (k)",
        "SELECT k, x, y, z FROM fa NATURAL FULL JOIN fb NATURAL JOIN fc",
        "SELECT k, x, y, z FROM fa NATURAL FULL JOIN fb NATURAL LEFT JOIN fc",
        "SELECT k, x, y, z FROM fa NATURAL FULL JOIN fb NATURAL RIGHT JOIN fc",
        "SELECT k, x, y, z FROM fa NATURAL FULL JOIN fb NATURAL FULL JOIN fc",
        "SELECT k, x, y, z FROM fa FULL JOIN fb USING (k, s) NATURAL JOIN fc",
        // A text key (the empty text is a key as any other), two keys.
        "SELECT s, fa.x, fb.y, fc.z FROM fa FULL JOIN fb USING (s) JOIN fc USING (s)",
        "SELECT s, fa.x, fb.y, fc.z FROM fa FULL JOIN fb USING (s) LEFT JOIN fc USING (s)",
        "SELECT s, fa.x, fb.y, fc.z FROM fa FULL JOIN fb USING (s) FULL JOIN fc USING (s)",
        "SELECT k, s, fa.x, fb.y, fc.z FROM fa FULL JOIN fb USING (k, s) JOIN fc USING (k, s)",
        "SELECT k, s, fa.x, fb.y, fc.z FROM fa FULL JOIN fb USING (s, k) RIGHT JOIN fc USING (k, s)",
        // Four tables: chains of full joins, a left join between, a right join before.
        "SELECT k, fa.x, fb.y, fc.z, fd.w FROM fa FULL JOIN fb USING (k) FULL JOIN fc USING (k) JOIN fd USING (k)",
        "SELECT k, fa.x, fb.y, fc.z, fd.w FROM fa FULL JOIN fb USING (k) FULL JOIN fc USING (k) "
        "FULL JOIN fd USING (k)",
        "SELECT k, fa.x, fb.y, fc.z, fd.w FROM fa FULL JOIN fb USING (k) LEFT JOIN fc USING (k) JOIN fd USING (k)",
        "SELECT k, fa.x, fb.y, fc.z, fd.w FROM fa FULL JOIN fb USING (k) JOIN fc USING (k) RIGHT JOIN fd USING (k)",
        "SELECT k, fa.x, fb.y, fc.z, fd.w FROM fa RIGHT JOIN fb USING (k) FULL JOIN fc USING (k) "
        "LEFT JOIN fd USING (k)",
        "SELECT k, fa.x, fb.y, fc.z, fd.w FROM fa JOIN fd USING (k) FULL JOIN fb USING (k) JOIN fc USING (k)",
        "SELECT k, x, y, z, w FROM fa NATURAL FULL JOIN fb NATURAL FULL JOIN fc NATURAL LEFT JOIN fd",
        // One table twice.
        "SELECT k, fa.x, f2.x, fc.z FROM fa FULL JOIN fa AS f2 USING (k) JOIN fc USING (k)",
        // The name in WHERE, GROUP BY and ORDER BY.
        "SELECT k, fc.z FROM fa FULL JOIN fb USING (k) JOIN fc USING (k) WHERE k > 2",
        "SELECT k, fa.x, fb.y FROM fa FULL JOIN fb USING (k) LEFT JOIN fc USING (k) WHERE k IS NULL",
        "SELECT k, COUNT(*), SUM(fc.z) FROM fa FULL JOIN fb USING (k) JOIN fc USING (k) GROUP BY k",
        "SELECT k, fa.x, fb.y, fc.z FROM fa FULL JOIN fb USING (k) FULL JOIN fc USING (k) "
        "ORDER BY k DESC, fa.x, fb.y, fc.z",
        "SELECT fa.x, fb.y, fc.z FROM fa FULL JOIN fb USING (k) RIGHT JOIN fc USING (k) ORDER BY k, fc.z, fa.x, fb.y",
        // Parenthesised joins before and after.
        "SELECT k, fa.x, fb.y, fc.z FROM fa FULL JOIN fb USING (k) JOIN (fc JOIN fd USING (k)) USING (k)",
        "SELECT k, fa.x, fb.y, fc.z FROM fa FULL JOIN fb USING (k) LEFT JOIN (fc LEFT JOIN fd USING (k)) USING (k)",
        "SELECT k, fa.x, fb.y, fc.z FROM fa FULL JOIN fb USING (k) FULL JOIN (fc JOIN fd USING (k)) USING (k)",
        "SELECT k, fa.x, fb.y, fc.z, fd.w FROM (fa FULL JOIN fb USING (k)) JOIN fc USING (k) JOIN fd USING (k)",
        // The same COALESCE written in ON, and a side with a row whose key is
        // NULL giving way to the next (fa's 30 pairs fb's 300, key 3).
        "SELECT fa.x, fb.y, fc.z FROM fa FULL JOIN fb ON fa.k = fb.k JOIN fc ON fc.k = COALESCE(fa.k, fb.k)",
        "SELECT fa.x, fb.y, fc.z FROM fa LEFT JOIN fb ON fb.y = fa.x * 10 JOIN fc ON COALESCE(fa.k, fb.k) = fc.k",
        "SELECT fa.x, fb.y, fc.z FROM fa LEFT JOIN fb ON fb.y = fa.x * 10 LEFT JOIN fc ON fc.k = COALESCE(fa.k, fb.k)",
        // A parenthesised join whose shared name reads its first table.
        "SELECT k, fa.x, fb.y, fd.w FROM fd JOIN (fa LEFT JOIN fb USING (k)) USING (k)",
        "SELECT k, fa.x, fb.y, fd.w FROM fd LEFT JOIN (fa JOIN fb USING (k)) USING (k)",
        // A parenthesised join after one table, joined from the other side:
        // the name reads fb, the side the right join keeps, though fa is written first.
        "SELECT k, fa.x, fb.y, fc.z, fd.w FROM fa RIGHT JOIN (fb JOIN fc USING (k)) USING (k) JOIN fd USING (k)",
        "SELECT k, fa.x, fb.y, fc.z, fd.w FROM fa RIGHT JOIN (fb JOIN fc USING (k)) USING (k) LEFT JOIN fd USING (k)",
        "SELECT k, fa.x, fb.y, fc.z, fd.w FROM fa FULL JOIN (fb JOIN fc USING (k)) USING (k) JOIN fd USING (k)",
        "SELECT k, fa.x, fb.y, fc.z, fd.w FROM fd JOIN (fa RIGHT JOIN (fb JOIN fc USING (k)) USING (k)) USING (k)",
        // The parenthesised full join on either side of one table, over a
        // number and a text ('' a key as any other), each kind outside.
        "SELECT k, fa.x, fb.y, fd.w FROM (fa FULL JOIN fb USING (k)) JOIN fd USING (k)",
        "SELECT k, fa.x, fb.y, fd.w FROM fd JOIN (fa FULL JOIN fb USING (k)) USING (k)",
        "SELECT k, fa.x, fb.y, fd.w FROM fd RIGHT JOIN (fa FULL JOIN fb USING (k)) USING (k)",
        "SELECT s, fa.x, fb.y, fc.z FROM fc JOIN (fa FULL JOIN fb USING (s)) USING (s)",
        "SELECT s, fa.x, fb.y, fc.z FROM fc LEFT JOIN (fa FULL JOIN fb USING (s)) USING (s)",
        "SELECT s, fa.x, fb.y, fc.z FROM fc RIGHT JOIN (fa FULL JOIN fb USING (s)) USING (s)",
        "SELECT k, s, fa.x, fb.y, fc.z FROM fc FULL JOIN (fa FULL JOIN fb USING (k, s)) USING (k, s)",
        "SELECT s, fa.x, fb.y, fc.z, fd.w FROM fc RIGHT JOIN (fa FULL JOIN fb USING (s)) USING (s) "
        "LEFT JOIN fd ON fd.k = fb.k",
        "SELECT k, fa.x, fb.y, fd.w FROM (fa RIGHT JOIN fb USING (k)) RIGHT JOIN fd USING (k)",
        // A parenthesised join inside which a right join makes its right
        // table the one the name reads compares that table's column (fd's 3
        // meets fb's 3, where the first table's compared met no row).
        "SELECT k, fa.x, fb.y, fd.w FROM fd JOIN (fa RIGHT JOIN fb USING (k)) USING (k)",
        "SELECT k, fa.x, fb.y, fc.z, fd.w FROM fd FULL JOIN (fa RIGHT JOIN fb USING (k) JOIN fc USING (k)) USING (k)",
        // A parenthesised join inside which a full join shares the name,
        // joined USING or NATURAL over that name after one table: the value
        // compared is the first of its sides with a row, as the name reads
        // there.
        "SELECT k FROM fd JOIN (fa FULL JOIN fb USING (k)) USING (k)",
        "SELECT k FROM fd LEFT JOIN (fa NATURAL FULL JOIN fb) USING (k)",
        "SELECT fd.w FROM fd NATURAL JOIN (fa FULL JOIN fb USING (k))",
    });
    // After several items the key is of two tables of a group built on its
    // own, each met over its own link; over a text, '' a key as any other.
    ExpectAsSqliteAroundAReopen({
        "SELECT k, fa.x, fb.y, fc.z, fd.w FROM fc JOIN fd USING (k) JOIN (fa FULL JOIN fb USING (k)) USING (k)",
        "SELECT s, fa.x, fb.y, fc.z FROM fc JOIN fa AS f2 USING (s) LEFT JOIN (fa FULL JOIN fb USING (s)) USING (s)",
        "SELECT s, fa.x, fb.y, fc.z FROM fc LEFT JOIN fa AS f2 USING (s) FULL JOIN (fa FULL JOIN fb USING (s)) USING (s)",
    });
}

// A column of the side an outer join extends with NULL is NULL inside
// every expression over it as it is alone: columns that cannot hold NULL
// (a primary key, NOT NULL integers, reals, texts and booleans) and one
// that can, in arithmetic, functions, COALESCE, CASE, comparisons, in the
// select list, WHERE, ORDER BY and aggregates, for LEFT, RIGHT and FULL
// joins, with either side extended (and the inner join beside them).
TEST_F(QueryJoin, ANullExtendedColumnIsNullInsideExpressions) {
    for (char const* statement :
         {"CREATE TABLE jl (id INTEGER PRIMARY KEY, n INTEGER NOT NULL, d DOUBLE NOT NULL, s VARCHAR(8) NOT NULL, "
          "b BOOLEAN NOT NULL, m INTEGER)",
          "CREATE TABLE jr (id INTEGER PRIMARY KEY, n INTEGER NOT NULL, d DOUBLE NOT NULL, s VARCHAR(8) NOT NULL, "
          "b BOOLEAN NOT NULL, m INTEGER)",
          "INSERT INTO jl (id, n, d, s, b, m) VALUES (1, 10, 1.5, 'ab', TRUE, 4), (2, -3, -2.25, '', FALSE, NULL), "
          "(31, 0, 0.0, 'zz', TRUE, 0)",
          "INSERT INTO jr (id, n, d, s, b, m) VALUES (1, 7, 3.5, 'x', FALSE, 1), (5, 2, -1.0, 'yy', TRUE, NULL), "
          "(6, 0, 0.5, '', TRUE, 9)"}) {
        ASSERT_EQ(ExecOurs(statement), 0u) << statement;
        ASSERT_EQ(ExecSqlite(statement), SQLITE_OK) << statement;
    }
    // Each over the side named X.
    char const* const values[] = {
        "X.id * 2", "ABS(X.n)", "COALESCE(X.id + 1, 99)", "X.n - 1", "- X.n", "X.d * 2", "ABS(X.d)",
        "COALESCE(X.d, -9.5)", "UPPER(X.s)", "X.s || 'q'", "LENGTH(X.s)", "COALESCE(X.s, 'none')",
        "CASE WHEN X.n > 1 THEN 'big' ELSE 'small' END", "CASE X.b WHEN TRUE THEN 1 ELSE 0 END", "X.m + X.n",
        "COALESCE(X.m, X.n, -1)", "X.n > 0", "X.id IS NULL", "NULLIF(X.n, 0)", "X.n * X.d"};
    std::vector<std::string> texts;
    // The inner join too: a CASE under an aggregate reads the join's rows.
    for (char const* join : {" JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "})
        for (char const* side : {"jl", "jr"})
            for (std::string value : values) {
                for (std::size_t at = value.find('X'); at != std::string::npos; at = value.find('X'))
                    value.replace(at, 1, side);
                std::string const from = std::string(" FROM jl") + join + "jr ON jr.id = jl.id";
                texts.push_back("SELECT jl.id, jr.id, " + value + from);
                texts.push_back("SELECT jl.id, jr.id" + from + " WHERE (" + value + ") IS NULL");
                texts.push_back("SELECT jl.id, jr.id, " + value + from + " ORDER BY 3, 1, 2");
                // A condition is no argument of a function here.
                if (value.find(" > 0") == std::string::npos && value.find(" IS NULL") == std::string::npos)
                    texts.push_back("SELECT COUNT(" + value + "), MIN(" + value + "), MAX(" + value + ")" + from);
            }
    for (std::string const& text : texts) {
        Compare const mode = text.find(" ORDER BY ") != std::string::npos ? Compare::kOrdered : Compare::kMultiset;
        EXPECT_EQ(DiffersAsText(text, nullptr, mode), "") << text;
    }
    // SUM over integers and reals of the NULL side (nothing but NULLs where no row matched).
    ExpectTextsAnswerAsSqlite({
        {"SELECT SUM(jr.n * 2), SUM(jr.d + 1) FROM jl LEFT JOIN jr ON jr.id = jl.id", nullptr},
        {"SELECT jl.id, SUM(jr.n + 1) FROM jl LEFT JOIN jr ON jr.id = jl.id GROUP BY jl.id", nullptr},
        {"SELECT SUM(jl.n * 2) FROM jl RIGHT JOIN jr ON jr.id = jl.id WHERE jr.id > 1", nullptr},
    });
}

// The empty text is a key as any other text (and no NULL): joins on text
// equality meet it in VARCHAR, CHAR and TEXT columns, indexed or not, for
// every join kind and a FROM list; a foreign key on it restricts and
// cascades as on any key.
TEST_F(QueryJoin, TheEmptyTextIsAKeyAsAnyOther) {
    char const* const values = " (id, s) VALUES (1, ''), (2, 'a'), (3, NULL), (4, ''), (5, ' '), (6, 'ab')";
    char const* const forms[] = {
        "SELECT x.id, y.id FROM X x JOIN Y y ON y.s = x.s",
        "SELECT x.id, y.id FROM X x, Y y WHERE y.s = x.s",
        "SELECT x.id, y.id FROM X x LEFT JOIN Y y ON y.s = x.s",
        "SELECT x.id, y.id FROM X x RIGHT JOIN Y y ON y.s = x.s",
        "SELECT x.id, y.id FROM X x FULL JOIN Y y ON x.s = y.s",
        "SELECT x.id, y.id FROM X x JOIN Y y ON y.s = x.s AND y.id > 1",
        "SELECT x.id, COUNT(y.id) FROM X x LEFT JOIN Y y ON y.s = x.s GROUP BY x.id",
    };
    for (char const* type : {"VARCHAR(6)", "CHAR(6)", "TEXT"})
        for (bool indexed : {false, true}) {
            SCOPED_TRACE(std::string(type) + (indexed ? ", indexed" : ""));
            for (char const* table : {"tx", "ty"}) {
                Both(std::string("CREATE TABLE ") + table + " (id INTEGER, s " + type + ")");
                Both(std::string("INSERT INTO ") + table + values);
            }
            if (indexed) Both("CREATE INDEX ity ON ty (s)");
            for (std::string form : forms) {
                form.replace(form.find(" X "), 3, " tx ");
                form.replace(form.find(" Y "), 3, " ty ");
                EXPECT_EQ(DiffersAsText(form, nullptr, Compare::kMultiset), "") << form;
            }
            Both("DROP TABLE tx");
            Both("DROP TABLE ty");
        }
    // A parent whose key is the empty text.
    for (char const* rule : {"RESTRICT", "CASCADE", "SET NULL"}) {
        SCOPED_TRACE(rule);
        Both("CREATE TABLE kp (id INTEGER, k VARCHAR(5) UNIQUE, v INTEGER)");
        Both(std::string("CREATE TABLE kc (id INTEGER, pk VARCHAR(5) REFERENCES kp (k) ON UPDATE ") + rule +
             " ON DELETE " + rule + ")");
        Both("INSERT INTO kp (id, k, v) VALUES (1, '', 10), (2, 'a', 20)");
        Both("INSERT INTO kc (id, pk) VALUES (1, ''), (2, 'a'), (3, '')");
        for (char const* change : {"UPDATE kp SET v = 11 WHERE id = 1", "UPDATE kp SET k = 'b' WHERE id = 1",
                                   "DELETE FROM kp WHERE k = ''", "DELETE FROM kp WHERE id = 1"}) {
            EXPECT_EQ(DiffersAsChange(change), "") << change;
            EXPECT_EQ(DiffersAsText("SELECT * FROM kc", nullptr, Compare::kMultiset), "") << change;
            EXPECT_EQ(DiffersAsText("SELECT * FROM kp", nullptr, Compare::kMultiset), "") << change;
        }
        Both("DROP TABLE kc");
        Both("DROP TABLE kp");
    }
}

// Texts of a wide column meet a narrow column's texts only where they are
// equal whole: "Zebra" is not "Zeb", which a value of the narrow column
// would cut it to. Joins on one and on two text equalities (the latter a
// search of several pairs), every join kind, either side driving, the
// narrow column indexed or not.
TEST_F(QueryJoin, AWideTextMeetsANarrowColumnOnlyWhole) {
    char const* const forms[] = {
        "SELECT w.id, n.id FROM w JOIN n ON n.s = w.s",
        "SELECT w.id, n.id FROM n JOIN w ON w.s = n.s",
        "SELECT w.id, n.id FROM w LEFT JOIN n ON n.s = w.s",
        "SELECT w.id, n.id FROM w RIGHT JOIN n ON n.s = w.s",
        "SELECT w.id, n.id FROM w FULL JOIN n ON n.s = w.s",
        "SELECT w.id, n.id FROM w, n WHERE n.s = w.s",
        "SELECT w.id, n.id FROM w JOIN n ON n.s = w.s AND n.k = w.k",
        "SELECT w.id, n.id FROM n JOIN w ON w.k = n.k AND w.s = n.s",
        "SELECT w.id, n.id FROM w LEFT JOIN n ON n.s = w.s AND n.k = w.k",
    };
    char const* const indexes[] = {nullptr, "CREATE INDEX iwk ON w (k)", "CREATE INDEX ins ON n (s)"};
    for (int form = 0; form < 6; ++form) {
        char const* const index = indexes[form % 3];
        bool const notNull = form >= 3;
        SCOPED_TRACE(std::string(index ? index : "no index") + (notNull ? ", NOT NULL" : ""));
        std::string const text = notNull ? " NOT NULL" : "";
        Both("CREATE TABLE w (id INTEGER PRIMARY KEY, s VARCHAR(8)" + text + ", k VARCHAR(5))");
        Both("CREATE TABLE n (id INTEGER PRIMARY KEY, s VARCHAR(3)" + text + ", k VARCHAR(5))");
        Both("INSERT INTO w (id, s, k) VALUES (1, 'Zebra', 'ab'), (2, 'Zeb', 'ab'), (3, 'Z', 'a'), (4, 'Zebr', 'b'), "
             "(5, '', 'a')");
        if (!notNull) Both("INSERT INTO w (id, s, k) VALUES (6, NULL, 'ab')");
        // More rows than w, so that w drives the search of n as often.
        Both("INSERT INTO n (id, s, k) VALUES (12, 'Zeb', 'ab'), (13, 'Z', 'a'), (14, 'Zeb', 'b'), (15, '', 'a'), "
             "(16, 'Zeb', ''), (17, 'Ze', 'ab'), (18, 'a', 'b'), (19, 'Zeb', 'ab')");
        if (index) Both(index);
        for (char const* form : forms) EXPECT_EQ(DiffersAsText(form, nullptr, Compare::kMultiset), "") << form;
        Both("DROP TABLE w");
        Both("DROP TABLE n");
    }
}

// A condition over two tables whose one side is a CASE over the other
// table's columns is a condition over both: it waits for the join's rows
// (read on one table alone it took the other table's columns at that
// table's record numbers, wrong rows or a VarChar read past its records).
// The tables differ in size, texts and reals, NULL on either side; WHERE
// and ON, every join kind, the CASE on either side of the comparison.
TEST_F(QueryJoin, ACaseOverOneTableComparedWithAnotherWaitsForTheJoin) {
    std::string big = "INSERT INTO j0 (id, a) VALUES ";
    std::string small = "INSERT INTO j1 (id, c) VALUES ";
    char const* const reals[] = {"NULL", "1.0", "8.75", "9.5", "0.5"};
    char const* const texts[] = {"NULL", "'A'", "'C'", "''", "'Bz'", "'a longer text than the others'"};
    for (int i = 1; i <= 300; ++i) big += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " + reals[(i * 7) % 5] + ")";
    for (int i = 1; i <= 120; ++i) small += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " + texts[(i * 5) % 6] + ")";
    for (std::string const& statement : {std::string("CREATE TABLE j0 (id INTEGER, a DOUBLE)"),
                                          std::string("CREATE TABLE j1 (id INTEGER, c VARCHAR(40))"), big, small}) {
        ASSERT_EQ(ExecOurs(statement), 0u) << statement.substr(0, 60);
        ASSERT_EQ(ExecSqlite(statement), SQLITE_OK) << statement.substr(0, 60);
    }
    char const* const conditions[] = {
        "CASE WHEN j1.c < 'B' THEN 1.00 ELSE 8.75 END >= j0.a",
        "j0.a <= CASE WHEN j1.c < 'B' THEN 1.00 ELSE 8.75 END",
        "CASE j1.c WHEN 'A' THEN 9.5 WHEN '' THEN 0.5 END = j0.a",
        "CASE WHEN j0.a > 1 THEN 'C' ELSE 'A' END = j1.c",
        "CASE WHEN j1.id < 60 THEN j0.a ELSE 1.0 END > 0.75",
    };
    std::vector<std::string> texts2;
    for (char const* condition : conditions) {
        for (char const* join : {" JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "})
            texts2.push_back(std::string("SELECT j0.id, j1.id FROM j0") + join + "j1 ON j1.id = j0.id WHERE " +
                             condition);
        texts2.push_back(std::string("SELECT j0.id, j1.id FROM j1 JOIN j0 ON j1.id = j0.id + 1 WHERE ") + condition);
        texts2.push_back(std::string("SELECT COUNT(*) FROM j1 JOIN j0 ON j1.id < j0.id WHERE ") + condition);
        texts2.push_back(std::string("SELECT j1.c, COUNT(*) FROM j0 JOIN j1 ON j1.id = j0.id WHERE ") + condition +
                         " GROUP BY j1.c");
        texts2.push_back(std::string("SELECT j0.id, j1.id FROM j0 JOIN j1 ON j1.id = j0.id AND ") + condition);
    }
    for (std::string const& text : texts2) EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kMultiset), "") << text;
}

// The whole ON of an outer step judges the pairs it makes: a term on the
// preserved side (of this step or of an earlier one), a term that is no
// equality, an ON with no equality at all or a constant one; a preserved
// record no pair keeps comes back without partner. An inner step's rest
// filters its own rows where a later step preserves its right side. Each
// with expressions over the NULL columns an outer step adds.
TEST_F(QueryJoin, OuterStepsJudgeTheirWholeOn) {
    std::vector<std::string> const texts = {
        "SELECT a.id, b.id, c.id FROM a JOIN b ON a.id = b.ak LEFT JOIN c ON b.id = c.bk AND a.v > 1",
        "SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak AND a.v < b.w",
        "SELECT a.id, b.id FROM a LEFT JOIN b ON a.v < b.w",
        "SELECT a.id, b.id FROM a RIGHT JOIN b ON a.v < b.w",
        "SELECT a.id, b.id FROM a FULL JOIN b ON a.v * 2 < b.w",
        "SELECT a.id, b.id FROM a LEFT JOIN b ON b.w > a.k",
        "SELECT a.id, b.id, c.id FROM a JOIN b ON a.v < b.w RIGHT JOIN c ON b.id = c.bk",
        "SELECT a.id, b.id, c.id FROM a JOIN b ON a.id = b.ak AND a.v < b.w FULL JOIN c ON b.id = c.bk",
        "SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak AND b.w < 30",
        "SELECT a.id, b.id FROM a RIGHT JOIN b ON a.id = b.ak AND a.v > 4",
        "SELECT a.id, b.id FROM a RIGHT JOIN b ON a.id = b.ak AND b.w > 10 AND a.s = 'x'",
        "SELECT a.id, b.id FROM a FULL JOIN b ON a.id = b.ak AND a.v + b.w > 20",
        "SELECT a.id, b.id FROM a FULL JOIN b ON a.id = b.ak OR a.k = b.w",
        "SELECT a.id, b.id FROM a LEFT JOIN b ON 1 = 1",
        "SELECT a.id, b.id FROM a LEFT JOIN b ON 1 = 0",
        "SELECT a.id, b.id FROM a FULL JOIN b ON 1 = 0",
        "SELECT a.id, b.id FROM a RIGHT JOIN b ON a.v IS NULL",
        "SELECT a.id, b.id FROM a LEFT JOIN b ON b.w IS NULL",
        "SELECT a.id, b.id FROM a LEFT JOIN b ON a.v > 4",
        "SELECT a.id, b.id, c.id FROM a LEFT JOIN b ON a.id = b.ak LEFT JOIN c ON c.bk = b.id AND a.v > c.z",
        "SELECT a.id, b.id, c.id FROM a LEFT JOIN b ON a.id = b.ak LEFT JOIN c ON c.z < COALESCE(b.w, 4)",
        "SELECT a.id, b.id, c.id FROM a LEFT JOIN b ON a.id = b.ak RIGHT JOIN c ON c.bk = b.id AND a.v < 9",
        "SELECT a.id, b.id, c.id FROM a LEFT JOIN b ON a.id = b.ak FULL JOIN c ON c.bk = b.id AND c.z <> a.v",
        "SELECT a.id, b.id, c.id FROM a LEFT JOIN b ON a.id = b.ak AND b.w > 10 LEFT JOIN c ON c.bk = a.id + b.id",
        "SELECT a.id, b.id, c.id FROM a JOIN b ON a.id = b.ak LEFT JOIN c ON b.id = c.bk AND a.id = c.id",
        "SELECT a.id, b.id, c.id FROM a LEFT JOIN (b JOIN c ON b.id = c.bk) ON a.id = b.ak AND c.z > 3",
        "SELECT a.id, b.id, b.w + a.v FROM a LEFT JOIN b ON a.id = b.ak AND b.w + a.v > 14 WHERE a.id < 5",
        "SELECT a.id, COUNT(b.id), SUM(b.w) FROM a LEFT JOIN b ON a.v < b.w GROUP BY a.id",
        "SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak AND b.w IN (SELECT c.z * 5 FROM c)",
        "SELECT a.id, b.id, c.id FROM a LEFT JOIN b ON a.id = b.ak LEFT JOIN c ON c.bk = b.id AND c.z > a.v "
        "ORDER BY a.id, b.id, c.id",
    };
    ExpectAsSqliteAroundAReopen(texts);
    // A constant false ON before a FULL step: SQLite 3.40 loses the rows
    // that step preserves, so its side says false by a column.
    EXPECT_EQ(DiffersAsText("SELECT a.id, b.id, c.id FROM a LEFT JOIN b ON 1 = 0 FULL JOIN c ON b.id = c.bk",
                            "SELECT a.id, b.id, c.id FROM a LEFT JOIN b ON b.id < 0 FULL JOIN c ON b.id = c.bk",
                            Compare::kMultiset),
              "");
}

// A join in parentheses on the right of one table, joined to it by USING or
// NATURAL: the nested join's column is its first table's that has it (the
// nested steps being INNER or LEFT), as in SQLite; a NATURAL join with no
// column in common is every pair of rows, an outer one keeping its rows.
// SELECT * shows every column of each table here (see the dialect
// differences), so the cases name theirs.
TEST_F(QueryJoin, ParenthesisedJoinsOnTheRightTakeUsingAndNatural) {
    std::vector<std::string> const texts = {
        "SELECT a.id, b.id, c.id FROM a JOIN (b JOIN c ON b.id = c.bk) USING (id)",
        "SELECT a.id, b.id, c.id FROM a LEFT JOIN (b LEFT JOIN c ON b.id = c.bk) USING (id)",
        "SELECT a.id, b.id, c.id FROM a RIGHT JOIN (b LEFT JOIN c ON b.id = c.bk) USING (id)",
        "SELECT a.id, b.id, c.id FROM a FULL JOIN (b JOIN c ON b.id = c.bk) USING (id)",
        "SELECT a.id, a.v, c.z FROM a LEFT JOIN (c LEFT JOIN e ON e.x = c.z) USING (id)",
        "SELECT id, a.v, c.z FROM a LEFT JOIN (c LEFT JOIN e USING (id)) USING (id)",
        "SELECT a.id, c.id, e.id FROM a NATURAL JOIN (c LEFT JOIN e ON e.x = c.z)",
        "SELECT a.id, c.id, e.id FROM a NATURAL LEFT JOIN (c JOIN e ON e.x = c.z)",
        "SELECT a.id, b.id, c.id FROM a NATURAL JOIN (b JOIN c ON b.id = c.bk)",
        "SELECT a.id, e.id FROM a NATURAL LEFT JOIN e",
        "SELECT a.id, b.id, c.id, e.id FROM a LEFT JOIN (b JOIN (c LEFT JOIN e ON e.x = c.z) ON b.id = c.bk) "
        "USING (id)",
        "SELECT a.id, b.id, c.id FROM a LEFT JOIN (b JOIN c ON b.id = c.bk) USING (id) WHERE c.z IS NULL",
        "SELECT a.id, b.id, c.id, COALESCE(c.z, a.v) FROM a LEFT JOIN (b LEFT JOIN c ON b.id = c.bk AND c.z > 3) "
        "ON a.id = b.ak AND a.v < 6",
        "SELECT a.id, b.id, c.id FROM a RIGHT JOIN (b LEFT JOIN c ON b.id = c.bk) ON a.id = b.ak AND c.z IS NULL",
    };
    ExpectAsSqliteAroundAReopen(texts);
}

// A join in parentheses on the right, joined by USING or NATURAL over a name
// a RIGHT JOIN inside shares: the nested join's column is its right table's
// (the last one a chain of right joins inside made read; a row of that
// table alone meets its partners by its own key), after one item and after
// several, in groups inside groups, with later joins over the name and the
// name in WHERE, GROUP BY, ORDER BY and subqueries. Over a name a FULL JOIN
// inside shares, after one item, the nested join's value is the first of
// its sides with a row, as the name reads there, with chains and later
// joins of every kind; after several items (the key of two tables of a
// group) or beside a RIGHT step inside it stays refused, not answered from
// one of its tables.
TEST_F(QueryJoin, ParenthesisedJoinsOnTheRightReadTheNameAsTheirStepsShareIt) {
    Both("CREATE TABLE pa (id INTEGER, k INTEGER, v VARCHAR(4))");
    Both("CREATE TABLE pb (id INTEGER, k INTEGER, w VARCHAR(4))");
    Both("CREATE TABLE pc (id INTEGER, k INTEGER, z VARCHAR(4))");
    Both("CREATE TABLE pd (id INTEGER, k INTEGER, u VARCHAR(4))");
    Both("INSERT INTO pa VALUES (1, 1, 'a1'), (2, 2, 'a2'), (3, NULL, 'a3'), (4, 4, 'a4'), (5, 1, 'a5')");
    Both("INSERT INTO pb VALUES (1, 1, 'b1'), (2, 3, 'b3'), (3, NULL, 'bn'), (4, 5, 'b5'), (5, 3, 'b3x')");
    Both("INSERT INTO pc VALUES (1, 1, 'c1'), (2, 3, 'c3'), (3, 5, 'c5'), (4, NULL, 'cn'), (5, 2, 'c2'), "
         "(6, 6, 'c6')");
    Both("INSERT INTO pd VALUES (1, 3, 'd3'), (2, 6, 'd6'), (3, 4, 'd4'), (4, NULL, 'dn'), (5, 5, 'd5')");
    ExpectAsSqliteAroundAReopen({
        "SELECT k, v, w, z FROM pc JOIN (pa RIGHT JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z FROM pc LEFT JOIN (pa RIGHT JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z FROM pc RIGHT JOIN (pa RIGHT JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z FROM pc FULL JOIN (pa RIGHT JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z FROM pc NATURAL JOIN (pa NATURAL RIGHT JOIN pb)",
        "SELECT k, v, w, z, u FROM pc JOIN (pa RIGHT JOIN pb USING (k)) USING (k) JOIN pd USING (k)",
        "SELECT k, v, w, z, u FROM pc LEFT JOIN (pa RIGHT JOIN pb USING (k)) USING (k) LEFT JOIN pd USING (k)",
        "SELECT k, v, w, z, u FROM pc FULL JOIN (pa RIGHT JOIN pb USING (k)) USING (k) FULL JOIN pd USING (k)",
        "SELECT k, v, w, z, u FROM pc RIGHT JOIN (pa RIGHT JOIN pb USING (k)) USING (k) JOIN pd USING (k)",
        "SELECT k, v, w, z, u FROM pc JOIN (pa RIGHT JOIN pb USING (k) JOIN pd USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc JOIN (pa LEFT JOIN pb USING (k) RIGHT JOIN pd USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc JOIN pd USING (k) JOIN (pa RIGHT JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc FULL JOIN pd USING (k) LEFT JOIN (pa RIGHT JOIN pb USING (k)) USING (k)",
        "SELECT k, COUNT(*) FROM pc JOIN (pa RIGHT JOIN pb USING (k)) USING (k) GROUP BY k",
        "SELECT k, v, w, z FROM pc JOIN (pa RIGHT JOIN pb USING (k)) USING (k) WHERE k = 3",
        "SELECT k, v, w, z FROM pc LEFT JOIN (pa RIGHT JOIN pb USING (k)) USING (k) ORDER BY k, z, v, w",
        // Groups inside groups, chains of right joins inside (the name reads
        // the last table a right join over it made), two names, NATURAL over
        // two, the name in a correlated subquery, derived tables inside.
        "SELECT k, v, w, z, u FROM pc JOIN (pd JOIN (pa RIGHT JOIN pb USING (k)) USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc LEFT JOIN (pd LEFT JOIN (pa RIGHT JOIN pb USING (k)) USING (k)) USING (k)",
        "SELECT k, pc.k, pa.k, pb.k, pd.k FROM pc JOIN (pa RIGHT JOIN pb USING (k) RIGHT JOIN pd USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc LEFT JOIN (pa RIGHT JOIN pb USING (k) RIGHT JOIN pd USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc RIGHT JOIN (pa RIGHT JOIN pb USING (k) RIGHT JOIN pd USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc FULL JOIN (pa RIGHT JOIN pb USING (k) RIGHT JOIN pd USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc JOIN (pa RIGHT JOIN pb USING (k) LEFT JOIN pd USING (k)) USING (k)",
        "SELECT k, id, v, w, z FROM pc JOIN (pa RIGHT JOIN pb USING (k, id)) USING (k, id)",
        "SELECT k, v, w, z FROM pc JOIN (pa RIGHT JOIN pb USING (k, id)) USING (k)",
        "SELECT k, id, v, w, z FROM pc NATURAL JOIN (pa NATURAL RIGHT JOIN pb)",
        "SELECT k, id, v, w, z FROM pc NATURAL LEFT JOIN (pa NATURAL RIGHT JOIN pb)",
        "SELECT k FROM pc JOIN (pa RIGHT JOIN pb USING (k)) USING (k) WHERE pa.k IS NULL",
        "SELECT pc.k, pa.k, pb.k FROM pc LEFT JOIN (pa RIGHT JOIN pb USING (k)) USING (k)",
        "SELECT pc.k, pa.k, pb.k FROM pc FULL JOIN (pa RIGHT JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w FROM (SELECT id, k, z FROM pc) AS q JOIN (pa RIGHT JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z FROM pc JOIN (pa RIGHT JOIN (SELECT id, k, w FROM pb) AS qb USING (k)) USING (k)",
        "SELECT id FROM pd WHERE EXISTS (SELECT 1 FROM pc JOIN (pa RIGHT JOIN pb USING (k)) USING (k) WHERE k = pd.k)",
        "SELECT k, v, w, z, u FROM pc RIGHT JOIN (pa RIGHT JOIN pb USING (k)) USING (k) RIGHT JOIN pd USING (k)",
        "SELECT k, v, w, z, u FROM pc JOIN pd USING (k) RIGHT JOIN (pa RIGHT JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc LEFT JOIN pd USING (k) FULL JOIN (pa RIGHT JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z FROM pc JOIN (pa RIGHT JOIN pb USING (k)) USING (k) ORDER BY k DESC, v, w, z LIMIT 3",
        "SELECT DISTINCT k FROM pc FULL JOIN (pa RIGHT JOIN pb USING (k)) USING (k)",
        "SELECT k, SUM(pc.id) FROM pc RIGHT JOIN (pa RIGHT JOIN pb USING (k)) USING (k) GROUP BY k",
        "SELECT k, v, w FROM pc JOIN (pa RIGHT JOIN pb USING (k)) USING (k) WHERE k IN (SELECT k FROM pd)",
        // A name the nested join does not share reads its first table, as before.
        "SELECT pc.k, pa.k, pb.k, v, w, z FROM pc JOIN (pa RIGHT JOIN pb USING (k)) USING (id)",
        "SELECT pc.k, v, w, z, u FROM pc JOIN pd USING (id) JOIN (pa FULL JOIN pb USING (id)) USING (k)",
    });
    ExpectAsSqliteAroundAReopen({
        "SELECT k, v, w, z FROM pc JOIN (pa FULL JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z FROM pc LEFT JOIN (pa FULL JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z FROM pc RIGHT JOIN (pa FULL JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z FROM pc FULL JOIN (pa FULL JOIN pb USING (k)) USING (k)",
        "SELECT pc.k, pa.k, pb.k, v, w, z FROM pc FULL JOIN (pa FULL JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z FROM pc NATURAL JOIN (pa NATURAL FULL JOIN pb)",
        "SELECT k, id, v, w, z FROM pc NATURAL RIGHT JOIN (pa NATURAL FULL JOIN pb)",
        "SELECT k, v, w, z, u FROM pc JOIN (pa FULL JOIN pb USING (k) JOIN pd USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc LEFT JOIN (pa FULL JOIN pb USING (k) LEFT JOIN pd USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc JOIN (pa FULL JOIN pb USING (k) FULL JOIN pd USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc FULL JOIN (pa FULL JOIN pb USING (k) FULL JOIN pd USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc JOIN (pa FULL JOIN pb USING (k)) USING (k) JOIN pd USING (k)",
        "SELECT k, v, w, z, u FROM pc LEFT JOIN (pa FULL JOIN pb USING (k)) USING (k) LEFT JOIN pd USING (k)",
        "SELECT k, v, w, z, u FROM pc RIGHT JOIN (pa FULL JOIN pb USING (k)) USING (k) JOIN pd USING (k)",
        "SELECT k, v, w, z, u FROM pc RIGHT JOIN (pa FULL JOIN pb USING (k)) USING (k) FULL JOIN pd USING (k)",
        "SELECT k, v, w, z, u FROM pc FULL JOIN (pa FULL JOIN pb USING (k)) USING (k) RIGHT JOIN pd USING (k)",
        "SELECT k, v, w, z, u FROM pc JOIN (pd JOIN (pa FULL JOIN pb USING (k)) USING (k)) USING (k)",
        "SELECT k, COUNT(*) FROM pc RIGHT JOIN (pa FULL JOIN pb USING (k)) USING (k) GROUP BY k",
        "SELECT k, v, w, z FROM pc FULL JOIN (pa FULL JOIN pb USING (k)) USING (k) WHERE k IS NULL OR k > 2",
        "SELECT k, v, w, z FROM pc LEFT JOIN (pa FULL JOIN pb USING (k)) USING (k) ORDER BY k, z, v, w",
        "SELECT q.k, q.z FROM (SELECT k, z FROM pc RIGHT JOIN (pa FULL JOIN pb USING (k)) USING (k)) AS q",
        "SELECT id FROM pd WHERE EXISTS (SELECT 1 FROM pc JOIN (pa FULL JOIN pb USING (k)) USING (k) WHERE k = pd.k)",
    });
    // After several items, or beside a RIGHT step inside: the group's key
    // is the first of its sides with a row (a COALESCE over two of its
    // tables), each side met over its own link; every kind outside, later
    // joins over the name, expressions over the NULLs either level adds.
    ExpectAsSqliteAroundAReopen({
        "SELECT k, v, w, z, u FROM pc JOIN pd USING (k) JOIN (pa FULL JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc FULL JOIN pd USING (k) LEFT JOIN (pa FULL JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc JOIN (pa RIGHT JOIN pb USING (k) FULL JOIN pd USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc LEFT JOIN (pa RIGHT JOIN pb USING (k) FULL JOIN pd USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc RIGHT JOIN (pa RIGHT JOIN pb USING (k) FULL JOIN pd USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc FULL JOIN (pa RIGHT JOIN pb USING (k) FULL JOIN pd USING (k)) USING (k)",
        "SELECT k, pa.k, pb.k, pc.k, pd.k FROM pc JOIN pd USING (k) LEFT JOIN (pa FULL JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc LEFT JOIN pd USING (k) RIGHT JOIN (pa FULL JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc LEFT JOIN pd USING (k) FULL JOIN (pa FULL JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc FULL JOIN pd USING (k) FULL JOIN (pa FULL JOIN pb USING (k)) USING (k)",
        "SELECT pc.k, pd.k, pa.k, pb.k FROM pc CROSS JOIN pd JOIN (pa FULL JOIN pb USING (k)) USING (k)",
        "SELECT pc.k, pd.k, pa.k, pb.k FROM pc JOIN pd ON pd.id = pc.id JOIN (pa FULL JOIN pb USING (k)) USING (k)",
        "SELECT k, v, w, z, u FROM pc NATURAL JOIN pd NATURAL LEFT JOIN (pa NATURAL FULL JOIN pb)",
        "SELECT k, id, v, w, z, u FROM pc JOIN pd USING (k, id) FULL JOIN (pa FULL JOIN pb USING (k, id)) USING (k, id)",
        "SELECT k, pa.v, a2.v, w, z FROM pc LEFT JOIN (pa FULL JOIN pb USING (k) FULL JOIN pd USING (k)) "
        "USING (k) JOIN pa AS a2 USING (k)",
        "SELECT k, pa.v, a2.v, w, z, u FROM pc JOIN pd USING (k) LEFT JOIN (pa FULL JOIN pb USING (k)) "
        "USING (k) LEFT JOIN pa AS a2 USING (k)",
        "SELECT k, pa.v, a2.v, w, z, u FROM pc LEFT JOIN pd USING (k) FULL JOIN (pa FULL JOIN pb USING (k)) "
        "USING (k) RIGHT JOIN pa AS a2 USING (k)",
        "SELECT k + 1, COALESCE(pa.k, -1), pb.k * 2, ABS(pd.k), z || 'x' FROM pc JOIN pd USING (k) "
        "LEFT JOIN (pa FULL JOIN pb USING (k)) USING (k)",
        "SELECT k, COUNT(*), SUM(pb.id) FROM pc FULL JOIN pd USING (k) RIGHT JOIN (pa FULL JOIN pb USING (k)) USING (k) "
        "GROUP BY k",
        "SELECT k, v, w, z, u FROM pc JOIN pd USING (k) JOIN (pa FULL JOIN pb USING (k)) USING (k) WHERE k IS NULL OR k > 1",
        "SELECT k, v, w, z FROM pc RIGHT JOIN (pa RIGHT JOIN pb USING (k) FULL JOIN pd USING (k)) USING (k) "
        "ORDER BY k, z, v, w, u",
    });
}

// A join in parentheses on the right, joined by USING or NATURAL over a name
// that two or three of its tables have, no step inside sharing it (CROSS
// JOIN or ON inside): the outer join compares the first of them, and the
// name reads as SQLite reads it: the earlier side's under INNER and LEFT,
// the last table inside with it under RIGHT, the first with a row of the
// earlier side and those tables under FULL; in the select list, WHERE,
// GROUP BY, ORDER BY, a derived table and a subquery, after one item and
// after several, a later join over it after INNER and LEFT; texts with ''
// and NULL as keys; one table inside with the name reads as before. A
// later join over the name of any kind compares the earlier side's value or
// the first table's inside (after RIGHT and FULL not what the name reads,
// as in SQLite). A join in parentheses of its own inside, after a table
// with the name, shares it among its own tables alone (also at the top:
// `e CROSS JOIN (a JOIN d USING (k))` compares a.k, where it compared e.k
// and gave rows SQLite does not), and the name reads every table inside.
// The name shared by a step of the nested join itself and had by a table
// beside (ambiguous in SQLite) is refused.
TEST_F(QueryJoin, ParenthesisedJoinsOnTheRightGiveANameTheirTablesHaveApartAsSqlite) {
    LoadNameTables();
    ExpectAsSqliteAroundAReopen({
        // One table inside with the name.
        "SELECT k, qa.id, qb.id, qc.id FROM qc JOIN (qa CROSS JOIN qb) USING (k)",
        "SELECT k, qa.id, qb.id, qc.id FROM qc JOIN (qb CROSS JOIN qa) USING (k)",
        "SELECT k, qa.id, qb.id, qc.id FROM qc RIGHT JOIN (qa JOIN qb ON qa.x = qb.x) USING (k)",
        // Two and three tables inside with it, each kind outside.
        "SELECT k, qa.id, qd.id, qc.id FROM qc JOIN (qa CROSS JOIN qd) USING (k)",
        "SELECT k, qa.id, qd.id, qc.id FROM qc JOIN (qd CROSS JOIN qa) USING (k)",
        "SELECT k, qa.id, qd.id, qc.id FROM qc LEFT JOIN (qa CROSS JOIN qd) USING (k)",
        "SELECT k, qa.id, qd.id, qc.id FROM qc RIGHT JOIN (qa CROSS JOIN qd) USING (k)",
        "SELECT k, qa.id, qd.id, qc.id FROM qc FULL JOIN (qa CROSS JOIN qd) USING (k)",
        "SELECT k, qa.id, qd.id, qc.id FROM qc JOIN (qa JOIN qd ON qa.x = qd.x) USING (k)",
        "SELECT k, qa.id, qd.id, qc.id FROM qc LEFT JOIN (qa LEFT JOIN qd ON qa.x = qd.x) USING (k)",
        "SELECT k, qa.id, qd.id, qc.id FROM qc RIGHT JOIN (qd JOIN qa ON qa.x = qd.x) USING (k)",
        "SELECT k, qa.id, qd.id, qc.id FROM qc FULL JOIN (qa RIGHT JOIN qd ON qa.x = qd.x) USING (k)",
        "SELECT k, qa.id, qd.id, qc.id FROM qc JOIN (qa FULL JOIN qd ON qa.x = qd.x) USING (k)",
        "SELECT k, qa.id, qd.id, qe.id, qc.id FROM qc JOIN (qa CROSS JOIN qd CROSS JOIN qe) USING (k)",
        "SELECT k, qa.id, qb.id, qd.id, qc.id FROM qc RIGHT JOIN (qa CROSS JOIN qb CROSS JOIN qd) USING (k)",
        "SELECT k, qa.id, qd.id, qe.id, qc.id FROM qc RIGHT JOIN (qa CROSS JOIN qd CROSS JOIN qe) USING (k)",
        "SELECT k, qa.id, qd.id, qe.id, qc.id FROM qc FULL JOIN (qa CROSS JOIN qd CROSS JOIN qe) USING (k)",
        "SELECT k, qa.id, qd.id, qe.id, qc.id FROM qc LEFT JOIN (qe JOIN (qa CROSS JOIN qd) ON qe.w = qa.x) USING (k)",
        // Texts: '' is a key, NULL meets nothing; two names; NATURAL.
        "SELECT s, qa.id, qd.id, qc.id FROM qc JOIN (qa CROSS JOIN qd) USING (s)",
        "SELECT s, qa.id, qd.id, qc.id FROM qc RIGHT JOIN (qa CROSS JOIN qd) USING (s)",
        "SELECT s, qa.id, qd.id, qc.id FROM qc FULL JOIN (qa JOIN qd ON qa.x = qd.x) USING (s)",
        "SELECT k, s, qa.id, qd.id, qc.id FROM qc LEFT JOIN (qa CROSS JOIN qd) USING (k, s)",
        "SELECT k, s, qa.id, qd.id, qc.id FROM qc NATURAL JOIN (qa JOIN qd ON qa.x = qd.x)",
        "SELECT k, s, qa.id, qd.id, qc.id FROM qc NATURAL RIGHT JOIN (qa CROSS JOIN qd)",
        "SELECT k, s, qa.id, qd.id, qc.id FROM qc NATURAL FULL JOIN (qa CROSS JOIN qd)",
        // The name in WHERE, GROUP BY, ORDER BY, a derived table, a subquery.
        "SELECT k, qa.id, qd.id FROM qc JOIN (qa CROSS JOIN qd) USING (k) WHERE k > 1",
        "SELECT k, qa.id, qd.id FROM qc FULL JOIN (qa CROSS JOIN qd) USING (k) WHERE k IS NULL OR k = 3",
        "SELECT k, COUNT(*) FROM qc RIGHT JOIN (qa CROSS JOIN qd) USING (k) GROUP BY k",
        "SELECT s, COUNT(qc.id) FROM qc FULL JOIN (qa CROSS JOIN qd) USING (s) GROUP BY s",
        "SELECT k, qa.id, qd.id, qc.id FROM qc LEFT JOIN (qa CROSS JOIN qd) USING (k) ORDER BY k, qa.id, qd.id, qc.id",
        "SELECT k, qa.id, qd.id, qc.id FROM qc RIGHT JOIN (qa CROSS JOIN qd) USING (k) "
        "ORDER BY k DESC, qa.id, qd.id LIMIT 4",
        "SELECT q.k, q.n FROM (SELECT k, qd.id AS n FROM qc RIGHT JOIN (qa CROSS JOIN qd) USING (k)) AS q",
        "SELECT qe.id FROM qe WHERE EXISTS (SELECT 1 FROM qc JOIN (qa CROSS JOIN qd) USING (k) WHERE k = qe.k)",
        // After several items; a later join over the name after INNER and LEFT.
        "SELECT k, qa.id, qd.id, qe.id FROM qe JOIN qc USING (k) JOIN (qa CROSS JOIN qd) USING (k)",
        "SELECT k, qa.id, qd.id, qe.id FROM qe LEFT JOIN qc USING (k) LEFT JOIN (qa CROSS JOIN qd) USING (k)",
        "SELECT k, qa.id, qd.id, qe.id FROM qe LEFT JOIN qc USING (k) RIGHT JOIN (qa CROSS JOIN qd) USING (k)",
        "SELECT k, qa.id, qd.id, qe.id FROM qe LEFT JOIN qc USING (k) FULL JOIN (qa CROSS JOIN qd) USING (k)",
        "SELECT k, qa.id, qd.id, qe.id FROM qc FULL JOIN qe USING (k) JOIN (qa CROSS JOIN qd) USING (k)",
        "SELECT k, qa.id, qd.id, qe.id FROM qc JOIN (qa CROSS JOIN qd) USING (k) JOIN qe USING (k)",
        "SELECT k, qa.id, qd.id, qe.id FROM qc LEFT JOIN (qa CROSS JOIN qd) USING (k) LEFT JOIN qe USING (k)",
        "SELECT k, qa.id, qd.id, qe.id FROM qc JOIN (qa CROSS JOIN qd) USING (k) JOIN (qe CROSS JOIN qb) USING (k)",
        // A later join over the name after RIGHT and FULL compares the
        // earlier side's value or, where it has no row, the first table
        // inside with the name (SQLite's COALESCE of the two), while the
        // name reads as before.
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc RIGHT JOIN (qa CROSS JOIN qd) USING (k) JOIN qe USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc RIGHT JOIN (qa CROSS JOIN qd) USING (k) LEFT JOIN qe USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc RIGHT JOIN (qa CROSS JOIN qd) USING (k) RIGHT JOIN qe USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc RIGHT JOIN (qa CROSS JOIN qd) USING (k) FULL JOIN qe USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc FULL JOIN (qa CROSS JOIN qd) USING (k) JOIN qe USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc FULL JOIN (qa CROSS JOIN qd) USING (k) LEFT JOIN qe USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc FULL JOIN (qa CROSS JOIN qd) USING (k) FULL JOIN qe USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc RIGHT JOIN (qa JOIN qd ON qa.x = qd.x) USING (k) JOIN qe USING (k)",
        "SELECT s, qc.id, qa.id, qd.id, qe.id FROM qc FULL JOIN (qa CROSS JOIN qd) USING (s) JOIN qe USING (s)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qe LEFT JOIN qc USING (k) RIGHT JOIN (qa CROSS JOIN qd) USING (k) "
        "JOIN qe AS e2 USING (k)",
        "SELECT k, s, id, qc.z, qa.x, qe.w FROM qc NATURAL RIGHT JOIN (qa CROSS JOIN qd) NATURAL JOIN qe",
        "SELECT k, COUNT(*) FROM qc FULL JOIN (qa CROSS JOIN qd) USING (k) LEFT JOIN qe USING (k) GROUP BY k",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc RIGHT JOIN (qa CROSS JOIN qd) USING (k) JOIN qe USING (k) "
        "WHERE k IS NOT NULL",
        // A join in parentheses of its own inside, written after a table
        // with the name: its USING compares its own tables alone, and the
        // name reads every table inside with it as the tables apart do.
        "SELECT qe.id, qa.id, qd.id FROM qe CROSS JOIN (qa JOIN qd USING (k))",
        "SELECT qe.id, qa.id, qd.id, qb.id FROM qe CROSS JOIN (qa JOIN qd USING (k) JOIN qb ON qb.x = qa.x)",
        "SELECT qe.id, qa.id, qd.id FROM qe JOIN (qa JOIN qd USING (k)) ON qe.w > qa.x",
        "SELECT qe.id, qa.id, qd.id, qb.id FROM qe JOIN (qa JOIN qd USING (k) JOIN qb ON qb.x = qa.x) ON qe.w > qa.x",
        "SELECT qb.id, qe.id, qa.id, qd.id FROM qb JOIN qe ON qb.id = qe.id CROSS JOIN (qa JOIN qd USING (k))",
        "SELECT qb.id, qe.id, qa.id, qd.id FROM qb JOIN qe ON qb.id = qe.id LEFT JOIN (qa NATURAL JOIN qd) "
        "ON qa.x = qb.x",
        "SELECT qc.id, qa.id, qd.id, qe.id FROM qc JOIN (qe CROSS JOIN (qa JOIN qd USING (k))) USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc JOIN (qe CROSS JOIN (qa JOIN qd USING (k))) USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc LEFT JOIN (qe CROSS JOIN (qa JOIN qd USING (k))) USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc RIGHT JOIN (qe CROSS JOIN (qa JOIN qd USING (k))) USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc FULL JOIN (qe CROSS JOIN (qa JOIN qd USING (k))) USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc RIGHT JOIN (qe CROSS JOIN (qa LEFT JOIN qd USING (k))) USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc RIGHT JOIN (qe CROSS JOIN (qa RIGHT JOIN qd USING (k))) USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc FULL JOIN (qe CROSS JOIN (qa FULL JOIN qd USING (k))) USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc JOIN (qe JOIN (qa JOIN qd USING (k)) ON qe.w > qa.x) USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc RIGHT JOIN (qe LEFT JOIN (qa JOIN qd USING (k)) ON qe.w > qa.x) "
        "USING (k)",
        "SELECT k, qb.id, qc.id, qa.id, qd.id, qe.id FROM qc JOIN (qb CROSS JOIN (qa JOIN qd USING (k)) CROSS JOIN qe) "
        "USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc RIGHT JOIN (qe CROSS JOIN (qa JOIN qd USING (k))) USING (k) "
        "JOIN qa AS a3 USING (k)",
        "SELECT k, qc.id, qa.id, qd.id, qe.id FROM qc FULL JOIN (qe CROSS JOIN (qa JOIN qd USING (k))) USING (k) "
        "LEFT JOIN qa AS a3 USING (k)",
        "SELECT k, qb.id, qc.id, qa.id, qd.id, qe.id FROM qb JOIN qc ON qb.x = qc.id "
        "RIGHT JOIN (qe CROSS JOIN (qa JOIN qd USING (k))) USING (k)",
        "SELECT s, qc.id, qa.id, qd.id, qe.id FROM qc FULL JOIN (qe CROSS JOIN (qa JOIN qd USING (s))) USING (s)",
    });
    // Where SQLite finds the name ambiguous: a step of the parenthesised
    // join itself shares it, and another table inside has it.
    for (char const* text : {
             "SELECT qa.k FROM qc JOIN (qa JOIN qd USING (k) CROSS JOIN qe) USING (k)",
             "SELECT qa.k FROM qc JOIN (qe CROSS JOIN qa JOIN qd USING (k)) USING (k)",
             "SELECT qa.k FROM qc JOIN ((qa JOIN qd USING (k)) CROSS JOIN qe) USING (k)",
             "SELECT qa.k FROM qc RIGHT JOIN (qa RIGHT JOIN qd USING (k) CROSS JOIN qe) USING (k)",
             "SELECT qa.k FROM qe JOIN qb ON qe.k = qb.x LEFT JOIN (qa JOIN qd USING (k) CROSS JOIN qc) USING (k)",
         })
        EXPECT_EQ(TextFails(text), 0x80501u) << text;
}

// The name a USING or NATURAL step of a join in parentheses shares, read
// unqualified from outside it: in the ON that joins it (after one item and
// after several), in a later ON, WHERE, the select list, GROUP BY and
// ORDER BY; each kind of join inside and outside, two names, '' and NULL
// keys; and the join in parentheses as an item of a FROM list, which the
// WHERE's equalities join to the items before it. The name reads as the steps inside share it (under a
// RIGHT JOIN its right table, under a FULL JOIN the first with a row).
TEST_F(QueryJoin, ANameAJoinInParenthesesSharesReadsFromOutsideAsSqlite) {
    LoadNameTables();
    ExpectAsSqliteAroundAReopen({
        // The ON that joins it, after one item, each kind inside and out.
        "SELECT qb.id, qa.id, qd.id FROM qb JOIN (qa JOIN qd USING (k)) ON qb.x = k",
        "SELECT qb.id, qa.id, qd.id FROM qb JOIN (qa LEFT JOIN qd USING (k)) ON qb.x = k",
        "SELECT qb.id, qa.id, qd.id FROM qb JOIN (qa RIGHT JOIN qd USING (k)) ON qb.x = k",
        "SELECT qb.id, qa.id, qd.id FROM qb JOIN (qa FULL JOIN qd USING (k)) ON qb.x = k",
        "SELECT k, qb.id, qa.id, qd.id FROM qb LEFT JOIN (qa JOIN qd USING (k)) ON qb.x = k",
        "SELECT k, qb.id, qa.id, qd.id FROM qb LEFT JOIN (qa RIGHT JOIN qd USING (k)) ON qb.x = k",
        "SELECT k, qb.id, qa.id, qd.id FROM qb RIGHT JOIN (qa LEFT JOIN qd USING (k)) ON qb.x = k",
        "SELECT k, qb.id, qa.id, qd.id FROM qb RIGHT JOIN (qa FULL JOIN qd USING (k)) ON qb.x = k",
        "SELECT k, qb.id, qa.id, qd.id FROM qb FULL JOIN (qa JOIN qd USING (k)) ON qb.x = k",
        "SELECT k, qb.id, qa.id, qd.id FROM qb FULL JOIN (qa FULL JOIN qd USING (k)) ON qb.x = k",
        "SELECT k, qb.id, qa.id, qd.id FROM qb JOIN (qa NATURAL LEFT JOIN qd) ON qb.y > k * 10",
        "SELECT k, qb.id, qa.id, qd.id FROM qb JOIN (qa JOIN qd USING (k)) ON qb.x = k AND qb.y < 50",
        "SELECT k, qb.id, qa.id, qd.id FROM qb LEFT JOIN (qa JOIN qd USING (k)) ON qb.x = k + 1",
        "SELECT k, qb.id, qa.id, qd.id, qe.id FROM qb JOIN (qa JOIN qd USING (k) JOIN qe USING (k)) ON qb.x = k",
        "SELECT k, qb.id, qa.id, qd.id, qe.id FROM qb JOIN (qa RIGHT JOIN qd USING (k) FULL JOIN qe USING (k)) "
        "ON qb.x = k",
        // Two names; texts with '' as a key.
        "SELECT k, s, qb.id, qa.id, qd.id FROM qb JOIN (qa FULL JOIN qd USING (k, s)) ON qb.x = k OR s = ''",
        "SELECT s, qb.id, qa.id, qd.id FROM qb LEFT JOIN (qa JOIN qd USING (s)) ON qb.x = LENGTH(s) + 1",
        "SELECT s, qb.id, qa.id, qd.id FROM qb RIGHT JOIN (qa FULL JOIN qd USING (s)) ON qb.id = qa.id "
        "WHERE s IS NULL OR s = ''",
        // After several items.
        "SELECT k, qb.id, b2.id, qa.id, qd.id FROM qb JOIN qb AS b2 ON b2.id = qb.x "
        "JOIN (qa JOIN qd USING (k)) ON b2.x = k",
        "SELECT k, qb.id, b2.id, qa.id, qd.id FROM qb JOIN qb AS b2 ON b2.id = qb.x "
        "LEFT JOIN (qa LEFT JOIN qd USING (k)) ON b2.x = k",
        "SELECT k, qb.id, b2.id, qa.id, qd.id FROM qb JOIN qb AS b2 ON b2.id = qb.x "
        "JOIN (qa RIGHT JOIN qd USING (k)) ON b2.x = k",
        "SELECT k, qb.id, b2.id, qa.id, qd.id FROM qb LEFT JOIN qb AS b2 ON b2.id = qb.x "
        "RIGHT JOIN (qa JOIN qd USING (k)) ON b2.x = k",
        "SELECT k, qb.id, b2.id, qa.id, qd.id FROM qb JOIN qb AS b2 ON b2.id = qb.x "
        "FULL JOIN (qa FULL JOIN qd USING (k)) ON b2.x = k",
        // A later ON, WHERE, GROUP BY, ORDER BY.
        "SELECT k, qb.id, b2.id FROM qb JOIN (qa JOIN qd USING (k)) ON qb.x = k JOIN qb AS b2 ON b2.x = k",
        "SELECT k, qb.id, b2.id FROM qb CROSS JOIN (qa RIGHT JOIN qd USING (k)) LEFT JOIN qb AS b2 ON b2.x = k",
        "SELECT k, qb.id, qa.id, qd.id FROM qb JOIN (qa FULL JOIN qd USING (k)) ON qb.x = qa.x WHERE k > 1",
        "SELECT k, COUNT(*) FROM qb LEFT JOIN (qa FULL JOIN qd USING (k)) ON qb.x = k GROUP BY k",
        "SELECT k, qb.id, qa.id, qd.id FROM qb FULL JOIN (qa RIGHT JOIN qd USING (k)) ON qb.x = k "
        "ORDER BY k, qb.id, qa.id, qd.id",
        // A FROM list: the WHERE's equalities meet the join in parentheses.
        "SELECT k, qb.id, qa.id, qd.id FROM qb, (qa JOIN qd USING (k)) WHERE qb.x = k",
        "SELECT k, qb.id, qa.id, qd.id FROM qb, (qa LEFT JOIN qd USING (k)) WHERE qb.x = k",
        "SELECT k, qb.id, qa.id, qd.id FROM qb, (qa RIGHT JOIN qd USING (k)) WHERE qb.x = k",
        "SELECT k, qb.id, qa.id, qd.id FROM qb, (qa FULL JOIN qd USING (k)) WHERE qb.x = k",
        "SELECT k, qb.id, qa.id, qd.id FROM qb, (qa FULL JOIN qd USING (k)) WHERE qb.x = qd.x",
        "SELECT k, qb.id, qa.id, qd.id FROM (qa RIGHT JOIN qd USING (k)), qb WHERE qb.x = k",
        "SELECT k, qb.id, qa.id, qd.id FROM qa FULL JOIN qd USING (k), qb WHERE qb.x = k AND qb.y > 10",
        "SELECT k, qb.id, qa.id, qd.id FROM qb, (qa JOIN qd USING (k)) WHERE qb.x = k AND (qd.id IS NULL OR k > 1)",
        "SELECT s, qb.id, b2.id, qa.id, qd.id FROM qb, qb AS b2, (qa FULL JOIN qd USING (s)) "
        "WHERE qb.x = b2.id AND b2.id = qa.x",
        "SELECT k, qb.id, qa.id, qd.id, b2.id, b3.id FROM qb, (qa JOIN qd USING (k)), (qb AS b2 CROSS JOIN qb AS b3) "
        "WHERE qb.x = k AND b2.id = qb.id AND b3.x = k",
        "SELECT k, COUNT(*) FROM qb, (qa FULL JOIN qd USING (k)) WHERE qb.x = k GROUP BY k",
        "SELECT k, qb.id FROM qb, (qa LEFT JOIN qd USING (k)) WHERE qb.x = k ORDER BY k DESC, qb.id",
        // An equality of expressions over the item's first table.
        "SELECT k, qb.id FROM qb, (qa JOIN qd USING (k)) WHERE qb.x + 1 = k",
        "SELECT k, qb.id FROM qb, (qa LEFT JOIN qd USING (k)) WHERE qb.x = qa.k - 1",
    });
    // Where SQLite finds the name ambiguous: a table outside has it too.
    for (char const* text : {
             "SELECT qb.id FROM qb JOIN (qa JOIN qd USING (x)) ON qb.y = x",
             "SELECT qb.id FROM qb JOIN (qa JOIN qd USING (k)) ON qb.x = k JOIN qe ON qe.k = k",
             "SELECT qb.id FROM qe JOIN qb ON qe.w = qb.y JOIN (qa JOIN qd USING (k)) ON qb.x = k",
             "SELECT qb.id FROM qb, (qa JOIN qd USING (k)), qe WHERE qb.x = k",
             "SELECT qe.id FROM qe, (qa FULL JOIN qd USING (k)) WHERE qe.w = k",
             "SELECT qb.id FROM qb, (qa JOIN qd USING (k)), (qb AS b2 CROSS JOIN qc) WHERE qb.x = k",
             "SELECT qb.id FROM qb JOIN (qa JOIN qd USING (s) JOIN qe USING (id)) ON qb.x = qa.k WHERE s = ''",
         })
        EXPECT_EQ(TextFails(text), 0x80501u) << text;
    // A FROM list's item that no WHERE condition meets with the others is
    // refused, as a table of a FROM list is (SQLite makes every pair); one
    // met by a condition that is no equality pairs every row with every
    // row of it, the condition judging each pair, as SQLite does.
    ExpectAsSqliteAroundAReopen(
        std::vector<std::string>{"SELECT k, qb.id FROM qb, (qa JOIN qd USING (k)) WHERE qb.x > k"});
    struct Refused {
        char const* text;
        std::uint32_t code;
    };
    for (Refused const& refused : {
             Refused{"SELECT k, qb.id, qa.id, qd.id FROM qb, (qa RIGHT JOIN qd USING (k))", 0x81514},
             Refused{"SELECT k, qb.id FROM (qa JOIN qd USING (k)), qb, qb AS b2 WHERE b2.x = k", 0x81514},
         })
        EXPECT_EQ(TextFails(refused.text), refused.code) << refused.text;
    // One over a later table of the item joins it, the item first; an
    // item the ON names that meets only the item whose step names it comes
    // first, that item after it, the rest after them (both were refused
    // 0x81514). An expression of the name a FULL JOIN's USING shares reads
    // two tables: the item is built on its own and its rows keyed by the
    // value (it was refused 0x81514).
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        "SELECT k, qb.id FROM qb, (qa JOIN qd USING (k)) WHERE qb.x + 1 = qd.x",
        "SELECT * FROM qc, qa, qb JOIN qd ON qd.x = qa.x WHERE qb.id = qc.id AND qa.k = qd.k",
        "SELECT k, qb.id FROM (qa FULL JOIN qd USING (k)), qb WHERE qb.x = ABS(k)",
    });
}

// A join written after a comma binds tighter than the comma: FROM a,
// b RIGHT JOIN c ON ... is a, (b RIGHT JOIN c ON ...), each item joined
// to the others by the WHERE's equalities as a join in parentheses is.
// SQLite joins a to b first (a CROSS JOIN b RIGHT JOIN c), which keeps
// other rows under RIGHT and FULL, and under NATURAL and USING meets a's
// columns of the name too: there it is given the parentheses.
// Each kind, ON, USING and NATURAL, a chain of joins after the comma,
// several commas and joins mixed. Then items that meet only through a
// later item: they are joined in an order in which each meets one joined
// before it, SELECT * keeping the order written (plain tables were so
// already).
TEST_F(QueryJoin, AJoinAfterACommaBindsTighterThanTheComma) {
    LoadNameTables();
    ExpectAsSqliteAroundAReopen(std::vector<TextCase>{
        {"SELECT qb.id, qa.id, qd.id FROM qb, qa JOIN qd ON qa.k = qd.k WHERE qb.x = qa.x", nullptr},
        {"SELECT qb.id, qa.id, qd.id FROM qb, qa INNER JOIN qd ON qa.k = qd.k AND qa.x > 0 WHERE qb.x = qd.x",
         nullptr},
        {"SELECT qb.id, qa.id, qd.id FROM qb, qa LEFT JOIN qd ON qa.k = qd.k WHERE qb.x = qa.x", nullptr},
        {"SELECT qb.id, qa.id, qd.id FROM qb, qa LEFT OUTER JOIN qd ON qa.s = qd.s WHERE qb.id = qa.id", nullptr},
        {"SELECT qb.id, qa.id, qd.id FROM qb, qa RIGHT JOIN qd ON qa.k = qd.k WHERE qb.x = qd.x",
         "SELECT qb.id, qa.id, qd.id FROM qb, (qa RIGHT JOIN qd ON qa.k = qd.k) WHERE qb.x = qd.x"},
        {"SELECT qb.id, qa.id, qd.id FROM qb, qa FULL JOIN qd ON qa.k = qd.k WHERE qb.x = qd.x",
         "SELECT qb.id, qa.id, qd.id FROM qb, (qa FULL JOIN qd ON qa.k = qd.k) WHERE qb.x = qd.x"},
        {"SELECT qb.id, qa.id, qd.id FROM qb, qa FULL OUTER JOIN qd ON qa.s = qd.s WHERE qb.id = qa.id",
         "SELECT qb.id, qa.id, qd.id FROM qb, (qa FULL JOIN qd ON qa.s = qd.s) WHERE qb.id = qa.id"},
        {"SELECT qb.id, qa.id, qd.id FROM qb, qa CROSS JOIN qd WHERE qb.x = qa.x AND qd.id < 3", nullptr},
        // An inner step's ON over a table before the comma filters as the WHERE would.
        {"SELECT qb.id, qa.id, qd.id FROM qb, qa JOIN qd ON qb.x = qd.x WHERE qb.x = qa.x", nullptr},
        // (SQLite's NATURAL JOIN there meets qd's id and x too.)
        {"SELECT qd.id, qa.id, qb.id FROM qd, qa NATURAL JOIN qb WHERE qd.x = qa.x",
         "SELECT qd.id, qa.id, qb.id FROM qd, (qa NATURAL JOIN qb) WHERE qd.x = qa.x"},
        {"SELECT qb.id, qa.id, qd.id FROM qb, qa NATURAL LEFT JOIN qd WHERE qb.x = qa.x", nullptr},
        {"SELECT k, qb.id, qa.id, qd.id FROM qb, qa JOIN qd USING (k) WHERE qb.x = k", nullptr},
        {"SELECT k, qb.id, qa.id, qd.id FROM qb, qa RIGHT JOIN qd USING (k) WHERE qb.x = k",
         "SELECT k, qb.id, qa.id, qd.id FROM qb, (qa RIGHT JOIN qd USING (k)) WHERE qb.x = k"},
        {"SELECT k, qb.id, qa.id, qd.id FROM qb, qa FULL JOIN qd USING (k) WHERE qb.x = k",
         "SELECT k, qb.id, qa.id, qd.id FROM qb, (qa FULL JOIN qd USING (k)) WHERE qb.x = k"},
        // A chain of joins after the comma; the item first as well.
        {"SELECT qb.id, qa.id, qd.id, qe.id FROM qb, qa JOIN qd ON qa.k = qd.k RIGHT JOIN qe ON qe.k = qd.k "
         "WHERE qb.x = qe.k",
         "SELECT qb.id, qa.id, qd.id, qe.id FROM qb, (qa JOIN qd ON qa.k = qd.k RIGHT JOIN qe ON qe.k = qd.k) "
         "WHERE qb.x = qe.k"},
        {"SELECT qb.id, qa.id, qd.id, qe.id FROM qb, qa LEFT JOIN qd ON qa.k = qd.k FULL JOIN qe ON qe.s = qa.s "
         "WHERE qb.id = qe.id",
         "SELECT qb.id, qa.id, qd.id, qe.id FROM qb, (qa LEFT JOIN qd ON qa.k = qd.k FULL JOIN qe ON qe.s = qa.s) "
         "WHERE qb.id = qe.id"},
        {"SELECT qa.id, qd.id, qb.id, qe.id FROM qa JOIN qd ON qa.k = qd.k, qb RIGHT JOIN qe ON qb.x = qe.k "
         "WHERE qa.id = qe.id",
         "SELECT qa.id, qd.id, qb.id, qe.id FROM qa JOIN qd ON qa.k = qd.k, (qb RIGHT JOIN qe ON qb.x = qe.k) "
         "WHERE qa.id = qe.id"},
        // Several commas and joins mixed.
        {"SELECT qb.id, qa.id, qd.id, qc.id, qe.id FROM qb, qa JOIN qd ON qa.k = qd.k, qc LEFT JOIN qe "
         "ON qc.k = qe.k WHERE qb.x = qa.x AND qc.id = qd.id",
         nullptr},
        {"SELECT qb.id, qa.id, qd.id, qc.id, qe.id FROM qb, qa RIGHT JOIN qd ON qa.k = qd.k, qc FULL JOIN qe "
         "ON qc.k = qe.k WHERE qb.x = qd.x AND qc.id = qd.id",
         "SELECT qb.id, qa.id, qd.id, qc.id, qe.id FROM qb, (qa RIGHT JOIN qd ON qa.k = qd.k), (qc FULL JOIN qe "
         "ON qc.k = qe.k) WHERE qb.x = qd.x AND qc.id = qd.id"},
        {"SELECT * FROM qb, qa LEFT JOIN qd ON qa.k = qd.k, qb AS b2 WHERE qb.x = qa.x AND b2.id = qd.id", nullptr},
        {"SELECT k, COUNT(*) FROM qb, qa FULL JOIN qd USING (k) WHERE qb.x = k GROUP BY k",
         "SELECT k, COUNT(*) FROM qb, (qa FULL JOIN qd USING (k)) WHERE qb.x = k GROUP BY k"},
        {"SELECT qb.id, qa.id, qd.id FROM qb, qa RIGHT JOIN qd ON qa.k = qd.k WHERE qb.x = qd.x "
         "ORDER BY qd.id, qb.id LIMIT 3",
         "SELECT qb.id, qa.id, qd.id FROM qb, (qa RIGHT JOIN qd ON qa.k = qd.k) WHERE qb.x = qd.x "
         "ORDER BY qd.id, qb.id LIMIT 3"},
        // Items that meet only through a later one.
        {"SELECT qa.id, qb.id, qe.id, qc.id FROM qa, (qb JOIN qe ON qb.x = qe.k), qc "
         "WHERE qa.k = qc.k AND qb.id = qc.id",
         nullptr},
        {"SELECT qa.id, qb.id, qe.id, qc.id FROM qa, qb LEFT JOIN qe ON qb.x = qe.k, qc "
         "WHERE qa.k = qc.k AND qb.id = qc.id",
         nullptr},
        {"SELECT qa.id, qb.id, qe.id, qc.id FROM qa, qb RIGHT JOIN qe ON qb.x = qe.k, qc "
         "WHERE qc.k = qa.k AND qc.id = qe.id",
         "SELECT qa.id, qb.id, qe.id, qc.id FROM qa, (qb RIGHT JOIN qe ON qb.x = qe.k), qc "
         "WHERE qc.k = qa.k AND qc.id = qe.id"},
        {"SELECT * FROM qa, (qb JOIN qe ON qb.x = qe.k), qc WHERE qa.k = qc.k AND qb.id = qc.id", nullptr},
        {"SELECT * FROM qa JOIN qd ON qa.k = qd.k, qb, qe WHERE qe.id = qd.id AND qb.x = qe.k", nullptr},
        {"SELECT * FROM qa, qb, (qc JOIN qe ON qc.k = qe.k), qd WHERE qd.id = qa.id AND qb.x = qe.id "
         "AND qc.id = qd.x",
         nullptr},
        {"SELECT * FROM qa, qb, qc LEFT JOIN qe ON qc.k = qe.k, qd WHERE qd.id = qa.id AND qb.id = qc.id "
         "AND qc.id = qd.k",
         nullptr},
        {"SELECT qa.id, qb.id, b2.id, qd.id FROM qa, qb, qb AS b2, (qd CROSS JOIN qe) "
         "WHERE qb.id = b2.x AND b2.id = qd.id AND qa.id = qe.id AND qe.k = qd.k",
         nullptr},
        {"SELECT qa.id, qb.id, qc.id FROM qa, qb, qc WHERE qa.k = qc.k AND qb.id = qc.id", nullptr},
        {"SELECT COUNT(*), SUM(qc.z) FROM qa, (qb FULL JOIN qe ON qb.x = qe.k), qc "
         "WHERE qa.k = qc.k AND qb.id = qc.id",
         nullptr},
        // An item whose inner ON names a table of an earlier item waits for
        // it, though it meets the items joined before.
        {"SELECT * FROM qc, qa, qb JOIN qd ON qd.x = qa.x, qe WHERE qa.k = qe.k AND qb.id = qc.id AND qe.id = qc.id",
         nullptr},
        // A named query of the statement as a table of a join in the list.
        {"WITH w AS (SELECT qa.id, qa.k FROM qa WHERE qa.x < 5) SELECT qb.id, w.id, qd.id FROM qb, "
         "(w JOIN qd ON w.k = qd.k) WHERE qb.x = w.id",
         nullptr},
        {"WITH w AS (SELECT qa.id, qa.k FROM qa) SELECT qb.id, w.id, qd.id FROM qb, w RIGHT JOIN qd ON w.k = qd.k "
         "WHERE qb.x = qd.x",
         "WITH w AS (SELECT qa.id, qa.k FROM qa) SELECT qb.id, w.id, qd.id FROM qb, (w RIGHT JOIN qd ON w.k = qd.k) "
         "WHERE qb.x = qd.x"},
        {"WITH w AS (SELECT qd.id, qd.k FROM qd) SELECT qa.id, w.id, qe.id FROM qa, (w JOIN qe ON w.k = qe.k), qc "
         "WHERE qa.k = qc.k AND w.id = qc.id",
         nullptr},
        // An item met by an equality of expressions over its first table.
        {"SELECT qa.id FROM qa, qb JOIN qe ON qb.x = qe.k, qc WHERE qa.k = qc.k AND qb.id + 1 = qc.id",
         "SELECT qa.id FROM qa, (qb JOIN qe ON qb.x = qe.k), qc WHERE qa.k = qc.k AND qb.id + 1 = qc.id"},
        // An item met by a comparison alone: every pair judged (it was
        // refused 0x81514).
        {"SELECT qb.id, qa.id, qd.id FROM qb, qa RIGHT JOIN qd ON qa.k = qd.k WHERE qb.x > qd.x",
         "SELECT qb.id, qa.id, qd.id FROM qb, (qa RIGHT JOIN qd ON qa.k = qd.k) WHERE qb.x > qd.x"},
    });
    // The ON of a join after a comma reads the tables of its own item
    // (SQLite reads those before the comma too, as it joins them first).
    struct Refused {
        char const* text;
        std::uint32_t code;
    };
    for (Refused const& refused : {
             Refused{"SELECT qb.id FROM qb, qa LEFT JOIN qd ON qb.x = qd.x WHERE qb.x = qa.x", 0x55000},
             Refused{"SELECT qb.id FROM qb, qa RIGHT JOIN qd ON qb.x = qd.x WHERE qb.x = qa.x", 0x55000},
             Refused{"SELECT qb.id FROM qb, qa FULL JOIN qd ON qb.x = qd.x WHERE qb.x = qa.x", 0x55000},
             // No condition of the WHERE meets an item with the others.
             Refused{"SELECT qb.id FROM qb, qa JOIN qd ON qa.k = qd.k", 0x81514},
             Refused{"SELECT qa.id FROM qa, qb JOIN qe ON qb.x = qe.k, qc WHERE qa.k = qc.k", 0x81514},
             Refused{"SELECT qa.id FROM qa, (qb JOIN qe ON qb.x = qe.k), qc, qd WHERE qa.k = qc.k AND qd.x = qe.id",
                     0x81514},
         })
        EXPECT_EQ(TextFails(refused.text), refused.code) << refused.text;
    // An equality of expressions over a later table of an item whose steps
    // are all inner joins it by that table (it was refused 0x81514).
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        "SELECT qa.id FROM qa, qb JOIN qe ON qb.x = qe.k, qc WHERE qa.k = qc.k AND qe.id + 1 = qa.id",
    });
}

// A join in parentheses on the right of a join of several items, INNER or
// LEFT, its own steps INNER or LEFT: its tables join as a group, the ON
// judged once the group's last table is in, a LEFT group keeping each row
// before it that loses all of its own (with NULLs for every table of the
// group); nested twice, and other joins after the group.
TEST_F(QueryJoin, ParenthesisedJoinsAfterSeveralItemsAnswerAsSqlite) {
    std::vector<std::string> const texts = {
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c JOIN e ON e.x = c.id) ON c.bk = b.id",
        "SELECT a.id, b.id, c.id, e.id FROM (a JOIN b ON a.id = b.ak) JOIN (c LEFT JOIN e ON e.x = c.id) ON c.bk = b.id",
        "SELECT a.id, b.id, c.id, e.id FROM a LEFT JOIN b ON a.id = b.ak LEFT JOIN (c LEFT JOIN e ON e.x = c.z) "
        "ON c.bk = b.id AND c.z > a.v",
        "SELECT a.id, b.id, c.id, e.id FROM a LEFT JOIN b ON a.id = b.ak LEFT JOIN (c JOIN e ON e.x = c.z) "
        "ON c.bk = b.id AND e.id < 3",
        "SELECT a.id, b.id, c.id, b2.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c JOIN b AS b2 ON b2.id = c.bk) "
        "ON c.id = a.id AND b2.w > b.w",
        "SELECT a.id, b.id, c.id, b2.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c LEFT JOIN b AS b2 ON b2.id = c.bk) "
        "ON c.id = b.id WHERE b2.id IS NULL",
        "SELECT a.id, b.id, c.id, b2.id, a2.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c JOIN (b AS b2 LEFT JOIN a AS a2 "
        "ON a2.id = b2.ak) ON b2.id = c.bk) ON b2.ak = b.id",
        "SELECT a.id, b.id, c.id, b2.id, a2.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c JOIN (b AS b2 JOIN a AS a2 "
        "ON a2.id = b2.ak) ON b2.id = c.bk) ON c.id = b.id AND a2.v > 1",
        "SELECT a.id, b.id, c.id, b2.id, e.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c JOIN b AS b2 ON b2.id = c.bk) "
        "ON c.id = b.id LEFT JOIN e ON e.id = b2.id",
        "SELECT a.id, b.id, c.id, b2.id, a2.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c JOIN b AS b2 ON b2.id = c.bk) "
        "ON c.id = b.id JOIN a AS a2 ON a2.id = a.id",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c JOIN e ON e.x = c.id) ON c.z < b.w",
        "SELECT a.id, COUNT(c.id), SUM(COALESCE(c.z, 0)) FROM a JOIN b ON a.id = b.ak LEFT JOIN "
        "(c LEFT JOIN b AS b2 ON b2.id = c.bk) ON c.bk = b.id GROUP BY a.id",
        "SELECT * FROM a JOIN b ON a.id = b.ak LEFT JOIN (c JOIN (b AS b2 LEFT JOIN a AS a2 ON a2.id = b2.ak) "
        "ON b2.id = c.bk) ON b2.ak = b.id",
        "SELECT * FROM (e RIGHT JOIN a ON a.id = e.id) JOIN b ON a.id = b.ak LEFT JOIN (c JOIN b AS b2 "
        "ON b2.id = c.bk) ON c.id = b.id",
        // USING and NATURAL inside the group see the group's tables alone.
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c JOIN e USING (id)) ON c.bk = b.id",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c NATURAL LEFT JOIN e) ON c.bk = b.id",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak RIGHT JOIN (c JOIN e USING (id)) ON c.id = a.id",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b USING (id) RIGHT JOIN (c JOIN e USING (id)) ON c.id = a.id",
        // RIGHT: the items before are the group, joined LEFT from the nested join's side.
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak RIGHT JOIN (c JOIN e ON e.x = c.z) ON c.id = a.id",
        "SELECT a.id, b.id, c.id, e.id FROM a LEFT JOIN b ON a.id = b.ak RIGHT JOIN (c LEFT JOIN e ON e.x = c.z) "
        "ON c.id = a.id AND b.w > 10",
        "SELECT * FROM a LEFT JOIN b ON a.id = b.ak RIGHT JOIN (c LEFT JOIN e ON e.x = c.z) ON c.bk = a.id",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak RIGHT JOIN (c JOIN e ON e.x = c.z) "
        "ON c.id = a.id WHERE b.id IS NULL OR e.id > 1",
    };
    ExpectAsSqliteAroundAReopen(texts);
}

// The nested join built on its own, then joined whole: a RIGHT or FULL
// step inside it, FULL outside, USING or NATURAL outside after several
// items (the column of the nested join's first table written that has it,
// as SQLite names the columns of a join in parentheses), an ON whose
// equalities meet only a later table of it, CROSS JOIN of one with an
// outer step.
TEST_F(QueryJoin, NestedJoinsBuiltOnTheirOwnAnswerAsSqlite) {
    std::vector<std::string> const texts = {
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak RIGHT JOIN (c LEFT JOIN e ON e.x = c.id) "
        "ON c.bk = b.id AND e.id IS NULL",
        "SELECT a.id, b.id, c.id, e.id FROM a LEFT JOIN b ON a.id = b.ak RIGHT JOIN (c RIGHT JOIN e ON e.x = c.id) "
        "ON c.bk = b.id",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak JOIN (c FULL JOIN e ON e.x = c.id) ON c.bk = b.id",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c RIGHT JOIN e ON e.x = c.id) "
        "ON e.id = b.id",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c JOIN e ON e.x = c.id) ON e.id = b.id",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak JOIN (c LEFT JOIN e ON e.x = c.id) "
        "ON e.id = b.id AND c.z > 1",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak FULL JOIN (c JOIN e ON e.x = c.id) ON c.bk = b.id",
        "SELECT a.id, b.id, c.id, e.id FROM a LEFT JOIN b ON a.id = b.ak FULL JOIN (c LEFT JOIN e ON e.x = c.id) "
        "ON c.bk = b.id AND a.v > 4",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak FULL JOIN (c FULL JOIN e ON e.x = c.id) "
        "ON e.id = a.id",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak FULL JOIN (c JOIN e ON e.x = c.id) ON c.z < b.w",
        "SELECT a.id, b.id, c.id, b2.id, a2.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c JOIN (b AS b2 LEFT JOIN a AS a2 "
        "ON a2.id = b2.ak) ON b2.id = c.bk) ON c.id = b.id",
        "SELECT a.id, b.id, c.id, b2.id, a2.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c FULL JOIN (b AS b2 LEFT JOIN "
        "a AS a2 ON a2.id = b2.ak) ON b2.id = c.bk) ON c.id = b.id LEFT JOIN e ON e.id = b2.id",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c JOIN e ON e.x = c.id) USING (id)",
        "SELECT b.id, e.id, c.id, b2.id FROM b JOIN e ON e.x = b.id FULL JOIN (c LEFT JOIN b AS b2 ON b2.id = c.bk) "
        "USING (ak)",
        "SELECT b.id, e.id, c.id, b2.id, ak FROM b JOIN e ON e.x = b.id RIGHT JOIN (c LEFT JOIN b AS b2 "
        "ON b2.id = c.bk) USING (ak)",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak NATURAL JOIN (c RIGHT JOIN e ON e.x = c.id)",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak CROSS JOIN (c LEFT JOIN e ON e.x = c.id)",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak CROSS JOIN (c LEFT JOIN e ON e.x = c.id AND c.z <> 3)",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak JOIN (c LEFT JOIN e ON e.x = c.id AND c.z <> 3) "
        "ON e.id = a.id",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak FULL JOIN (c LEFT JOIN e ON e.x = c.id AND c.z <> 3) "
        "ON c.id = a.id",
        "SELECT a.id, b.id, c1.id, c2.id FROM a JOIN b ON a.id = b.ak CROSS JOIN (c AS c1 LEFT JOIN c AS c2 ON c1.id = c2.bk AND c1.z <> 3)",
        "SELECT a.id, b.id, c1.id, c2.id FROM a JOIN b ON a.id = b.ak CROSS JOIN (c AS c1 LEFT JOIN c AS c2 ON c1.id = c2.bk)",
        "SELECT a.id, b.id, c1.id, c2.id FROM a JOIN b ON a.id = b.ak CROSS JOIN (c AS c1 JOIN c AS c2 ON c1.id = c2.bk)",
        "SELECT a.id, b.id, c1.id, c2.id FROM a JOIN b ON a.id = b.ak CROSS JOIN (c AS c1 FULL JOIN c AS c2 ON c1.id = c2.bk)",
        "SELECT a.id, b.id, c1.id, c2.id FROM a JOIN b ON a.id = b.ak CROSS JOIN (c AS c1 FULL JOIN e AS c2 ON c1.id = c2.x)",
        "SELECT a.id, b.id, c.id FROM a JOIN (b RIGHT JOIN c ON b.id = c.bk) USING (id)",
        "SELECT a.id, c.id, e.id FROM a NATURAL LEFT JOIN (c FULL JOIN e ON e.x = c.z)",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c FULL JOIN e ON e.x = c.id) "
        "ON e.id = b.id WHERE c.id IS NULL OR a.v > 4",
        "SELECT a.id, COUNT(e.id) FROM a JOIN b ON a.id = b.ak RIGHT JOIN (c FULL JOIN e ON e.x = c.id) "
        "ON c.bk = b.id GROUP BY a.id",
        // A term beyond a step's equality inside, judged over the group's
        // own rows: its fields name the tables by their place in the whole.
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak FULL JOIN (c LEFT JOIN e ON e.x = c.id AND "
        "e.id < c.z) ON c.bk = b.id",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak RIGHT JOIN (c JOIN e ON e.x = c.id AND "
        "e.id <= c.z) ON c.bk = b.id",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak AND a.v <= b.w RIGHT JOIN (c RIGHT JOIN e "
        "ON e.x = c.id) ON b.id = c.bk",
        "SELECT a.id, b.id, c.id, e.id FROM a JOIN b ON a.id = b.ak AND a.v + 0 = b.w - 5 RIGHT JOIN (c JOIN e "
        "ON e.x = c.id) ON b.id = c.z",
        "SELECT a1.id, a2.id, c.id, e.id FROM a AS a1 JOIN a AS a2 ON a1.s = a2.s AND a1.id < a2.id RIGHT JOIN "
        "(c RIGHT JOIN e ON e.x = c.id) ON a2.id = c.bk",
        "SELECT a1.id, a2.id, c.id, e.id FROM a AS a1 JOIN a AS a2 ON a1.s = a2.s AND a1.id <= a2.id RIGHT JOIN "
        "(c JOIN e ON e.x = c.id) ON a2.id = c.id AND e.id < a2.id",
        "SELECT a1.id, a2.id, c1.id, c2.id FROM a AS a1 JOIN a AS a2 ON a1.k = a2.k AND a1.id > a2.id RIGHT JOIN "
        "(c AS c1 LEFT JOIN c AS c2 ON c1.bk = c2.id) ON a2.id = c1.bk",
    };
    ExpectAsSqliteAroundAReopen(texts);
    // ON a link's name: the group's first table at one of its ends, the
    // nearest earlier table at the other.
    ExpectTextsAnswerAsSqlite({
        {"SELECT a.id, e.id, b.id, c.id FROM a JOIN e ON e.x = a.id LEFT JOIN (b FULL JOIN c ON c.bk = b.id) ON ab",
         "SELECT a.id, e.id, b.id, c.id FROM a JOIN e ON e.x = a.id LEFT JOIN (b FULL JOIN c ON c.bk = b.id) "
         "ON a.id = b.ak"},
        {"SELECT a.id, e.id, c.id, b.id FROM a JOIN e ON e.x = a.id FULL JOIN (c RIGHT JOIN b ON c.bk = b.id) ON ab",
         "SELECT a.id, e.id, c.id, b.id FROM a JOIN e ON e.x = a.id FULL JOIN (c RIGHT JOIN b ON c.bk = b.id) "
         "ON a.id = b.ak"},
    });
}

void QueryJoin::ExpectAsSqliteAndKeyed(std::vector<KeyedCase> const& cases) {
    std::vector<std::string> texts;
    for (KeyedCase const& c : cases) texts.push_back(c.text);
    ExpectAsSqliteAroundAReopen(texts);
    for (KeyedCase const& c : cases) {
        if (!c.keyed) continue;
        std::vector<unsigned long> const rows = JoinStepRows(Ours(), c.text);
        EXPECT_FALSE(rows.empty()) << c.text;
        for (unsigned long made : rows) EXPECT_LE(made, 400u) << c.text;
    }
}

// An ON whose equality sets a value over the earlier tables against one
// over the joined table (an expression on either side, or on both) pairs
// the records whose values are equal, not every pair of records: the step
// makes about as many rows as the answer, where it made 40 * 40. The
// answers stay SQLite's: NULL meets nothing (a COALESCE over a column an
// outer step left missing is its own value), integers meet reals at their
// own value, the rest of the ON still judges each pair, outer steps keep
// their records without partner. Texts compare as before (each pair),
// their collation and conversions deciding.
TEST_F(QueryJoin, AnEqualityOfExpressionsPairsOnlyEqualValues) {
    Both("CREATE TABLE ea (id INTEGER, k INTEGER, r REAL, s VARCHAR(8))");
    Both("CREATE TABLE eb (id INTEGER, x INTEGER, r REAL, s VARCHAR(8))");
    for (int i = 1; i <= 40; ++i) {
        std::string const n = std::to_string(i);
        auto or_null = [&](int every, std::string const& value) { return i % every == 0 ? std::string("NULL") : value; };
        Both("INSERT INTO ea VALUES (" + n + ", " + or_null(6, std::to_string(i % 9 - 2)) + ", " +
             or_null(7, std::to_string(i % 8) + ".5") + ", " + or_null(5, "'" + std::to_string(i % 4) + "'") + ")");
        Both("INSERT INTO eb VALUES (" + n + ", " + or_null(5, std::to_string(i % 11 - 3)) + ", " +
             or_null(8, std::to_string(i % 6) + (i % 2 ? ".0" : ".5")) + ", " + or_null(9, "'" + std::to_string(i % 3) + "'") +
             ")");
    }
    struct Case {
        std::string text;
        bool keyed;  // the steps so pair (numbers)
    };
    std::string const count = "SELECT COUNT(*), SUM(eb.id * 100 + ea.id) FROM ";
    std::vector<Case> const cases = {
        {count + "eb JOIN ea ON eb.x + 1 = ea.k", true},
        {count + "eb JOIN ea ON ea.k = eb.x + 1", true},
        {count + "eb JOIN ea ON eb.x * 2 = ea.k - 1", true},
        {count + "eb JOIN ea ON (eb.x - 2) * (eb.x - 2) = ea.k", true},
        {count + "eb JOIN ea ON COALESCE(eb.x, 7) = ea.k", true},
        {count + "eb JOIN ea ON CAST(eb.r AS INTEGER) = ea.k", true},
        {count + "eb JOIN ea ON eb.r * 2 = ea.k", true},
        {count + "eb JOIN ea ON eb.x + 0.5 = ea.r", true},
        {count + "eb JOIN ea ON eb.r = ea.r + 0", true},
        {count + "eb JOIN ea ON eb.x + 1 = ea.k AND eb.id < ea.id", true},
        {count + "eb JOIN ea ON ea.id > 10 AND ea.k = eb.x - 1 AND eb.r IS NOT NULL", true},
        {"SELECT eb.id, ea.id FROM eb LEFT JOIN ea ON eb.x + 1 = ea.k", true},
        {"SELECT eb.id, ea.id FROM eb RIGHT JOIN ea ON eb.x + 1 = ea.k", true},
        {"SELECT eb.id, ea.id FROM eb FULL JOIN ea ON eb.x + 1 = ea.k AND ea.id < 30", true},
        {"SELECT eb.id, ea.id FROM eb LEFT JOIN ea ON ea.k - 2 = eb.x AND eb.id > 5", true},
        {"SELECT eb.id, ea.id, e2.id FROM eb JOIN ea ON eb.id = ea.id JOIN ea AS e2 ON eb.x + 1 = e2.k", true},
        {"SELECT eb.id, ea.id, e2.id FROM eb JOIN ea ON eb.id = ea.id + 1 LEFT JOIN ea AS e2 ON e2.k = ea.k * 2", true},
        {"SELECT eb.id, ea.id, e2.id FROM eb LEFT JOIN ea ON eb.x = ea.k AND ea.id < 4 JOIN ea AS e2 ON "
         "COALESCE(ea.k, 5) = e2.k + 1",
         false},
        {"SELECT eb.id, e2.id FROM eb JOIN eb AS e2 ON eb.x = e2.x - 1", true},
        // A value the step does not read from its tables: a column of the
        // outer query's record, a constant.
        {"SELECT o.id, (SELECT COUNT(*) FROM eb JOIN ea ON eb.x + o.k = ea.k) FROM ea AS o", false},
        {"SELECT o.id FROM ea AS o WHERE EXISTS (SELECT 1 FROM eb JOIN ea ON eb.x = ea.k - o.id % 3 WHERE eb.id = o.id)",
         false},
        // Texts: each pair judged.
        {count + "eb JOIN ea ON eb.s || 'x' = ea.s || 'x'", false},
        {count + "eb JOIN ea ON CAST(eb.x AS TEXT) = ea.s", false},
        {count + "eb JOIN ea ON eb.x + 1 = ea.s", false},
    };
    std::vector<std::string> texts;
    for (Case const& c : cases) texts.push_back(c.text);
    ExpectAsSqliteAroundAReopen(texts);
    // One preparation run with each binding in turn: the key is the value
    // of the bound parameter of that run.
    std::string const bound = count + "eb JOIN ea ON eb.x + ? = ea.k";
    smart_ptr<I_SqlStatement> statement = Ours()->CreateStatement(String::fromUtf8(bound));
    for (int value : {1, -2, 3}) {
        statement->Bind_value(0, OurBinding(Cell::Int(value)));
        smart_ptr<I_Cursor> cursor = statement->SqlSelect();
        ASSERT_TRUE(cursor) << bound;
        EXPECT_EQ(DiffRows(ReadCursor(*cursor), RunSqlite(bound, {Cell::Int(value)}), Compare::kOrdered), "")
            << bound << " with " << value;
    }
    Ours()->RemoveStatement(*statement);
    for (Case const& c : cases) {
        if (!c.keyed) continue;
        std::vector<unsigned long> const rows = JoinStepRows(Ours(), c.text);
        EXPECT_FALSE(rows.empty()) << c.text;
        for (unsigned long made : rows) EXPECT_LE(made, 400u) << c.text;
    }
}

// An ON whose only equality sets a value over one table against one over
// the other, where either value also reads what one run of the join holds
// still (a column of the outer query's current record, a bound parameter,
// a variable), pairs the records whose values are equal: each run takes
// the value as it then is. The step makes about as many rows as the
// answer, where it made 60 * 60; inside a correlated subquery each run
// reads the key column through its cells once a record to key it, where
// every pair was judged through the join's rows; a key column whose value
// reads nothing of the run is read once for all the runs while its table
// and its side's records stay. The outer values hold
// NULLs and repeats; a parameter is bound anew between runs of one
// preparation, to a value of another type among them.
TEST_F(QueryJoin, AnEqualityReadingARunsValuePairsOnlyEqualValues) {
    Both("CREATE TABLE va (id INTEGER, k INTEGER, r REAL)");
    Both("CREATE TABLE vb (id INTEGER, x INTEGER, r REAL)");
    Both("CREATE TABLE vo (id INTEGER, k INTEGER, r REAL)");
    Both("CREATE TABLE vz (id INTEGER, k INTEGER, r REAL)");
    for (int i = 1; i <= 60; ++i) {
        std::string const n = std::to_string(i);
        auto or_null = [&](int every, std::string const& value) { return i % every == 0 ? std::string("NULL") : value; };
        Both("INSERT INTO va VALUES (" + n + ", " + or_null(7, std::to_string(i % 23 - 4)) + ", " +
             or_null(9, std::to_string(i % 13) + ".5") + ")");
        Both("INSERT INTO vb VALUES (" + n + ", " + or_null(8, std::to_string(i % 19 - 2)) + ", " +
             or_null(11, std::to_string(i % 17) + ".0") + ")");
    }
    for (int i = 1; i <= 12; ++i)
        Both("INSERT INTO vo VALUES (" + std::to_string(i) + ", " +
             (i % 5 == 0 ? std::string("NULL") : std::to_string(i % 4 - 1)) + ", " + std::to_string(i % 3) + ".5)");
    // The reads of va.k through its cells a text makes, run once.
    auto kReads = [&](std::string const& text) {
        smart_ptr<I_TableEx> va = Ours()->get_BaseDatabase()->get_Table(String("va"));
        I_FieldEx* k = va ? va->get_FieldEx(2) : nullptr;
        if (!k) return ~std::uint64_t{0};
        std::uint64_t const before = k->get_Statistics().Get(Field_Statistics::kReads);
        smart_ptr<I_SqlStatement> statement = Ours()->CreateStatement(String::fromUtf8(text));
        if (smart_ptr<I_Cursor> cursor = statement->SqlSelect()) ReadCursor(*cursor);
        Ours()->RemoveStatement(*statement);
        return k->get_Statistics().Get(Field_Statistics::kReads) - before;
    };
    struct Case {
        std::string text;
        std::uint64_t runs;  // of the keyed join over va (0: not counted)
        bool kept = false;   // va.k's keys serve every run
    };
    std::vector<Case> const cases = {
        {"SELECT o.id, (SELECT COUNT(*) FROM vb JOIN va ON vb.x + o.k = va.k) FROM vo AS o", 12, true},
        {"SELECT o.id, (SELECT SUM(vb.id * 100 + va.id) FROM vb JOIN va ON va.k = vb.x * o.k) FROM vo AS o", 12, true},
        {"SELECT o.id, (SELECT COUNT(*) FROM va JOIN vb ON va.k - o.k = vb.x + 1) FROM vo AS o", 12},
        {"SELECT o.id, (SELECT COUNT(va.id) FROM vb LEFT JOIN va ON vb.x + o.k = va.k) FROM vo AS o", 12, true},
        {"SELECT o.id, (SELECT COUNT(vb.id) FROM vb RIGHT JOIN va ON vb.x + o.k = va.k) FROM vo AS o", 12, true},
        {"SELECT o.id, (SELECT COUNT(*) FROM vb JOIN va ON vb.r + o.r = va.r) FROM vo AS o", 0},
        {"SELECT o.id, (SELECT COUNT(*) FROM vb JOIN va ON vb.x + o.k = va.k AND va.id > o.id) FROM vo AS o", 12},
        {"SELECT o.id FROM vo AS o WHERE EXISTS (SELECT 1 FROM vb JOIN va ON vb.x = va.k - o.id % 3 WHERE vb.id = o.id)",
         12},
        {"SELECT o.id FROM vo AS o WHERE o.id IN (SELECT vb.id % 12 + 1 FROM vb JOIN va ON vb.x + o.k = va.k)", 12, true},
        // Over a join of the outer query, and two levels up.
        {"SELECT o.id, p.id, (SELECT COUNT(*) FROM vb JOIN va ON vb.x + p.k = va.k + o.k) FROM vo AS o JOIN vo AS p "
         "ON p.id = o.id % 4 + 1",
         12},
        {"SELECT o.id, (SELECT COUNT(*) FROM vo AS p WHERE p.id < 4 AND EXISTS (SELECT 1 FROM vb JOIN va ON "
         "vb.x + o.k = va.k + p.k)) FROM vo AS o",
         36},
        // An empty table on either side.
        {"SELECT o.id, (SELECT COUNT(*) FROM vb JOIN vz ON vb.x + o.k = vz.k) FROM vo AS o", 0},
        {"SELECT o.id, (SELECT COUNT(*) FROM vz JOIN va ON vz.k + o.k = va.k) FROM vo AS o", 0},
        {"SELECT o.id, (SELECT COUNT(vz.id) FROM va LEFT JOIN vz ON va.k + o.k = vz.k) FROM vo AS o", 0},
    };
    std::vector<std::string> texts;
    for (Case const& c : cases) texts.push_back(c.text);
    ExpectAsSqliteAroundAReopen(texts);
    for (Case const& c : cases) {
        if (c.runs == 0) continue;
        std::uint64_t const reads = kReads(c.text);
        // Kept keys: read at the run that prepares the statement, and again
        // at most once as the table's files open under that first read.
        std::uint64_t const reading = c.kept ? 1 : c.runs;
        EXPECT_GE(reads, reading * 50) << c.text;
        EXPECT_LE(reads, c.kept ? 120 : c.runs * 120) << c.text;
    }
    // One preparation run with each binding in turn, NULL among them;
    // inside a correlated subquery too.
    struct Bound {
        std::string text;
        std::vector<std::vector<Cell>> runs;
    };
    std::vector<Bound> const bound = {
        {"SELECT vb.id, va.id FROM vb JOIN va ON vb.x + ? = va.k",
         {{Cell::Int(1)}, {Cell::Null()}, {Cell::Int(-2)}, {Cell::Real(3.0)}, {Cell::Real(0.5)}, {Cell::Int(3)}}},
        {"SELECT vb.id, va.id FROM vb JOIN va ON ? * vb.x = va.k - ?",
         {{Cell::Int(2), Cell::Int(1)}, {Cell::Int(0), Cell::Int(-4)}, {Cell::Int(-1), Cell::Null()}}},
        {"SELECT o.id, (SELECT COUNT(*) FROM vb JOIN va ON vb.x + o.k = va.k - ?) FROM vo AS o",
         {{Cell::Int(0)}, {Cell::Int(2)}, {Cell::Null()}, {Cell::Int(-1)}}},
    };
    for (Bound const& b : bound) {
        smart_ptr<I_SqlStatement> statement = Ours()->CreateStatement(String::fromUtf8(b.text));
        for (std::vector<Cell> const& run : b.runs) {
            for (std::size_t i = 0; i < run.size(); ++i)
                statement->Bind_value(static_cast<std::uint32_t>(i), OurBinding(run[i]));
            smart_ptr<I_Cursor> cursor = statement->SqlSelect();
            ASSERT_TRUE(cursor) << b.text;
            EXPECT_EQ(DiffRows(ReadCursor(*cursor), RunSqlite(b.text, run), Compare::kMultiset), "")
                << b.text << " run " << &run - b.runs.data();
        }
        Ours()->RemoveStatement(*statement);
    }
    for (Bound const& b : {bound[0], bound[1]}) {
        std::vector<unsigned long> const rows = JoinStepRows(Ours(), b.text, b.runs.front());
        EXPECT_FALSE(rows.empty()) << b.text;
        for (unsigned long made : rows) EXPECT_LE(made, 400u) << b.text;
    }
    // A variable: its value when the statement runs.
    for (char const* value : {"2", "NULL", "-3"}) {
        ASSERT_EQ(ExecOurs(std::string("SET @vk = ") + value), 0u);
        std::string const ours = "SELECT vb.id, va.id FROM vb JOIN va ON vb.x + @vk = va.k";
        std::string const sqlite = std::string("SELECT vb.id, va.id FROM vb JOIN va ON vb.x + ") + value + " = va.k";
        EXPECT_EQ(DiffersAsText(ours, sqlite.c_str(), Compare::kMultiset), "") << value;
        std::vector<unsigned long> const rows = JoinStepRows(Ours(), ours);
        EXPECT_FALSE(rows.empty()) << value;
        for (unsigned long made : rows) EXPECT_LE(made, 400u) << value;
    }
    // A loop's statement, prepared once and run each turn: a local
    // variable and a user variable at each turn's value.
    ASSERT_EQ(ExecOurs("CREATE TABLE vlog (t INTEGER, c INTEGER, sm INTEGER, u INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("BEGIN DECLARE i INTEGER DEFAULT -3; WHILE i < 4 DO SET @vk = i * 2; "
                       "INSERT INTO vlog SELECT i, COUNT(*), SUM(vb.id * 100 + va.id), "
                       "(SELECT COUNT(*) FROM vb JOIN va ON vb.x * 2 = va.k - @vk) FROM vb JOIN va ON vb.x + i = va.k; "
                       "SET i = i + 1; END WHILE END"),
              0u);
    std::string turns;
    for (int i = -3; i < 4; ++i) {
        std::string const n = "(" + std::to_string(i) + ")";
        turns += (i > -3 ? " UNION ALL " : "") + std::string("SELECT ") + n + ", COUNT(*), SUM(vb.id * 100 + va.id), " +
                 "(SELECT COUNT(*) FROM vb JOIN va ON vb.x * 2 = va.k - " + n + " * 2) FROM vb JOIN va ON vb.x + " + n +
                 " = va.k";
    }
    EXPECT_EQ(DiffRows(RunOursText("SELECT t, c, sm, u FROM vlog"), RunSqlite(turns), Compare::kMultiset),
              "");
}

// Integers past 2^53 meet by their exact values where an expression
// joins them: 2^53 + 1 plus 1 meets 2^53 + 2 (a sum computed in doubles
// gives 2^53, whose key misses it), and 2^53 + 1 minus 1 meets 2^53.
TEST_F(QueryJoin, AnEqualityOfExpressionsPairsIntegersPastTwoTo53ByTheirValues) {
    Both("CREATE TABLE ga (id INTEGER, b BIGINT)");
    Both("CREATE TABLE gb (id INTEGER, b BIGINT)");
    Both("INSERT INTO ga VALUES (1, 9007199254740993), (2, 9007199254740992), (3, NULL), (4, -5), "
         "(5, -9007199254740993), (6, 4611686018427387905)");
    Both("INSERT INTO gb VALUES (1, 9007199254740994), (2, 9007199254740993), (3, NULL), (4, -4), "
         "(5, -9007199254740992), (6, 4611686018427387906), (7, 9007199254740992)");
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        "SELECT ga.id, gb.id FROM ga JOIN gb ON ga.b + 1 = gb.b",
        "SELECT ga.id, gb.id FROM ga JOIN gb ON gb.b = ga.b + 1",
        "SELECT ga.id, gb.id FROM ga JOIN gb ON ga.b = gb.b - 1",
        "SELECT ga.id, gb.id FROM ga LEFT JOIN gb ON ga.b + 0 = gb.b - 1",
        "SELECT ga.id, gb.id FROM ga JOIN gb ON ga.b - 1 = gb.b + 0",
    });
}

// An ON that begins with a call of a function named by a plain name (ABS,
// ROUND, SUBSTR, ...) is a condition: a lone name after ON names a link,
// and the name before "(" was taken for one and the statement refused.
TEST_F(QueryJoin, AnOnThatBeginsWithAFunctionCallIsACondition) {
    Both("CREATE TABLE fa (id INTEGER, n INTEGER, s VARCHAR(8))");
    Both("CREATE TABLE fb (id INTEGER, n INTEGER, s VARCHAR(8))");
    Both("INSERT INTO fa VALUES (1, -2, 'ab'), (2, 3, 'b'), (3, NULL, NULL), (4, 0, ''), (5, -3, 'Ab')");
    Both("INSERT INTO fb VALUES (1, 2, 'a'), (2, 3, 'b'), (3, -3, 'A'), (4, NULL, ''), (6, 0, 'ab')");
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        "SELECT fa.id, fb.id FROM fa JOIN fb ON ABS(fa.n) = fb.n",
        "SELECT fa.id, fb.id FROM fa LEFT JOIN fb ON ABS (fa.n) = ABS(fb.n)",
        "SELECT fa.id, fb.id FROM fa JOIN fb ON ROUND(fa.n, 0) = fb.n AND fa.id < 5",
        "SELECT fa.id, fb.id FROM fa JOIN fb ON SUBSTR(fa.s, 1, 1) = fb.s",
        "SELECT fa.id, fb.id FROM fa FULL JOIN fb ON SUBSTR(fb.s, 1) = fa.s",
        "SELECT fa.id, fb.id FROM fa JOIN fb ON fa.id = fb.id JOIN fa AS f2 ON ABS(f2.n) = fb.n",
        "SELECT fa.id, fb.id FROM fa JOIN (fb JOIN fa AS f2 ON ABS(f2.n) = fb.n) ON fa.id = fb.id",
    });
}

// An equality of texts, dates or money computed on either side pairs the
// records whose values the equality takes as equal, not every pair: texts
// by the rule of the field they come from (code units where it names no
// collation: case and trailing spaces count, the empty text is a value,
// NULL meets nothing), dates by their day (across a month's end), money by
// its amount; outer steps keep their records without partner. SQLite is
// given its own date arithmetic (date(d, '+1 day') for d + 1).
TEST_F(QueryJoin, AnEqualityOfTextsDatesAndMoneyPairsOnlyEqualValues) {
    Both("CREATE TABLE xa (id INTEGER, s VARCHAR(8), d DATE, m MONEY)");
    Both("CREATE TABLE xb (id INTEGER, s VARCHAR(8), d DATE, m MONEY)");
    static char const* const texts[] = {"a", "A", "a ", "", "ab", "AB", "b", " a", "Ab"};
    for (int i = 1; i <= 40; ++i) {
        std::string const n = std::to_string(i);
        auto or_null = [&](int every, std::string const& value) { return i % every == 0 ? std::string("NULL") : value; };
        auto day = [](int d) { return d <= 28 ? "'2026-02-" + std::to_string(d) + "'" : "'2026-03-0" + std::to_string(d - 28) + "'"; };
        Both("INSERT INTO xa VALUES (" + n + ", " + or_null(7, "'" + std::string(texts[i % 9]) + "'") + ", " +
             or_null(5, day(24 + i % 6)) + ", " + or_null(6, std::to_string(i % 5) + ".25") + ")");
        Both("INSERT INTO xb VALUES (" + n + ", " + or_null(8, "'" + std::string(texts[(i * 4) % 9]) + "'") + ", " +
             or_null(9, day(23 + i % 7)) + ", " + or_null(4, std::to_string(i % 9) + ".5") + ")");
    }
    Both("CREATE VIEW xv AS SELECT id, s, d FROM xb WHERE id > 6");
    std::string const count = "SELECT COUNT(*), SUM(xb.id * 100 + xa.id) FROM ";
    struct Case {
        std::string ours, sqlite;  // sqlite: empty when the same
    };
    std::vector<Case> const cases = {
        {count + "xa JOIN xb ON UPPER(xa.s) = xb.s", ""},
        {count + "xa JOIN xb ON xb.s = LOWER(xa.s)", ""},
        {count + "xa JOIN xb ON UPPER(xa.s) = UPPER(xb.s)", ""},
        {count + "xa JOIN xb ON xa.s || 'x' = xb.s || 'x'", ""},
        {count + "xa JOIN xb ON xa.s || ' ' = xb.s", ""},
        {count + "xa JOIN xb ON xa.s || xa.s = xb.s || 'b'", ""},
        {count + "xa JOIN xb ON COALESCE(xa.s, 'A') = xb.s || ''", ""},
        {count + "xa JOIN xb ON UPPER(xa.s) = xb.s AND xa.id < xb.id", ""},
        {"SELECT xa.id, xb.id FROM xa LEFT JOIN xb ON UPPER(xa.s) = UPPER(xb.s) AND xb.id < 20", ""},
        {"SELECT xa.id, xb.id FROM xa RIGHT JOIN xb ON xa.s || 'x' = xb.s || 'x'", ""},
        {"SELECT xa.id, xb.id FROM xa FULL JOIN xb ON LOWER(xa.s) = xb.s AND xa.id > 10", ""},
        {"SELECT xa.id, xb.id, x2.id FROM xa JOIN xb ON xa.id = xb.id JOIN xa AS x2 ON xb.s || '' = UPPER(x2.s)", ""},
        {"SELECT xa.id, x2.id FROM xa JOIN xa AS x2 ON xa.s = x2.s || ' '", ""},
        {"SELECT xa.id, xv.id FROM xa JOIN xv ON UPPER(xa.s) = xv.s || ''", ""},
        {"SELECT xa.id, xv.id FROM xa LEFT JOIN xv ON xa.d + 1 = xv.d", "SELECT xa.id, xv.id FROM xa LEFT JOIN xv ON "
                                                                        "date(xa.d, '+1 day') = xv.d"},
        {count + "xa JOIN xb ON xa.d + 1 = xb.d", count + "xa JOIN xb ON date(xa.d, '+1 day') = xb.d"},
        {count + "xa JOIN xb ON xb.d - 2 = xa.d", count + "xa JOIN xb ON date(xb.d, '-2 day') = xa.d"},
        {"SELECT xa.id, xb.id FROM xa FULL JOIN xb ON xa.d + 3 = xb.d + 1",
         "SELECT xa.id, xb.id FROM xa FULL JOIN xb ON date(xa.d, '+3 day') = date(xb.d, '+1 day')"},
        {count + "xa JOIN xb ON xa.m * 2 = xb.m", ""},
        {count + "xa JOIN xb ON xa.m + 0.25 = xb.m + 0", ""},
        {"SELECT xa.id, xb.id FROM xa LEFT JOIN xb ON xb.m - 1 = xa.m + 0.25", ""},
    };
    std::vector<TextCase> both;
    for (Case const& c : cases) both.push_back({c.ours.c_str(), c.sqlite.empty() ? nullptr : c.sqlite.c_str()});
    ExpectAsSqliteAroundAReopen(both);
    for (Case const& c : cases) {
        std::vector<unsigned long> const rows = JoinStepRows(Ours(), c.ours);
        EXPECT_FALSE(rows.empty()) << c.ours;
        for (unsigned long made : rows) EXPECT_LE(made, 400u) << c.ours;
    }
}

// Texts of a field with a collation meet by it where an expression joins
// them: the precomposed and the combined forms of a letter are one text
// to it, though their code units differ. The answer is the one of the same
// equality judged pair by pair (under an OR, which no key serves).
TEST_F(QueryJoin, AnEqualityOfCollatedTextsPairsTheTextsTheCollationTakesAsEqual) {
    ASSERT_EQ(ExecOurs("CREATE TABLE ca (id INTEGER, s VARCHAR(8) COLLATE de)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TABLE cb (id INTEGER, s VARCHAR(8) COLLATE de)"), 0u);
    static char const* const texts[] = {"\xC3\xA0", "a\xCC\x80", "A", "a", "", "b", "\xC3\xA0 ", "B"};
    for (int i = 1; i <= 40; ++i) {
        std::string const n = std::to_string(i);
        auto text = [&](int at) { return i % 7 == 0 ? std::string("NULL") : "'" + std::string(texts[at % 8]) + "'"; };
        ASSERT_EQ(ExecOurs("INSERT INTO ca VALUES (" + n + ", " + text(i) + ")"), 0u);
        ASSERT_EQ(ExecOurs("INSERT INTO cb VALUES (" + n + ", " + text(i * 3 + 1) + ")"), 0u);
    }
    for (std::string const on : {"ca.s || '' = cb.s", "UPPER(ca.s) = UPPER(cb.s)", "cb.s = ca.s || ' '"}) {
        std::string const keyed = "SELECT ca.id, cb.id FROM ca LEFT JOIN cb ON " + on;
        std::string const judged = "SELECT ca.id, cb.id FROM ca LEFT JOIN cb ON (" + on + ") OR ca.id < 0";
        Rows const expected = RunOursText(judged);
        EXPECT_GT(expected.size(), 40u) << judged;
        EXPECT_EQ(DiffRows(RunOursText(keyed), expected, Compare::kMultiset), "") << keyed;
        for (unsigned long made : JoinStepRows(Ours(), keyed)) EXPECT_LE(made, 400u) << keyed;
    }
}

// A join in parentheses whose steps are all inner, written after a JOIN or
// as an item of a FROM list, meets the tables before it by its first
// table's equality with one of them (of columns, or of values computed on
// either side): the steps make about as many rows as the answer, where
// its first table came by CROSS JOIN and every pair of its rows and those
// before it was made before the ON judged them. An ON with no equality
// over the first table (one over a later table of it, or none) still
// judges every pair.
TEST_F(QueryJoin, AJoinInParenthesesAfterOneTableMeetsItByItsEqualities) {
    LoadKeyTables({"pa", "pb", "pc"});
    Both("CREATE TABLE pz (id INTEGER, k INTEGER, s VARCHAR(4))");
    std::string const nested = "(pb JOIN pc ON pb.id = pc.k)";
    std::string const second = "(pa AS p4 JOIN pb AS p5 ON p4.id = p5.k)";
    Both("CREATE TABLE pw (id INTEGER)");
    Both("INSERT INTO pw VALUES (1), (2), (3)");
    std::vector<KeyedCase> const cases = {
        {"SELECT pa.id, pb.id, pc.id FROM pa JOIN " + nested + " ON pa.k = pb.k", true},
        {"SELECT pa.id, pb.id, pc.id FROM pa JOIN " + nested + " ON pb.k = pa.k AND pa.id < pc.id", true},
        {"SELECT pa.id, pb.id, pc.id FROM pa JOIN " + nested + " ON pa.k = pc.id", true},
        {"SELECT pa.id, pb.id, pc.id FROM pa JOIN " + nested + " ON pa.k + 1 = pb.k", true},
        {"SELECT pa.id, pb.id, pc.id FROM pa JOIN " + nested + " ON UPPER(pa.s) = pb.s || ''", true},
        {"SELECT pa.id, pb.id, pc.id FROM pa JOIN (pb CROSS JOIN pc) ON pa.k = pb.k AND pc.id = pb.id", true},
        {"SELECT * FROM pa JOIN " + nested + " ON pa.k = pb.k ORDER BY 1, 4, 7", true},
        // Equalities that meet a later table of the nested join alone.
        {"SELECT pa.id, pb.id, pc.id FROM pa JOIN " + nested + " ON pc.k = pa.k AND pb.s = pa.s", true},
        {"SELECT pa.id, pb.id, pc.id FROM pa JOIN " + nested + " ON pa.k + 1 = pc.id", true},
        {"SELECT pa.id, pb.id, pc.id FROM pa JOIN " + nested + " ON UPPER(pa.s) = pc.s", true},
        {"SELECT pa.id, pb.id, pc.id, p3.id FROM pa JOIN (pb JOIN pc ON pb.id = pc.k JOIN pa AS p3 ON p3.id = pc.id) "
         "ON pa.k = p3.k",
         true},
        {"SELECT pa.id, pb.id, pc.id, p3.id FROM pa JOIN (pb JOIN pc ON pb.id = pc.k JOIN pa AS p3 ON p3.id = pc.id) "
         "ON pa.k = pc.k",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN " + nested + " ON pa.k = pc.id LEFT JOIN pa AS p4 ON "
         "p4.id = pb.k",
         true},
        {"SELECT pa.id, pb.id, pc.id FROM pa, " + nested + " WHERE pa.k = pc.id", true},
        {"SELECT pa.id, pb.id, pc.id FROM " + nested + " JOIN pa ON pa.k = pc.id JOIN pa AS p2 ON p2.id = pb.k", true},
        // An outer step after the nested join waits for its first table,
        // which the inner steps bring after the later ones (it ran before
        // it, or the first table came by CROSS JOIN).
        {"SELECT pa.id, pb.id, pc.id, p3.id, p4.id FROM pa JOIN (pb JOIN pc ON pb.id = pc.k JOIN pa AS p3 ON p3.id = "
         "pc.id) ON pa.k = p3.k LEFT JOIN pa AS p4 ON p4.id = pa.id",
         true},
        {"SELECT pa.id, pb.id, pc.id, p3.id, p4.id FROM pa JOIN (pb JOIN pc ON pb.id = pc.k JOIN pa AS p3 ON p3.id = "
         "pc.id) ON pa.k = p3.k LEFT JOIN pa AS p4 ON p4.k = pc.id AND p4.id < pa.id + 9",
         true},
        {"SELECT pa.id, pb.id, pc.id, p3.id, p4.id FROM pa JOIN (pb JOIN pc ON pb.id = pc.k JOIN pa AS p3 ON p3.id = "
         "pc.id) ON pa.k = p3.k LEFT JOIN pa AS p4 ON p4.k = pb.id",
         true},
        {"SELECT pa.id, pb.id, pc.id, p3.id, p4.id FROM pa JOIN (pb JOIN pc ON pb.id = pc.k JOIN pa AS p3 ON p3.id = "
         "pc.id) ON pa.k = p3.k RIGHT JOIN pa AS p4 ON p4.id = pa.id",
         true},
        {"SELECT pa.id, pb.id, pc.id, p3.id, p4.id FROM pa JOIN (pb JOIN pc ON pb.id = pc.k JOIN pa AS p3 ON p3.id = "
         "pc.id) ON pa.k = p3.k FULL JOIN pa AS p4 ON p4.k = pb.k AND p4.id > pa.id - 1 JOIN pc AS p5 ON p5.id = p4.id",
         true},
        {"SELECT pa.id, pb.id, pc.id, p3.id, p4.id FROM pa JOIN (pb JOIN pc ON pb.id = pc.k JOIN pa AS p3 ON p3.id = "
         "pc.id) ON pa.k = p3.k RIGHT JOIN pa AS p4 ON p4.id = pa.id JOIN pc AS p5 ON p5.k = pa.k",
         true},
        // A later step whose condition over its own rows goes beyond its
        // link, or a RIGHT or FULL step, reads the columns of the tables
        // wherever the turned step built them (these were refused 0x9050B
        // while the step was turned, then paired the first table whole).
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN " + nested + " ON pa.k = pc.id LEFT JOIN pa AS p4 ON "
         "p4.k = pa.id AND p4.id = pc.id",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN " + nested + " ON pa.k = pc.id LEFT JOIN pa AS p4 ON "
         "p4.k = pb.id OR p4.id = 7",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN " + nested + " ON pa.k = pc.id RIGHT JOIN pa AS p4 ON "
         "p4.k = pa.id",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN " + nested + " ON pa.k = pc.id FULL JOIN pa AS p4 ON "
         "p4.k = pa.id",
         true},
        {"SELECT COUNT(*), COUNT(p4.id) FROM pa JOIN " + nested + " ON pa.k = pc.id LEFT JOIN pa AS p4 ON "
         "p4.k = pc.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN " + nested + " ON pa.k = pc.id RIGHT JOIN pa AS p4 ON "
         "p4.k = pc.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN " + nested + " ON pa.k = pc.id FULL JOIN pa AS p4 ON "
         "p4.s = pb.s AND p4.id < pa.id + pc.id",
         true},
        // An empty table before the parentheses, inside them or after them.
        {"SELECT pz.id, pb.id, pc.id, p4.id FROM pz JOIN " + nested + " ON pz.k = pc.id RIGHT JOIN pa AS p4 ON "
         "p4.k = pc.k AND p4.id > pz.id - 1",
         true},
        {"SELECT pa.id, pb.id, pz.id, p4.id FROM pa JOIN (pb JOIN pz ON pb.id = pz.k) ON pa.k = pz.id FULL JOIN pa AS "
         "p4 ON p4.k = pz.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, pz.id FROM pa JOIN " + nested + " ON pa.k = pc.id LEFT JOIN pz ON "
         "pz.k = pc.k AND pz.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, pz.id FROM pa JOIN " + nested + " ON pa.k = pc.id RIGHT JOIN pz ON "
         "pz.k = pc.k AND pz.id > pa.id - 1",
         true},
        // A term beside the outer ON's equality, an inner step between,
        // a term inside the parentheses, a WHERE after, the term first.
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN " + nested + " ON pa.k = pc.id AND pa.id < pb.id + 5 LEFT "
         "JOIN pa AS p4 ON p4.k = pc.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN " + nested + " ON pa.k = pc.id JOIN pb AS p2 ON p2.id = pb.k "
         "LEFT JOIN pa AS p4 ON p4.k = p2.k AND p4.id > pa.id",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN (pb JOIN pc ON pb.id = pc.k AND pb.s = pc.s) ON pa.k = pc.id "
         "LEFT JOIN pa AS p4 ON p4.k = pc.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN " + nested + " ON pa.k = pc.id LEFT JOIN pa AS p4 ON "
         "p4.k = pc.k AND p4.id > pa.id - 1 WHERE pb.s IS NOT NULL",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN " + nested + " ON pa.k = pc.id LEFT JOIN pa AS p4 ON "
         "p4.id > pa.id - 1 AND p4.k = pc.k + 1",
         true},
        // A second join in parentheses after it, built on its own: one
        // step that brings all its tables (the first table was paired
        // whole while any such step kept the written order).
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN " + nested + " ON pa.k = pc.id LEFT JOIN (pa AS p4 JOIN pb "
         "AS p5 ON p4.id = p5.k) ON p5.id = pb.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN " + nested + " ON pa.k = pc.id RIGHT JOIN (pa AS p4 LEFT "
         "JOIN pb AS p5 ON p4.id = p5.k) ON p5.id = pb.k AND p4.id > pa.id - 1",
         true},
        // Of every kind, the group's own step of any kind, a term over the
        // first table or none, NULLs kept or tested after it, a step after
        // it, a CROSS JOIN or a RIGHT JOIN before, an empty table inside.
        {"SELECT COUNT(*), COUNT(p4.id), SUM(p5.id) FROM pa JOIN " + nested + " ON pa.k = pc.id JOIN " + second +
             " ON p5.id = pb.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id, p5.id FROM pa JOIN " + nested + " ON pa.k = pc.id FULL JOIN " + second +
             " ON p5.id = pb.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id, p5.id FROM pa JOIN " + nested + " ON pa.k = pc.id LEFT JOIN " + second +
             " ON p5.id = pb.k WHERE p4.id IS NULL OR p5.s IS NULL",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id, p5.id FROM pa JOIN " + nested + " ON pa.k = pc.id RIGHT JOIN " + second +
             " ON p5.k = pc.k",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id, p5.id FROM pa JOIN " + nested + " ON pa.k = pc.id LEFT JOIN (pa AS p4 "
         "RIGHT JOIN pb AS p5 ON p4.id = p5.k) ON p5.id = pb.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id, p5.id FROM pa JOIN " + nested + " ON pa.k = pc.id FULL JOIN (pa AS p4 "
         "FULL JOIN pb AS p5 ON p4.id = p5.k) ON p5.id = pb.k",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id, p5.id, p6.id FROM pa JOIN " + nested + " ON pa.k = pc.id LEFT JOIN (pa "
         "AS p4 JOIN pb AS p5 ON p4.id = p5.k JOIN pc AS p6 ON p6.id = p5.id) ON p6.k = pb.k AND p6.id < pa.id + 9",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id, p5.id, p6.id FROM pa JOIN " + nested + " ON pa.k = pc.id LEFT JOIN " +
             second + " ON p5.id = pb.k JOIN pc AS p6 ON p6.id = pa.id",
         true},
        {"SELECT pw.id, pa.id, pb.id, pc.id, p4.id, p5.id FROM pw CROSS JOIN pa JOIN " + nested + " ON pa.k = pc.id "
         "LEFT JOIN " + second + " ON p5.id = pb.k AND p4.id > pa.id - pw.id",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id, p5.id FROM pa RIGHT JOIN " + nested + " ON pa.k = pc.id LEFT JOIN " +
             second + " ON p5.id = pb.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id, p5.id FROM pa JOIN " + nested + " ON pa.k = pc.id RIGHT JOIN (pz AS p4 "
         "JOIN pb AS p5 ON p4.id = p5.k) ON p5.id = pb.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pz.id, pb.id, pc.id, p4.id, p5.id FROM pz JOIN " + nested + " ON pz.k = pc.id FULL JOIN " + second +
             " ON p5.id = pb.k AND p4.id > pz.id - 1",
         true},
        // The steps inside the first reach the second before its first
        // table: the second waits for it, whose column its ON reads.
        {"SELECT pa.id, pb.id, pc.id, p3.id, p4.id, p5.id FROM pa JOIN (pb JOIN pc ON pb.id = pc.k JOIN pa AS p3 ON "
         "p3.id = pc.id) ON pa.k = p3.k LEFT JOIN " + second + " ON p5.id = pc.k AND p4.id > pb.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, p3.id, p4.id, p5.id FROM pa JOIN (pb JOIN pc ON pb.id = pc.k JOIN pa AS p3 ON "
         "p3.id = pc.id) ON pa.k = p3.k RIGHT JOIN " + second + " ON p5.id = pc.k AND p4.id > pb.id - 1",
         true},
        // An outer step inside the parentheses, or an outer join meeting them.
        {"SELECT pa.id, pb.id, pc.id FROM pa JOIN (pb LEFT JOIN pc ON pb.id = pc.k) ON pa.k = pc.id", true},
        {"SELECT pa.id, pb.id, pc.id FROM pa LEFT JOIN " + nested + " ON pa.k = pc.id", true},
        {"SELECT pa.id, pb.id, pc.id FROM pa RIGHT JOIN " + nested + " ON pa.k = pc.id", true},
        {"SELECT pa.id, pb.id, pc.id FROM pa FULL JOIN " + nested + " ON pa.k = pc.id", true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN (pb LEFT JOIN pc ON pb.id = pc.k) ON pa.k = pc.id LEFT JOIN "
         "pa AS p4 ON p4.k = pc.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa JOIN (pb RIGHT JOIN pc ON pb.id = pc.k) ON pa.k = pc.id RIGHT "
         "JOIN pa AS p4 ON p4.k = pb.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa LEFT JOIN " + nested + " ON pa.k = pc.id LEFT JOIN pa AS p4 ON "
         "p4.k = pc.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa RIGHT JOIN " + nested + " ON pa.k = pc.id RIGHT JOIN pa AS p4 ON "
         "p4.k = pc.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa FULL JOIN " + nested + " ON pa.k = pc.id FULL JOIN pa AS p4 ON "
         "p4.k = pc.k AND p4.id > pa.id - 1",
         true},
        {"SELECT pa.id, pb.id, pc.id FROM pa JOIN " + nested + " ON pa.k < pb.k", false},
        {"SELECT pa.id, pb.id, pc.id FROM pa, " + nested + " WHERE pa.k = pb.k", true},
        {"SELECT pa.id, pb.id, pc.id FROM pa, " + nested + " WHERE pa.k + 1 = pb.k AND pa.s IS NOT NULL", true},
        {"SELECT pa.id, pb.id, pc.id FROM pa, " + nested + " WHERE pb.s = LOWER(pa.s)", true},
        {"SELECT pa.id, pb.id, pc.id FROM " + nested + ", pa WHERE pa.k * 2 = pc.k", true},
        {"SELECT pa.id, p2.id, pb.id, pc.id FROM pa JOIN pa AS p2 ON pa.id = p2.id + 1, " + nested +
             " WHERE p2.k - 1 = pb.k",
         true},
        {"SELECT COUNT(*), SUM(pb.id) FROM pa, " + nested + " WHERE pa.k + 1 = pb.k GROUP BY pa.k", true},
        // Values computed over a later table of a list's item whose steps
        // are all inner: its first table comes after that one (these were
        // refused 0x81514).
        {"SELECT pa.id, pb.id, pc.id FROM pa, " + nested + " WHERE pa.k + 1 = pc.id", true},
        {"SELECT pa.id, pb.id, pc.id FROM pa, " + nested + " WHERE UPPER(pa.s) = pc.s AND pb.k IS NOT NULL", true},
        // The item's own CROSS JOIN joins by the WHERE's equality of its
        // two tables (it paired them whole).
        {"SELECT pa.id, pb.id, pc.id FROM pa, (pb CROSS JOIN pc) WHERE pa.k * 2 = pc.k AND pb.id = pc.id", true},
        {"SELECT pa.id, pb.id, pc.id, p3.id FROM pa, (pb JOIN pc ON pb.id = pc.k JOIN pa AS p3 ON p3.id = pc.id) "
         "WHERE COALESCE(pa.k, 2) = p3.k",
         true},
        {"SELECT pa.id, p2.id, pb.id, pc.id FROM pa JOIN pa AS p2 ON pa.id = p2.id + 1, " + nested +
             " WHERE p2.k - 1 = pc.id",
         true},
        {"SELECT pa.id, pb.id, pc.id, p4.id FROM pa, " + nested + ", pa AS p4 WHERE pc.k * 2 = pa.k AND p4.id = pb.k",
         true},
        {"SELECT COUNT(*), SUM(pc.id) FROM pa, " + nested + " WHERE pa.k + 1 = pc.id GROUP BY pa.k", true},
        {"SELECT pz.id, pb.id, pc.id FROM pz, " + nested + " WHERE pz.k + 1 = pc.id", true},
        {"SELECT pa.id, pb.id, pz.id FROM pa, (pb JOIN pz ON pb.id = pz.k) WHERE pa.k + 1 = pz.id", true},
        // A LEFT step inside: after one table the nested join's rows come
        // first, after several it joins as a group, its first table keyed.
        {"SELECT pa.id, pb.id, pc.id FROM pa, (pb LEFT JOIN pc ON pb.id = pc.k) WHERE pa.k + 1 = pb.k", true},
        {"SELECT pa.id, p2.id, pb.id, pc.id FROM pa JOIN pa AS p2 ON pa.id = p2.id + 1 LEFT JOIN "
         "(pb LEFT JOIN pc ON pb.id = pc.k) ON p2.k - 1 = pb.k",
         true},
        {"SELECT pa.id, p2.id, pb.id, pc.id FROM pa JOIN pa AS p2 ON pa.id = p2.id + 1 JOIN "
         "(pb LEFT JOIN pc ON pb.id = pc.k) ON UPPER(p2.s) = pb.s AND pc.id > 3",
         true},
    };
    ExpectAsSqliteAndKeyed(cases);
}

// A WHERE equality of two tables of one join among a FROM list's items,
// or of the FROM's one join, joins them by the step inside it that brings
// the later one, as its own ON would: a CROSS JOIN or an ON with no
// equality of them (ON TRUE) paired every record of the one with every
// record of the other. Where
// that step is inside a join in parentheses of the item's own, an outer
// one or one apart, or a RIGHT or FULL step follows it (which brings back
// rows the WHERE takes out), or the equality reads a LEFT JOIN's right
// side in the LEFT step itself, the equality stays the WHERE's: a filter
// after the join, as SQLite answers. NULL keys, repeats, an empty table.
TEST_F(QueryJoin, AWhereEqualityOfTwoTablesOfOneItemJoinsThemInsideIt) {
    LoadKeyTables({"ja", "jb", "jc", "jd"});
    Both("CREATE TABLE jz (id INTEGER, k INTEGER, s VARCHAR(4))");
    std::string const ids = "SELECT ja.id, jb.id, jc.id FROM ";
    std::vector<KeyedCase> const cases = {
        {ids + "ja, (jb CROSS JOIN jc) WHERE ja.k = jb.k AND jb.id = jc.id", true},
        {ids + "ja, (jb CROSS JOIN jc) WHERE jc.id = jb.id AND jb.k = ja.k", true},
        {ids + "(jb CROSS JOIN jc), ja WHERE ja.k = jb.k AND jb.id = jc.id", true},
        {ids + "ja, (jb JOIN jc ON TRUE) WHERE ja.k = jb.k AND jb.id = jc.id", true},
        {ids + "ja, (jb JOIN jc ON jb.id > 0) WHERE ja.k = jb.k AND jb.id = jc.id", true},
        {ids + "ja, (jb CROSS JOIN jc) WHERE ja.k = jb.k AND jb.k = jc.k AND jc.id < 20", true},
        {ids + "ja, (jb CROSS JOIN jc) WHERE ja.k = jb.k AND jb.k + 1 = jc.k", true},
        {ids + "ja, (jb CROSS JOIN jc) WHERE ja.k = jb.k AND UPPER(jb.s) = jc.s AND jb.id < 25", true},
        {ids + "ja, (jb CROSS JOIN jc) WHERE ja.k = jc.k AND jb.id = jc.id", true},
        {ids + "ja, jb CROSS JOIN jc WHERE ja.k = jb.k AND jb.id = jc.id", true},
        // A third table after the item, or inside it.
        {"SELECT ja.id, jb.id, jc.id, jd.id FROM ja, (jb CROSS JOIN jc), jd WHERE ja.k = jb.k AND jb.id = jc.id AND "
         "jd.id = jc.k",
         true},
        {"SELECT ja.id, jb.id, jc.id, jd.id FROM ja, (jb CROSS JOIN jc CROSS JOIN jd) WHERE ja.k = jb.k AND "
         "jb.id = jc.id AND jd.id = jc.k",
         true},
        // A middle table no equality meets with those before it: the
        // item's CROSS JOINs take its tables in an order in which each is
        // met (it was paired whole with those before it). SELECT * keeps
        // the order written; the FROM's one join, several starts.
        {"SELECT ja.id, jb.id, jc.id, jd.id FROM ja, (jb CROSS JOIN jc CROSS JOIN jd) WHERE ja.k = jb.k AND "
         "jd.id = jb.id AND jc.id = jd.k",
         true},
        {"SELECT * FROM ja, (jb CROSS JOIN jc CROSS JOIN jd) WHERE ja.k = jb.k AND jd.id = jb.id AND jc.id = jd.k",
         true},
        {"SELECT jb.*, jd.id, jc.* FROM jb CROSS JOIN jc CROSS JOIN jd WHERE jd.id = jb.id AND jc.id = jd.k", true},
        {"SELECT * FROM jb CROSS JOIN jc CROSS JOIN jd WHERE jd.id = jb.id AND jc.id = jd.k ORDER BY 1, 4, 7", true},
        {"SELECT * FROM jb CROSS JOIN jc CROSS JOIN jd WHERE jc.id = jd.k AND jd.s = jc.s", false},
        {"SELECT * FROM jb CROSS JOIN jc CROSS JOIN jd WHERE jb.k = jd.k + 1 AND jc.id = jd.id", true},
        {"SELECT * FROM jb CROSS JOIN jc CROSS JOIN jd CROSS JOIN ja WHERE ja.id = jb.id AND jd.k = ja.k AND "
         "jc.id = jd.id",
         true},
        {"SELECT * FROM (jb CROSS JOIN jc CROSS JOIN jd), ja WHERE ja.id = jc.id AND jd.k = jc.k AND jb.id = jd.id",
         true},
        {"SELECT COUNT(*), SUM(jc.id), jb.k FROM ja, (jb CROSS JOIN jc CROSS JOIN jd) WHERE ja.k = jb.k AND "
         "jd.id = jb.id AND UPPER(jc.s) = jd.s AND jc.id < jd.id + 20 GROUP BY jb.k",
         true},
        {"SELECT ja.id, jb.id, jc.id, jz.id FROM ja, (jb CROSS JOIN jc CROSS JOIN jz) WHERE ja.k = jb.k AND "
         "jz.id = jb.id AND jc.id = jz.k",
         true},
        // So do its INNER JOINs ... ON, each ON judged once the tables it
        // reads are in (a CROSS JOIN or an ON with no equality of the
        // table it brings paired it whole with those before it).
        {"SELECT ja.id, jb.id, jc.id, jd.id FROM ja, (jb CROSS JOIN jc JOIN jd ON jd.k = jb.k) WHERE ja.k = jb.k "
         "AND jc.id = jd.id",
         true},
        {"SELECT * FROM ja, (jb JOIN jc ON TRUE JOIN jd ON jd.id = jb.id) WHERE ja.id = jb.id AND jc.id = jd.k",
         true},
        {"SELECT jb.id, jc.id, jd.id FROM jb JOIN jc ON jc.id > 5 JOIN jd ON jd.id = jb.id AND jc.id = jd.k", true},
        {"SELECT * FROM jb JOIN jc ON jc.s IS NOT NULL JOIN jd ON jd.id = jb.id AND jc.k + 1 = jd.k "
         "AND jb.id < jc.id + 30",
         true},
        {"SELECT jb.id, jc.id, jd.id, ja.id FROM jb CROSS JOIN jc JOIN jd ON jd.id = jc.id JOIN ja ON ja.k = jb.k "
         "WHERE ja.id = jd.k",
         true},
        {"SELECT COUNT(*), SUM(jd.id) FROM jb JOIN jc ON jb.id > 0 JOIN jd ON jd.id = jb.id WHERE jc.k = jd.k", true},
        {"SELECT jb.id, jz.id, jd.id FROM jb JOIN jz ON TRUE JOIN jd ON jd.id = jb.id AND jz.id = jd.k", true},
        {"SELECT ja.id, jb.id, jc.id, jd.id FROM ja, (jb CROSS JOIN jc LEFT JOIN jd ON jd.id = jc.k) WHERE "
         "ja.k = jb.k AND jb.id = jc.id",
         true},
        {"SELECT ja.id, jb.id, jc.id, jd.id FROM ja, (jb LEFT JOIN jd ON jd.k = jb.id CROSS JOIN jc) WHERE "
         "ja.k = jb.k AND jd.id = jc.id",
         true},
        {"SELECT COUNT(*), SUM(jc.id), jb.k FROM ja, (jb CROSS JOIN jc) WHERE ja.k = jb.k AND jb.id = jc.id "
         "GROUP BY jb.k",
         true},
        // The FROM's one join, in parentheses or not, a LEFT step before.
        {"SELECT jb.id, jc.id FROM jb CROSS JOIN jc WHERE jb.id = jc.id", true},
        {"SELECT jb.id, jc.id FROM (jb CROSS JOIN jc) WHERE jb.k + 1 = jc.k", true},
        {ids + "ja JOIN (jb CROSS JOIN jc) ON ja.k = jb.k WHERE jb.id = jc.id", true},
        {ids + "ja CROSS JOIN jb CROSS JOIN jc WHERE ja.k = jb.k AND jb.id = jc.id", true},
        {ids + "ja JOIN jb ON TRUE JOIN jc ON jc.id > 0 WHERE ja.k = jb.k AND jc.k = jb.id", true},
        {ids + "ja LEFT JOIN jb ON ja.id = jb.k CROSS JOIN jc WHERE jb.id = jc.id", true},
        {"SELECT ja.id, (SELECT COUNT(*) FROM jb CROSS JOIN jc WHERE jb.id = jc.id AND jb.k = ja.k) FROM ja", false},
        // An empty table inside or before.
        {"SELECT ja.id, jb.id, jz.id FROM ja, (jb CROSS JOIN jz) WHERE ja.k = jb.k AND jb.id = jz.id", true},
        {"SELECT jz.id, jb.id, jc.id FROM jz, (jb CROSS JOIN jc) WHERE jz.k = jb.k AND jb.id = jc.id", true},
        // The WHERE's equality over a LEFT step's right side filters after
        // the join; so does one under a RIGHT or FULL step, or inside an
        // outer join in parentheses of the item's own.
        {ids + "ja, (jb LEFT JOIN jc ON jb.id = jc.k) WHERE ja.k = jb.k AND jc.s = jb.s", true},
        {ids + "ja, (jb LEFT JOIN jc ON jb.id = jc.k) WHERE ja.k = jb.k AND jc.id = jb.k", true},
        {"SELECT ja.id, jb.id, jc.id, jd.id FROM ja, (jb CROSS JOIN jc RIGHT JOIN jd ON jd.id = jc.k) WHERE "
         "ja.k = jb.k AND jb.id = jc.id",
         false},
        {"SELECT ja.id, jb.id, jc.id, jd.id FROM ja, (jb CROSS JOIN jc FULL JOIN jd ON jd.id = jc.k) WHERE "
         "ja.k = jb.k AND jb.id = jc.id",
         false},
        {"SELECT ja.id, jb.id, jc.id, jd.id FROM ja, (jb LEFT JOIN (jc CROSS JOIN jd) ON jb.id = jc.k) WHERE "
         "ja.k = jb.k AND jc.id = jd.id",
         false},
        {"SELECT ja.id, jb.id, jc.id, jd.id FROM ja, (jb JOIN (jc CROSS JOIN jd) ON jb.id = jc.k) WHERE "
         "ja.k = jb.k AND jc.id = jd.id",
         false},
        {"SELECT COUNT(*), COUNT(jb.id), COUNT(jc.id) FROM ja, (jb CROSS JOIN jc RIGHT JOIN jd ON jd.id = jc.k) "
         "WHERE ja.k = jb.k AND jb.id = jc.id",
         false},
        {ids + "ja CROSS JOIN jb RIGHT JOIN jc ON jc.id = jb.k WHERE ja.k = jb.k", false},
        {ids + "ja CROSS JOIN jb FULL JOIN jc ON jc.k = jb.id WHERE ja.id = jb.id", false},
        {ids + "ja JOIN jb ON ja.id = jb.k LEFT JOIN jc ON jc.id = jb.id WHERE jc.k = ja.k", true},
    };
    ExpectAsSqliteAndKeyed(cases);
}

// A FROM list's join with an outer step or a USING or NATURAL step inside,
// met only by a WHERE equality of values computed over a later table of it
// (FROM a, (b LEFT JOIN c ON ...) WHERE a.k + 1 = c.id), is joined by it:
// the join comes first and the plain table that meets it joins it, keyed
// by those values (it was refused 0x81514); after several items, the order
// that brings that table alone before it; where no order does (two such
// joins), after several items, built on its own and keyed by the values
// (it was refused 0x81514). A row whose record of the keyed
// table an outer step left missing meets nothing where the key over that
// table is NULL then (a field, arithmetic, CAST, UPPER): it met every
// record; where the key may not be NULL (COALESCE) it meets the records
// of the key's value over NULLs, where it met every record.
TEST_F(QueryJoin, AJoinWithAnOuterStepOrSharedNamesIsMetByValuesOverALaterTable) {
    LoadKeyTables({"ka", "kb", "kc", "kd", "ke"});
    Both("CREATE TABLE kz (id INTEGER, k INTEGER, s VARCHAR(4))");
    std::string const ids = "SELECT ka.id, kb.id, kc.id FROM ";
    std::string const left = "(kb LEFT JOIN kc ON kb.id = kc.k)";
    std::vector<KeyedCase> const cases = {
        {ids + "ka, " + left + " WHERE ka.k + 1 = kc.id", true},
        {ids + "ka, " + left + " WHERE kc.id = ka.k * 2", true},
        {ids + "ka, " + left + " WHERE UPPER(ka.s) = kc.s", true},
        {ids + "ka, " + left + " WHERE ka.k + 1 = kc.id AND kb.s IS NOT NULL", true},
        {ids + left + ", ka WHERE ka.k + 1 = kc.id", true},
        {ids + "ka, (kb RIGHT JOIN kc ON kb.id = kc.k) WHERE ka.k + 1 = kc.id", true},
        {ids + "ka, (kb RIGHT JOIN kc ON kb.id = kc.k) WHERE ka.k - 1 = kb.k", true},
        {ids + "ka, (kb FULL JOIN kc ON kb.id = kc.k) WHERE ka.k + 1 = kc.id", true},
        {ids + "ka, (kb JOIN kc USING (k)) WHERE ka.k + 1 = kc.id", true},
        {ids + "ka, (kb LEFT JOIN kc USING (k)) WHERE ka.k + 1 = kc.id", true},
        {ids + "ka, (kb FULL JOIN kc USING (k)) WHERE ka.id + 1 = kc.id", true},
        {ids + "ka, (kb NATURAL JOIN kc) WHERE ka.id + 1 = kc.id", true},
        {ids + "ka, (kb NATURAL LEFT JOIN kc) WHERE ka.id - 1 = kc.id", true},
        {"SELECT COUNT(*), SUM(kc.id), ka.k FROM ka, " + left + " WHERE ka.k + 1 = kc.id GROUP BY ka.k", true},
        // A third table after or inside it, several items before it.
        {"SELECT ka.id, kb.id, kc.id, kd.id FROM ka, " + left + ", kd WHERE ka.k + 1 = kc.id AND kd.id = kb.k", true},
        {"SELECT ka.id, kb.id, kc.id, kd.id FROM ka, (kb LEFT JOIN kc ON kb.id = kc.k JOIN kd ON kd.id = kc.id) "
         "WHERE ka.k + 1 = kd.k",
         true},
        {"SELECT ka.id, kd.id, kb.id, kc.id FROM ka, kd, " + left + " WHERE ka.id = kd.id AND kd.k + 1 = kc.id", true},
        {"SELECT ka.id, kd.id, kb.id, kc.id FROM ka JOIN kd ON ka.id = kd.id, " + left + " WHERE kd.k + 1 = kc.id",
         true},
        {"SELECT * FROM ka, kd, " + left + " WHERE ka.id = kd.id AND kd.k + 1 = kc.id ORDER BY 1, 4, 7, 10", true},
        // Two such joins, each met only by values over a later table of
        // its own.
        {"SELECT ka.id, kb.id, kc.id, kd.id, ke.id FROM ka, " + left + ", (kd LEFT JOIN ke ON kd.id = ke.k) "
         "WHERE ka.k + 1 = kc.id AND ka.k * 2 = ke.id",
         true},
        {"SELECT ka.id, kb.id, kc.id, kd.id, ke.id FROM " + left + ", ka, (kd RIGHT JOIN ke ON kd.id = ke.k) "
         "WHERE ka.k + 1 = kc.id AND ka.id - 1 = ke.k",
         true},
        {"SELECT ka.id, kb.id, kc.id, kd.id, ke.id FROM ka, " + left + ", (kd LEFT JOIN ke ON kd.id = ke.k) "
         "WHERE ka.k + 1 = kc.id AND kc.k * 2 = ke.id",
         true},
        {"SELECT kb.id, kc.id, kd.id, ke.id FROM " + left + ", (kd LEFT JOIN ke ON kd.id = ke.k) "
         "WHERE kc.k + 1 = ke.id",
         true},
        {"SELECT ka.id, kb.id, kc.id, kd.id, ke.id FROM ka, " + left + ", (kd LEFT JOIN ke ON kd.id = ke.k) "
         "WHERE ka.k + 1 = kc.id AND COALESCE(ke.k, 3) = ka.k",
         true},
        {"SELECT ka.id, kb.id, kc.id, kd.id, ke.id FROM ka, " + left + ", (kd FULL JOIN ke ON kd.id = ke.k) "
         "WHERE ka.k + 1 = kc.id AND UPPER(ka.s) = ke.s",
         true},
        {"SELECT ka.id, kb.id, kc.id, kd.id, ke.id FROM ka, " + left + ", (kd JOIN ke USING (k)) "
         "WHERE ka.k + 1 = kc.id AND ka.id - 1 = ke.id",
         true},
        {"SELECT ka.id, kb.id, kc.id, kd.id, kz.id FROM ka, " + left + ", (kd LEFT JOIN kz ON kd.id = kz.k) "
         "WHERE ka.k + 1 = kc.id AND kz.id = ka.k + 1",
         true},
        {"SELECT COUNT(*), SUM(ke.id), ka.k FROM ka, " + left + ", (kd RIGHT JOIN ke ON kd.id = ke.k) "
         "WHERE ka.k + 1 = kc.id AND ka.id - 1 = ke.k AND kd.id IS NULL GROUP BY ka.k",
         true},
        // Empty tables.
        {"SELECT kz.id, kb.id, kc.id FROM kz, " + left + " WHERE kz.k + 1 = kc.id", true},
        {"SELECT ka.id, kb.id, kz.id FROM ka, (kb LEFT JOIN kz ON kb.id = kz.k) WHERE ka.k + 1 = kz.id", true},
        // The same joins written with JOIN: the rows without kc's record
        // meet nothing.
        {ids + "ka JOIN " + left + " ON ka.k + 1 = kc.id", true},
        {ids + "ka JOIN (kb FULL JOIN kc ON kb.id = kc.k) ON UPPER(ka.s) = kc.s", true},
        {ids + "ka LEFT JOIN " + left + " ON CAST(ka.k AS TEXT) = CAST(kc.id AS TEXT) || ''", false},
        {ids + left + " JOIN ka ON ka.k + 1 = kc.id", true},
        // A key that is not NULL over a missing record: such a row meets
        // the records its value over NULLs keys (it met every record);
        // one over two tables still judges every pair.
        {ids + "ka, " + left + " WHERE ka.k = COALESCE(kc.id, 3) + 0", true},
        {ids + "ka, " + left + " WHERE COALESCE(kc.k, 0) = ka.k", true},
        {ids + "ka, " + left + " WHERE COALESCE(kc.id, kc.k) = ka.k", true},
        {ids + "ka, " + left + " WHERE ka.s = COALESCE(UPPER(kc.s), 'A1')", true},
        {ids + "ka, " + left + " WHERE CAST(COALESCE(kc.k, 5) AS TEXT) = CAST(ka.k AS TEXT)", true},
        {ids + "ka, " + left + " WHERE COALESCE(kc.k, 40) = ka.id AND kb.id < 30", true},
        {"SELECT COUNT(*), SUM(ka.id), kb.k FROM ka, " + left + " WHERE COALESCE(kc.k, 2) = ka.k GROUP BY kb.k", true},
        {ids + "ka JOIN " + left + " ON COALESCE(kc.id, 3) = ka.k", true},
        {ids + "ka JOIN (kb FULL JOIN kc ON kb.id = kc.k) ON ka.k = COALESCE(kc.id, 7) - 1", true},
        {ids + "ka JOIN " + left + " ON ka.k + 1 = COALESCE(kc.k, kb.id)", true},
        // A CASE over the missing side keys as well (it was refused
        // 0x81514): over NULLs it may give a value (3) or NULL (no ELSE).
        {ids + "ka, " + left + " WHERE CASE WHEN kc.k IS NULL THEN 3 ELSE kc.k END = ka.k", true},
        {ids + "ka, " + left + " WHERE CASE WHEN kc.k > 4 THEN kc.k END = ka.k", true},
        {ids + "ka, " + left + " WHERE CASE kc.s WHEN 'a1' THEN 1 WHEN 'A2' THEN kc.id ELSE 2 END = ka.k", true},
        {"SELECT ka.id, kb.id, kc.id, kd.id, ke.id FROM ka, " + left + ", (kd LEFT JOIN ke ON kd.id = ke.k) "
         "WHERE CASE WHEN kc.k IS NULL THEN 3 ELSE kc.k END = ka.k AND ka.id = CASE WHEN ke.id < 20 THEN ke.id END",
         true},
        {ids + "ka JOIN " + left + " ON CASE WHEN kc.k IS NULL THEN 3 ELSE kc.k END = ka.k", true},
        // A key over two tables of the join (it was refused 0x81514): the
        // join is built on its own, its rows keyed by the value once a row
        // (the first table's where the outer step left the second's missing).
        {ids + "ka, " + left + " WHERE COALESCE(kc.k, kb.k, 3) = ka.k", true},
        {ids + left + ", ka WHERE ka.k = COALESCE(kc.k, kb.k, 3)", true},
        {ids + "ka, " + left + " WHERE COALESCE(kc.id, kb.k * 2) = ka.id + 1", true},
        {ids + "ka, " + left + " WHERE CASE WHEN kc.k IS NULL THEN kb.k ELSE kc.k END = ka.k", true},
        {ids + "ka, " + left + " WHERE kc.s || kb.s = ka.s || ka.s", true},
        {ids + "ka, (kb FULL JOIN kc ON kb.id = kc.k) WHERE COALESCE(kc.k, kb.k, 3) = ka.k", true},
        {ids + "ka, (kb RIGHT JOIN kc ON kb.id = kc.k) WHERE COALESCE(kb.k, kc.id) = ka.id", true},
        {"SELECT ka.id, kb.id, kc.id, kd.id FROM ka, kd, " + left + " WHERE ka.id = kd.id AND COALESCE(kc.k, kb.k, 3) = kd.k",
         true},
        {"SELECT ka.id, kb.id, kc.id, kd.id, ke.id FROM ka, " + left + ", (kd LEFT JOIN ke ON kd.id = ke.k) "
         "WHERE COALESCE(kc.k, kb.k, 3) = ka.k AND COALESCE(ke.id, kd.k, 4) = ka.id",
         true},
        {"SELECT COUNT(*), SUM(kc.id), kb.k FROM ka, " + left + " WHERE COALESCE(kc.k, kb.k, 3) = ka.k GROUP BY kb.k",
         true},
        // A disjunction each of whose terms holds such an equality (it was
        // refused 0x81514): the join is built on its own and keyed by each
        // term, a row so far meeting each row of it once.
        {ids + "ka, " + left + " WHERE (ka.k = kb.id OR ka.k = kc.id)", true},
        {ids + "ka, " + left + " WHERE (ka.k = kb.id AND ka.id < 5 OR ka.k = kb.id AND ka.id > 30)", true},
        {ids + "ka, " + left + " WHERE (ka.k + 1 = kc.id OR COALESCE(kc.k, kb.k, 3) = ka.k)", true},
        {ids + "ka, " + left + " WHERE (ka.k = kb.id OR ka.k = kc.id) AND ka.id < 30", true},
        {ids + left + ", ka WHERE (kc.id = ka.k OR ka.id = kb.k)", true},
        {"SELECT ka.id, kb.id, kc.id, kd.id FROM ka, kd, " + left + " WHERE ka.id = kd.id AND (kd.k = kb.id OR ka.k = kc.id)",
         true},
        {"SELECT ka.id, kb.id, kc.id, kd.id, ke.id FROM ka, " + left + ", (kd LEFT JOIN ke ON kd.id = ke.k) "
         "WHERE (ka.k = kb.id OR ka.k = kc.id) AND (ka.id = kd.k OR ka.id = ke.id)",
         true},
        // A later step's key over two tables before it, after an outer
        // step (it paired every row so far with every record): the value
        // is computed once a row so far, the missing record's fields NULL.
        {ids + left + " JOIN ka ON ka.k + 1 = COALESCE(kc.k, kb.id)", true},
        {ids + "kb LEFT JOIN kc ON kb.id = kc.k JOIN ka ON COALESCE(kc.k, kb.id) = ka.k - 1", true},
        {ids + "kb LEFT JOIN kc ON kb.id = kc.k LEFT JOIN ka ON ka.k + 1 = COALESCE(kc.k, kb.id)", true},
        {ids + "kb RIGHT JOIN kc ON kb.id = kc.k JOIN ka ON ka.id = COALESCE(kb.k, kc.id) + 1", true},
        {ids + "kb FULL JOIN kc ON kb.id = kc.k JOIN ka ON ka.id = COALESCE(kb.k, kc.k, 7)", true},
        {ids + "kb LEFT JOIN kc ON kb.id = kc.k JOIN ka ON ka.k = CASE WHEN kc.id IS NULL THEN kb.k ELSE kc.id END",
         true},
        {ids + "kb LEFT JOIN kc ON kb.id = kc.k JOIN ka ON ka.s = kb.s || kc.s", true},
        {ids + "kb LEFT JOIN kc ON kb.id = kc.k JOIN ka ON ka.k = kb.k + COALESCE(kc.k, 0) AND ka.id < 30", true},
        {"SELECT ka.id, kb.id, kc.id, kd.id FROM kb LEFT JOIN kc ON kb.id = kc.k JOIN kd ON kd.id = kb.k "
         "LEFT JOIN ka ON ka.k = COALESCE(kc.k, kd.k)",
         true},
        {"SELECT COUNT(*), SUM(ka.id), kb.k FROM kb LEFT JOIN kc ON kb.id = kc.k JOIN ka "
         "ON ka.k + 1 = COALESCE(kc.k, kb.id) GROUP BY kb.k",
         true},
        {"SELECT kb.id, kc.id, kz.id FROM kb LEFT JOIN kc ON kb.id = kc.k LEFT JOIN kz ON kz.k = COALESCE(kc.k, kb.id)",
         true},
        // The same into a join in parentheses, keyed by one table of it
        // or by a value over two of its tables.
        {"SELECT kb.id, kc.id, kd.id, ke.id FROM kb LEFT JOIN kc ON kb.id = kc.k JOIN "
         "(kd LEFT JOIN ke ON kd.id = ke.k) ON COALESCE(kc.k, kb.id) = ke.id + kd.k",
         true},
        {"SELECT kb.id, kc.id, kd.id, ke.id FROM kb LEFT JOIN kc ON kb.id = kc.k LEFT JOIN "
         "(kd LEFT JOIN ke ON kd.id = ke.k) ON COALESCE(kc.k, kb.id) + 1 = COALESCE(ke.k, kd.id)",
         true},
        {"SELECT ka.id, kb.id, kc.id, kd.id, ke.id FROM ka, " + left + ", (kd LEFT JOIN ke ON kd.id = ke.k) "
         "WHERE ka.k + 1 = kc.id AND COALESCE(kc.k, kb.id) = ke.id + kd.k",
         true},
        {"SELECT kb.id, kc.id, kd.id, ke.id FROM " + left + ", (kd LEFT JOIN ke ON kd.id = ke.k) "
         "WHERE COALESCE(ke.id, kd.k) = COALESCE(kc.k, kb.id) + 1",
         true},
        // Terms whose both sides are join items: either may be the one met.
        {"SELECT ka.id, kb.id, kc.id, kd.id, ke.id FROM ka, " + left + ", (kd LEFT JOIN ke ON kd.id = ke.k) "
         "WHERE COALESCE(kc.k, kb.k, 3) = ka.k AND (kc.k = ke.k OR kc.id = kd.k)",
         true},
        {"SELECT ka.id, kb.id, kc.id, kd.id, ke.id FROM (kd LEFT JOIN ke ON kd.id = ke.k), " + left + ", ka "
         "WHERE (kb.k = ke.k OR kb.id = kd.id) AND (kb.id = ka.k OR kb.k = ka.id)",
         true},
    };
    ExpectAsSqliteAndKeyed(cases);
    // A key over the missing side that reads a bound parameter: each run
    // keys by the value bound (it was refused 0x81514).
    std::string const bound = ids + "ka, " + left + " WHERE COALESCE(kc.k, ?) = ka.k";
    for (long long value : {3LL, 5LL, 40LL}) {
        EXPECT_EQ(DiffersAsText(bound, nullptr, Compare::kMultiset, {Cell::Int(value)}), "") << value;
        std::vector<unsigned long> const rows = JoinStepRows(Ours(), bound, {Cell::Int(value)});
        EXPECT_FALSE(rows.empty()) << value;
        for (unsigned long made : rows) EXPECT_LE(made, 400u) << value;
    }
}

// A FROM list's join item met by a disjunction: a row of it that two
// terms pair with a row so far comes once; a term whose values are NULL
// (a key column's NULL, the side an outer step leaves missing, a CASE with
// no ELSE) pairs nothing while the other terms still do; the earlier side
// may itself be missing, its value over NULLs then keying a term or not.
TEST_F(QueryJoin, ADisjunctionMeetingAJoinItemPairsEachRowOnceAsSqlite) {
    LoadKeyTables({"ka", "kb", "kc", "kd"});
    Both("CREATE TABLE kz (id INTEGER, k INTEGER, s VARCHAR(4))");
    std::string const ids = "SELECT ka.id, kb.id, kc.id FROM ";
    std::string const left = "(kb LEFT JOIN kc ON kb.id = kc.k)";
    std::vector<KeyedCase> const cases = {
        // kb.k = kc.k where kb.id < 13: both terms pair those rows.
        {ids + "ka, " + left + " WHERE (ka.k = kb.k OR ka.k = kc.k)", true},
        {ids + "ka, " + left + " WHERE (kb.k = ka.k OR kc.k = ka.k OR kb.k = ka.k)", true},
        {ids + "ka, " + left + " WHERE (ka.k = kb.id OR ka.k = kc.k OR ka.k = kb.k)", true},
        {ids + "ka, (kb RIGHT JOIN kc ON kb.id = kc.k) WHERE (ka.k = kb.k OR ka.k = kc.k)", true},
        {ids + "ka, (kb FULL JOIN kc ON kb.id = kc.k) WHERE (ka.k = kb.k OR ka.id = kc.id)", true},
        {ids + "ka, " + left + " WHERE (CASE WHEN kc.k > 4 THEN kc.k END = ka.k OR ka.k = kb.k)", true},
        {ids + "ka, " + left + " WHERE (ka.k = kb.k AND NOT ka.k = kc.k OR ka.k = kc.k)", true},
        {ids + "ka, " + left + " WHERE (UPPER(ka.s) = kc.s OR ka.k = kb.id)", true},
        {"SELECT COUNT(*), SUM(kc.id), ka.k FROM ka, " + left + " WHERE (ka.k = kb.k OR ka.k = kc.k) GROUP BY ka.k",
         true},
        // Terms over two earlier tables, one of them at times missing.
        {"SELECT ka.id, kd.id, kb.id, kc.id FROM ka, kd, " + left +
             " WHERE ka.id = kd.id AND (kd.k = kb.k OR ka.k = kc.k)",
         true},
        {"SELECT ka.id, kd.id, kb.id, kc.id FROM (ka LEFT JOIN kd ON ka.id = kd.k + 20), " + left +
             " WHERE (kd.id = kb.id OR ka.k = kc.k)",
         false},
        {"SELECT ka.id, kd.id, kb.id, kc.id FROM (ka LEFT JOIN kd ON ka.id = kd.k + 20), " + left +
             " WHERE (COALESCE(kd.k, 3) = kb.id OR ka.k = kc.k)",
         false},
        {"SELECT ka.id, kz.id, kb.id, kc.id FROM (ka LEFT JOIN kz ON ka.id = kz.k), " + left +
             " WHERE (kz.k = kb.id OR ka.k = kc.k)",
         false},
        // Under an outer step: a row no term pairs keeps its NULLs once.
        {ids + "ka LEFT JOIN " + left + " ON ka.k = kb.k OR ka.k = kc.k", false},
        {ids + left + " RIGHT JOIN ka ON ka.k = kb.k OR ka.k = kc.k", false},
    };
    ExpectAsSqliteAndKeyed(cases);
    // A key over the missing side reading a bound parameter bound NULL
    // meets nothing there; bound again to a value, it meets its records.
    std::string const bound = ids + "ka, " + left + " WHERE COALESCE(kc.k, ?) = ka.k";
    std::string const cased = ids + "ka, " + left + " WHERE CASE WHEN kc.k IS NULL THEN ? ELSE kc.k END = ka.k";
    for (std::string const& text : {bound, cased})
        for (Cell const& value : {Cell::Null(), Cell::Int(4), Cell::Null(), Cell::Int(12)})
            EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kMultiset, {value}), "") << text;
}

// A FROM list's item met only by conditions no key serves (a disjunction
// with a term holding no equality, or one reading a bound parameter, a
// comparison that is no equality) pairs every row so far with every row
// of it, the condition judging each pair, as SQLite does (it was refused
// 0x81514); the other items keep their keys. NULLs on the missing side,
// three and four items, around a reopen.
TEST_F(QueryJoin, AFromListItemMetByNoKeyPairsEveryRowAsSqlite) {
    LoadKeyTables({"ka", "kb", "kc", "kd"});
    Both("CREATE TABLE kz (id INTEGER, k INTEGER, s VARCHAR(4))");
    std::string const ids = "SELECT ka.id, kb.id, kc.id FROM ";
    std::string const left = "(kb LEFT JOIN kc ON kb.id = kc.k)";
    std::string const four = "SELECT ka.id, kb.id, kc.id, kd.id FROM ";
    std::vector<KeyedCase> const cases = {
        {ids + "ka, " + left + " WHERE ka.k = kb.id OR ka.id = 3", false},
        {ids + "ka, " + left + " WHERE (ka.k = kc.id OR kc.id IS NULL) AND ka.id < 6", false},
        {ids + "ka, " + left + " WHERE ka.k < kc.k AND ka.id < 4", false},
        {ids + left + ", ka WHERE ka.k = kb.id OR ka.s = 'a1'", false},
        {ids + "ka, (kb RIGHT JOIN kc ON kb.id = kc.k) WHERE ka.k = kb.id OR ka.id = kc.k + 30", false},
        {ids + "ka, (kb FULL JOIN kc ON kb.id = kc.k) WHERE COALESCE(kc.k, kb.k) > ka.k + 10", false},
        // A fourth table keyed beside the item met by every pair.
        {four + "ka, " + left + ", kd WHERE (ka.k = kb.id OR ka.id = 3) AND kd.id = kc.k", false},
        {four + "ka, " + left + ", kd WHERE ka.k = kb.id AND (kd.id = kc.k OR kd.k = 12)", false},
        {"SELECT COUNT(*), SUM(kc.id), ka.k FROM ka, " + left + " WHERE ka.k = kb.id OR ka.id = 3 GROUP BY ka.k",
         false},
        {"SELECT ka.id, kb.id, kz.id FROM ka, (kb LEFT JOIN kz ON kb.id = kz.k) WHERE ka.k = kz.id OR ka.id = 3",
         false},
    };
    ExpectAsSqliteAndKeyed(cases);
    // A term reading a bound parameter: every pair, whatever is bound.
    std::string const bound = ids + "ka, " + left + " WHERE ka.k = kb.id OR ka.k = ?";
    for (Cell const& value : {Cell::Int(3), Cell::Null(), Cell::Int(40)})
        EXPECT_EQ(DiffersAsText(bound, nullptr, Compare::kMultiset, {value}), "");
}

// Steps paired by no key judge their condition a run of rows at a time:
// each side's numbers read from their cells (SMALLINT, BIGINT, DOUBLE,
// NULLs among them), over more pairs than a batch and more rows than a
// chunk; a row missing a record the condition reads (after an outer step)
// goes the row path, as do texts and subqueries beside the numbers.
TEST_F(QueryJoin, AConditionJudgedARunOfRowsAtATimeAnswersAsSqlite) {
    LoadNumberTables({{"na", 1500, 1}, {"nb", 40, 3}, {"nc", 30, 5}});
    std::string const two = "SELECT na.id, nb.id FROM na ";
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        two + "LEFT JOIN nb ON na.a > nb.b + 45",
        two + "RIGHT JOIN nb ON na.a * nb.a < -550",
        two + "FULL JOIN nb ON na.b - nb.b = 80",
        two + "CROSS JOIN nb WHERE na.r > nb.r + 11.5",
        two + "JOIN nb ON na.a BETWEEN nb.b AND nb.b + 1 AND nb.r > 6",
        two + "JOIN nb ON NOT (na.a <= nb.a + 45) AND na.b IS NULL",
        two + "LEFT JOIN nb ON (na.a > nb.a + 47 OR nb.b IS NULL) AND na.id < 40",
        two + "JOIN nb ON na.a > nb.r * 2 + 20",
        "SELECT na.id, nc.id FROM na LEFT JOIN nc ON na.a + nc.a > 35 AND na.s < nc.s",
        two + "JOIN nb ON na.a > nb.a + 47 AND nb.b < (SELECT MAX(nc.b) FROM nc WHERE nc.id > na.id % 30)",
        two + "LEFT JOIN nb ON na.a > nb.b + 45 ORDER BY na.id, nb.id",
        "SELECT na.id, nb.id, nc.id FROM na LEFT JOIN nb ON na.a > nb.b + 45 JOIN nc ON nc.a < nb.a - 30",
        "SELECT na.id, nb.id, nc.id FROM na LEFT JOIN nb ON na.a > nb.b + 45 LEFT JOIN nc ON nc.a + nb.a > 30",
        "SELECT na.id, nb.id, nc.id FROM na LEFT JOIN nb ON na.a > nb.b + 45 FULL JOIN nc ON nc.b IS NULL AND "
        "nb.id IS NULL AND na.a > 23",
    });
}

// A condition over join rows holding an uncorrelated subquery is judged a
// run of rows at a time, the subquery's value read once where the run
// first reaches it: a scalar subquery answering a number, NULL, no row; IN
// and NOT IN over a subquery's values, NULLs among them; EXISTS; IN a
// list; in CROSS, LEFT, RIGHT and FULL steps paired by no key, over a
// batch and a chunk, after an outer step that leaves a side missing.
TEST_F(QueryJoin, AConditionHoldingAnUncorrelatedSubqueryAnswersAsSqlite) {
    LoadNumberTables({{"na", 1500, 1}, {"nb", 40, 3}, {"nc", 30, 5}, {"ne", 0, 1}});
    std::string const cross = "SELECT na.id, nb.id FROM na CROSS JOIN nb WHERE ";
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        cross + "na.a + nb.a > (SELECT AVG(nc.a) FROM nc)",
        cross + "na.b > nb.b + 60 + (SELECT MIN(nc.b) FROM nc)",
        cross + "na.r * 2 < nb.r - (SELECT MAX(nc.r) FROM nc) + 5",
        // NULL: no row, a NULL value, an aggregate over no row.
        cross + "na.a > nb.a + (SELECT nc.a FROM nc WHERE nc.id = 0)",
        cross + "na.a > nb.a + (SELECT nc.a FROM nc WHERE nc.id = 7) OR nb.b IS NULL",
        cross + "NOT (na.a > nb.a + (SELECT MAX(ne.a) FROM ne)) OR na.a + nb.a = 49",
        cross + "(na.a > nb.a + (SELECT MAX(ne.a) FROM ne)) IS NULL AND na.id < 30",
        cross + "na.a BETWEEN nb.a + 20 AND (SELECT MAX(nc.a) FROM nc)",
        cross + "na.a + nb.a IN (SELECT nc.b FROM nc)",
        cross + "na.a - nb.a NOT IN (SELECT nc.a FROM nc WHERE nc.a IS NOT NULL) AND na.id < 200",
        cross + "na.a - nb.a NOT IN (SELECT nc.b FROM nc)",
        cross + "na.r + nb.a IN (SELECT nc.r + 1 FROM nc) AND na.id < 300",
        cross + "na.a > nb.a + 45 OR EXISTS (SELECT 1 FROM nc WHERE nc.a > 20) AND na.a + nb.a = 3",
        cross + "na.a > nb.a + 45 AND NOT EXISTS (SELECT 1 FROM ne)",
        // IN a list: of constants, a NULL among them, a row's value, texts.
        cross + "na.a + nb.a IN (3, 5, NULL)",
        cross + "na.a - nb.a NOT IN (1, 2, 40) AND na.id < 100",
        cross + "na.r * 2 IN (nb.r, 2.5) AND nb.id < 9",
        cross + "na.s IN ('1', nb.s) AND na.a > nb.a + 40",
        "SELECT COUNT(*), SUM(na.id) FROM na CROSS JOIN nb WHERE na.a + nb.b > (SELECT AVG(nc.b) FROM nc)",
        "SELECT na.id, nb.id FROM na LEFT JOIN nb ON na.a > nb.b + 40 + (SELECT MIN(nc.a) FROM nc)",
        "SELECT na.id, nb.id FROM na FULL JOIN nb ON na.b - nb.b = 80 + (SELECT MIN(nc.a) FROM nc WHERE nc.a > 0)",
        "SELECT na.id, nb.id FROM na RIGHT JOIN nb ON na.a * nb.a < (SELECT -550 FROM nc WHERE nc.id = 1)",
        "SELECT na.id, nb.id, nc.id FROM na LEFT JOIN nb ON na.a > nb.b + 45 JOIN nc ON nc.a < nb.a - "
        "(SELECT MAX(ne.a) FROM ne) OR nc.a + nb.a > (SELECT AVG(nc.a) FROM nc) + 30",
        "SELECT na.id, nb.id, nc.id FROM na LEFT JOIN nb ON na.a > nb.b + 45 LEFT JOIN nc ON nc.a + nb.a > "
        "(SELECT COUNT(*) FROM nc) AND nc.b IN (SELECT nb.b FROM nb)",
    });
}

// A WHERE over a keyed join's rows is judged a run of rows at a time where
// the run covers it, the rows missing a side it reads by the row path; one
// holding an uncorrelated subquery reads the join's tables by the row's
// records: the fields it compares, texts among them, a side an outer step
// left missing, beside EXISTS and beside a correlated subquery, which reads
// the row's values itself.
TEST_F(QueryJoin, AWhereAfterAKeyedJoinAnswersAsSqlite) {
    LoadNumberTables({{"na", 1500, 1}, {"nb", 40, 3}, {"nc", 30, 5}, {"ne", 0, 1}});
    std::string const keyed = "SELECT na.id, nb.id, na.s, nb.r FROM na JOIN nb ON nb.id = na.id % 40 WHERE ";
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        keyed + "na.a + nb.b > (SELECT AVG(nc.a) FROM nc)",
        keyed + "na.s < nb.s OR na.r > (SELECT MAX(nc.r) FROM nc) - 3",
        keyed + "na.a > nb.a OR NOT EXISTS (SELECT 1 FROM ne)",
        keyed + "na.b IN (SELECT nc.b FROM nc) AND nb.s IS NOT NULL",
        keyed + "na.a > (SELECT MIN(nc.a) FROM nc WHERE nc.id = nb.id) AND na.r < (SELECT AVG(nc.r) FROM nc)",
        keyed + "na.a + nb.a > 3",
        keyed + "na.r * nb.b < na.b - 7.5 OR nb.a IS NULL",
        keyed + "NOT (na.b BETWEEN nb.b - 20 AND nb.a + 20) AND na.id % 3 <> 1",
        "SELECT na.id, nb.id FROM na LEFT JOIN nb ON nb.id = na.id % 50 WHERE nb.a IS NULL OR na.a > nb.a + 3",
        "SELECT na.id, nb.id FROM na LEFT JOIN nb ON nb.id = na.id % 50 WHERE na.b > nb.b OR nb.id IS NULL",
        "SELECT na.id, nb.id FROM nb RIGHT JOIN na ON nb.id = na.id % 50 WHERE na.a - nb.a < 10",
        "SELECT na.id, nb.id FROM na FULL JOIN nb ON nb.id = na.id - 1480 WHERE na.b + nb.b > 0 OR na.id IS NULL",
        "SELECT na.id, nb.id, nc.id FROM na JOIN nb ON nb.id = na.id % 40 LEFT JOIN nc ON nc.id = nb.id WHERE na.a + "
        "nb.a > nc.a OR nc.b IS NULL",
        "SELECT na.id, nb.id, nb.s FROM na LEFT JOIN nb ON nb.id = na.id % 50 WHERE COALESCE(nb.a, 0) + na.a > "
        "(SELECT MIN(nc.a) FROM nc) OR nb.s IS NULL",
        "SELECT na.id, nb.id, nc.s FROM na JOIN (nb JOIN nc ON nc.id = nb.id) ON nb.id = na.id % 40 WHERE na.a > "
        "nc.a + (SELECT MIN(ne.a) FROM ne) OR na.b > nb.b + (SELECT COUNT(*) FROM nc) AND nc.s IS NOT NULL",
    });
}

// A WHERE over a keyed join whose later table is met in scattered order
// (each row of the first table finds records of the second spread over its
// whole length, many chunks of cells apart): the run reads the second
// table's cells record by record, the first's a chunk at a time, each cell
// and NULL as the row path reads it; rows without a partner (an outer step)
// go the row path, texts keying the step among them.
TEST_F(QueryJoin, AWhereOverAJoinMetInScatteredOrderAnswersAsSqlite) {
    LoadNumberTables({{"na", 5000, 1}, {"nb", 100, 1}, {"nc", 30, 7}});
    // nk's records of one key lie 500 apart, a chunk of cells or more
    // between two a row meets one after the other.
    // nk.w: past SMALLINT's range on two records of three, its low 16 bits
    // those of a value in range.
    Both("CREATE TABLE nk (id INTEGER, k INTEGER, ks VARCHAR(5), a SMALLINT, b BIGINT, r DOUBLE, w BIGINT)");
    std::string values;
    for (int i = 1; i <= 6000; ++i) {
        std::string const k = i % 13 == 0 ? "NULL" : std::to_string(i * 7 % 500 + 1);
        std::string const ks = i % 17 == 0 ? "NULL" : "'k" + std::to_string(i * 7 % 500 + 1) + "'";
        std::string const a = i % 9 == 0 ? "NULL" : std::to_string(i % 61 - 30);
        std::string const b = i % 11 == 0 ? "NULL" : std::to_string(i * 1000003LL % 9973 - 4000);
        std::string const r = i % 4 == 0 ? "NULL" : std::to_string(i % 23) + ".5";
        std::string const w = i % 19 == 0 ? "NULL" : std::to_string(65536LL * (i % 3) + i % 40 - 20);
        values += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " + k + ", " + ks + ", " + a + ", " + b + ", " + r +
                  ", " + w + ")";
    }
    Both("INSERT INTO nk VALUES " + values);
    std::string const far = "SELECT COUNT(*), SUM(nk.id), SUM(nb.id), SUM(nk.a), MIN(nk.r), MAX(nk.b) FROM ";
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        far + "nb JOIN nk ON nk.k = nb.id WHERE nk.a + nb.a > 3",
        far + "nb JOIN nk ON nk.k = nb.id * 5 WHERE nk.r * nb.b < nk.b - 7.5 OR nk.a IS NULL",
        far + "nb JOIN nk ON nk.k = nb.id WHERE nk.id % 1000 + nb.id > 600 AND nk.b > nb.b",
        far + "nb LEFT JOIN nk ON nk.k = nb.id + 450 WHERE nk.a + nb.a > 3 OR nk.id IS NULL",
        far + "nb LEFT JOIN nk ON nk.k = nb.id * 7 WHERE COALESCE(nk.a, nb.b) + nb.id > 20",
        far + "nb JOIN nk ON nk.ks = 'k' || nb.id WHERE nk.b - nb.b * 100 > 0 OR nk.r IS NULL",
        far + "nb LEFT JOIN nk ON nk.ks = 'k' || (nb.id + 430) WHERE nk.a < nb.a OR nk.ks IS NULL",
        far + "nb JOIN nk ON nk.k = nb.id WHERE nk.a + nb.a > (SELECT AVG(nc.a) FROM nc)",
        "SELECT nk.id, nb.id, nk.a, nk.r FROM nb JOIN nk ON nk.k = nb.id WHERE nk.a * 3 + nb.a < -80",
        "SELECT nk.id, nb.id, nk.b FROM nb LEFT JOIN nk ON nk.k = nb.id + 420 WHERE nk.r > nb.r + 12 OR nk.id IS NULL",
        // A join in parentheses met through its later table: its rows'
        // records of nk (scattered, each once or more) key the outer step,
        // all its rows or a few of its last records.
        "SELECT COUNT(*), SUM(nk.id), SUM(na.id) FROM na JOIN (nb JOIN nk ON nk.k = nb.id) ON na.b = nk.a WHERE "
        "nk.k > na.id % 50 + (SELECT MIN(nc.a) FROM nc)",
        "SELECT COUNT(*), SUM(nk.id), SUM(na.id) FROM na JOIN (nb LEFT JOIN nk ON nk.k = nb.id * 3) ON na.b = nk.a",
        "SELECT na.id, nk.id, nb.id FROM na JOIN (nb JOIN nk ON nk.k = nb.id AND nk.id > 5900) ON na.id = nk.a + 31 "
        "WHERE nk.b > na.b + (SELECT MIN(nc.b) FROM nc)",
        // Nearly every record of nk in the join's rows, each keying a few
        // records of nc: the keys read once in nk's order, an integer past
        // the searched column's range meeting nothing, a real key as the
        // values compare.
        "SELECT COUNT(*), SUM(nk.id), SUM(nc.id) FROM nc JOIN (nk JOIN nb ON nb.id = nk.k % 100 + 1) ON nc.a = nk.w "
        "WHERE nk.b > nc.b % 50 + (SELECT MIN(na.b) FROM na)",
        "SELECT nc.id, nk.id, nk.w FROM nc JOIN (nk JOIN nb ON nb.id = nk.k % 100 + 1) ON nc.a = nk.w WHERE nk.id % 7 = 2",
        "SELECT COUNT(*), SUM(nk.id), SUM(nc.id) FROM nc JOIN (nk JOIN nb ON nb.id = nk.k % 100 + 1) ON nc.id = nk.a",
        "SELECT COUNT(*), SUM(nk.id), SUM(nc.id) FROM nc JOIN (nk LEFT JOIN nb ON nb.id = nk.k % 150) ON nc.b = nk.a "
        "WHERE nb.id IS NULL OR nk.r > nc.r",
        "SELECT COUNT(*), SUM(nk.id), SUM(nc.id) FROM nc JOIN (nk LEFT JOIN nb ON nb.id = nk.k % 150) ON nc.a = nk.w "
        "WHERE nb.id IS NULL OR nk.r > nc.r",
        "SELECT nc.id, nk.id, nk.w FROM nc JOIN (nk LEFT JOIN nb ON nb.id = nk.k % 150) ON nc.a = nk.w WHERE nk.id % 5 = 1",
        "SELECT COUNT(*), SUM(nk.id), SUM(nc.id) FROM nc JOIN (nk LEFT JOIN nb ON nb.id = nk.k % 150) ON nc.id = nk.w",
        "SELECT COUNT(*), SUM(nk.id), SUM(na.id) FROM na JOIN (nk LEFT JOIN nb ON nb.id = nk.k % 150) ON na.a = nk.w",
        "SELECT COUNT(*), SUM(nk.id), SUM(na.id) FROM na JOIN (nk LEFT JOIN nb ON nb.id = nk.k % 150) ON na.a = nk.a",
        "SELECT COUNT(*), SUM(nk.id), SUM(nc.id) FROM nc JOIN (nk JOIN nb ON nb.id = nk.k % 100 + 1) ON nc.r = nk.a",
        "SELECT COUNT(*), SUM(nk.id), SUM(nc.id) FROM nc JOIN (nk JOIN nb ON nb.id = nk.k % 100 + 1) ON nc.a = nk.r - 0.5",
        "SELECT COUNT(*), SUM(nk.id), SUM(nc.id) FROM nc JOIN (nk JOIN nb ON nb.id = nk.k % 100 + 1) ON nc.r = nk.b",
        "SELECT COUNT(*), SUM(nk.id), SUM(nc.id) FROM nc JOIN (nk JOIN nb ON nb.id = nk.k % 100 + 1) ON nc.a = nk.r",
    });
    // Deleted records meet nothing, wherever their keys are read.
    Both("DELETE FROM nk WHERE id % 10 = 3 OR id > 5800");
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        "SELECT COUNT(*), SUM(nk.id), SUM(nc.id) FROM nc JOIN (nk JOIN nb ON nb.id = nk.k % 100 + 1) ON nc.a = nk.w "
        "WHERE nk.b > nc.b % 50 + (SELECT MIN(na.b) FROM na)",
        "SELECT COUNT(*), SUM(nk.id), SUM(nc.id) FROM nc JOIN (nk JOIN nb ON nb.id = nk.k % 100 + 1) ON nc.id = nk.a",
        far + "nb JOIN nk ON nk.k = nb.id WHERE nk.a + nb.a > 3",
    });
    std::string const counted = "SELECT COUNT(*), SUM(na.id), SUM(nb.id), SUM(na.a), MIN(na.r) FROM ";
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        counted + "nb JOIN na ON na.b = nb.id WHERE na.a + nb.a > 3",
        counted + "nb JOIN na ON na.b = nb.id WHERE na.r * nb.b < na.b - 7.5 OR na.a IS NULL",
        counted + "nb JOIN na ON na.b = nb.id WHERE na.id % 1000 + nb.id > 600",
        counted + "nb JOIN na ON na.b = nb.id - 40 WHERE na.a > nb.a OR nb.r IS NULL",
        counted + "nb LEFT JOIN na ON na.b = nb.id WHERE na.a + nb.a > 3 OR na.id IS NULL",
        counted + "nb LEFT JOIN na ON na.b = nb.id WHERE COALESCE(na.a, nb.b) + nb.id > 20",
        "SELECT COUNT(*), SUM(na.id), SUM(nc.id) FROM nc JOIN na ON na.s = nc.s WHERE na.a + nc.a > 10",
        "SELECT COUNT(*), SUM(na.id), SUM(nc.id) FROM nc LEFT JOIN na ON na.s = nc.s AND na.b > nc.b WHERE na.b - "
        "nc.b < 30 OR na.id IS NULL",
        counted + "nb JOIN na ON na.b = nb.id WHERE na.a + nb.a > (SELECT AVG(nc.a) FROM nc)",
        "SELECT na.id, nb.id, na.a, nb.r FROM nb JOIN na ON na.b = nb.id WHERE na.a * 3 + nb.a < -60",
        "SELECT na.id, nb.id, na.r FROM nb LEFT JOIN na ON na.b = nb.id + 20 WHERE na.r > nb.r + 8 OR na.id IS NULL",
    });
}

// A scalar subquery in a condition over join rows that gives more than one
// row fails the statement where a row reads its value, and only there: a
// join with no row to judge, or whose rows a term before it settles, never
// runs it (SQLite takes the first row of such a subquery and never fails:
// the cardinality rule decides here). A run that failed is not taken for
// an answer by the rows read after it.
TEST_F(QueryJoin, ASubqueryOfSeveralRowsOverJoinRowsFailsWhereARowReadsIt) {
    LoadNumberTables({{"na", 1500, 1}, {"nb", 40, 3}, {"nc", 30, 5}, {"ne", 0, 1}});
    for (char const* text : {
             "SELECT na.id, nb.id FROM na CROSS JOIN nb WHERE na.a + nb.a > (SELECT nc.a FROM nc)",
             "SELECT COUNT(*) FROM na CROSS JOIN nb WHERE na.a + nb.a > (SELECT nc.a FROM nc) OR nb.b IS NULL",
             "SELECT na.id, nb.id FROM na LEFT JOIN nb ON na.a > nb.b + (SELECT nc.a FROM nc WHERE nc.id < 3)",
             "SELECT na.id, nb.id FROM na FULL JOIN nb ON na.b - nb.b = 80 + (SELECT nc.b FROM nc)",
         })
        EXPECT_EQ(TextFails(text), 0x21000u) << text;
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        "SELECT na.id, ne.id FROM na CROSS JOIN ne WHERE na.a + ne.a > (SELECT nc.a FROM nc)",
        "SELECT na.id, ne.id FROM na LEFT JOIN ne ON na.a + ne.a > (SELECT nc.a FROM nc)",
        "SELECT na.id, nb.id FROM na CROSS JOIN nb WHERE na.id + nb.id > 5000 AND na.a > (SELECT nc.a FROM nc)",
        "SELECT COUNT(*) FROM na CROSS JOIN nb WHERE na.id + nb.id < 5000 OR na.a > (SELECT nc.a FROM nc)",
    });
}

// A WHERE condition over three FROM items or more, where no condition
// over two of them joins them (a.v + d.u > c.z over a, (b JOIN c ...), d),
// is judged where the last of its items joins, the items before it paired
// by every row, as SQLite pairs them (it was refused 0x81514: no item met
// the others two by two). Inner, LEFT, RIGHT and FULL join items, NULL
// columns under arithmetic and COALESCE, the join item first, a fourth
// item keyed beside them or read by the same condition, grouped, an empty
// table and a bound parameter, around a reopen. An item no condition reads
// is still refused, and so is a list of plain tables no equality of their
// columns joins, whatever its condition reads.
TEST_F(QueryJoin, AConditionOverThreeFromItemsJoinsWhereItsLastItemJoinsAsSqlite) {
    LoadChainTables();
    std::string const ids = "SELECT ta.id, tb.id, tc.id, td.id FROM ";
    std::string const inner = "(tb JOIN tc ON tb.id = tc.bk)";
    std::string const left = "(tb LEFT JOIN tc ON tb.id = tc.bk)";
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        ids + "ta, " + inner + ", td WHERE ta.v + td.u > tc.z",
        ids + "ta, (tb RIGHT JOIN tc ON tb.id = tc.bk), td WHERE ta.v = td.u + 1 OR tb.w > ta.v",
        ids + "ta, " + left + ", td WHERE COALESCE(tc.z, ta.v) > td.u",
        ids + "ta, (tb FULL JOIN tc ON tb.id = tc.bk), td WHERE ta.k = tc.bk + td.ck OR tb.w IS NULL",
        ids + left + ", ta, td WHERE ta.v + td.u > COALESCE(tc.z, 0)",
        ids + "td, ta, " + left + " WHERE (ta.k = td.ck OR tc.z IS NULL) AND ta.id < 5",
        // A fourth item keyed to one of them, or read by the same condition.
        ids + "ta, " + inner + ", td, te WHERE te.id = td.id AND ta.v + td.u > tc.z",
        ids + "ta, " + left + ", td, te WHERE ta.v + td.u + COALESCE(te.x, 1) > COALESCE(tc.z, tb.w)",
        // Two such conditions, one of them judged where the other's items are in.
        ids + "ta, " + left + ", td WHERE ta.v + td.u > tc.z AND (ta.k = td.ck OR tb.w < td.u)",
        "SELECT COUNT(*), SUM(td.id), ta.id FROM ta, " + left +
            ", td WHERE ta.v + td.u > COALESCE(tc.z, 3) GROUP BY ta.id",
        "SELECT ta.id, tb.id, tz.id, td.id FROM ta, (tb LEFT JOIN tz ON tb.id = tz.bk), td WHERE ta.v + td.u > "
        "COALESCE(tz.z, 0)",
        ids + "ta, " + left + ", td WHERE ta.v + td.u > tc.z ORDER BY ta.id, tb.id, tc.id, td.id LIMIT 4 OFFSET 1",
    });
    std::string const bound = ids + "ta, " + left + ", td WHERE ta.v + td.u > COALESCE(tc.z, 2) + ?";
    for (Cell const& value : {Cell::Int(3), Cell::Null(), Cell::Real(0.5)})
        EXPECT_EQ(DiffersAsText(bound, nullptr, Compare::kMultiset, {value}), "") << bound;
    for (char const* refused : {
             "SELECT ta.id FROM ta, (tb JOIN tc ON tb.id = tc.bk), td, te WHERE ta.v + td.u > tc.z",
             "SELECT ta.id, tb.id, td.id FROM ta, tb, td WHERE ta.v = td.u + 1 OR tb.w > ta.v",
         })
        EXPECT_EQ(TextFails(refused), 0x81514u) << refused;
}

// A FROM list holding a derived table, a view or a named query, whose
// items no equality of two columns joins, joins them as a list holding a
// join does: an item met by an equality of values is keyed by it, one met
// by another condition is paired by every row and judged, a condition
// over three items judged where its last item joins (they were refused
// 0x81514, as a list of tables no equality or link joins is). The derived
// tables hold outer joins whose NULL columns the conditions read, group,
// or come first; around a reopen, with a bound parameter. An item no
// condition reads is still refused, with the refusal's text as before, and
// so is a list of plain tables, at the top or inside a subquery.
TEST_F(QueryJoin, AListHoldingADerivedTableJoinsItsItemsByTheWhereAsSqlite) {
    LoadChainTables();
    Both("CREATE VIEW vs AS SELECT tb.id, tb.w, tc.z FROM tb LEFT JOIN tc ON tb.id = tc.bk");
    std::string const s = "(SELECT tb.id, tb.w, tc.z FROM tb LEFT JOIN tc ON tb.id = tc.bk) AS s";
    std::string const full = "(SELECT tb.id, tc.id AS cid, tc.z FROM tb FULL JOIN tc ON tb.id = tc.bk) AS f";
    std::string const grouped = "(SELECT tc.bk, MAX(tc.z) AS z, COUNT(*) AS n FROM tc GROUP BY tc.bk) AS g";
    std::string const three = "SELECT ta.id, s.id, s.z, td.id FROM ta, ";
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        three + s + ", td WHERE ta.v + td.u > s.z",
        three + "vs AS s, td WHERE ta.v + td.u > s.z",
        three + "vs s, td WHERE ta.v + td.u > COALESCE(s.z, s.w, 0)",
        "SELECT ta.id, s.id, s.z FROM ta, " + s + " WHERE ta.v < s.z",
        "SELECT ta.id, s.id, s.z FROM ta, " + s + " WHERE ta.v < s.z OR s.z IS NULL",
        "SELECT ta.id, s.id FROM ta, vs s WHERE ta.v = s.z + 1",
        "SELECT * FROM " + s + ", ta WHERE ta.k > s.w",
        "SELECT ta.id, f.id, f.cid, td.id FROM td, " + full + ", ta WHERE COALESCE(f.z, ta.v) > td.u",
        "SELECT ta.id, g.bk, g.n FROM ta, " + grouped + " WHERE ta.v * g.n > COALESCE(g.z, 5)",
        "SELECT g.bk, COUNT(*), SUM(ta.id) FROM ta, " + grouped + ", td WHERE ta.v + td.u > g.z GROUP BY g.bk",
        // A fourth item keyed beside them; plain tables paired by the
        // derived table's presence.
        three + s + ", td, te WHERE te.id = td.id AND ta.v + td.u > s.z",
        "SELECT ta.id, tb.id, s.id FROM ta, tb, vs s WHERE ta.v < tb.w AND ta.k = s.id",
        // Each item met by an equality, in two groups apart that another
        // condition joins.
        "SELECT ta.id, s.id, td.id, te.id FROM ta, vs s, td, te WHERE ta.k = s.id AND td.id = te.id AND ta.v < td.u",
        "WITH n AS (SELECT tc.id, tc.z FROM tc WHERE tc.z IS NOT NULL OR tc.bk IS NULL) "
        "SELECT ta.id, n.id, td.id FROM ta, n, td WHERE ta.v + td.u > COALESCE(n.z, 9)",
        three + s + ", td WHERE ta.v + td.u > s.z ORDER BY ta.id, s.id, s.z, td.id LIMIT 5 OFFSET 2",
    });
    std::string const bound = three + s + ", td WHERE ta.v + td.u > COALESCE(s.z, 2) + ?";
    for (Cell const& value : {Cell::Int(3), Cell::Null(), Cell::Real(0.5)})
        EXPECT_EQ(DiffersAsText(bound, nullptr, Compare::kMultiset, {value}), "") << bound;
    struct Refused {
        std::string text;
        char const* message;
    };
    for (Refused const& refused : std::vector<Refused>{
             {"SELECT ta.id FROM ta, " + s + ", td WHERE ta.v > s.z", "Tables are not linked: ta, s, td"},
             {"SELECT ta.id FROM ta, vs, td WHERE ta.v = td.u + 1", "Tables are not linked: ta, vs, td"},
             {"SELECT ta.id, tb.id FROM ta, tb WHERE ta.v < tb.w", "Tables are not linked: ta, tb"},
             {"SELECT ta.id FROM ta, tb, td, te WHERE ta.k = tb.id AND td.id = te.id AND ta.v < td.u",
              "More than one link joins the tables"},
             {"SELECT ta.id FROM ta WHERE EXISTS (SELECT 1 FROM tb, tc WHERE tc.bk = tb.ak * ta.v)",
              "Tables are not linked: tb, tc"},
         }) {
        EXPECT_EQ(TextFails(refused.text), MessageOf(refused.text).find("More") == std::string::npos ? 0x81514u : 0x81515u)
            << refused.text;
        EXPECT_NE(MessageOf(refused.text).find(refused.message), std::string::npos)
            << refused.text << ": " << MessageOf(refused.text);
    }
}

// A list's derived table met by an equality of values over it and a
// plain table keys the step: no step makes every pair of the two.
TEST_F(QueryJoin, ADerivedTableOfAListMetByValuesIsKeyed) {
    LoadKeyTables({"ka", "kb", "kc"});
    Both("CREATE VIEW kv AS SELECT kb.id, kb.k, kc.s FROM kb LEFT JOIN kc ON kb.id = kc.k");
    std::string const d = "(SELECT kb.id, kb.k, kc.s FROM kb LEFT JOIN kc ON kb.id = kc.k) AS d";
    ExpectAsSqliteAndKeyed({
        {"SELECT ka.id, d.id FROM ka, " + d + " WHERE ka.k = d.k + 1", true},
        {"SELECT ka.id, d.id FROM ka, kv AS d WHERE ka.k + 2 = d.k", true},
        {"SELECT ka.id, d.id, kc.id FROM ka, " + d + ", kc WHERE ka.k = d.k - 1 AND kc.id = d.id * 2", true},
        {"SELECT ka.id, d.id FROM ka, kv AS d WHERE ka.k = d.k + 1 AND ka.s < d.s", true},
        {"SELECT ka.id, d.id FROM ka, kv AS d WHERE ka.k < d.k - 10", false},
    });
}

// A condition that reads FROM items only through a subquery's references
// to them (ta.v + td.u > (SELECT MIN(z) ... WHERE q.id >= tb.id), EXISTS
// (... q.ck = tc.id AND q.id = ta.k)) meets the items it so reads: those
// steps judge it where the last of them joins, every row so far paired
// with every row of that item (it was refused 0x81514, the item met by
// nothing). Scalar, EXISTS, NOT EXISTS,
// IN and nested subqueries, LEFT and FULL join items whose NULL columns
// the subquery reads, a derived table so read; around a reopen. An item
// neither the condition nor its subquery reads is still refused.
TEST_F(QueryJoin, AConditionReadingItemsThroughASubqueryMeetsThemAsSqlite) {
    LoadChainTables();
    std::string const inner = "(tb JOIN tc ON tb.id = tc.bk)";
    std::string const left = "(tb LEFT JOIN tc ON tb.id = tc.bk)";
    std::string const ids = "SELECT ta.id, tb.id, tc.id FROM ta, ";
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        "SELECT ta.id, tb.id, tc.id, td.id FROM ta, " + inner +
            ", td WHERE ta.v + td.u > (SELECT MIN(z) FROM tc AS q WHERE q.id >= tb.id)",
        ids + inner + " WHERE EXISTS (SELECT 1 FROM td AS q WHERE q.id = ta.k AND q.ck = tc.id)",
        ids + left + " WHERE NOT EXISTS (SELECT 1 FROM td AS q WHERE q.id = ta.k AND q.ck = tc.id)",
        ids + left + " WHERE EXISTS (SELECT 1 FROM td AS q WHERE q.u = COALESCE(tc.z, ta.v) - 2)",
        ids + "(tb FULL JOIN tc ON tb.id = tc.bk) WHERE ta.v IN (SELECT q.u + 1 FROM td AS q WHERE q.ck = tc.bk)",
        ids + left + " WHERE ta.v > (SELECT COUNT(*) FROM td AS q WHERE q.ck = tb.ak OR q.ck = tc.id)",
        // A nested subquery names the outer items.
        ids + inner +
            " WHERE EXISTS (SELECT 1 FROM td AS q WHERE q.id = ta.k AND EXISTS (SELECT 1 FROM te AS r WHERE r.x = "
            "tc.bk OR r.x = q.ck))",
        // Beside an item keyed, and with a derived table so read.
        "SELECT ta.id, tb.id, tc.id, te.id FROM ta, " + left +
            ", te WHERE te.x = ta.k AND EXISTS (SELECT 1 FROM td AS q WHERE q.ck = tc.id AND q.u < ta.v)",
        "SELECT ta.id, s.id FROM ta, (SELECT tb.id, tc.z FROM tb LEFT JOIN tc ON tb.id = tc.bk) AS s WHERE EXISTS "
        "(SELECT 1 FROM td AS q WHERE q.u < s.z AND q.ck = ta.k)",
        "SELECT COUNT(*), ta.id FROM ta, " + left +
            " WHERE EXISTS (SELECT 1 FROM td AS q WHERE q.id = ta.k AND q.ck = tc.id) GROUP BY ta.id",
    });
    // The step that brings the condition's last item judges it: it keeps
    // the 3 rows of the answer, not the 20 pairs of ta's 5 rows and the
    // join's 4.
    std::string const judged = ids + inner + " WHERE EXISTS (SELECT 1 FROM td AS q WHERE q.id = ta.k AND q.ck = tc.id)";
    std::vector<unsigned long> const rows = JoinStepRows(Ours(), judged);
    EXPECT_FALSE(rows.empty());
    for (unsigned long made : rows) EXPECT_LE(made, 4u) << judged;
    for (char const* refused : {
             "SELECT ta.id FROM ta, (tb JOIN tc ON tb.id = tc.bk), td WHERE EXISTS (SELECT 1 FROM td AS q WHERE "
             "q.id = ta.v AND q.u = tc.z)",
         })
        EXPECT_EQ(TextFails(refused), 0x81514u) << refused;
}

// A step that pairs every row so far with every record of its table (a
// condition over three FROM items, two items met by no equality, an ON
// with no equality) judges each pair as it makes it: the join holds the
// rows of the answer, not the product the condition filters (40 x 40 x
// 40 rows here), which it held whole before the filter judged them. The
// answers stay SQLite's, NULL columns of the outer join items read by the
// condition, a later RIGHT JOIN keeping the records the step turned
// away, a bound value of each kind; around a reopen.
TEST_F(QueryJoin, AStepOfEveryPairJudgesItsConditionAsItMakesThePairs) {
    LoadKeyTables({"ka", "kb", "kc", "kd"});
    Both("CREATE VIEW kv AS SELECT kb.id, kb.k, kc.s FROM kb LEFT JOIN kc ON kb.id = kc.k");
    std::string const d = "(SELECT kb.id, kb.k, kc.s FROM kb LEFT JOIN kc ON kb.id = kc.k) AS d";
    std::string const left = "(kb LEFT JOIN kc ON kb.id = kc.k)";
    struct Held {
        std::string text;
        unsigned long most;  // the most rows any step or the join may hold
    };
    // The rows so far before the last step are a step's own (ka's 40 by
    // the item's 61: 2,440, where their product with kd is 97,600); the
    // join itself holds the answer.
    std::vector<Held> const cases = {
        {"SELECT ka.id, d.id, kd.id FROM ka, " + d + ", kd WHERE ka.k + kd.k > d.k + 20", 2440},
        {"SELECT ka.id, d.id, kd.id FROM ka, kv AS d, kd WHERE ka.k + kd.k > COALESCE(d.k, 0) + 21", 2440},
        {"SELECT ka.id, kb.id, kc.id, kd.id FROM ka, " + left + ", kd WHERE ka.k + kd.k > COALESCE(kc.k, 9) + 20",
         2440},
        {"SELECT ka.id, kb.id, kc.id, kd.id FROM ka, " + left + ", kd WHERE ka.s = kd.s AND kd.id > kc.id + 30", 2440},
        {"SELECT COUNT(*), MIN(kd.id), ka.k FROM ka, " + left + ", kd WHERE ka.k + kd.k > kb.k + 21 GROUP BY ka.k",
         2440},
        {"SELECT ka.id, d.id FROM ka, " + d + " WHERE ka.k > d.k + 10", 61},
        {"SELECT ka.id, kb.id FROM ka JOIN kb ON ka.k > kb.k + 10", 60},
        {"SELECT ka.id, kb.id, kc.id FROM ka JOIN kb ON ka.k > kb.k + 10 JOIN kc ON kc.k < kb.id - 35", 120},
        {"SELECT ka.id, kb.id, kc.id FROM ka JOIN kb ON ka.id = kb.id JOIN kc ON kc.k + ka.k > kb.id + 30", 60},
        {"SELECT ka.id, kb.id FROM ka JOIN kb ON ka.k > kb.k + 10 OR ka.s IS NULL AND kb.id > 38", 60},
        {"SELECT ka.id, kb.id FROM ka JOIN kb ON ka.k > kb.k + 10 ORDER BY ka.id DESC, kb.id LIMIT 5 OFFSET 3", 60},
    };
    std::vector<std::string> texts;
    for (Held const& c : cases) texts.push_back(c.text);
    // A later RIGHT JOIN keeps the records of kc the steps before it turned
    // away; an ON whose rest reads a table joined after it.
    texts.push_back("SELECT ka.id, kb.id, kc.id FROM ka JOIN kb ON ka.k > kb.k + 10 RIGHT JOIN kc ON kc.k = kb.id");
    texts.push_back("SELECT ka.id, kb.id, kc.id FROM ka JOIN kb ON ka.k > kb.k + 10 LEFT JOIN kc ON kc.k = kb.id "
                    "AND kc.s < ka.s");
    texts.push_back("SELECT ka.id, kb.id, kc.id FROM ka JOIN kb ON ka.k > kb.k + 10 FULL JOIN kc ON kc.k = ka.id");
    ExpectAsSqliteAroundAReopen(texts);
    for (Held const& c : cases) {
        std::vector<unsigned long> const rows = JoinStepRows(Ours(), c.text);
        EXPECT_FALSE(rows.empty()) << c.text;
        for (unsigned long made : rows) EXPECT_LE(made, c.most) << c.text;
    }
    std::string const bound = "SELECT ka.id, d.id, kd.id FROM ka, " + d + ", kd WHERE ka.k + kd.k > d.k + ?";
    for (Cell const& value : {Cell::Int(20), Cell::Null(), Cell::Real(21.5), Cell::Text("20")}) {
        EXPECT_EQ(DiffersAsText(bound, nullptr, Compare::kMultiset, {value}), "") << bound;
        for (unsigned long made : JoinStepRows(Ours(), bound, {value})) EXPECT_LE(made, 2440u) << bound;
    }
}

// An outer step that pairs by no key judges each pair as it makes it and
// keeps the outer rule as it goes: a row or record of a kept side that
// met no pair the ON passed comes once with NULLs. The step holds the
// rows of its answer (at most the counts below, SQLite's answers), never
// the 40 x 40 product it held whole before judging it. Ties, NULL keys
// read through COALESCE, a left row meeting nothing, an empty right
// table, a step after the first, a keyed step with a rest, a join in
// parentheses met by no key; around a reopen.
TEST_F(QueryJoin, AnOuterStepOfEveryPairJudgesItsPairsAsItMakesThem) {
    LoadKeyTables({"ka", "kb", "kc"});
    Both("CREATE TABLE kz (id INTEGER, k INTEGER, s VARCHAR(4))");
    ExpectAsSqliteHoldingAtMost(
        {
            {"SELECT ka.id, kb.id FROM ka LEFT JOIN kb ON ka.k > kb.k + 10", 61},
            {"SELECT ka.id, kb.id FROM ka RIGHT JOIN kb ON ka.k > kb.k + 10", 61},
            {"SELECT ka.id, kb.id FROM ka FULL JOIN kb ON ka.k > kb.k + 10", 95},
            {"SELECT ka.id, kb.id FROM ka LEFT JOIN kb ON ka.k >= kb.k + 11 AND kb.s IS NOT NULL", 58},
            {"SELECT ka.id, kb.id FROM ka LEFT JOIN kb ON COALESCE(kb.k, 12) > COALESCE(ka.k, 0) + 10", 121},
            {"SELECT ka.k, kb.k, ka.id, kb.id FROM ka LEFT JOIN kb ON ka.k >= kb.k + 11 "
             "ORDER BY ka.k DESC, kb.k, ka.id, kb.id",
             61},
            {"SELECT ka.id, kz.id FROM ka LEFT JOIN kz ON ka.k > kz.k", 40},
            {"SELECT kz.id, ka.id FROM kz RIGHT JOIN ka ON ka.k > kz.k", 40},
            {"SELECT ka.id, kz.id FROM ka FULL JOIN kz ON ka.k > kz.k", 40},
            {"SELECT ka.id, kb.id, kc.id FROM ka JOIN kb ON ka.id = kb.id RIGHT JOIN kc ON kc.k > kb.k + 10", 61},
            {"SELECT ka.id, kb.id, kc.id FROM ka JOIN kb ON ka.id = kb.id FULL JOIN kc ON kc.k > kb.k + 10", 95},
            {"SELECT ka.id, kb.id, kc.id FROM ka LEFT JOIN kb ON ka.k > kb.k + 10 "
             "LEFT JOIN kc ON kc.k + 10 < kb.id",
             667},
            {"SELECT ka.id, kb.id FROM ka LEFT JOIN kb ON ka.k = kb.k AND ka.id < kb.id - 20", 160},
            {"SELECT ka.id, kb.id FROM ka RIGHT JOIN kb ON ka.k = kb.k AND ka.s < kb.s", 160},
            // A join in parentheses built on its own, met by no key.
            {"SELECT ka.id, kb.id, kc.id FROM ka LEFT JOIN (kb RIGHT JOIN kc ON kb.id = kc.id) "
             "ON ka.k > kc.k + 10",
             61},
            {"SELECT ka.id, kb.id, kc.id FROM ka FULL JOIN (kb JOIN kc ON kb.id = kc.id) ON ka.k > kb.k + 10", 95},
            {"SELECT ka.id, kb.id, kc.id FROM ka RIGHT JOIN (kb FULL JOIN kc ON kb.id = kc.id + 20) ON ka.k + 10 < "
             "COALESCE(kb.k, kc.k)",
             95},
            {"SELECT ka.id, kb.id, kc.id FROM ka JOIN (kb RIGHT JOIN kc ON kb.id = kc.id) ON ka.k > kc.k + 10", 40},
            {"SELECT ka.id, kb.id, kc.id FROM ka LEFT JOIN (kb RIGHT JOIN kc ON kb.id = kc.id + 30) ON ka.k > "
             "COALESCE(kb.k, 0) + 10",
             229},
        },
        {"SELECT ka.id, kb.id, kc.id FROM ka JOIN kb ON ka.id = kb.id LEFT JOIN kc ON kc.k > ka.k + kb.k - 10",
         "SELECT COUNT(*), COUNT(kb.id), ka.k FROM ka LEFT JOIN kb ON ka.k > kb.k + 10 GROUP BY ka.k",
         "SELECT ka.id, kb.id FROM ka LEFT JOIN kb ON ka.k > kb.k + 10 WHERE kb.id IS NULL"});
}

// A step that pairs by no key and whose condition holds a subquery (the
// WHERE over a CROSS JOIN, an ON), uncorrelated or reading
// the rows' tables, judges each pair as it makes it, as one without a
// subquery does: the join holds the rows of the answer (at most the counts
// below, SQLite's answers), not the 40 x 40 product it held whole before
// the condition was judged over it. Around a reopen.
TEST_F(QueryJoin, AStepWhoseConditionHoldsASubqueryJudgesItsPairsAsItMakesThem) {
    LoadKeyTables({"ka", "kb", "kc", "kd"});
    ExpectAsSqliteHoldingAtMost({
        {"SELECT ka.id, kb.id FROM ka CROSS JOIN kb WHERE ka.k > kb.k + 10", 27},
        {"SELECT ka.id, kb.id, kc.id FROM ka JOIN kb ON ka.id = kb.id CROSS JOIN kc WHERE kc.k > kb.k + 10", 40},
        {"SELECT ka.id, kb.id FROM ka CROSS JOIN kb WHERE ka.k + kb.k > (SELECT MIN(k) FROM kc) + 20", 72},
        {"SELECT ka.id, kb.id FROM ka JOIN kb ON ka.k + kb.k > (SELECT MIN(k) FROM kc) + 20", 72},
        {"SELECT ka.id, kb.id FROM ka CROSS JOIN kb WHERE ka.k + kb.k > (SELECT MIN(kc.k) FROM kc WHERE kc.id > ka.id) "
         "+ 20",
         72},
        {"SELECT ka.id, kb.id FROM ka CROSS JOIN kb WHERE ka.k + kb.k > (SELECT MIN(kc.k) FROM kc WHERE kc.id > ka.id "
         "+ kb.id) + 18",
         51},
        {"SELECT ka.id, kb.id FROM ka CROSS JOIN kb WHERE ka.k > kb.k + 9 "
         "AND EXISTS (SELECT 1 FROM kc WHERE kc.id = ka.id + kb.id)",
         25},
        {"SELECT ka.id, kb.id FROM ka JOIN kb ON ka.k > kb.k + 8 AND ka.id + kb.id IN (SELECT kc.id FROM kc WHERE kc.s "
         "IS NOT NULL)",
         35},
        {"SELECT ka.id, kb.id FROM ka LEFT JOIN kb ON ka.k + kb.k > (SELECT MIN(k) FROM kc) + 20", 102},
        {"SELECT ka.id, kb.id FROM ka RIGHT JOIN kb ON ka.k + kb.k > (SELECT MAX(kc.k) FROM kc WHERE kc.id < kb.id) + "
         "10",
         126},
        {"SELECT ka.id, kb.id, kc.id FROM ka JOIN kb ON ka.id = kb.id CROSS JOIN kc WHERE kc.k > kb.k + (SELECT "
         "MIN(kd.k) FROM kd) + 10",
         40},
    });
}

// A prepared statement whose step judges a subquery as it pairs its rows
// reads the subquery's table as it stands at each run: an uncorrelated
// subquery's answer of one run is not the next run's after a change.
TEST_F(QueryJoin, APreparedStepWithASubqueryReadsTheDataOfEachRun) {
    LoadKeyTables({"ka", "kb", "kc"});
    for (char const* text : {
             "SELECT ka.id, kb.id FROM ka CROSS JOIN kb WHERE ka.k + kb.k > (SELECT MIN(k) FROM kc) + 20",
             "SELECT ka.id, kb.id FROM ka LEFT JOIN kb ON ka.k + kb.k > (SELECT MIN(k) FROM kc) + 20",
             "SELECT ka.id, kb.id FROM ka CROSS JOIN kb WHERE ka.k > kb.k + (SELECT COUNT(*) FROM kc WHERE kc.k < "
             "ka.k)",
             "SELECT ka.id, kb.id FROM ka CROSS JOIN kb WHERE ka.k + kb.k IN (SELECT kc.k + 20 FROM kc)",
             "SELECT ka.id, kb.id FROM ka LEFT JOIN kb ON ka.k - kb.k NOT IN (SELECT kc.k FROM kc) AND ka.k < kb.k",
             "SELECT ka.id, kb.id FROM ka CROSS JOIN kb WHERE ka.k > kb.k + 10 AND EXISTS (SELECT 1 FROM kc "
             "WHERE kc.k < 3)",
         }) {
        SCOPED_TRACE(text);
        smart_ptr<I_SqlStatement> statement = Ours()->CreateStatement(String::fromUtf8(text));
        for (char const* change : {"UPDATE kc SET k = k - 5 WHERE id < 30", "DELETE FROM kc WHERE k < 3",
                                   "UPDATE kc SET k = k + 9"}) {
            smart_ptr<I_Cursor> cursor = statement->SqlSelect();
            ASSERT_TRUE(cursor);
            EXPECT_EQ(DiffRows(ReadCursor(*cursor), RunSqlite(text), Compare::kMultiset), "") << "before " << change;
            cursor = nullptr;
            Both(change);
        }
        smart_ptr<I_Cursor> cursor = statement->SqlSelect();
        ASSERT_TRUE(cursor);
        EXPECT_EQ(DiffRows(ReadCursor(*cursor), RunSqlite(text), Compare::kMultiset), "") << "at the end";
        cursor = nullptr;
        Ours()->RemoveStatement(*statement);
    }
}

// An ON that is a disjunction each of whose terms holds an equality of a
// value over the tables before the step and one over the joined table
// (ON a.k = b.k OR a.s = b.s) pairs the records each term keys, a record
// met by two terms once, where it judged every pair; the disjunction
// still judges each pair, and outer steps keep their rows without
// partner. So is a FROM list's plain table met by such a disjunction in
// the WHERE beside a join item. A term with no such equality leaves every
// pair to be judged.
TEST_F(QueryJoin, AnOnOfEqualitiesJoinedByOrPairsTheRecordsEachTermKeys) {
    LoadKeyTables({"ka", "kb", "kc", "kd"});
    Both("CREATE TABLE kz (id INTEGER, k INTEGER, s VARCHAR(4))");
    std::string const two = "SELECT ka.id, kb.id FROM ka ";
    std::string const three = "SELECT ka.id, kb.id, kc.id FROM ka JOIN kb ON ka.id = kb.k ";
    std::vector<KeyedCase> const cases = {
        {two + "JOIN kb ON ka.k = kb.k OR ka.s = kb.s", true},
        {two + "JOIN kb ON ka.k = kb.id OR ka.s = kb.s OR ka.id = kb.k", true},
        {two + "LEFT JOIN kb ON ka.k = kb.id OR ka.s = kb.s", true},
        {two + "RIGHT JOIN kb ON ka.k = kb.id OR ka.s = kb.s", true},
        {two + "FULL JOIN kb ON ka.k = kb.id OR UPPER(ka.s) = kb.s", true},
        {two + "JOIN kb ON (ka.k = kb.k AND ka.id < 20) OR kb.id = ka.k + 1", true},
        {two + "LEFT JOIN kb ON (ka.k = kb.k AND kb.id > 10) OR (ka.id = kb.k AND ka.s IS NULL)", true},
        {two + "JOIN kb ON (ka.k = kb.k OR ka.s = kb.s) AND ka.id < kb.id", true},
        // Two terms that pair the same records: each pair once.
        {two + "JOIN kb ON ka.k = kb.k OR ka.k = kb.k + 0", true},
        {two + "LEFT JOIN kb ON ka.s = kb.s OR LOWER(ka.s) = LOWER(kb.s)", true},
        // A later step, its terms over different earlier tables, one over
        // two of them after an outer step.
        {three + "JOIN kc ON kc.k = kb.id OR kc.s = ka.s", true},
        {three + "LEFT JOIN kc ON kc.k = kb.id OR kc.id = ka.k", true},
        {three + "FULL JOIN kc ON kc.k = kb.id OR kc.s = ka.s", true},
        {"SELECT ka.id, kb.id, kc.id, kd.id FROM ka LEFT JOIN kb ON ka.id = kb.k JOIN kc ON kc.k = ka.id "
         "LEFT JOIN kd ON kd.id = COALESCE(kb.k, kc.id) OR kd.k = kc.id",
         true},
        {"SELECT ka.id, kb.id, kc.id, kd.id FROM ka JOIN kb ON ka.id = kb.k OR ka.k = kb.id "
         "LEFT JOIN kc ON kc.id = kb.k OR kc.id = ka.k + 1 JOIN kd ON kd.id = kc.k OR kd.id = ka.id",
         true},
        {"SELECT COUNT(*), SUM(kb.id), ka.k FROM ka JOIN kb ON ka.k = kb.id OR ka.s = kb.s GROUP BY ka.k", true},
        {"SELECT ka.id, kz.id FROM ka LEFT JOIN kz ON ka.k = kz.k OR ka.s = kz.s", true},
        {"SELECT kz.id, kb.id FROM kz RIGHT JOIN kb ON kz.k = kb.k OR kz.s = kb.s", true},
        // A FROM list's plain tables beside a join item, met by such a
        // disjunction (it was refused 0x81514).
        {"SELECT ka.id, kb.id, kc.id, kd.id FROM ka, (kb LEFT JOIN kc ON kb.id = kc.k), kd "
         "WHERE (ka.k = kb.id OR ka.id = kb.k) AND (kd.id = kc.k OR kd.id = ka.id)",
         true},
        // A term setting one side against a constant keys too.
        {two + "JOIN kb ON ka.k = kb.id OR ka.id = 3", true},
        // A term with no equality: every pair is judged.
        {two + "LEFT JOIN kb ON ka.k = kb.id OR kb.s IS NULL", false},
    };
    ExpectAsSqliteAndKeyed(cases);
}

// A disjunction one of whose terms sets a value over one side against a
// bound parameter (ON ka.k = kb.k OR ka.k = ?, kb.k = ka.id OR kb.k = ?,
// a FROM list's WHERE (kb.k = ka.id OR kb.k = ?)) keys the step by each
// term, the parameter's term pairing the rows or records it holds for
// with every record or row, each pair once: the step's condition judges
// those pairs, not the 40 x 40 it judged before. NULL keys, repeats and
// ties; a parameter bound to an integer, a real equal to one, a real
// between them, a text of digits, NULL; outer steps keep their rows
// without partner; around a reopen.
TEST_F(QueryJoin, ADisjunctionWithATermOverABoundParameterIsKeyedByEachTerm) {
    LoadKeyTables({"ka", "kb", "kc", "kd"});
    std::string const two = "SELECT ka.id, kb.id FROM ka ";
    struct Bound {
        std::string text;
        bool text_;  // the parameter is set against a text column
    };
    std::vector<Bound> const cases = {
        {two + "JOIN kb ON ka.k = kb.k OR ka.k = ?", false},
        {two + "JOIN kb ON kb.k = ka.id OR kb.k = ?", false},
        {two + "JOIN kb ON ? = ka.k OR ka.id = kb.k", false},
        {two + "LEFT JOIN kb ON ka.k = kb.id OR kb.k = ?", false},
        {two + "RIGHT JOIN kb ON ka.k = kb.id OR ka.k = ?", false},
        {two + "FULL JOIN kb ON ka.id = kb.k OR kb.k = ?", false},
        {two + "JOIN kb ON (ka.k = kb.k AND ka.id < 20) OR kb.k = ?", false},
        {two + "JOIN kb ON ka.k = kb.id OR ka.k = ? OR ka.s = kb.s", false},
        {two + "JOIN kb ON ka.s = kb.s OR kb.s = ?", true},
        {two + "LEFT JOIN kb ON ka.s = kb.s OR ka.s = ?", true},
        {"SELECT ka.k, COUNT(*) FROM ka JOIN kb ON ka.k = kb.k OR kb.k = ? GROUP BY ka.k", false},
        {"SELECT ka.id, kb.id, kc.id FROM ka, (kb LEFT JOIN kc ON kb.id = kc.k) WHERE (kb.k = ka.id OR kb.k = ?)",
         false},
        {"SELECT ka.id, kb.id, kc.id, kd.id FROM ka, (kb LEFT JOIN kc ON kb.id = kc.k), kd WHERE ka.k = kb.id AND "
         "(kd.k = kc.id OR kd.k = ?)",
         false},
    };
    std::vector<Cell> const numbers = {Cell::Int(3), Cell::Int(0), Cell::Real(3.0), Cell::Real(3.5), Cell::Null()};
    std::vector<Cell> const texts = {Cell::Text("a1"), Cell::Text("A2"), Cell::Text(""), Cell::Null()};
    for (int round = 0; round < 2; ++round) {
        for (Bound const& c : cases)
            for (Cell const& value : c.text_ ? texts : numbers)
                EXPECT_EQ(DiffersAsText(c.text, nullptr, Compare::kMultiset, {value}), "")
                    << c.text << " with " << Show(value);
        if (round == 0) Reopen();
    }
    // The pairs the steps judge: those the keys make (a term's value met
    // by 3 of ka's records pairs them with kb's 40), never every pair.
    for (Bound const& c : cases) {
        std::uint64_t const before = JoinRowJudge::tRowsJudged;
        std::vector<unsigned long> const rows = JoinStepRows(Ours(), c.text, {c.text_ ? Cell::Text("a1") : Cell::Int(3)});
        EXPECT_FALSE(rows.empty()) << c.text;
        EXPECT_LE(JoinRowJudge::tRowsJudged - before, 800u) << c.text;
    }
}

// Chains of n tables, each with a column of its own beside the key they
// share (wc), or each sharing a name with the table before alone (wn): a
// NATURAL step looks each of its names up among the tables before it, and a shared name read unqualified follows each table's sharing
// once, so the tables searched grow as the chain (four times the tables,
// some four times the search), where searching every earlier table at
// each step grows with their square. SQLite joins 64 tables at most.
TEST_F(QueryJoin, AChainSearchesItsNamesInStepWithItsTables) {
    constexpr int kSmall = 16, kLarge = 64;
    for (int i = 1; i <= kLarge; ++i) {
        std::string const k = std::to_string(i);
        Both("CREATE TABLE wc" + k + " (id INTEGER, v" + k + " INTEGER)");
        Both("INSERT INTO wc" + k + " VALUES (1, " + k + "), (" + std::to_string(i % 3 + 2) + ", " + "-" + k + ")");
        // wn: a name shared with the table before alone.
        Both("CREATE TABLE wn" + k + " (a" + std::to_string(i - 1) + " INTEGER, a" + k + " INTEGER)");
        Both("INSERT INTO wn" + k + " VALUES (1, 1), (" + std::to_string(i % 2) + ", 2)");
    }
    struct Shape {
        char const* tables;  // wc or wn
        char const* select;
        char const* step;  // '@' the joined table
    } const shapes[] = {
        {"wc", "id, v1, v2", "NATURAL JOIN @"},
        {"wc", "id, v1, v3", "NATURAL LEFT JOIN @"},
        {"wc", "id, v2", "NATURAL RIGHT JOIN @"},
        {"wc", "id, v1", "RIGHT JOIN @ USING (id)"},
        {"wc", "id, COUNT(*)", "FULL JOIN @ USING (id)"},
        {"wn", "a0, a1, a2", "NATURAL JOIN @"},
        {"wn", "a1, COUNT(*)", "NATURAL LEFT JOIN @"},
    };
    auto chain = [](int n, Shape const& shape) {
        std::string const step = shape.step;
        std::string text = "SELECT " + std::string(shape.select) + " FROM " + shape.tables + "1";
        for (int i = 2; i <= n; ++i) {
            std::size_t const at = step.find('@');
            text += " " + step.substr(0, at) + shape.tables + std::to_string(i) + step.substr(at + 1);
        }
        std::string const select = shape.select;
        if (select.find("COUNT") != std::string::npos) text += " GROUP BY " + select.substr(0, select.find(','));
        return text;
    };
    for (Shape const& shape : shapes) {
        std::uint64_t probes[2] = {0, 0};
        for (int size : {kSmall, kLarge}) {
            std::string const text = chain(size, shape);
            std::uint64_t const before = JoinNameProbes::tCount;
            EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kMultiset), "") << text;
            probes[size == kLarge] = JoinNameProbes::tCount - before;
        }
        EXPECT_LT(probes[1], 8 * probes[0] + 64) << shape.tables << " " << shape.step << ": " << probes[0] << " tables searched at "
                                                 << kSmall << ", " << probes[1] << " at " << kLarge;
    }
}

// A RIGHT or FULL step to a join in parentheses keeps that join's rows
// without partner whatever the rows before it were: here those rows come
// of a FULL join (often of empty tables) and a step keyed by a value
// computed over its rows (a COALESCE, or the name USING shares).
TEST_F(QueryJoin, ARightOrFullStepToAJoinInParenthesesKeepsItsRowsAfterAFullJoin) {
    for (char const* name : {"fe", "fo", "fm"}) Both(std::string("CREATE TABLE ") + name + " (id INTEGER, k INTEGER, s VARCHAR(5))");
    Both("INSERT INTO fo VALUES (7, 1, 'a')");
    Both("INSERT INTO fm VALUES (1, 1, 'a'), (2, 2, 'b'), (3, NULL, 'a'), (4, 1, NULL), (5, 3, 'c'), (6, 2, 'b')");
    struct Tables {
        char const *x1, *x2, *x3, *nested;
    };
    // Empty and non-empty sides before the step.
    Tables const tables[] = {
        {"fe", "fe", "fo", "fo"}, {"fe", "fe", "fm", "fm"}, {"fm", "fe", "fm", "fm"},
        {"fe", "fm", "fm", "fo"}, {"fm", "fm", "fm", "fm"}, {"fo", "fe", "fo", "fm"},
    };
    std::vector<std::string> texts;
    for (Tables const& t : tables)
        for (char const* last : {"RIGHT", "FULL"})
            for (char const* inside : {"", "LEFT "}) {
                std::string const x1 = t.x1, x2 = t.x2, x3 = t.x3, d = t.nested;
                std::string const tail = std::string(" ") + last + " JOIN (" + d + " AS x4 " + inside + "JOIN " + d +
                                         " AS x5 ";
                texts.push_back("SELECT x1.id, x2.id, x3.id, x4.id, x5.id FROM " + x1 + " AS x1 FULL JOIN " + x2 +
                                " AS x2 ON x1.k = x2.k JOIN " + x3 + " AS x3 ON x3.k = COALESCE(x1.k, x2.k) + 0" +
                                tail + "ON x4.k = x5.k) ON x4.k = x3.k");
                texts.push_back("SELECT k, x1.id, x2.id, x3.id, x4.id, x5.id FROM " + x1 + " AS x1 FULL JOIN " + x2 +
                                " AS x2 USING (k, s) JOIN " + x3 + " AS x3 USING (k, s)" + tail + "USING (k)) USING (k)");
            }
    // The chains the random rounds found it in, grouped by the shared name.
    texts.push_back("SELECT k, COUNT(*), COUNT(x1.id), SUM(x1.id), COUNT(x5.id), SUM(x5.id), COUNT(x6.id) FROM fe AS x1 "
                    "NATURAL FULL JOIN fm AS x2 NATURAL JOIN fo AS x3 JOIN fe AS x4 USING (k, s) FULL JOIN "
                    "(fm AS x5 NATURAL LEFT JOIN fm AS x6) USING (k) GROUP BY k");
    texts.push_back("SELECT k, COUNT(*), COUNT(x4.id), SUM(x4.id), COUNT(x6.id) FROM fe AS x1 FULL JOIN fe AS x2 "
                    "USING (k, s) JOIN fo AS x3 USING (k, s) RIGHT JOIN (fm AS x4 JOIN fm AS x5 USING (k)) USING (k) "
                    "LEFT JOIN fm AS x6 USING (k) GROUP BY k");
    ExpectAsSqliteAroundAReopen(texts);
}

// A join of several items kept by a RIGHT JOIN whose ON meets its second
// table is built on its own, turned to that table: the terms of its own ON
// beyond the equality still read each row's records of its tables.
TEST_F(QueryJoin, ATermInsideAGroupBuiltOnItsOwnReadsItsOwnRows) {
    for (char const* name : {"ga", "gb", "gc", "gd"}) Both(std::string("CREATE TABLE ") + name + " (id INTEGER, k INTEGER, v INTEGER, s VARCHAR(4))");
    Both("INSERT INTO ga VALUES (1, NULL, 6, 'a'), (2, 4, 4, NULL)");
    Both("INSERT INTO gb VALUES (1, 0, 4, NULL), (2, 4, 6, NULL), (3, 2, 3, NULL), (4, 1, 4, 'b'), (5, 2, 1, NULL), "
         "(6, 1, 1, ''), (7, NULL, 1, NULL)");
    Both("INSERT INTO gc VALUES (1, 3, NULL, ''), (2, 4, 1, 'a'), (3, 3, 1, 'a'), (4, 1, 4, NULL)");
    Both("INSERT INTO gd VALUES (1, 0, 1, 'b'), (2, 0, 0, 'b'), (3, 3, NULL, NULL), (4, 2, 2, NULL), (5, 0, 0, 'ab'), "
         "(6, 1, 2, 'ab'), (7, 4, 4, ''), (8, NULL, 0, 'ab'), (9, 1, 2, 'a')");
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        "SELECT x1.id, x2.id, x3.id, x4.id FROM gd AS x1 JOIN gd AS x2 ON x1.v = x2.v AND x1.v <= x2.v RIGHT JOIN "
        "(ga AS x3 RIGHT JOIN gd AS x4 ON x3.v = x4.id) ON x2.k = x3.id AND COALESCE(x4.k, 0) < x2.v + 1",
        "SELECT x1.id, x2.id, x3.id, x4.id FROM gd AS x1 JOIN gd AS x2 ON x1.v = x2.v AND x1.v <= x2.v RIGHT JOIN "
        "(ga AS x3 RIGHT JOIN gd AS x4 ON x3.v = x4.id) ON x2.k = x3.id",
        "SELECT x1.id, x2.id, x3.id, x4.id, x5.id FROM gb AS x1 JOIN gc AS x2 ON x1.id = x2.id AND "
        "COALESCE(x1.k, x2.v) + 0 = x2.k RIGHT JOIN (gd AS x3 LEFT JOIN gd AS x4 ON x3.k = x4.v LEFT JOIN gc AS x5 "
        "ON x3.k = x5.k) ON x2.v = x3.v AND x2.v <= x5.v",
        "SELECT x1.id, x2.id, x3.id, x4.id, x5.id FROM gb AS x1 JOIN gc AS x2 ON x1.id = x2.id AND "
        "COALESCE(x1.k, x2.v) + 0 = x2.k RIGHT JOIN (gd AS x3 LEFT JOIN gd AS x4 ON x3.k = x4.v LEFT JOIN gc AS x5 "
        "ON x3.k = x5.k) ON x2.v = x3.v",
    });
}

// A RIGHT JOIN after several items makes them a group kept LEFT from
// the other side; where their last table ends a join in parentheses of
// their own, both groups end at its step, and each keeps its rows: the
// outer one its rows before it that lose all of the group's (only the
// inner one's were kept, the outer one's lost).
TEST_F(QueryJoin, GroupsEndingAtOneStepEachKeepTheirRows) {
    for (char const* name : {"ea", "eb", "ec", "ed"})
        Both(std::string("CREATE TABLE ") + name + " (id INTEGER, k INTEGER, v INTEGER)");
    Both("INSERT INTO ea VALUES (1, 1, 0), (2, 2, 1), (3, NULL, 2), (4, 0, NULL)");
    Both("INSERT INTO eb VALUES (1, 1, 1), (2, 1, 2), (3, 3, NULL), (4, NULL, 4)");
    Both("INSERT INTO ec VALUES (1, 2, 1), (2, 4, 3), (3, 1, NULL)");
    Both("INSERT INTO ed VALUES (1, 1, 2), (2, 3, 3), (3, NULL, 1), (4, 2, 0)");
    Both("CREATE TABLE ee (id INTEGER, k INTEGER, v INTEGER)");
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        "SELECT ea.id, eb.id, ec.id, ed.id, e2.id, e3.id FROM ea JOIN eb ON ea.k = eb.k LEFT JOIN (ec JOIN ed ON "
        "ec.k = ed.k) ON eb.v = ec.id RIGHT JOIN (ea AS e2 JOIN eb AS e3 ON e2.v = e3.v) ON ea.id = e3.id",
        "SELECT ea.id, eb.id, ec.id, ed.id, e2.id, e3.id FROM ea JOIN eb ON ea.k = eb.k LEFT JOIN (ec LEFT JOIN ed "
        "ON ec.k = ed.k) ON eb.v = ec.id AND ed.v > ea.v RIGHT JOIN (ea AS e2 FULL JOIN eb AS e3 ON e2.v = e3.v) "
        "ON eb.id = e2.k",
        "SELECT ea.id, eb.id, ec.id, ed.id, e2.id, e3.id FROM ea CROSS JOIN eb RIGHT JOIN (ec JOIN ed ON ec.k = "
        "ed.k LEFT JOIN ea AS e2 ON ed.id = e2.v) ON eb.k + 1 = e2.id RIGHT JOIN (ed AS e3 FULL JOIN ec AS e4 ON "
        "e3.id = e4.id) ON ec.v = e4.id",
        "SELECT COUNT(*), COUNT(ed.id), COUNT(e2.id) FROM ea JOIN eb ON ea.k = eb.k LEFT JOIN (ec JOIN ed ON ec.k "
        "= ed.k) ON eb.v = ec.id RIGHT JOIN (ea AS e2 JOIN eb AS e3 ON e2.v = e3.v) ON ea.id = e3.id WHERE "
        "ec.id IS NULL",
        "SELECT ea.id, eb.id, ec.id, ee.id, e2.id, e3.id FROM ea JOIN eb ON ea.k = eb.k LEFT JOIN (ec JOIN ee ON "
        "ec.k = ee.k) ON eb.v = ec.id RIGHT JOIN (ea AS e2 JOIN eb AS e3 ON e2.v = e3.v) ON ea.id = e3.id",
    });
}

// An equality of two fields that read each other in another kind (a text
// beside a number or a date, money beside an integer or a real, an integer
// beside a real) answers the rows the same equality judges pair by pair,
// written with "+ 0" on one side, whichever form joins the tables: a text
// is read as a number there ('05', ' 5' and '5.0' equal 5, a text that is no
// number reads 0), not the number searched as a text. SQLite answers other
// rows ('x' = 0 fails there), so each keyed form is held to our own judged one.
TEST_F(QueryJoin, FieldsOfOtherKindsMeetAsTheirEqualityJudgesEachPair) {
    Both("CREATE TABLE ka (id INTEGER, k INTEGER, r REAL, d DATE, m MONEY, v INTEGER, s VARCHAR(12), g BIGINT)");
    Both("CREATE TABLE kb (id INTEGER, s VARCHAR(12), k INTEGER, r REAL, m MONEY, v VARCHAR(12), t VARCHAR(24))");
    // g: integers a real holds only near (2^53 + 1), beside 2^53 in kb.r.
    Both("INSERT INTO ka VALUES (1, 0, 0.0, '2026-03-05', 0, 0, '5', 9007199254740993), "
         "(2, 5, 5.0, '2026-03-06', 5, 5, '05', 9007199254740992), (3, 5, 5.5, NULL, 5.5, 5, 'x', 5), "
         "(4, NULL, NULL, '2026-03-05', NULL, NULL, NULL, NULL), (5, 12, 12.0, '2026-12-01', 12.25, 12, '12.0', 12), "
         "(6, -3, -0.5, '2026-03-06', -3, -3, '', 9007199254740993), (7, 6, 12.5, NULL, 0.5, 6, '5.5', 0), "
         "(8, 12, 0.5, NULL, 12, 12, ' 12.25', -3)");
    static char const* const texts[] = {"'x'", "'05'", "'5'", "' 5'", "'5.0'", "'5.5'", "'0'", "''", "NULL",
                                        "'2026-03-05'", "'12'", "'1.2e1'", "'-3'", "'12.25'", "'2026-03-06 '"};
    static char const* const ints[] = {"5", "0", "12", "NULL", "-3", "6"};
    static char const* const reals[] = {"5.0", "5.5", "0.0", "12.0", "NULL", "-0.5", "12.25", "9007199254740992.0"};
    // Texts that read as dates, each a way of writing one.
    static char const* const days[] = {"'2026-03-05'", "'2026-3-5'", "'2026-03-05 00:00'", "'2026-03-06 10:00'",
                                       "NULL", "'2026-03-06'", "'2026-12-01 00:00:00.000'", "'2026-03-06 00:00:01'"};
    for (int i = 0; i < 15; ++i)
        Both("INSERT INTO kb VALUES (" + std::to_string(i + 1) + ", " + texts[i] + ", " + ints[i % 6] + ", " +
             reals[i % 8] + ", " + reals[(i + 3) % 7] + ", " + texts[(i * 4) % 15] + ", " + days[i % 8] + ")");
    struct Case {
        std::string keyed, judged;
    };
    std::vector<Case> cases;
    std::string const ids = "SELECT ka.id, kb.id FROM ";
    // Each equality and its twin judged pair by pair.
    std::vector<std::pair<std::string, std::string>> const equalities = {
        {"ka.k = kb.s", "ka.k + 0 = kb.s"},   {"kb.s = ka.k", "kb.s = ka.k + 0"},
        {"ka.r = kb.s", "ka.r + 0 = kb.s"},   {"ka.m = kb.s", "ka.m + 0 = kb.s"},
        {"ka.d = kb.t", "ka.d + 0 = kb.t"},   {"ka.k = kb.r", "ka.k + 0 = kb.r"},
        {"ka.r = kb.k", "ka.r + 0 = kb.k"},   {"ka.m = kb.k", "ka.m + 0 = kb.k"},
        {"ka.m = kb.r", "ka.m + 0 = kb.r"},   {"ka.s = kb.k", "ka.s = kb.k + 0"},
        {"ka.s = kb.r", "ka.s = kb.r + 0"},   {"ka.d = kb.k", "ka.d + 0 = kb.k"},
        {"ka.g = kb.r", "ka.g + 0 = kb.r"},   {"ka.g = kb.s", "ka.g + 0 = kb.s"},
    };
    for (auto const& [keyed, judged] : equalities) {
        for (char const* join : {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"})
            cases.push_back({ids + "ka " + join + " kb ON " + keyed, ids + "ka " + join + " kb ON " + judged});
        // A FROM list needs an equality of fields to join its tables.
        cases.push_back({ids + "ka, kb WHERE " + keyed, ids + "ka CROSS JOIN kb WHERE " + judged});
        cases.push_back({ids + "ka CROSS JOIN kb WHERE " + keyed, ids + "ka CROSS JOIN kb WHERE " + judged});
        cases.push_back({ids + "kb JOIN ka ON " + keyed + " AND ka.id > 1", ids + "kb JOIN ka ON " + judged + " AND ka.id > 1"});
        // A nested join built on its own, and a third table after.
        cases.push_back({ids + "ka JOIN (kb JOIN ka AS k2 ON kb.id = k2.id + 1) ON " + keyed,
                         ids + "ka JOIN (kb JOIN ka AS k2 ON kb.id = k2.id + 1) ON " + judged});
        cases.push_back({ids + "ka JOIN kb AS k0 ON k0.id = ka.id JOIN kb ON " + keyed,
                         ids + "ka JOIN kb AS k0 ON k0.id = ka.id JOIN kb ON " + judged});
    }
    // Columns of one name, an integer in one table and a text in the other.
    for (char const* join : {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"}) {
        cases.push_back({ids + "ka " + join + " kb USING (v)", ids + "ka " + join + " kb ON ka.v + 0 = kb.v"});
        std::string const named = std::string(join) + " (SELECT id AS w, v FROM kb) AS kn";
        cases.push_back({"SELECT ka.id, kn.w FROM ka NATURAL " + named, "SELECT ka.id, kn.w FROM ka " + named + " ON ka.v + 0 = kn.v"});
    }
    cases.push_back({ids + "ka JOIN kb USING (id, v)", ids + "ka JOIN kb ON ka.id = kb.id AND ka.v + 0 = kb.v"});
    cases.push_back({ids + "ka LEFT JOIN (kb JOIN ka AS k2 ON kb.id = k2.id + 1) USING (v)",
                     ids + "ka LEFT JOIN (kb JOIN ka AS k2 ON kb.id = k2.id + 1) ON ka.v + 0 = kb.v"});
    // The value a full join shares, of either of its sides.
    std::string const shared = ids + "ka FULL JOIN ka AS k3 ON ka.id = k3.id + 3 JOIN kb ON ";
    cases.push_back({shared + "COALESCE(ka.k, k3.k) = kb.s", shared + "COALESCE(ka.k, k3.k) + 0 = kb.s"});
    cases.push_back({ids + "ka JOIN (kb FULL JOIN kb AS k4 ON kb.id = k4.id + 5) ON ka.k = COALESCE(kb.s, k4.s)",
                     ids + "ka JOIN (kb FULL JOIN kb AS k4 ON kb.id = k4.id + 5) ON ka.k + 0 = COALESCE(kb.s, k4.s)"});
    for (bool reopened : {false, true}) {
        for (Case const& c : cases) {
            Rows const expected = RunOursText(c.judged);
            EXPECT_EQ(DiffRows(RunOursText(c.keyed), expected, Compare::kMultiset), "")
                << c.keyed << (reopened ? " (reopened)" : "");
        }
        Reopen();
    }
    // Still keyed: no step pairs every record of ka with every one of kb.
    for (std::string const& text : {ids + "ka JOIN kb ON ka.k = kb.s", ids + "ka, kb WHERE ka.m = kb.s",
                                   ids + "ka LEFT JOIN kb USING (v)"}) {
        std::vector<unsigned long> const rows = JoinStepRows(Ours(), text);
        EXPECT_FALSE(rows.empty()) << text;
        for (unsigned long made : rows) EXPECT_LT(made, 8u * 15u) << text;
    }
    // The example as our dialect reads it.
    Rows const rows = RunOursText("SELECT ka.id, kb.id FROM ka JOIN kb ON ka.k = kb.s WHERE ka.id <= 2 ORDER BY 1, 2");
    EXPECT_EQ(DiffRows(rows, RunOursText("VALUES (1, 1), (1, 7), (1, 8), (2, 2), (2, 3), (2, 4), (2, 5)"),
                       Compare::kOrdered), "");
}

// An equality beside an enumeration or a variant field answers the rows the
// same equality judges pair by pair (inside a CASE), whichever form joins
// the tables. An enumeration reads as its identifier's number: beside a
// text the text stands for the identifier it names ('red' meets red, '1'
// the first identifier, a text that names none meets nothing), beside an
// enumeration of another type the two numbers compare
// (color's 'green' meets shade's 'red', both the second), and a number past
// a type's identifiers meets nothing, where a link on values turned the
// value into the type (refused: "not valid for type"). A variant compares
// equal to nothing, and so does an array beside a value of another kind
// (arrays beside arrays compare item by item). SQLite has none of these
// kinds: each keyed form is held to our own judged one, and a few to the
// rows written out.
TEST_F(QueryJoin, EnumerationAndVariantFieldsMeetAsTheirEqualityJudgesEachPair) {
    auto ours = [this](std::string const& statement) { ASSERT_EQ(ExecOurs(statement), 0u) << statement; };
    ours("CREATE TYPE color AS ENUM ('red', 'green', 'blue', 'Red')");
    ours("CREATE TYPE shade AS ENUM ('blue', 'red', 'grey')");
    std::string const columns = " (id INTEGER, e color, f shade, v VARIANT, k INTEGER, s VARCHAR(10), r DOUBLE, a INT ARRAY[3])";
    ours("CREATE TABLE ea" + columns);
    ours("CREATE TABLE eb" + columns);
    // kc: the names of ea's columns over other kinds, for USING and NATURAL.
    ours("CREATE TABLE kc (w INTEGER, e shade, v VARIANT, f INTEGER)");
    ours("INSERT INTO ea VALUES (1, 'red', 'red', 5, 1, 'red', 1.0, ARRAY[1, 2, 3]), "
         "(2, 'green', 'blue', 'red', 2, 'RED', 2.5, ARRAY[1]), (3, NULL, NULL, NULL, 3, 'x', 3.0, NULL), "
         "(4, 'blue', 'grey', '05', 0, '', 0.0, ARRAY[0, 0, 0]), (5, 'Red', 'red', 2.5, 4, '2', 1.5, ARRAY[4])");
    ours("INSERT INTO eb VALUES (1, 'blue', 'blue', '5', 2, 'green', 2.0, ARRAY[1, 2, 3]), "
         "(2, 'red', 'red', 'red', 1, 'red', 1.0, ARRAY[5]), (3, 'Red', 'grey', 1, 0, 'Red', 0.0, ARRAY[1]), "
         "(4, NULL, NULL, 2.5, NULL, NULL, NULL, NULL), (5, 'green', 'red', 'RED', 3, '1', 3.0, ARRAY[0, 0, 0]), "
         "(6, 'blue', 'grey', 7, 9, 'blue', 9.0, ARRAY[3]), (7, NULL, NULL, NULL, -1, '9', 4.0, ARRAY[1, 2, 3])");
    ours("INSERT INTO kc VALUES (1, 'red', 5, 4), (2, 'grey', 'red', 3), (3, NULL, NULL, 9), (4, 'blue', 2.5, 1)");
    struct Case {
        std::string keyed, judged;
    };
    std::vector<Case> cases;
    std::string const ids = "SELECT ea.id, eb.id FROM ";
    char const* const names[] = {"e", "f", "v", "a", "k", "s", "r"};
    std::vector<std::pair<std::string, std::string>> equalities;
    for (char const* a : names) {
        for (char const* b : names) {
            // Pairs of other kinds are the concern of the mixed-kind join test.
            if (std::string("efva").find(a[0]) == std::string::npos && std::string("efva").find(b[0]) == std::string::npos)
                continue;
            std::string const keyed = std::string("ea.") + a + " = eb." + b;
            equalities.emplace_back(keyed, "CASE WHEN " + keyed + " THEN 1 ELSE 0 END = 1");
        }
    }
    for (auto const& [keyed, judged] : equalities) {
        for (char const* join : {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"})
            cases.push_back({ids + "ea " + join + " eb ON " + keyed, ids + "ea " + join + " eb ON " + judged});
        cases.push_back({ids + "ea, eb WHERE " + keyed, ids + "ea CROSS JOIN eb WHERE " + judged});
        cases.push_back({ids + "ea CROSS JOIN eb WHERE " + keyed, ids + "ea CROSS JOIN eb WHERE " + judged});
        cases.push_back({ids + "ea JOIN eb AS e0 ON e0.id = ea.id JOIN eb ON " + keyed,
                         ids + "ea JOIN eb AS e0 ON e0.id = ea.id JOIN eb ON " + judged});
    }
    // Columns of one name: an enumeration of another type, an integer beside
    // an enumeration, a variant beside a variant.
    std::string const kc = "SELECT ea.id, kc.w FROM ea ";
    for (char const* join : {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"}) {
        for (char const* column : {"e", "f", "v"}) {
            std::string const on = std::string("ea.") + column + " = kc." + column;
            cases.push_back({kc + join + " kc USING (" + column + ")",
                             kc + join + " kc ON CASE WHEN " + on + " THEN 1 ELSE 0 END = 1"});
        }
    }
    cases.push_back({kc + "NATURAL JOIN kc",
                     kc + "JOIN kc ON CASE WHEN ea.e = kc.e AND ea.v = kc.v AND ea.f = kc.f THEN 1 ELSE 0 END = 1"});
    for (bool reopened : {false, true}) {
        for (Case const& c : cases) {
            Rows expected;
            try {
                expected = RunOursText(c.judged);
            } catch (xException const& e) {
                ADD_FAILURE() << c.judged << ": error " << e.get_ErrorCode();
                continue;
            }
            std::string differs;
            try {
                differs = DiffRows(RunOursText(c.keyed), expected, Compare::kMultiset);
            } catch (xException const& e) {
                differs = "error " + std::to_string(e.get_ErrorCode());
            }
            EXPECT_EQ(differs, "") << c.keyed << (reopened ? " (reopened)" : "");
        }
        Reopen();
    }
    // The rows as the readings decide them.
    struct Written {
        char const* text;
        char const* rows;
    };
    static Written const written[] = {
        // color's 1 2 3 4 beside shade's 1 2 3: red-blue, green-red, blue-grey.
        {"SELECT ea.id, eb.id FROM ea JOIN eb ON ea.e = eb.f", "VALUES (1, 1), (2, 2), (2, 5), (4, 3), (4, 6)"},
        // Each text by the identifier it names ('1' the first, '9' none).
        {"SELECT ea.id, eb.id FROM ea JOIN eb ON ea.e = eb.s", "VALUES (1, 2), (1, 5), (2, 1), (4, 6), (5, 3)"},
        // 9 and -1 are no color's: they meet nothing.
        {"SELECT ea.id, eb.id FROM ea JOIN eb ON ea.k = eb.f", "VALUES (1, 1), (2, 2), (2, 5), (3, 3), (3, 6)"},
        {"SELECT eb.id, ea.id FROM eb JOIN ea ON eb.k = ea.e", "VALUES (1, 2), (2, 1), (5, 4)"},
        // color's red, green, blue beside shade's blue, red, grey.
        {"SELECT ea.id, kc.w FROM ea JOIN kc USING (e)", "VALUES (1, 4), (2, 1), (4, 2)"},
        {"SELECT ea.id, eb.id FROM ea JOIN eb ON ea.v = eb.v", "SELECT id, id FROM ea WHERE id < 0"},
        {"SELECT ea.id, eb.id FROM ea JOIN eb ON ea.a = eb.k", "SELECT id, id FROM ea WHERE id < 0"},
        {"SELECT ea.id, eb.id FROM ea JOIN eb ON ea.a = eb.a", "VALUES (1, 1), (1, 7), (2, 3), (4, 5)"},
        {"SELECT ea.id, kc.w FROM ea LEFT JOIN kc USING (v)",
         "VALUES (1, NULL), (2, NULL), (3, NULL), (4, NULL), (5, NULL)"},
    };
    for (Written const& w : written)
        EXPECT_EQ(DiffRows(RunOursText(w.text), RunOursText(w.rows), Compare::kMultiset), "") << w.text;
    // The steps stay keyed: no step pairs every record of ea with every one
    // of eb (a variant's meets none).
    for (std::string const& text : {ids + "ea JOIN eb ON ea.e = eb.f", ids + "ea JOIN eb ON ea.k = eb.f",
                                   ids + "ea, eb WHERE ea.e = eb.s", kc + "LEFT JOIN kc USING (e)",
                                   ids + "ea JOIN eb ON ea.v = eb.k", ids + "ea, eb WHERE ea.v = eb.v",
                                   kc + "LEFT JOIN kc USING (v)", ids + "ea FULL JOIN eb ON ea.s = eb.v",
                                   ids + "ea JOIN eb ON ea.a = eb.k", ids + "ea LEFT JOIN eb ON ea.s = eb.a"}) {
        std::vector<unsigned long> const rows = JoinStepRows(Ours(), text);
        EXPECT_FALSE(rows.empty()) << text;
        for (unsigned long made : rows) EXPECT_LT(made, 5u * 7u) << text;
    }
}

TEST_F(QueryJoin, RefusedFormsGiveTheirCodes) {
    struct {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        // An ON that reads a table joined after it.
        {"SELECT a.id FROM a LEFT JOIN b ON a.id = b.ak AND c.z > 1 LEFT JOIN c ON c.bk = b.id", 0x55000},
        {"SELECT a.id FROM a CROSS JOIN b ON a.id = b.ak", 0x55502},
        {"SELECT a.id FROM a CROSS JOIN b ON ab", 0x55502},
        {"SELECT a.id FROM a NATURAL JOIN b USING (id)", 0x55000},
        {"SELECT a.id FROM a JOIN e", 0x81514},
        {"SELECT a.id FROM a, e", 0x81514},
        {"SELECT a.id FROM a JOIN b ON nosuch", 0x81502},
        {"SELECT a.id FROM a JOIN e ON ab", 0x81505},
        {"SELECT a.id FROM a JOIN b ON ab TO ChildDirection", 0x55000},
        {"SELECT a.id FROM a JOIN b", 0x81515},  // the link on values and the ObjectPtr field
        {"SELECT a.id FROM a, b", 0x81515},
        {"SELECT a.id FROM a JOIN b USING (nosuch)", 0x8050B},
        {"SELECT id FROM a JOIN b ON a.id = b.ak", 0x80501},
        {"SELECT a.id FROM a JOIN b ON a.id = b.ak, c", 0x81514},
        // The ON of a nested join after several items reads no later table.
        {"SELECT a.id FROM a JOIN b ON a.id = b.ak LEFT JOIN (c FULL JOIN e ON e.x = c.id) ON c.bk = b.id AND a2.v > 1 "
         "JOIN a AS a2 ON a2.id = a.id", 0x55000},
        // A link names no value to group by.
        {"SELECT COUNT(*) FROM a GROUP BY ab", 0xA000},
        {"SELECT a.id, COUNT(*) FROM a JOIN c ON ac GROUP BY a.id, ac", 0xA000},
    };
    for (auto const& c : cases) EXPECT_EQ(TextFails(c.text), c.code) << c.text;
}

// A condition over three FROM items beside outer steps: a LEFT JOIN after
// the list whose NULL-extended rows the WHERE drops or keeps (it is no ON
// of that step), NOT and IS NULL over a comparison of a NULL-extended
// column, IN over two of them, a grouped derived table in a join item,
// RIGHT and FULL items, DISTINCT; beside SQLite, around a reopen.
TEST_F(QueryJoin, AConditionOverThreeItemsBesideOuterStepsAnswersAsSqlite) {
    for (char const* statement : {
             "CREATE TABLE ta (id INTEGER, k INTEGER, v INTEGER)",
             "CREATE TABLE tb (id INTEGER, ak INTEGER, w INTEGER)",
             "CREATE TABLE tc (id INTEGER, bk INTEGER, z INTEGER)",
             "CREATE TABLE td (id INTEGER, ck INTEGER, u INTEGER)",
             "INSERT INTO ta VALUES (1, 1, 5), (2, 2, NULL), (3, NULL, 7), (4, 2, 1), (5, 6, 3)",
             "INSERT INTO tb VALUES (1, 1, 4), (2, 2, 9), (3, NULL, NULL), (4, 4, 6)",
             "INSERT INTO tc VALUES (1, 1, 3), (2, 2, 14), (3, 3, NULL), (4, NULL, 8), (5, 1, 6)",
             "INSERT INTO td VALUES (1, 1, 4), (2, 2, 6), (3, NULL, 0), (4, 3, NULL)",
         })
        Both(statement);
    std::string const ids = "SELECT ta.id, tb.id, tc.id, td.id FROM ";
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        ids + "ta, (tb JOIN tc ON tb.id = tc.bk) LEFT JOIN td ON td.ck = tc.id WHERE ta.v + td.u > tc.z",
        ids + "ta, (tb JOIN tc ON tb.id = tc.bk) LEFT JOIN td ON td.ck = tc.id WHERE ta.v + COALESCE(td.u, 0) > tc.z",
        ids + "ta, (tb JOIN tc ON tb.id = tc.bk) LEFT JOIN td ON td.ck = tc.id "
              "WHERE td.u IS NULL OR ta.v > tc.z + td.u",
        ids + "ta, (tb LEFT JOIN tc ON tb.id = tc.bk), td WHERE ta.v + td.u > tc.z OR tc.z IS NULL",
        ids + "ta, (tb LEFT JOIN tc ON tb.id = tc.bk), td WHERE NOT (ta.v + td.u > tc.z)",
        ids + "ta, (tb LEFT JOIN tc ON tb.id = tc.bk), td WHERE (ta.v + td.u > tc.z) IS NULL",
        "SELECT ta.id, s.id, td.id FROM ta, (SELECT id, bk, MAX(z) AS z FROM tc GROUP BY id, bk) AS s "
        "JOIN tb ON tb.id = s.bk, td WHERE ta.v + td.u > s.z",
        ids + "ta, (tb RIGHT JOIN tc ON tb.id = tc.bk), td WHERE COALESCE(tb.w, -1) + ta.v BETWEEN td.u AND tc.z",
        ids + "ta, (tb FULL JOIN tc ON tb.id = tc.bk), td "
              "WHERE ta.v + td.u > COALESCE(tc.z, tb.w, 0) AND ta.k IS NOT NULL",
        ids + "ta, (tb LEFT JOIN tc ON tb.id = tc.bk), td WHERE ta.v + td.u IN (tc.z, tb.w)",
        ids + "ta, (tb LEFT JOIN tc ON tb.id = tc.bk), td WHERE ta.v + td.u > tc.z AND ta.k = 2",
        ids + "ta, (tb LEFT JOIN tc ON tb.id = tc.bk), td WHERE ta.v + td.u > tc.z AND td.u = ta.v - 1",
        ids + "(tb LEFT JOIN tc ON tb.id = tc.bk), ta, td WHERE ta.v + td.u > tc.z AND tb.w = ta.k + 2",
        "SELECT DISTINCT ta.id FROM ta, (tb LEFT JOIN tc ON tb.id = tc.bk), td WHERE ta.v + td.u > COALESCE(tc.z, 100)",
        "SELECT ta.id, td.id FROM ta, (tb LEFT JOIN tc ON tb.id = tc.bk), td "
        "WHERE ta.v + td.u > tc.z AND tb.id IS NULL",
    });
}

// FROM lists whose items hold an outer join (a LEFT or RIGHT JOIN beside a
// plain table, a derived table over a LEFT JOIN, a view of one) met by a
// condition that reads the outer join's NULL-extended columns through a
// correlated subquery (EXISTS, NOT EXISTS, a comparison with an aggregate,
// COUNT over no rows), by IS NOT DISTINCT FROM, or by equalities beside
// other conditions; a subquery over such a list reading the enclosing row
// at two levels, and a name shared by a table of the list, of its derived
// table and of the subquery: the rows SQLite gives, around a reopen. A
// condition moved onto the step of an outer join would keep the rows it
// refuses there, NULL-extended.
TEST_F(QueryJoin, AListWithOuterJoinsAndConditionsThroughSubqueriesAnswersAsSqlite) {
    Both("CREATE TABLE la (id INTEGER PRIMARY KEY, v INTEGER, k INTEGER)");
    Both("CREATE TABLE lb (id INTEGER PRIMARY KEY, k INTEGER, w INTEGER)");
    Both("CREATE TABLE lc (id INTEGER PRIMARY KEY, ck INTEGER, z INTEGER)");
    Both("CREATE TABLE lq (id INTEGER PRIMARY KEY, a INTEGER, b INTEGER)");
    Both("INSERT INTO la VALUES (1, 1, 1), (2, 2, NULL), (3, NULL, 3), (4, 1, 2), (5, 3, 3)");
    Both("INSERT INTO lb VALUES (1, 1, 10), (2, NULL, 20), (3, 3, NULL), (4, 2, 40)");
    Both("INSERT INTO lc VALUES (1, 1, 5), (2, 1, NULL), (3, 3, 7), (4, NULL, 5), (5, 9, 9)");
    Both("INSERT INTO lq VALUES (1, 5, 1), (2, 7, 3), (3, NULL, 2), (4, 5, NULL), (5, 9, 1)");
    Both("CREATE VIEW lv AS SELECT lb.id AS bid, lc.z AS z, lc.ck AS ck FROM lb LEFT JOIN lc ON lc.ck = lb.k");
    std::vector<std::string> const queries = {
        "SELECT la.id, lb.id, lc.id FROM la, lb LEFT JOIN lc ON lc.ck = lb.k WHERE EXISTS (SELECT 1 FROM lq WHERE lq.a = lc.z AND lq.b = la.v)",
        "SELECT la.id, lb.id, lc.id FROM la, lb LEFT JOIN lc ON lc.ck = lb.k WHERE la.v + lb.id > (SELECT MIN(lq.b) FROM lq WHERE lq.a = lc.z)",
        "SELECT la.id, lb.id, lc.id FROM la, lb LEFT JOIN lc ON lc.ck = lb.k WHERE NOT EXISTS (SELECT 1 FROM lq WHERE lq.a = lc.z AND lq.b = la.v)",
        "SELECT la.id, lb.id, lc.id FROM la, lb LEFT JOIN lc ON lc.ck = lb.k WHERE (SELECT COUNT(*) FROM lq WHERE lq.a = lc.z) = 0 AND la.k = lb.id",
        "SELECT la.id, lb.id, lc.id FROM la, lc RIGHT JOIN lb ON lc.ck = lb.k WHERE EXISTS (SELECT 1 FROM lq WHERE lq.a = lc.z AND lq.b = la.v)",
        "SELECT la.id, s.bid, s.z FROM la, (SELECT lb.id AS bid, lc.z AS z FROM lb LEFT JOIN lc ON lc.ck = lb.k) AS s WHERE EXISTS (SELECT 1 FROM lq WHERE lq.a = s.z AND lq.b = la.v)",
        "SELECT la.id, s.bid, s.z FROM la, (SELECT lb.id AS bid, lc.z AS z FROM lb LEFT JOIN lc ON lc.ck = lb.k) AS s WHERE la.v + s.bid > (SELECT MIN(lq.b) FROM lq WHERE lq.a = s.z)",
        "SELECT la.id, lv.bid, lv.z FROM la, lv WHERE NOT EXISTS (SELECT 1 FROM lq WHERE lq.a = lv.z AND lq.b = la.v)",
        "SELECT la.id, lv.bid, lv.z FROM la, lv WHERE la.v < lv.z",
        "SELECT la.id, lv.bid, lv.z FROM la, lv WHERE la.v IS NOT DISTINCT FROM lv.ck",
        "SELECT la.id, lv.bid FROM la, lv, lq WHERE la.k = lv.bid AND lq.a = lv.z",
        "SELECT la.id, lv.bid FROM la, lv, lq WHERE la.k = lv.bid AND lq.a IS NOT DISTINCT FROM lv.z",
        "SELECT la.id, s.id FROM la, (SELECT id, k FROM lb WHERE w IS NULL OR w > 15) AS s, lc WHERE la.k = s.id AND lc.ck = s.k",
        "SELECT la.id, s.id, lc.id FROM la, (SELECT id, k FROM lb) AS s LEFT JOIN lc ON lc.ck = s.k WHERE la.k = s.id AND lc.z IS NULL",
        "SELECT la.id, s.id, lc.id FROM la, (SELECT id, k FROM lb) AS s LEFT JOIN lc ON lc.ck = s.k WHERE la.k = s.id AND EXISTS (SELECT 1 FROM lq WHERE lq.a = lc.z)",
        "SELECT la.id FROM la WHERE EXISTS (SELECT 1 FROM lb, (SELECT ck, z FROM lc) AS s WHERE s.ck = lb.k AND EXISTS (SELECT 1 FROM lq WHERE lq.a = s.z AND lq.b = la.v))",
        "SELECT la.id FROM la WHERE la.v > (SELECT COUNT(*) FROM lb, (SELECT ck, z FROM lc) AS s WHERE s.ck = lb.k AND s.z > (SELECT MIN(a) FROM lq WHERE lq.b = la.k))",
        "SELECT la.id, s.id FROM la, (SELECT id, k FROM lb) AS s, (SELECT id AS k FROM lc) AS lk WHERE la.k = s.id AND lk.k = s.k",
        "SELECT x.id, s.id FROM la AS x, (SELECT id, k FROM lb AS x) AS s WHERE x.k = s.id AND EXISTS (SELECT 1 FROM lc AS x WHERE x.ck = s.k)",
        "SELECT la.id, s.id FROM la, (SELECT lb.id, lb.k FROM lb WHERE EXISTS (SELECT 1 FROM lc WHERE lc.ck = lb.k)) AS s WHERE la.k = s.id OR la.v = s.k",
        "SELECT la.id, s.id, lq.id FROM la, (SELECT id, k FROM lb) AS s, lq WHERE la.k = s.id AND lq.b = la.v AND lq.a > s.k",
        "SELECT la.id, s.n FROM la, (SELECT ck, COUNT(*) AS n FROM lc GROUP BY ck) AS s WHERE s.ck IS NOT DISTINCT FROM la.k",
    };
    ExpectAsSqliteAroundAReopen(queries);
}

// FROM lists holding derived tables and a view whose items an equality
// meets beside other conditions (a comparison, a subquery over a third
// table, a grouped derived table, two derived tables): the rows SQLite
// gives, each step keyed by the equality (at most 400 rows, where every
// pair of two items is 1,600).
TEST_F(QueryJoin, ListsOfDerivedTablesMetByAnEqualityBesideOtherConditionsAreKeyed) {
    LoadKeyTables({"ka", "kb", "kc"});
    Both("CREATE VIEW kv AS SELECT kb.id, kb.k, kc.s FROM kb LEFT JOIN kc ON kc.id = kb.k");
    ExpectAsSqliteAndKeyed({
        {"SELECT ka.id, d.id FROM ka, (SELECT id, k FROM kb WHERE s IS NOT NULL) AS d WHERE ka.id = d.id AND ka.k > d.k",
         true},
        {"SELECT ka.id, d.id, kc.id FROM ka, (SELECT id, k FROM kb) AS d, kc WHERE ka.id = d.id AND kc.id = d.k + 1", true},
        {"SELECT ka.id, kv.id, kv.s FROM ka, kv WHERE ka.id = kv.id AND EXISTS (SELECT 1 FROM kc WHERE kc.k = ka.k AND "
         "kc.s = kv.s)",
         true},
        {"SELECT ka.id, g.k FROM ka, (SELECT k FROM kb GROUP BY k) AS g WHERE g.k = ka.k", true},
        {"SELECT ka.id, d.id FROM ka, (SELECT id, k FROM kb) AS d WHERE ka.id = d.id AND ka.k < (SELECT MAX(kc.k) FROM kc "
         "WHERE kc.id = d.k)",
         true},
        {"SELECT a.id, b.id FROM (SELECT id, k FROM ka) AS a, (SELECT id, k FROM kb) AS b WHERE a.id = b.id AND "
         "(a.k IS NULL OR b.k IS NULL OR a.k <> b.k)",
         true},
    });
}

// ORDER BY a grouping column the select list does not show sorts by the
// group's value of it (standard SQL allows it; so does SQLite): of either
// side of a join, an outer join's NULL-extended side, qualified or not, a
// column a USING join shares, a self-join's own copy, beside a selected
// expression over it and as the tie-breaker of a selected column.
TEST_F(QueryJoin, GroupsOrderByAGroupingColumnNotSelected) {
    LoadNameTables();
    std::vector<TextCase> const cases = {
        {"SELECT COUNT(*) FROM a JOIN b ON b.ak = a.id GROUP BY b.w ORDER BY b.w", nullptr, Compare::kOrdered},
        {"SELECT COUNT(*) FROM a JOIN b ON b.ak = a.id GROUP BY w ORDER BY w DESC", nullptr, Compare::kOrdered},
        {"SELECT SUM(b.w) FROM a JOIN b ON b.ak = a.id GROUP BY a.k ORDER BY k DESC", nullptr, Compare::kOrdered},
        {"SELECT COUNT(*), SUM(a.v) FROM a LEFT JOIN b ON b.ak = a.id GROUP BY b.w ORDER BY b.w", nullptr,
         Compare::kOrdered},
        {"SELECT COUNT(a.id) FROM a RIGHT JOIN b ON b.ak = a.id GROUP BY a.k ORDER BY a.k DESC", nullptr,
         Compare::kOrdered},
        {"SELECT COUNT(b.id), MAX(a.s) FROM a FULL JOIN b ON b.ak = a.id GROUP BY a.k, b.w ORDER BY a.k, b.w DESC",
         nullptr, Compare::kOrdered},
        {"SELECT b.w * 2 AS d, COUNT(*) FROM a JOIN b ON b.ak = a.id GROUP BY b.w ORDER BY b.w DESC", nullptr,
         Compare::kOrdered},
        {"SELECT COALESCE(b.w, 0) + a.k, COUNT(*) FROM a LEFT JOIN b ON b.ak = a.id GROUP BY b.w, a.k "
         "ORDER BY a.k, b.w",
         nullptr, Compare::kOrdered},
        // Ties of the selected key broken by the one not selected, and the reverse.
        {"SELECT COUNT(*) AS n FROM a JOIN b ON b.ak = a.id GROUP BY b.w ORDER BY n, b.w", nullptr,
         Compare::kOrdered},
        {"SELECT a.k, COUNT(*) FROM a LEFT JOIN b ON b.ak = a.id GROUP BY a.k, b.w ORDER BY b.w DESC, 1", nullptr,
         Compare::kOrdered},
        {"SELECT COUNT(*) FROM a JOIN b ON b.ak = a.id GROUP BY b.w HAVING COUNT(*) > 0 ORDER BY b.w DESC LIMIT 2",
         nullptr, Compare::kOrdered},
        // A selected alias takes the field's name: the qualified name is
        // still the field, the bare one the alias.
        {"SELECT a.k AS w, COUNT(*) FROM a JOIN b ON b.ak = a.id GROUP BY b.w, a.k ORDER BY b.w, w", nullptr,
         Compare::kOrdered},
        {"SELECT a.k AS w, COUNT(*) FROM a JOIN b ON b.ak = a.id GROUP BY b.w, a.k ORDER BY w DESC, b.w DESC",
         nullptr, Compare::kOrdered},
        // A self-join: the copy named, not the first.
        {"SELECT COUNT(*), SUM(x.v) FROM a AS x JOIN a AS y ON y.k = x.k GROUP BY y.v ORDER BY y.v DESC", nullptr,
         Compare::kOrdered},
        {"SELECT COUNT(*) FROM a AS x JOIN a AS y ON y.k = x.k GROUP BY x.v, y.v ORDER BY y.v, x.v DESC", nullptr,
         Compare::kOrdered},
        {"SELECT COUNT(*), SUM(v) FROM a GROUP BY a.k ORDER BY a.k", nullptr, Compare::kOrdered},
        {"SELECT MAX(s) FROM a GROUP BY k ORDER BY k DESC", nullptr, Compare::kOrdered},
        {"SELECT COUNT(*) FROM a JOIN (SELECT ak, w FROM b) AS d ON d.ak = a.id GROUP BY d.w ORDER BY d.w", nullptr,
         Compare::kOrdered},
        // Columns a join shares: USING reads the side the join reads, a
        // FULL join the side with a row.
        {"SELECT COUNT(*) FROM qa JOIN qc USING (k) GROUP BY k ORDER BY k DESC", nullptr, Compare::kOrdered},
        {"SELECT COUNT(*), MAX(qa.x) FROM qa LEFT JOIN qc USING (k) GROUP BY k ORDER BY k", nullptr,
         Compare::kOrdered},
        {"SELECT COUNT(*) FROM qa FULL JOIN qc USING (k) GROUP BY k ORDER BY k", nullptr, Compare::kOrdered},
        {"SELECT COUNT(*) FROM qa JOIN qd USING (k, s) GROUP BY s, k ORDER BY s DESC, k", nullptr,
         Compare::kOrdered},
    };
    ExpectTextsAnswerAsSqlite(cases);
    // A name that is no grouping value has no one value for a group:
    // standard SQL refuses it (SQLite answers a value of one of the group's
    // rows); so do DISTINCT results, whose rows are the selected columns.
    struct Refused {
        char const* text;
        std::uint32_t code;
    };
    for (Refused const& r : std::vector<Refused>{
             {"SELECT COUNT(*) FROM a JOIN b ON b.ak = a.id GROUP BY b.w ORDER BY a.k", 0x8050B},
             {"SELECT COUNT(*) FROM a JOIN b ON b.ak = a.id GROUP BY b.w ORDER BY ak", 0x8050B},
             {"SELECT COUNT(*) FROM a AS x JOIN a AS y ON y.k = x.k GROUP BY y.v ORDER BY x.v", 0x8050B},
             {"SELECT COUNT(*) FROM a ORDER BY a.k", 0x8050B},
             {"SELECT COUNT(*) FROM qa JOIN qc USING (k) GROUP BY qc.z ORDER BY k", 0x8050B},
             {"SELECT DISTINCT COUNT(*) FROM a GROUP BY k ORDER BY k", 0x8050B},
             {"SELECT COUNT(*) FROM a GROUP BY k ORDER BY nosuch", 0x8050B},
         })
        EXPECT_EQ(TextFails(r.text), r.code) << r.text;
}

// A LEFT step whose rows without partner a later step turns away (its ON
// compares a column of the step's table, so a missing record meets
// nothing) answers as an inner one: p JOIN (d LEFT JOIN t ON t.dk = d.id)
// ON p.x = t.a WHERE p.x < 20 starts from the records of p the filter keeps
// and reaches t by its key, where every row of d LEFT JOIN t was built and
// the filter judged over the whole join (600 rows, then 60 pairs each way).
// The rows stay SQLite's: a d row meeting no t row never meets p through
// t.a, NULL keys meet nothing, a COALESCE over the missing side, an OR, an
// IS NULL and an outer step that keeps the rows (LEFT, FULL, RIGHT from the
// nested join's side) leave the step LEFT; a chain of LEFT steps turns
// inner from its end; a WHERE comparing the step's column turns it inner
// too; a view stands as the nested item or inside it.
TEST_F(QueryJoin, ALeftStepWhoseRowsWithoutPartnerALaterStepTurnsAwayStartsFromTheFewRows) {
    LoadNestedJoinTables(false);
    std::string const sum = "SELECT COUNT(*), SUM(nt.a), SUM(nd.g), SUM(np.y) FROM ";
    ExpectAsSqliteAndKeyed({
        {sum + "np JOIN (nd LEFT JOIN nt ON nt.dk = nd.id) ON np.x = nt.a WHERE np.x < 20", true},
        {"SELECT np.x, nd.id, nt.id FROM np JOIN (nd LEFT JOIN nt ON nt.dk = nd.id) ON nt.a = np.x WHERE np.x < 30",
         true},
        {sum + "np JOIN (nd LEFT JOIN nt ON nt.dk = nd.id AND nt.b < nd.g) ON np.x = nt.a WHERE np.y = 2", true},
        {sum + "np JOIN (nd LEFT JOIN nt ON nt.dk = nd.id) ON np.x = nt.a AND np.y < nt.b WHERE np.x < 40", true},
        {sum + "np JOIN (nd LEFT JOIN nt ON nt.dk = nd.id) ON np.x < nt.a AND np.x = nt.a + 0 WHERE np.x < 12", false},
        {"SELECT np.x, nd.id, nt.id FROM np LEFT JOIN (nd LEFT JOIN nt ON nt.dk = nd.id) ON np.x = nt.a WHERE np.x < 20 "
         "OR np.x IS NULL",
         false},
        {sum + "nd LEFT JOIN nt ON nt.dk = nd.id JOIN np ON np.x = nt.a WHERE np.x < 20", true},
        {sum + "nd LEFT JOIN nt ON nt.dk = nd.id JOIN np ON np.x = nt.a WHERE nd.g = 3", false},
        {sum + "nd LEFT JOIN nt ON nt.dk = nd.id JOIN nu ON nu.k = nt.id JOIN np ON np.x = nu.w WHERE np.x < 6", false},
        {"SELECT nd.id, nt.id, nu.k FROM nd LEFT JOIN nt ON nt.dk = nd.id LEFT JOIN nu ON nu.k = nt.id JOIN np ON "
         "np.x = nu.w + 0 WHERE np.y = 1",
         false},
        // The rows without partner stay where nothing turns them away.
        {sum + "np JOIN (nd LEFT JOIN nt ON nt.dk = nd.id) ON np.x = COALESCE(nt.a, nd.g) WHERE np.x < 20", false},
        {sum + "np JOIN (nd LEFT JOIN nt ON nt.dk = nd.id) ON np.x = nt.a OR np.x = nd.g WHERE np.x < 20", false},
        {sum + "np JOIN (nd LEFT JOIN nt ON nt.dk = nd.id) ON nt.a IS NULL AND np.x = nd.g", false},
        {sum + "nd LEFT JOIN nt ON nt.dk = nd.id LEFT JOIN np ON np.x = nt.a WHERE nd.g < 3", false},
        {sum + "nd LEFT JOIN nt ON nt.dk = nd.id FULL JOIN np ON np.x = nt.a", false},
        {sum + "np RIGHT JOIN (nd LEFT JOIN nt ON nt.dk = nd.id) ON np.x = nt.a", false},
        {"SELECT nd.id, nt.id, np.x FROM nd LEFT JOIN nt ON nt.dk = nd.id JOIN np ON np.y = nd.g WHERE nt.a IS NULL",
         false},
        // Several items before the nested join, which joins as a group.
        {sum + "nu JOIN np ON np.x = nu.w JOIN (nd LEFT JOIN nt ON nt.dk = nd.id) ON np.x = nt.a WHERE nu.k < 100",
         false},
        {sum + "nu JOIN np ON np.x = nu.w LEFT JOIN (nd LEFT JOIN nt ON nt.dk = nd.id) ON np.x = nt.a WHERE nu.k < 100",
         false},
        // The WHERE turns such rows away as well (the step brings the
        // table anywhere in the join): the same rows, t's record found
        // by the WHERE's condition before the join.
        {sum + "nd LEFT JOIN nt ON nt.dk = nd.id LEFT JOIN np ON np.x = nt.a WHERE nt.a = 14", true},
        {"SELECT nd.id, nt.id FROM nd LEFT JOIN nt ON nt.dk = nd.id WHERE nt.a < 8", true},
        {sum + "np JOIN (nd LEFT JOIN nt ON nt.dk = nd.id) ON np.y = nd.g WHERE nt.a = 21 AND np.x < 10", true},
        {"SELECT nd.id, nt.id FROM nd LEFT JOIN nt ON nt.dk = nd.id WHERE nt.a IS NULL", false},
        {"SELECT nd.id, nt.id FROM nd LEFT JOIN nt ON nt.dk = nd.id WHERE COALESCE(nt.a, 0) = 0", false},
        {"SELECT nd.id, nt.id FROM nd LEFT JOIN nt ON nt.dk = nd.id WHERE nt.a = 14 OR nd.g = 1", false},
        {"SELECT nd.id, nt.id FROM nd LEFT JOIN nt ON nt.dk = nd.id WHERE NOT (nt.a <> 14)", false},
        {"SELECT nd.id, nt.id FROM nt RIGHT JOIN nd ON nt.dk = nd.id WHERE nt.a = 14", false},
        // Views: the nested item's table, and the nested item itself.
        {"SELECT COUNT(*), SUM(nv.a), SUM(np.y) FROM np JOIN (nd LEFT JOIN nv ON nv.dk = nd.id) ON np.x = nv.a WHERE "
         "np.x < 20",
         true},
        {"SELECT COUNT(*), SUM(nj.a), SUM(np.y) FROM np JOIN nj ON np.x = nj.a WHERE np.x < 20", false},
        {"SELECT COUNT(*), SUM(nj.a) FROM np JOIN (nj LEFT JOIN nt ON nt.id = nj.a) ON np.x = nt.b WHERE np.x < 4",
         false},
    });
}

// A WHERE condition over one table that every row of the join holds (it
// comes by inner steps, the WHERE or a later ON turning a LEFT step inner,
// and only LEFT steps follow it) narrows that table before the join though
// an outer step follows: nd LEFT JOIN nt ... LEFT JOIN np ... WHERE nt.a =
// 14 built nd JOIN nt whole (540 rows) and filtered after, where it now
// starts from nt's one record. Conditions over a side a row may miss stay
// over the join's rows, where a missing record reads NULL: IS NULL,
// COALESCE, OR ... IS NULL and expressions over np's NULL columns; a
// RIGHT or FULL step and a table inside a group keep them after too
// (standard SQL decides each, as SQLite answers). Views stand among the
// tables.
TEST_F(QueryJoin, AWhereOverATableEveryRowHoldsNarrowsItBeforeAnOuterStep) {
    LoadNestedJoinTables(true);
    std::string const sum = "SELECT COUNT(*), SUM(nt.a), SUM(nd.g), SUM(np.y), COUNT(np.x) FROM ";
    std::string const three = sum + "nd LEFT JOIN nt ON nt.dk = nd.id LEFT JOIN np ON np.x = nt.a ";
    std::string const inner = sum + "nd JOIN nt ON nt.dk = nd.id LEFT JOIN np ON np.x = nt.a ";
    ExpectAsSqliteAndKeyed({
        {three + "WHERE nt.a = 14", true},
        {three + "WHERE nt.a < 40 AND nt.b = 3", true},
        {inner + "WHERE nt.a < 30", true},
        {inner + "WHERE nt.a BETWEEN 10 AND 60 AND np.y IS NULL", true},
        {inner + "WHERE nt.a < 80 AND COALESCE(np.y, -1) = -1", true},
        {inner + "WHERE nt.a + 0 < 50 AND (np.y + 1) IS NULL", true},
        {inner + "WHERE nt.a < 50 AND (np.x IS NULL OR np.y = 2)", true},
        {inner + "WHERE nt.b IS NULL", true},
        {inner + "WHERE COALESCE(nt.b, 0) = 0 AND nt.a < 200", true},
        {sum + "nt JOIN nd ON nd.id = nt.dk LEFT JOIN np ON np.x = nt.a AND np.y > 1 WHERE nt.a < 60", true},
        // The first table: every LEFT step after it keeps its records.
        {sum + "nd LEFT JOIN nt ON nt.dk = nd.id LEFT JOIN np ON np.x = nt.a WHERE nd.g = 3", true},
        {sum + "nd LEFT JOIN nt ON nt.dk = nd.id LEFT JOIN np ON np.x = nt.a WHERE nd.g IS NULL", true},
        {"SELECT nd.id, nt.id FROM nd LEFT JOIN nt ON nt.dk = nd.id WHERE nd.id < 5 OR nd.g IS NULL", true},
        // Over a side a row may miss: the condition waits for the rows.
        {inner + "WHERE nt.a < 50 OR np.x IS NULL", false},
        {sum + "nd LEFT JOIN nt ON nt.dk = nd.id LEFT JOIN np ON np.x = nt.a WHERE nt.b IS NULL", false},
        {sum + "nd LEFT JOIN nt ON nt.dk = nd.id LEFT JOIN np ON np.x = nt.a WHERE COALESCE(nt.a, 7) = 7", false},
        {sum + "nd LEFT JOIN nt ON nt.dk = nd.id LEFT JOIN np ON np.x = nt.a WHERE np.y IS NULL AND nd.g = 2", false},
        {sum + "nt RIGHT JOIN nd ON nt.dk = nd.id LEFT JOIN np ON np.x = nt.a WHERE nd.g = 2", false},
        {sum + "nd FULL JOIN nt ON nt.dk = nd.id LEFT JOIN np ON np.x = nt.a WHERE nd.g = 2", false},
        {sum + "nd JOIN nt ON nt.dk = nd.id FULL JOIN np ON np.x = nt.a WHERE nt.a < 30", false},
        {sum + "np LEFT JOIN (nd JOIN nt ON nt.dk = nd.id) ON np.x = nt.a WHERE nt.b = 2 OR nt.b IS NULL", false},
        {inner + "WHERE nt.a IN (SELECT x FROM np WHERE y = 1)", false},
        // An ON's term over the kept side alone: the records it takes out
        // come back without partner, those the WHERE takes out never.
        {"SELECT nd.id, nt.id FROM nd LEFT JOIN nt ON nt.dk = nd.id AND nd.g = 2 WHERE nd.id < 20", false},
        {"SELECT nd.id, nt.id, np.x FROM nd JOIN nt ON nt.dk = nd.id LEFT JOIN np ON np.x = nt.a AND nt.b = 1 "
         "WHERE nt.b < 4",
         false},
        // A view among the tables, before the outer step and as its side.
        {"SELECT COUNT(*), SUM(nv.a), SUM(np.y) FROM nd JOIN nv ON nv.dk = nd.id LEFT JOIN np ON np.x = nv.a WHERE "
         "nv.a < 40",
         true},
        {"SELECT COUNT(*), SUM(nt.a), SUM(nv.a) FROM nd JOIN nt ON nt.dk = nd.id LEFT JOIN nv ON nv.id = nt.id WHERE "
         "nt.a < 40 AND nv.a IS NULL",
         true},
    });
}

// A LEFT step by USING or NATURAL (also one a RIGHT JOIN over a join in
// parentheses turns round) keeps its type though a later ON or the WHERE
// needs its table's record: the names it shares read by its type, and as
// an inner step the unqualified k and s read another table's (the rows
// were (1, '', ...) where SQLite gives (1, 'a', ...)).
TEST_F(QueryJoin, AStepByUsingOrNaturalKeepsItsTypeThoughALaterStepNeedsItsRecord) {
    LoadNameTables();
    ExpectAsSqliteAroundAReopen(std::vector<std::string>{
        "SELECT k, qa.id, qc.id, qb.id FROM qa LEFT JOIN qc USING (k) JOIN qb ON qb.x = qc.id",
        "SELECT k, s, qa.id, qc.id, qd.id, qb.id FROM qc NATURAL RIGHT JOIN (qa FULL JOIN qd ON qa.id = qd.id) JOIN qb ON qb.x = qc.id",
        "SELECT k, s, qa.id, qc.id, qd.id, qb.id FROM qc NATURAL RIGHT JOIN (qa FULL JOIN qd ON qa.id = qd.id) JOIN qb ON qb.x < qc.id",
        "SELECT k, s, qa.id, qc.id, qd.id FROM qc NATURAL RIGHT JOIN (qa FULL JOIN qd ON qa.id = qd.id) WHERE qc.z < 500",
        "SELECT k, qa.id, qc.id FROM qc RIGHT JOIN (qa FULL JOIN qd ON qa.id = qd.id) USING (k) WHERE qc.z < 500",
        "SELECT k, qa.id, qc.id, qb.id FROM qc RIGHT JOIN (qa FULL JOIN qd ON qa.id = qd.id) USING (k) JOIN qb ON qb.x = qc.id",
    });
}

}  // namespace
}  // namespace orx::zsql::test
