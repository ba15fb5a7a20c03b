// Subqueries against SQLite: scalar subqueries in the select list and in
// WHERE, IN and NOT IN over a query (with NULLs on either side), EXISTS
// and NOT EXISTS, quantified comparisons (ANY, SOME, ALL, over no rows
// too), a row IN a query; uncorrelated and correlated, over one table and
// over a join, nested two deep; each case prepared once and run twice, and
// again after a reopen; set operations and derived tables that read the
// enclosing row; then a second run that must see changed data, and
// the errors. UNIQUE and MATCH, which SQLite has not, against hand-written
// answers and against SQLite's equivalent EXISTS and COUNT forms.
#include <gtest/gtest.h>

#include <limits>

#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"
#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class QuerySubquery : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        LoadJoinTables();
    }
};

TEST_F(QuerySubquery, AnswersAsSqlite) {
    std::vector<TextCase> const cases = {
        // IN and NOT IN: a NULL in the result makes a miss unknown; a NULL tested value is unknown.
        {"SELECT a.id FROM a WHERE a.id IN (SELECT b.ak FROM b)", nullptr},
        {"SELECT a.id FROM a WHERE a.id NOT IN (SELECT b.ak FROM b)", nullptr},
        {"SELECT a.id FROM a WHERE a.id NOT IN (SELECT b.ak FROM b WHERE b.ak IS NOT NULL)", nullptr},
        {"SELECT a.id FROM a WHERE a.k IN (SELECT b.w FROM b)", nullptr},
        {"SELECT a.id FROM a WHERE a.k NOT IN (SELECT b.w FROM b)", nullptr},
        {"SELECT a.id FROM a WHERE NOT (a.v IN (SELECT c.z FROM c))", nullptr},
        {"SELECT a.id FROM a WHERE a.v NOT IN (SELECT e.x FROM e)", nullptr},
        {"SELECT a.id FROM a WHERE a.v IN (SELECT c.z FROM c WHERE c.z > 3) OR a.id = 5", nullptr},
        {"SELECT a.id FROM a WHERE (a.id, a.k) IN (SELECT b.ak, b.w FROM b)", nullptr},
        {"SELECT a.id FROM a WHERE a.id IN (SELECT b.ak FROM b WHERE b.w > a.v)", nullptr},
        // EXISTS, uncorrelated and correlated; LIMIT 0 keeps no row.
        {"SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM e)", nullptr},
        {"SELECT a.id FROM a WHERE NOT EXISTS (SELECT 1 FROM e)", nullptr},
        {"SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM b LIMIT 0)", nullptr},
        {"SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM b WHERE b.ak = a.id)", nullptr},
        {"SELECT a.id FROM a WHERE NOT EXISTS (SELECT 1 FROM b WHERE b.ak = a.id AND b.w > 15)", nullptr},
        {"SELECT x.id FROM a AS x WHERE EXISTS (SELECT 1 FROM a AS y WHERE y.k = x.k AND y.id <> x.id)", nullptr},
        {"SELECT a.id FROM a WHERE a.v > 2 AND EXISTS (SELECT 1 FROM c WHERE c.z = a.v - 2)", nullptr},
        // Quantified comparisons, over no rows too.
        {"SELECT a.id FROM a WHERE a.v > ALL (SELECT c.z FROM c WHERE c.z IS NOT NULL)",
         "SELECT a.id FROM a WHERE a.v > (SELECT MAX(c.z) FROM c)"},
        {"SELECT a.id FROM a WHERE a.v > ALL (SELECT c.z FROM c)",
         "SELECT a.id FROM a WHERE a.v > (SELECT MAX(c.z) FROM c) AND NOT EXISTS (SELECT 1 FROM c WHERE c.z IS NULL)"},
        {"SELECT a.id FROM a WHERE a.v < ALL (SELECT e.x FROM e)", "SELECT a.id FROM a"},
        {"SELECT a.id FROM a WHERE a.v = ANY (SELECT e.x FROM e)", "SELECT a.id FROM a WHERE 0"},
        {"SELECT a.id FROM a WHERE a.k = ANY (SELECT b.w FROM b)", "SELECT a.id FROM a WHERE a.k IN (SELECT b.w FROM b)"},
        {"SELECT a.id FROM a WHERE a.k = SOME (SELECT b.w FROM b WHERE b.ak = a.id)",
         "SELECT a.id FROM a WHERE a.k IN (SELECT b.w FROM b WHERE b.ak = a.id)"},
        {"SELECT a.id FROM a WHERE a.v <> ALL (SELECT c.z FROM c WHERE c.z IS NOT NULL)",
         "SELECT a.id FROM a WHERE a.v NOT IN (SELECT c.z FROM c WHERE c.z IS NOT NULL)"},
        {"SELECT a.id FROM a WHERE a.v > ALL (SELECT c.z FROM c WHERE c.id < 3) AND a.v < ALL (SELECT b.w FROM b WHERE b.w IS NOT NULL)",
         "SELECT a.id FROM a WHERE a.v > 4 AND a.v < 10"},
        {"SELECT a.id FROM a WHERE a.v >= ANY (SELECT c.z FROM c)",
         "SELECT a.id FROM a WHERE a.v >= (SELECT MIN(c.z) FROM c)"},
        // Rows ordered against every row (ALL) or some row (ANY): lexicographic, NULLs unknown.
        {"SELECT a.id FROM a WHERE (a.id, a.k) < ALL (SELECT b.ak, b.w FROM b WHERE b.ak IS NOT NULL)",
         "SELECT a.id FROM a WHERE NOT EXISTS (SELECT 1 FROM b WHERE b.ak IS NOT NULL AND "
         "((a.id, a.k) < (b.ak, b.w)) IS NOT 1)"},
        {"SELECT a.id FROM a WHERE (a.id, a.k) >= ANY (SELECT b.ak, b.w FROM b)",
         "SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM b WHERE (a.id, a.k) >= (b.ak, b.w))"},
        {"SELECT a.id FROM a WHERE NOT ((a.id, a.v) <= ALL (SELECT c.bk, c.z FROM c))",
         "SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM c WHERE NOT ((a.id, a.v) <= (c.bk, c.z)))"},
        {"SELECT a.id FROM a WHERE (a.v, a.id) > SOME (SELECT c.z, c.bk FROM c WHERE c.id <> a.id)",
         "SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM c WHERE c.id <> a.id AND (a.v, a.id) > (c.z, c.bk))"},
        // Scalar subqueries: one row, no row (NULL), in the select list and in WHERE.
        {"SELECT a.id, (SELECT b.w FROM b WHERE b.id = a.id) FROM a", nullptr},
        // A correlated subquery of a constant runs again for every row (no row: NULL).
        {"SELECT a.id, (SELECT 7 FROM b WHERE b.id = a.id) FROM a", nullptr},
        {"SELECT a.id, (SELECT 7 FROM b WHERE b.ak = a.id AND b.w = 20) FROM a", nullptr},
        // IN compares in the wider type: the probe is never narrowed to the column's.
        {"SELECT a.id FROM a WHERE a.k + 0.5 IN (SELECT b.w FROM b)", nullptr},
        {"SELECT a.id FROM a WHERE a.k + 0.5 NOT IN (SELECT b.w FROM b WHERE b.w IS NOT NULL)", nullptr},
        {"SELECT a.id FROM a WHERE a.k + 0.0 IN (SELECT b.w FROM b)", nullptr},
        {"SELECT a.id, (SELECT c.z FROM c WHERE c.id = 4) + a.v FROM a", nullptr},
        {"SELECT (SELECT b.w FROM b WHERE b.id = 99)", nullptr},
        {"SELECT (SELECT b.w FROM b WHERE b.id = 2), 1", nullptr},
        {"SELECT a.id FROM a WHERE a.v > (SELECT c.z FROM c WHERE c.id = 1)", nullptr},
        {"SELECT a.id FROM a WHERE a.k = (SELECT b.w FROM b WHERE b.id = a.id)", nullptr},
        {"SELECT a.id, (SELECT x.s FROM a AS x WHERE x.id = a.v) FROM a", nullptr},
        // Over a join, correlated to either table; nested two deep, reading the outermost level.
        {"SELECT a.id, b.id FROM a JOIN b ON a.id = b.ak WHERE EXISTS (SELECT 1 FROM c WHERE c.bk = b.id)", nullptr},
        {"SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak WHERE NOT EXISTS (SELECT 1 FROM c WHERE c.bk = b.id)",
         nullptr},
        {"SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak WHERE a.v IN (SELECT c.z + b.w - b.w FROM c)", nullptr},
        {"SELECT a.id, b.id, (SELECT c.z FROM c WHERE c.id = b.id) FROM a JOIN b ON a.id = b.ak", nullptr},
        {"SELECT a.id FROM a WHERE a.id IN "
         "(SELECT b.ak FROM b WHERE EXISTS (SELECT 1 FROM c WHERE c.bk = b.id AND c.z < a.v))",
         nullptr},
        {"SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM b WHERE b.ak = a.id AND b.w IN (SELECT c.z * 5 FROM c))",
         nullptr},
        // Over an outer join that reads the outer query's own table under another name: the
        // outer reference keeps the outer row while the join walks its rows.
        {"SELECT a.id, (SELECT COUNT(*) FROM a AS y LEFT JOIN c ON y.v = c.z WHERE y.k = a.k) FROM a", nullptr},
        {"SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM b LEFT JOIN a AS y ON b.w = y.v WHERE y.k = a.k)", nullptr},
        // A join inside, keyed by a value over the enclosing record (NULLs on
        // either side, repeated keys, an outer step).
        {"SELECT a.id, (SELECT COUNT(*) FROM b JOIN c ON c.bk = b.id + a.v) FROM a", nullptr},
        {"SELECT a.id, (SELECT SUM(c.z) FROM b JOIN c ON b.w - a.k = c.z) FROM a", nullptr},
        {"SELECT a.id, (SELECT COUNT(c.id) FROM b LEFT JOIN c ON c.bk = b.ak + a.v) FROM a", nullptr},
        {"SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM b JOIN c ON c.z = b.w + a.k AND c.id > 1)", nullptr},
        {"SELECT a.id FROM a WHERE NOT EXISTS (SELECT 1 FROM b CROSS JOIN c WHERE c.bk = b.ak * a.v)", nullptr},
        {"SELECT a.id, b.id FROM a JOIN b ON b.ak = a.id "
         "WHERE a.v IN (SELECT c.z FROM c JOIN a AS y ON y.k = c.bk + b.w)",
         nullptr},
        // An aggregate over no rows still reads the enclosing row's fields
        // written beside it (one row of COUNT 0, not NULL).
        {"SELECT a.id, (SELECT a.v + COUNT(*) FROM b WHERE b.ak = a.id) FROM a", nullptr},
        {"SELECT a.id, (SELECT a.k * 10 + COUNT(b.w) FROM b WHERE b.id > 1000) FROM a", nullptr},
        {"SELECT a.id, (SELECT COALESCE(MAX(b.w), a.k) FROM b WHERE b.ak = a.id) FROM a", nullptr},
        {"SELECT a.id, (SELECT a.s || '-' || COUNT(*) FROM c WHERE c.bk = a.id AND c.z > a.v) FROM a", nullptr},
        {"SELECT a.id FROM a WHERE (SELECT a.v + COUNT(*) FROM b WHERE b.ak = a.id) > 2", nullptr},
        {"SELECT a.id, (SELECT y.id + SUM(b.w) FROM b WHERE b.ak = y.id) FROM a AS y JOIN a ON a.id = y.id", nullptr},
        // The side that reads no enclosing value keyed once for every run:
        // a real key beside an integer value, a text key, an expression.
        {"SELECT a.id, (SELECT COUNT(*) FROM b JOIN c ON c.z * 1.5 = b.w + a.v) FROM a", nullptr},
        {"SELECT a.id, (SELECT COUNT(*) FROM b JOIN a AS y ON y.s = b.id || a.s) FROM a", nullptr},
        {"SELECT a.id, (SELECT MAX(c.id) FROM b JOIN c ON c.bk + c.z = b.ak - a.k) FROM a", nullptr},
        // Without FROM, reading the enclosing query's record.
        {"SELECT a.id, (SELECT a.k), (SELECT a.k + a.v) FROM a", nullptr},
        {"SELECT a.id FROM a WHERE (SELECT a.k * 2) > 10", nullptr},
        {"SELECT x.id, (SELECT x.v - 1), (SELECT x.v = 3) FROM a AS x", nullptr},
        // In FROM, a subquery with its own subquery.
        {"SELECT d.id FROM (SELECT a.id FROM a WHERE a.id NOT IN (SELECT b.ak FROM b WHERE b.ak IS NOT NULL)) AS d",
         nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// A scalar subquery that selects no row answers NULL, also where its column
// holds no NULL (NOT NULL, a primary key): correlated through an indexed
// key or not, uncorrelated, under LIMIT and ORDER BY, read by IS NULL,
// COALESCE and arithmetic, of integers, reals, texts and booleans.
TEST_F(QuerySubquery, ASubqueryOfNoRowsIsNullOverAColumnThatHoldsNone) {
    for (char const* s : {"CREATE TABLE sl (id INTEGER PRIMARY KEY, n INTEGER NOT NULL, k VARCHAR(5))",
                          "CREATE TABLE sr (id INTEGER PRIMARY KEY, n INTEGER NOT NULL, d DOUBLE NOT NULL, "
                          "k VARCHAR(5) NOT NULL, t TEXT NOT NULL, b BOOLEAN NOT NULL)",
                          "INSERT INTO sl (id, n, k) VALUES (1, 1, NULL), (2, 2, 'a'), (3, 1, 'q')",
                          "INSERT INTO sr (id, n, d, k, t, b) VALUES (1, 1, 0.5, 'a', 'x', TRUE), "
                          "(2, 0, 1.5, 'a', 'y', FALSE), (3, 5, 2.5, 'b', 'z', TRUE)"}) {
        ASSERT_EQ(ExecOurs(s), 0u) << s;
        ASSERT_EQ(ExecSqlite(s), SQLITE_OK) << s;
    }
    ExpectTextsAnswerAsSqlite({
        {"SELECT sl.id, (SELECT sr.n FROM sr WHERE sr.n = 99) FROM sl", nullptr},
        {"SELECT sl.id, (SELECT sr.id FROM sr WHERE sr.id = sl.id + 10) FROM sl", nullptr},
        {"SELECT sl.id, (SELECT sr.n FROM sr WHERE sr.n = sl.n + 10) FROM sl", nullptr},
        {"SELECT sl.id, (SELECT sr.id FROM sr WHERE sr.k = sl.k ORDER BY sr.n, sr.id LIMIT 1) FROM sl", nullptr},
        {"SELECT sl.id, (SELECT sr.n FROM sr WHERE sr.k = sl.k ORDER BY sr.n DESC LIMIT 1 OFFSET 1) FROM sl", nullptr},
        {"SELECT sl.id, (SELECT sr.d FROM sr WHERE sr.k = sl.k LIMIT 1) FROM sl", nullptr},
        {"SELECT sl.id, (SELECT sr.k FROM sr WHERE sr.id = sl.id + 2) FROM sl", nullptr},
        {"SELECT sl.id, (SELECT sr.t FROM sr WHERE sr.n = sl.n + 10) FROM sl", nullptr},
        {"SELECT sl.id, (SELECT sr.b FROM sr WHERE sr.id = sl.id + 2) FROM sl", nullptr},
        {"SELECT sl.id FROM sl WHERE (SELECT sr.n FROM sr WHERE sr.k = sl.k ORDER BY sr.n LIMIT 1) IS NULL", nullptr},
        {"SELECT sl.id, (SELECT sr.id FROM sr WHERE sr.id = sl.id + 2) + 1 FROM sl", nullptr},
        {"SELECT sl.id, COALESCE((SELECT sr.n FROM sr WHERE sr.k = sl.k ORDER BY sr.n LIMIT 1), -1) FROM sl", nullptr},
    });
}

// The same over columns of the types SQLite has not: a date, a time, a
// date-time, money, an unsigned 64-bit integer, a FLOAT, a CHAR, BLOB and
// VARIANT, each NOT NULL, through an indexed key or not: the record with
// no row answers NULL, the other its value.
TEST_F(QuerySubquery, ASubqueryOfNoRowsIsNullOverAColumnOfAnyTypeThatHoldsNone) {
    for (char const* s : {"CREATE TABLE g (id INTEGER PRIMARY KEY, dt DATE NOT NULL, tm TIME NOT NULL, "
                          "dtm DATETIME NOT NULL, mo MONEY NOT NULL, u BIGINT UNSIGNED NOT NULL, bl BLOB NOT NULL, "
                          "f FLOAT NOT NULL, c CHAR(2) NOT NULL, v VARIANT NOT NULL)",
                          "INSERT INTO g VALUES (1, '2020-01-02', '10:11:12', '2020-01-02 10:11:12', 5, 7, x'AB', 1.5, "
                          "'ab', 3)",
                          "CREATE TABLE h (id INTEGER PRIMARY KEY)", "INSERT INTO h VALUES (1), (2)"})
        ASSERT_EQ(ExecOurs(s), 0u) << s;
    for (char const* column : {"dt", "tm", "dtm", "mo", "u", "bl", "f", "c", "v"}) {
        for (char const* key : {"g.id = h.id", "g.id + 0 = h.id"}) {
            std::string const text = std::string("SELECT h.id, (SELECT g.") + column + " FROM g WHERE " + key +
                                     ") FROM h ORDER BY 1";
            SCOPED_TRACE(text);
            Rows const rows = RunOursText(text);
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_NE(rows[0][1].kind, Cell::kNull);
            EXPECT_EQ(rows[1][1].kind, Cell::kNull) << Show(rows[1]);
        }
    }
}

// A prepared statement run again sees the data as it is then: the
// uncorrelated subquery runs again (its result is not kept across runs).
// A query that aggregates keeps the correlated subqueries of its WHERE,
// GROUP BY and HAVING correlated: scalar subqueries that aggregate
// themselves (COUNT, MAX, SUM), EXISTS and IN, under COUNT, SUM, MAX and
// AVG of the whole selection and of groups, over one table and a join.
TEST_F(QuerySubquery, CorrelatedSubqueriesUnderAnAggregateAnswerAsSqlite) {
    char const* const conditions[] = {
        "(SELECT COUNT(*) FROM a y WHERE a.id <= y.id) >= 2",
        "(SELECT COUNT(*) FROM a y WHERE a.id <= y.id) >= 1",
        "(SELECT MAX(y.id) FROM a y WHERE y.id < a.id) IS NOT NULL",
        "(SELECT SUM(b.w) FROM b WHERE b.ak = a.id) > 10",
        "(SELECT COUNT(b.id) FROM b WHERE b.ak = a.id) = 0",
        "EXISTS (SELECT 1 FROM b WHERE b.ak = a.id AND b.w > a.k)",
        "a.id IN (SELECT b.ak FROM b WHERE b.w <> a.k)",
        "(SELECT COUNT(*) FROM b WHERE b.ak = a.id) = (SELECT COUNT(*) FROM c WHERE c.id <= a.id)",
    };
    char const* const selects[] = {
        "SELECT COUNT(*) FROM a WHERE ",
        "SELECT SUM(a.id), MAX(a.k) FROM a WHERE ",
        "SELECT AVG(a.v), COUNT(a.s) FROM a WHERE ",
        "SELECT a.s, COUNT(*), MIN(a.id) FROM a WHERE ",
        "SELECT COUNT(*), MAX(b.w) FROM a JOIN b ON b.ak = a.id WHERE ",
    };
    std::vector<std::string> texts;
    for (char const* select : selects)
        for (char const* condition : conditions) {
            std::string text = std::string(select) + condition;
            if (std::string(select).find("a.s,") != std::string::npos) text += " GROUP BY a.s";
            texts.push_back(text);
        }
    texts.push_back("SELECT a.s, COUNT(*) FROM a GROUP BY a.s HAVING COUNT(*) >= (SELECT COUNT(*) FROM a y WHERE y.s = a.s)");
    texts.push_back("SELECT a.s, (SELECT COUNT(*) FROM b WHERE b.ak IN (SELECT y.id FROM a y WHERE y.s = a.s)) FROM a "
                    "GROUP BY a.s");
    texts.push_back("SELECT a.s FROM a WHERE (SELECT COUNT(*) FROM a y WHERE y.s = a.s) > 1 GROUP BY a.s "
                    "HAVING MAX(a.id) > (SELECT MIN(c.id) FROM c)");
    std::vector<TextCase> cases;
    for (std::string const& text : texts) cases.push_back({text.c_str(), nullptr});
    ExpectTextsAnswerAsSqlite(cases);
}

// A subquery whose body is a set operation (every kind, the enclosing row
// read in either branch) or reads a derived table that reads the enclosing
// row runs again for each row, under EXISTS, NOT EXISTS, IN and a count.
TEST_F(QuerySubquery, ASetOperationOrDerivedTableThatReadsTheEnclosingRowRunsForEachRow) {
    char const* const bodies[] = {
        "SELECT b.ak FROM b WHERE b.ak = a.id UNION SELECT c.bk FROM c WHERE c.bk = a.k",
        "SELECT b.ak FROM b WHERE b.ak = a.id UNION ALL SELECT c.bk FROM c WHERE c.bk = a.k",
        "SELECT b.ak FROM b WHERE b.ak = a.id EXCEPT SELECT c.bk FROM c WHERE c.bk > 2",
        "SELECT b.ak FROM b WHERE b.ak = a.id INTERSECT SELECT y.id FROM a y WHERE y.k IS NOT NULL",
        "SELECT c.bk FROM c WHERE c.id < 0 UNION SELECT b.ak FROM b WHERE b.ak = a.id",
        "SELECT d.ak FROM (SELECT b.ak FROM b WHERE b.ak = a.id) AS d",
        "SELECT d.ak FROM (SELECT b.ak FROM b WHERE b.ak = a.id UNION ALL SELECT c.bk FROM c WHERE c.bk = a.k) AS d",
        "SELECT d.ak FROM (SELECT b.ak, b.id FROM b WHERE b.ak <= a.id) AS d JOIN c ON c.id = d.id",
    };
    char const* const outers[] = {
        "SELECT a.id FROM a WHERE EXISTS (",
        "SELECT a.id FROM a WHERE NOT EXISTS (",
        "SELECT a.id FROM a WHERE a.id IN (",
        "SELECT a.id, (SELECT COUNT(*) FROM (",
    };
    std::vector<std::string> texts;
    for (char const* outer : outers)
        for (char const* body : bodies) {
            bool const count = std::string(outer).find("COUNT") != std::string::npos;
            texts.push_back(std::string(outer) + body + (count ? ") AS q) FROM a" : ")"));
        }
    std::vector<TextCase> cases;
    for (std::string const& text : texts) cases.push_back({text.c_str(), nullptr});
    ExpectTextsAnswerAsSqlite(cases);
}

TEST_F(QuerySubquery, ASecondRunSeesChangedData) {
    ExpectASecondRunSeesARowOfE({
        {"SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM e)", 0, 5},
        {"SELECT a.id FROM a WHERE a.id IN (SELECT e.x FROM e)", 0, 1},
        {"SELECT a.id FROM a WHERE (SELECT e.x FROM e) IS NULL", 5, 0},
        // Inside a CASE, whose parts are none of its children.
        {"SELECT a.id FROM a WHERE CASE WHEN EXISTS (SELECT 1 FROM e) THEN 1 ELSE 0 END = 1", 0, 5},
        {"SELECT a.id FROM a WHERE CASE WHEN a.id > 0 THEN (SELECT COUNT(*) FROM e) END = 0", 5, 0},
        {"SELECT a.id FROM a JOIN b ON b.ak = a.id WHERE CASE WHEN b.ak IN (SELECT e.x FROM e) THEN 1 END = 1", 0, 2},
    });
}

// A subquery's answer from an unsigned column keeps the stored number:
// the top values of each width (255 is no -1), as a scalar subquery
// (uncorrelated, correlated through the indexed id and without an index),
// an IN list and a quantified comparison by query, and rows of such values
// tested as a row IN a query.
TEST_F(QuerySubquery, UnsignedTopValuesAnswerAsStored) {
    LoadUnsignedTable();
    std::vector<TextCase> const cases = {
        {"SELECT (SELECT u.b FROM u WHERE u.id = 1)", nullptr},
        {"SELECT (SELECT u.b FROM u WHERE u.id = 2), (SELECT u.us FROM u WHERE u.id = 1), "
         "(SELECT u.us FROM u WHERE u.id = 2)",
         nullptr},
        {"SELECT (SELECT u.um FROM u WHERE u.id = 1), (SELECT u.ul FROM u WHERE u.id = 1), "
         "(SELECT u.ul FROM u WHERE u.id = 2)",
         nullptr},
        {"SELECT (SELECT u.ull FROM u WHERE u.id = 1), (SELECT u.ull FROM u WHERE u.id = 2), "
         "(SELECT u.ull FROM u WHERE u.id = 4)",
         nullptr},
        {"SELECT (SELECT u.b FROM u WHERE u.id = 1) + 1, (SELECT u.ul FROM u WHERE u.id = 1) + 1", nullptr},
        {"SELECT u.id FROM u WHERE (SELECT x.b FROM u AS x WHERE x.id = 1) > 200", nullptr},
        {"SELECT u.id FROM u WHERE u.b = (SELECT x.b FROM u AS x WHERE x.id = 1)", nullptr},
        {"SELECT u.id FROM u WHERE u.ul < (SELECT x.ul FROM u AS x WHERE x.id = 2)", nullptr},
        {"SELECT u.id, (SELECT x.b FROM u AS x WHERE x.id = u.id), (SELECT x.us FROM u AS x WHERE x.id = u.id), "
         "(SELECT x.ul FROM u AS x WHERE x.id = u.id) FROM u",
         nullptr},
        {"SELECT u.id, (SELECT x.b FROM u AS x WHERE x.id + 0 = u.id), (SELECT x.ull FROM u AS x WHERE x.id + 0 = u.id) "
         "FROM u",
         nullptr},
        {"SELECT u.id FROM u WHERE (SELECT x.b FROM u AS x WHERE x.id = u.id) >= 128", nullptr},
        {"SELECT u.id FROM u WHERE 255 IN (SELECT x.b FROM u AS x)", nullptr},
        {"SELECT u.id FROM u WHERE u.id * 0 + 65535 IN (SELECT x.us FROM u AS x WHERE x.id = u.id)", nullptr},
        {"SELECT u.id FROM u WHERE u.ul IN (SELECT x.ul FROM u AS x WHERE x.ul > 2147483647)", nullptr},
        {"SELECT u.id FROM u WHERE u.id + 250 NOT IN (SELECT x.b FROM u AS x WHERE x.b IS NOT NULL)", nullptr},
        {"SELECT u.id FROM u WHERE 200 < ANY (SELECT x.b FROM u AS x)",
         "SELECT u.id FROM u WHERE 200 < (SELECT MAX(x.b) FROM u AS x)"},
        {"SELECT u.id FROM u WHERE 4000000000 < ALL (SELECT x.ul FROM u AS x WHERE x.id = 1)",
         "SELECT u.id FROM u WHERE 4000000000 < (SELECT x.ul FROM u AS x WHERE x.id = 1)"},
        {"SELECT u.id FROM u WHERE (u.b, u.us) IN (SELECT x.b, x.us FROM u AS x WHERE x.b > 127)", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// An enclosing row's value beside a subquery's aggregates: inside the
// aggregate's argument and beside it, under DISTINCT, CASE and COALESCE, in
// HAVING and a grouped enclosing query, at two levels, in a grouped
// subquery cut by LIMIT, the subquery in WHERE: the rows SQLite gives,
// around a reopen (NULL keys and values among the rows).
TEST_F(QuerySubquery, AnEnclosingValueBesideASubquerysAggregatesAnswersAsSqlite) {
    auto both = [&](char const* text) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    };
    both("CREATE TABLE ga (id INTEGER PRIMARY KEY, v INTEGER, k INTEGER)");
    both("CREATE TABLE gb (id INTEGER PRIMARY KEY, k INTEGER, w INTEGER)");
    both("CREATE TABLE gc (id INTEGER PRIMARY KEY, ck INTEGER, z INTEGER)");
    both("INSERT INTO ga VALUES (1, 1, 1), (2, 2, NULL), (3, NULL, 3), (4, 1, 2), (5, 3, 3)");
    both("INSERT INTO gb VALUES (1, 1, 10), (2, NULL, 20), (3, 3, NULL), (4, 2, 40)");
    both("INSERT INTO gc VALUES (1, 1, 5), (2, 1, NULL), (3, 3, 7), (4, NULL, 5), (5, 9, 9)");
    std::vector<std::string> const queries = {
        "SELECT ga.id, (SELECT SUM(gb.w + ga.v) FROM gb) FROM ga",
        "SELECT ga.id, (SELECT COUNT(*) + ga.v FROM gb) FROM ga",
        "SELECT ga.id, (SELECT MAX(gb.w) - ga.v FROM gb WHERE gb.k = ga.k) FROM ga",
        "SELECT ga.id, (SELECT AVG(gb.w * ga.v) FROM gb WHERE gb.k <= ga.k) FROM ga",
        "SELECT ga.id, (SELECT COUNT(DISTINCT gb.k + ga.v) FROM gb) FROM ga",
        "SELECT ga.id, (SELECT MIN(gb.w) FROM gb WHERE gb.w > ga.v * 10) FROM ga",
        "SELECT ga.k, (SELECT SUM(gb.w) * ga.k FROM gb WHERE gb.k <= ga.k) FROM ga GROUP BY ga.k",
        "SELECT ga.k FROM ga GROUP BY ga.k HAVING (SELECT COUNT(*) + ga.k FROM gb WHERE gb.k = ga.k) > 1",
        "SELECT ga.id, (SELECT (SELECT SUM(gc.z) + ga.v + gb.w FROM gc WHERE gc.ck = gb.k) FROM gb WHERE gb.id = ga.k) FROM ga",
        "SELECT ga.id, (SELECT SUM(gb.w) + (SELECT MAX(gc.z) + ga.v FROM gc WHERE gc.ck = ga.k) FROM gb WHERE gb.k = ga.k) FROM ga",
        "SELECT ga.id, (SELECT gb.k * 100 + COUNT(*) + ga.v AS n FROM gb GROUP BY gb.k ORDER BY n LIMIT 1) FROM ga",
        "SELECT ga.id FROM ga WHERE ga.v = (SELECT COUNT(*) FROM gb WHERE gb.k > ga.v)",
        "SELECT ga.id, (SELECT CASE WHEN COUNT(*) > ga.v THEN 'm' ELSE 'l' END FROM gb) FROM ga",
        "SELECT ga.id, (SELECT SUM(x.w) + ga.v FROM gb AS x WHERE x.id IN (SELECT gc.ck FROM gc WHERE gc.z > ga.v)) FROM ga",
        "SELECT ga.id, (SELECT COALESCE(MAX(gb.w), ga.v) FROM gb WHERE gb.k = ga.k) FROM ga",
    };
    for (bool reopened : {false, true}) {
        for (std::string const& text : queries) EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kMultiset), "") << text;
        if (!reopened) Reopen();
    }
}

// t's rows tested against m's: duplicates, NULLs in either column, rows
// that match nothing. The answers are written by hand (the ids for which
// the condition holds); NOT of each condition holds for every other id,
// the predicates being never unknown.
// Texts of fields without a collation against a subquery's texts compare
// by their code units, as they do against a constant or another field:
// 'a' > 'B' (an order by the system's letters would put it first), and
// "à" precomposed is not "a" with a combining accent. SQLite's BINARY
// order is the same for these texts; it has no ANY or ALL, so its text
// says them through EXISTS.
TEST_F(QuerySubquery, TextsAgainstASubquerysTextsCompareByTheirCodeUnits) {
    for (char const* text : {"CREATE TABLE p (id INTEGER PRIMARY KEY, k VARCHAR(5))",
                             "CREATE TABLE q (id INTEGER PRIMARY KEY, v VARCHAR(10))",
                             "INSERT INTO p VALUES (1, 'a'), (2, 'b'), (3, 'B'), (4, NULL), (5, '\xC3\xA0'), (6, 'Z')",
                             "INSERT INTO q VALUES (1, 'B'), (2, NULL), (3, 'ab'), (4, 'a\xCC\x80'), (5, 'c')"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    std::vector<TextCase> const cases = {
        {"SELECT p.id FROM p WHERE p.k > SOME (SELECT q.v FROM q)",
         "SELECT p.id FROM p WHERE EXISTS (SELECT 1 FROM q WHERE p.k > q.v)"},
        {"SELECT p.id FROM p WHERE p.k < ANY (SELECT q.v FROM q WHERE q.id < 3)",
         "SELECT p.id FROM p WHERE EXISTS (SELECT 1 FROM q WHERE q.id < 3 AND p.k < q.v)"},
        {"SELECT p.id FROM p WHERE p.k > ALL (SELECT q.v FROM q WHERE q.v IS NOT NULL AND q.id < 3)",
         "SELECT p.id FROM p WHERE NOT EXISTS (SELECT 1 FROM q WHERE q.v IS NOT NULL AND q.id < 3 AND "
         "(p.k IS NULL OR NOT (p.k > q.v)))"},
        {"SELECT p.id FROM p WHERE p.k >= ALL (SELECT q.v FROM q WHERE q.id <> p.id AND q.v IS NOT NULL)",
         "SELECT p.id FROM p WHERE NOT EXISTS (SELECT 1 FROM q WHERE q.id <> p.id AND q.v IS NOT NULL AND "
         "(p.k IS NULL OR NOT (p.k >= q.v)))"},
        {"SELECT p.id, CASE WHEN p.k <= ANY (SELECT q.v FROM q) THEN 1 WHEN NOT (p.k <= ANY (SELECT q.v FROM q)) "
         "THEN 0 END FROM p",
         "SELECT p.id, CASE WHEN EXISTS (SELECT 1 FROM q WHERE p.k <= q.v) THEN 1 WHEN NOT EXISTS (SELECT 1 FROM q "
         "WHERE p.k IS NULL OR q.v IS NULL OR p.k <= q.v) THEN 0 END FROM p"},
        {"SELECT p.id FROM p WHERE p.k IN (SELECT q.v FROM q)", nullptr},
        {"SELECT p.id FROM p WHERE p.k = ANY (SELECT q.v FROM q WHERE q.id = p.id - 1)",
         "SELECT p.id FROM p WHERE p.k IN (SELECT q.v FROM q WHERE q.id = p.id - 1)"},
        {"SELECT p.id FROM p WHERE p.k NOT IN (SELECT q.v FROM q WHERE q.v IS NOT NULL)", nullptr},
        {"SELECT p.id FROM p WHERE p.k <> ALL (SELECT q.v FROM q WHERE q.v IS NOT NULL)",
         "SELECT p.id FROM p WHERE p.k NOT IN (SELECT q.v FROM q WHERE q.v IS NOT NULL)"},
        {"SELECT p.id FROM p WHERE (p.k, p.id) IN (SELECT q.v, q.id - 4 FROM q)", nullptr},
        {"SELECT p.id FROM p WHERE (p.k, p.id) > ANY (SELECT q.v, q.id FROM q WHERE q.v IS NOT NULL)",
         "SELECT p.id FROM p WHERE EXISTS (SELECT 1 FROM q WHERE q.v IS NOT NULL AND (p.k, p.id) > (q.v, q.id))"},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// A constant tested against a subquery's column of a field without a
// collation: the field's code units decide, as in `'a' < p.k`.
TEST_F(QuerySubquery, AConstantAgainstASubquerysTextsComparesByTheFieldsCodeUnits) {
    for (char const* text : {"CREATE TABLE p (id INTEGER PRIMARY KEY, k VARCHAR(5))",
                             "INSERT INTO p VALUES (1, 'a'), (2, 'b'), (3, 'B'), (4, NULL)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    ExpectTextsAnswerAsSqlite({
        {"SELECT p.id FROM p WHERE 'a' < ALL (SELECT p2.k FROM p AS p2 WHERE p2.k IS NOT NULL AND p2.id = p.id)",
         "SELECT p.id FROM p WHERE p.k IS NULL OR 'a' < p.k"},
        {"SELECT p.id FROM p WHERE 'a' < ANY (SELECT p2.k FROM p AS p2)",
         "SELECT p.id FROM p WHERE EXISTS (SELECT 1 FROM p AS p2 WHERE 'a' < p2.k)"},
        {"SELECT p.id FROM p WHERE ('a', p.id) < ANY (SELECT p2.k, p2.id FROM p AS p2 WHERE p2.k IS NOT NULL)",
         "SELECT p.id FROM p WHERE EXISTS (SELECT 1 FROM p AS p2 WHERE p2.k IS NOT NULL AND ('a', p.id) < (p2.k, p2.id))"},
        {"SELECT p.id FROM p WHERE 'a' < p.k", nullptr},
    });
}

class QueryUniqueMatch : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        auto I = [](long long v) { return Cell::Int(v); };
        auto N = Cell::Null();
        TableSpec m;
        m.name = "m";
        m.columns = {{"x", kTypeLong, 0, false, "INTEGER"}, {"y", kTypeLong, 0, true, "INTEGER"}};
        m.rows = {{I(1), I(2)}, {I(1), I(2)}, {I(1), N}, {I(3), I(4)}, {N, I(5)}, {N, N}};
        TableSpec t;
        t.name = "t";
        t.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                     {"x", kTypeLong, 0, false, "INTEGER"},
                     {"y", kTypeLong, 0, false, "INTEGER"}};
        t.columns[0].unique = true;
        t.rows = {{I(1), I(1), I(2)}, {I(2), I(3), I(4)}, {I(3), I(1), N}, {I(4), N, N}, {I(5), I(3), N},
                  {I(6), N, I(4)},    {I(7), I(9), I(9)}, {I(8), N, I(5)}, {I(9), I(1), I(9)}};
        Load(m);
        Load(t);
    }

    // nn(id, d) of 46 records: d is 3 in every eighth, a NaN in the others.
    void MakeNanTable() {
        ASSERT_EQ(ExecOurs("CREATE TABLE nn (id INTEGER, d DOUBLE)"), 0u);
        for (int i = 1; i <= 46; ++i)
            ASSERT_EQ(ExecOurs("INSERT INTO nn VALUES (" + std::to_string(i) + ", " +
                               (i % 8 == 0 ? std::string("3") : std::string("CAST('NaN' AS DOUBLE)")) + ")"),
                      0u);
    }

    // A condition over nn and the number of its records that meet it.
    struct CountCase {
        char const* condition;
        std::size_t rows;
    };

    template <std::size_t N>
    void ExpectCounts(CountCase const (&cases)[N]) {
        for (CountCase const& c : cases)
            EXPECT_EQ(RunOursText(std::string("SELECT id FROM nn WHERE ") + c.condition).size(), c.rows)
                << c.condition;
    }
};

// A value that equals nothing, itself included (a NaN), is one value for
// UNIQUE, as IS NOT DISTINCT FROM and GROUP BY take it: two NaNs are not
// unique, a NaN beside numbers is distinct from each; equal rows beside
// many of them are still seen.
TEST_F(QueryUniqueMatch, ValuesThatEqualNothingDoNotHideEqualRows) {
    ASSERT_NO_FATAL_FAILURE(MakeNanTable());
    CountCase const cases[] = {{"UNIQUE (SELECT d FROM nn WHERE d = 3)", 0},
                               {"UNIQUE (SELECT d FROM nn WHERE d = 3 OR d <> d)", 0},
                               {"UNIQUE (SELECT d FROM nn WHERE d <> d)", 0},
                               {"UNIQUE (SELECT d FROM nn WHERE id = 8 OR d <> d)", 0},
                               {"UNIQUE (SELECT d FROM nn WHERE id IN (7, 8))", 46},
                               {"UNIQUE (SELECT d FROM nn WHERE id IN (7, 8, 9))", 0},
                               {"UNIQUE (SELECT d FROM nn WHERE id IN (7, 8, 16))", 0},
                               {"UNIQUE (SELECT d, id FROM nn WHERE d <> d)", 46}};
    ExpectCounts(cases);
}

TEST_F(QueryUniqueMatch, AnswersAsWritten) {
    struct Case {
        char const* condition;
        char const* ids;  // where it holds
    } const cases[] = {
        // A NULL in the tested row: SIMPLE holds; PARTIAL matches the other values; FULL holds only when all are NULL.
        {"(t.x, t.y) MATCH (SELECT m.x, m.y FROM m)", "1, 2, 3, 4, 5, 6, 8"},
        {"(t.x, t.y) MATCH SIMPLE (SELECT m.x, m.y FROM m)", "1, 2, 3, 4, 5, 6, 8"},
        {"(t.x, t.y) MATCH UNIQUE (SELECT m.x, m.y FROM m)", "2, 3, 4, 5, 6, 8"},
        {"(t.x, t.y) MATCH UNIQUE SIMPLE (SELECT m.x, m.y FROM m)", "2, 3, 4, 5, 6, 8"},
        {"(t.x, t.y) MATCH PARTIAL (SELECT m.x, m.y FROM m)", "1, 2, 3, 4, 5, 6, 8"},
        {"(t.x, t.y) MATCH UNIQUE PARTIAL (SELECT m.x, m.y FROM m)", "2, 4, 5, 6, 8"},
        {"(t.x, t.y) MATCH FULL (SELECT m.x, m.y FROM m)", "1, 2, 4"},
        {"(t.x, t.y) MATCH UNIQUE FULL (SELECT m.x, m.y FROM m)", "2, 4"},
        // Over no rows only the NULLs decide.
        {"(t.x, t.y) MATCH (SELECT m.x, m.y FROM m WHERE m.x > 10)", "3, 4, 5, 6, 8"},
        {"(t.x, t.y) MATCH FULL (SELECT m.x, m.y FROM m WHERE m.x > 10)", "4"},
        {"(t.x, t.y) MATCH UNIQUE PARTIAL (SELECT m.x, m.y FROM m WHERE m.x > 10)", "4"},
        // One value: the kinds agree; a NULL in the result matches nothing.
        {"t.x MATCH (SELECT m.x FROM m)", "1, 2, 3, 4, 5, 6, 8, 9"},
        {"t.x MATCH FULL (SELECT m.x FROM m)", "1, 2, 3, 4, 5, 6, 8, 9"},
        {"t.x MATCH UNIQUE (SELECT m.x FROM m)", "2, 4, 5, 6, 8"},
        {"t.x MATCH UNIQUE PARTIAL (SELECT m.x FROM m)", "2, 4, 5, 6, 8"},
        {"t.y MATCH UNIQUE (SELECT m.y FROM m)", "2, 3, 4, 5, 6, 8"},
        {"t.y + 1 MATCH (SELECT m.y FROM m)", "2, 3, 4, 5, 6"},
        // Correlated.
        {"(t.x, t.y) MATCH UNIQUE (SELECT m.x, m.y FROM m WHERE m.y <> t.id)", "2, 3, 4, 5, 6, 8"},
        {"t.y MATCH (SELECT m.y FROM m WHERE m.x = t.x)", "1, 2, 3, 4, 5"},
        // UNIQUE: rows holding a NULL equal no row.
        {"UNIQUE (SELECT m.x, m.y FROM m)", ""},
        {"UNIQUE (SELECT m.x, m.y FROM m WHERE m.y <> 2)", "1, 2, 3, 4, 5, 6, 7, 8, 9"},
        {"UNIQUE (SELECT m.x FROM m WHERE m.y IS NULL)", "1, 2, 3, 4, 5, 6, 7, 8, 9"},
        {"UNIQUE (SELECT m.x, m.y FROM m WHERE m.x IS NULL)", "1, 2, 3, 4, 5, 6, 7, 8, 9"},
        {"UNIQUE (SELECT m.x FROM m)", ""},
        {"UNIQUE (SELECT m.x FROM m WHERE m.x > 10)", "1, 2, 3, 4, 5, 6, 7, 8, 9"},
        {"UNIQUE (SELECT DISTINCT m.x, m.y FROM m)", "1, 2, 3, 4, 5, 6, 7, 8, 9"},
        {"UNIQUE (SELECT m.y FROM m WHERE m.x = t.x)", "2, 4, 5, 6, 7, 8"},
        {"UNIQUE (SELECT m.x FROM m WHERE m.y = t.y OR m.x = t.x)", "2, 4, 5, 6, 7, 8"},
        {"UNIQUE (SELECT t.x FROM m WHERE m.x IS NULL)", "4, 6, 8"},
        // In a larger condition.
        {"t.id > 3 AND NOT (t.x MATCH UNIQUE (SELECT m.x FROM m))", "7, 9"},
        {"t.id = 1 OR UNIQUE (SELECT m.x FROM m WHERE m.x = t.y)", "1, 2, 3, 4, 5, 6, 7, 8, 9"},
    };
    std::vector<std::string> texts;
    for (Case const& c : cases) {
        std::string const ids = std::string("(") + c.ids + ")";
        texts.push_back(std::string("SELECT t.id FROM t WHERE ") + c.condition);
        texts.push_back(std::string("SELECT t.id FROM t WHERE t.id IN ") + ids);
        texts.push_back(std::string("SELECT t.id FROM t WHERE NOT (") + c.condition + ")");
        texts.push_back(std::string("SELECT t.id FROM t WHERE t.id NOT IN ") + ids);
    }
    std::vector<TextCase> textCases;
    for (std::size_t i = 0; i < texts.size(); i += 2) textCases.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    ExpectTextsAnswerAsSqlite(textCases);
}

// Rows IN and NOT IN m's rows, and their = ANY and <> ALL forms: equal
// rows, NULLs on either side of a pair that decides or leaves it unknown,
// subsets of m with and without its NULL rows, none at all.
TEST_F(QueryUniqueMatch, RowsInAQueryAnswerAsSqliteWithNullsOnEitherSide) {
    char const* const subsets[] = {"", " WHERE m.x IS NOT NULL AND m.y IS NOT NULL", " WHERE m.y IS NULL",
                                   " WHERE m.x = 1", " WHERE m.x > 5"};
    char const* const rows[] = {"(t.x, t.y)", "(t.y, t.x)", "(t.x, 2)", "(t.x + 0.0, t.y)", "(1, t.y)"};
    // Ours and SQLite's text in turn (SQLite has no ANY or ALL).
    std::vector<std::string> texts;
    for (char const* subset : subsets)
        for (char const* row : rows) {
            std::string const where = std::string("SELECT t.id FROM t WHERE ") + row;
            std::string const query = std::string(" (SELECT m.x, m.y FROM m") + subset + ")";
            std::string const in = where + " IN" + query, notIn = where + " NOT IN" + query;
            texts.insert(texts.end(), {in, in, notIn, notIn, where + " = ANY" + query, in,
                                       where + " <> ALL" + query, notIn});
        }
    std::vector<TextCase> cases;
    for (std::size_t i = 0; i < texts.size(); i += 2) cases.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    ExpectTextsAnswerAsSqlite(cases);
}

// A value that equals nothing (a NaN) leaves its row's comparisons unknown
// where the other pairs are equal, false where one differs.
TEST_F(QueryUniqueMatch, RowsHoldingValuesThatEqualNothing) {
    ASSERT_NO_FATAL_FAILURE(MakeNanTable());
    CountCase const cases[] = {{"(id, d) IN (SELECT id, d FROM nn)", 5},
                               {"(id, d) NOT IN (SELECT id, d FROM nn)", 0},
                               {"(id, 3.0) IN (SELECT id, d FROM nn)", 5},
                               {"(id, 3.0) NOT IN (SELECT id, d FROM nn)", 0},
                               {"(id, 3.0) NOT IN (SELECT id, d FROM nn WHERE id > 40)", 40},
                               {"(id, d) NOT IN (SELECT id + 100, d FROM nn)", 46}};
    ExpectCounts(cases);
}

// The same predicates written in SQLite's terms: EXISTS for a match, a
// count of one for UNIQUE, a grouping with a count for the UNIQUE
// predicate; over one table, correlated and not, and over a join.
TEST_F(QuerySubquery, UniqueAndMatchAnswerAsTheirSqliteForms) {
    std::vector<TextCase> const cases = {
        {"SELECT a.id FROM a WHERE a.k MATCH (SELECT b.w FROM b)",
         "SELECT a.id FROM a WHERE a.k IS NULL OR a.k IN (SELECT b.w FROM b)"},
        {"SELECT a.id FROM a WHERE a.id MATCH UNIQUE (SELECT b.ak FROM b)",
         "SELECT a.id FROM a WHERE (SELECT COUNT(*) FROM b WHERE b.ak = a.id) = 1"},
        {"SELECT a.id FROM a WHERE (a.id, a.v) MATCH PARTIAL (SELECT c.bk, c.z FROM c)",
         "SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM c WHERE c.bk = a.id AND (a.v IS NULL OR c.z = a.v))"},
        {"SELECT a.id FROM a WHERE (a.k, a.v) MATCH FULL (SELECT b.w, b.ak FROM b WHERE b.id > a.id)",
         "SELECT a.id FROM a WHERE (a.k IS NULL AND a.v IS NULL) OR (a.k IS NOT NULL AND a.v IS NOT NULL AND "
         "EXISTS (SELECT 1 FROM b WHERE b.id > a.id AND b.w = a.k AND b.ak = a.v))"},
        {"SELECT a.id FROM a WHERE UNIQUE (SELECT b.ak FROM b WHERE b.ak = a.id)",
         "SELECT a.id FROM a WHERE (SELECT COUNT(*) FROM b WHERE b.ak = a.id) < 2"},
        {"SELECT a.id FROM a WHERE NOT UNIQUE (SELECT c.z FROM c WHERE c.bk < a.id)",
         "SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM c WHERE c.bk < a.id AND c.z IS NOT NULL "
         "GROUP BY c.z HAVING COUNT(*) > 1)"},
        {"SELECT a.id FROM a WHERE UNIQUE (SELECT b.ak, b.w FROM b WHERE b.id > a.id)",
         "SELECT a.id FROM a WHERE NOT EXISTS (SELECT 1 FROM b WHERE b.id > a.id AND b.ak IS NOT NULL AND "
         "b.w IS NOT NULL GROUP BY b.ak, b.w HAVING COUNT(*) > 1)"},
        {"SELECT a.id, b.id FROM a JOIN b ON a.id = b.ak WHERE (a.k, b.w) MATCH UNIQUE (SELECT x.k, y.w FROM a AS x "
         "JOIN b AS y ON x.id = y.ak)",
         "SELECT a.id, b.id FROM a JOIN b ON a.id = b.ak WHERE a.k IS NULL OR b.w IS NULL OR (SELECT COUNT(*) "
         "FROM a AS x JOIN b AS y ON x.id = y.ak WHERE x.k = a.k AND y.w = b.w) = 1"},
        {"SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak WHERE b.w MATCH FULL (SELECT c.z * 5 FROM c WHERE "
         "c.bk = b.id)",
         "SELECT a.id, b.id FROM a LEFT JOIN b ON a.id = b.ak WHERE b.w IS NULL OR EXISTS (SELECT 1 FROM c WHERE "
         "c.bk = b.id AND c.z * 5 = b.w)"},
        {"SELECT a.id FROM a WHERE UNIQUE (SELECT c.z FROM c JOIN b ON c.bk = b.id WHERE b.ak = a.id)",
         "SELECT a.id FROM a WHERE NOT EXISTS (SELECT 1 FROM c JOIN b ON c.bk = b.id WHERE b.ak = a.id AND c.z IS "
         "NOT NULL GROUP BY c.z HAVING COUNT(*) > 1)"},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

TEST_F(QuerySubquery, RefusedFormsGiveTheirCodes) {
    struct {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"SELECT (SELECT b.w FROM b)", 0x21000},
        {"SELECT a.id, (SELECT b.w FROM b WHERE b.ak = a.id) FROM a", 0x21000},
        {"SELECT (SELECT b.w, b.id FROM b WHERE b.id = 1)", 0x21503},
        {"SELECT a.id FROM a WHERE a.id IN (SELECT b.ak, b.w FROM b)", 0x21503},
        {"SELECT a.id FROM a WHERE (a.id, a.k) IN (SELECT b.ak FROM b)", 0x21503},
        {"SELECT a.id FROM a WHERE (a.id, a.k) < ALL (SELECT b.ak FROM b)", 0x21503},
        {"SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM b WHERE b.ak = nosuch.id)", 0x51500},
        {"SELECT a.id FROM a WHERE (a.id, a.k) MATCH (SELECT b.ak FROM b)", 0x21503},
        {"SELECT a.id FROM a WHERE a.id MATCH FULL (SELECT b.ak, b.w FROM b)", 0x21503},
        {"SELECT a.id FROM a WHERE UNIQUE (SELECT 1 FROM b WHERE b.ak = nosuch.id)", 0x51500},
    };
    for (auto const& c : cases) EXPECT_EQ(TextFails(c.text), c.code) << c.text;
}

// IN and NOT IN over an uncorrelated subquery, which looks the tested
// value up among the subquery's values rather than comparing it with each
// row: tested values and subquery columns of every scalar kind (integers
// of each width, reals, texts of each form, dates), integers against reals,
// expressions on the tested side, subqueries holding NULLs, duplicates,
// one row or none; many seeds, then again after a reopen.
// A tested expression and a subquery column of ScalarTable(...) (the
// table as s and as y) that compare: numbers of every width with numbers
// (reals, integers beside reals, expressions), texts of each form with
// texts, dates with dates.
void PickComparable(SeededPicks& pick, std::string& tested, std::string& column) {
    char const* const numbers[] = {"bt", "sh", "us", "md", "ln", "lx", "ul", "ll", "fl", "db", "dx", "id"};
    char const* const texts[] = {"st", "vc", "vx", "tx"};
    char const* const numberTests[] = {"s.%s", "s.%s", "s.%s + 0.5", "s.%s * 2", "-s.%s", "s.%s + 0"};
    if (pick.Chance(35)) {
        tested = std::string("s.") + texts[pick.Pick(4)];
        column = std::string("y.") + texts[pick.Pick(4)];
    } else if (pick.Chance(10)) {
        tested = "s.dt";
        column = "y.dt";
    } else {
        char buf[64];
        std::snprintf(buf, sizeof buf, numberTests[pick.Pick(6)], numbers[pick.Pick(12)]);
        tested = buf;
        column = std::string("y.") + numbers[pick.Pick(12)];
    }
}

// The rows of s AS y a subquery reads: all, none, one, or a range.
std::string PickSubqueryWhere(SeededPicks& pick, std::string const& column) {
    switch (pick.Pick(5)) {
        case 0: return "";
        case 1: return " WHERE y.id < 0";
        case 2: return " WHERE y.id = " + std::to_string(1 + pick.Pick(160));
        case 3: return " WHERE " + column + " IS NOT NULL AND y.id > " + std::to_string(pick.Pick(160));
        default: return " WHERE y.id > " + std::to_string(pick.Pick(160));
    }
}

TEST_F(QuerySubquery, InOverAnUncorrelatedSubqueryAnswersAsSqliteWhateverTheTypes) {
    Load(ScalarTable(31, 160));
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SeededPicks pick(seed);
        std::vector<std::string> queries;
        for (int q = 0; q < 12; ++q) {
            std::string tested, column;
            PickComparable(pick, tested, column);
            std::string const where = PickSubqueryWhere(pick, column);
            bool const negated = pick.Chance(50);
            queries.push_back("SELECT s.id FROM s WHERE " + tested + (negated ? " NOT IN " : " IN ") + "(SELECT " +
                             column + " FROM s AS y" + where + ")");
        }
        for (int round = 0; round < 2; ++round) {
            for (auto const& text : queries) {
                std::string const diff = DiffersAsText(text, nullptr, Compare::kMultiset);
                EXPECT_TRUE(diff.empty()) << "seed " << seed << ": " << text << "\n" << diff;
            }
            if (seed % 10 == 0 && round == 0) Reopen();
            else break;
        }
    }
}

// IN and NOT IN over integer keys found in one step: keys lying close
// together, many or few (by their offset), spread far apart and at both
// ends of the 64-bit range (hashed), and few spread apart (halved); probes that hit, fall
// just beside each key, or lie past both ends; NULL among the keys.
TEST_F(QuerySubquery, InOverIntegerKeysCloseTogetherOrFarApartAnswersAsSqlite) {
    auto I = [](long long v) { return Cell::Int(v); };
    long long const lo = std::numeric_limits<long long>::min(), hi = std::numeric_limits<long long>::max();
    TableSpec k;
    k.name = "k";
    k.columns = {{"g", kTypeLong, 0, false, "INTEGER"}, {"v", kTypeLLong, 0, false, "INTEGER"}};
    TableSpec x;
    x.name = "x";
    x.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"v", kTypeLLong, 0, false, "INTEGER"}};
    std::vector<long long> probes = {lo, lo + 1, lo + 2, hi, hi - 1, hi - 2, -1, 0, 1};
    auto key = [&](long long g, long long v) {
        k.rows.push_back({I(g), I(v)});
        probes.push_back(v);
        if (v > lo) probes.push_back(v - 1);
        if (v < hi) probes.push_back(v + 1);
    };
    for (long long i = 0; i < 60; ++i) key(1, 3 * i - 40);
    k.rows.push_back({I(1), Cell::Null()});
    for (long long i = 0; i < 60; ++i) key(2, i * 1000003 - 7);
    for (long long v : {lo, lo + 1, hi, -1LL, 0LL}) key(3, v);
    for (long long i = 0; i < 40; ++i) key(3, i * i * 7 - 5000);
    for (long long i = 0; i < 20; ++i) key(4, 5 * i);
    for (long long i = 0; i < 12; ++i) key(5, i * 999983 - 3);
    for (std::size_t i = 0; i < probes.size(); ++i) x.rows.push_back({I(static_cast<long long>(i)), I(probes[i])});
    Load(k);
    Load(x);
    std::vector<std::string> texts;
    for (char const* g : {"1", "2", "3", "4", "5", "1 AND k.v IS NOT NULL"})
        for (char const* op : {" IN ", " NOT IN "})
            texts.push_back(std::string("SELECT x.id FROM x WHERE x.v") + op + "(SELECT k.v FROM k WHERE k.g = " + g +
                            ")");
    std::vector<TextCase> cases;
    for (std::string const& text : texts) cases.push_back({text.c_str(), nullptr});
    ExpectTextsAnswerAsSqlite(cases);
}

// Quantified comparisons and rows IN a subquery, which compare the tested
// row with each of the subquery's rows, over the same types; SQLite, which
// has no ANY and ALL, answers their EXISTS forms (in WHERE an unknown and a
// false answer alike take the row out). Each cell pair compares in its
// shared type, found once a column while the cells' types stay.
TEST_F(QuerySubquery, QuantifiedAndRowComparisonsAnswerAsSqliteWhateverTheTypes) {
    Load(ScalarTable(37, 160));
    char const* const ops[] = {"<", "<=", ">", ">=", "=", "<>"};
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SeededPicks pick(seed);
        std::vector<std::pair<std::string, std::string>> cases;
        for (int q = 0; q < 10; ++q) {
            std::string tested, column;
            PickComparable(pick, tested, column);
            std::string const where = PickSubqueryWhere(pick, column);
            std::string const op = ops[pick.Pick(6)];
            std::string const from = " FROM s AS y" + where;
            std::string const also = where.empty() ? " WHERE " : " AND ";
            std::string ours, theirs;
            switch (pick.Pick(3)) {
                case 0:
                    ours = tested + " " + op + " ANY (SELECT " + column + from + ")";
                    theirs = "EXISTS (SELECT 1" + from + also + tested + " " + op + " " + column + ")";
                    break;
                case 1:
                    ours = tested + " " + op + " ALL (SELECT " + column + from + ")";
                    theirs = "NOT EXISTS (SELECT 1" + from + also + "(" + tested + " " + op + " " + column +
                             ") IS NOT 1)";
                    break;
                default: {
                    std::string tested2, column2;
                    PickComparable(pick, tested2, column2);
                    ours = "(" + tested + ", " + tested2 + (pick.Chance(50) ? ") NOT IN" : ") IN") + " (SELECT " +
                           column + ", " + column2 + from + ")";
                    theirs = ours;
                }
            }
            cases.push_back({"SELECT s.id FROM s WHERE " + ours, "SELECT s.id FROM s WHERE " + theirs});
        }
        for (auto const& [ours, theirs] : cases) {
            std::string const diff = DiffersAsText(ours, theirs.c_str(), Compare::kMultiset);
            EXPECT_TRUE(diff.empty()) << "seed " << seed << ": " << ours << "\n" << diff;
        }
        if (seed % 10 == 0) Reopen();
    }
}

// A query without FROM reads no stored table by its name, whose current
// record is no row of the query: the name is unknown, as in SQLite (an
// enclosing query's table it reads at that query's row, AnswersAsSqlite).
TEST_F(QuerySubquery, AQueryWithoutFromNamesNoStoredTable) {
    for (char const* text : {"SELECT a.k", "SELECT (SELECT a.id + 1)", "SELECT b.id, (SELECT a.id + 1) FROM b",
                             "SELECT b.id FROM b WHERE b.w > (SELECT a.v)", "SELECT b.id FROM b WHERE EXISTS (SELECT a.s)"}) {
        EXPECT_EQ(TextFails(text), 0x51500u) << text;
        EXPECT_EQ(ExecSqlite(text), SQLITE_ERROR) << text;
    }
}

}  // namespace
}  // namespace orx::zsql::test
