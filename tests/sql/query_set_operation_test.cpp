// UNION, EXCEPT and INTERSECT, with and without ALL, VALUES and TABLE as
// queries, against SQLite (which has no EXCEPT ALL and INTERSECT ALL: its
// side numbers the duplicates with a window function instead), over the
// join tables with their NULLs and duplicates: chains, ORDER BY and LIMIT
// over the whole, operands with their own, set operations as subqueries;
// texts of different widths on the two sides; then the degrees that differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class QuerySetOperation : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        LoadJoinTables();
    }

    // A query whose columns must have the types of another's, where that
    // one writes a bare NULL for what this one reads through a query.
    struct SameTypes {
        char const* through;
        char const* bare;
    };
    void ExpectTypesOfTheBareNull(std::vector<SameTypes> const& cases) {
        for (auto const& c : cases) {
            SCOPED_TRACE(c.through);
            RunOursListing(c.bare);
            std::vector<std::uint32_t> const expected = columnTypes;
            RunOursListing(c.through);
            EXPECT_EQ(columnTypes, expected);
        }
    }
};

TEST_F(QuerySetOperation, AnswersAsSqlite) {
    std::vector<TextCase> const cases = {
        {"SELECT a.k FROM a UNION SELECT b.w FROM b", nullptr},
        {"SELECT a.k FROM a UNION ALL SELECT b.w FROM b", nullptr},
        {"SELECT a.k, a.s FROM a UNION SELECT b.ak, 'x' FROM b", nullptr},
        {"SELECT a.k FROM a EXCEPT SELECT b.w FROM b", nullptr},
        {"SELECT b.ak FROM b EXCEPT SELECT a.id FROM a WHERE a.id > 2", nullptr},
        {"SELECT b.ak FROM b INTERSECT SELECT a.id FROM a", nullptr},
        {"SELECT a.k FROM a INTERSECT SELECT b.w FROM b", nullptr},
        {"SELECT b.ak FROM b EXCEPT ALL SELECT a.id FROM a WHERE a.id <> 4",
         "SELECT ak FROM (SELECT b.ak, ROW_NUMBER() OVER (PARTITION BY b.ak) FROM b EXCEPT "
         "SELECT a.id, ROW_NUMBER() OVER (PARTITION BY a.id) FROM a WHERE a.id <> 4)"},
        {"SELECT b.ak FROM b INTERSECT ALL SELECT c.bk FROM c",
         "SELECT ak FROM (SELECT b.ak, ROW_NUMBER() OVER (PARTITION BY b.ak) FROM b INTERSECT "
         "SELECT c.bk, ROW_NUMBER() OVER (PARTITION BY c.bk) FROM c)"},
        {"SELECT b.ak FROM b INTERSECT ALL SELECT b.ak FROM b WHERE b.id > 2",
         "SELECT ak FROM (SELECT b.ak, ROW_NUMBER() OVER (PARTITION BY b.ak) FROM b INTERSECT "
         "SELECT b.ak, ROW_NUMBER() OVER (PARTITION BY b.ak) FROM b WHERE b.id > 2)"},
        {"SELECT a.k FROM a UNION SELECT b.w FROM b EXCEPT SELECT c.z * 5 FROM c", nullptr},
        {"SELECT e.x FROM e UNION SELECT e.id FROM e", nullptr},
        {"SELECT a.id FROM a EXCEPT SELECT e.x FROM e", nullptr},
        {"SELECT a.v FROM a UNION SELECT 1.0", nullptr},
        // ORDER BY and LIMIT over the whole; an operand's own in parentheses.
        {"SELECT a.k FROM a UNION SELECT b.w FROM b ORDER BY 1", nullptr, Compare::kOrdered},
        {"SELECT a.k FROM a UNION ALL SELECT b.w FROM b ORDER BY 1 DESC LIMIT 4 OFFSET 1", nullptr,
         Compare::kOrdered},
        {"SELECT a.k AS q FROM a UNION SELECT b.w FROM b ORDER BY q LIMIT 3", nullptr, Compare::kOrdered},
        {"(SELECT a.id FROM a ORDER BY a.id DESC LIMIT 2) UNION ALL (SELECT b.id FROM b ORDER BY b.id LIMIT 1)",
         "SELECT * FROM (SELECT a.id FROM a ORDER BY a.id DESC LIMIT 2) UNION ALL "
         "SELECT * FROM (SELECT b.id FROM b ORDER BY b.id LIMIT 1)"},
        // As a subquery and as a FROM item.
        {"SELECT a.id FROM a WHERE a.id IN (SELECT b.ak FROM b UNION SELECT c.bk FROM c)", nullptr},
        {"SELECT u.n FROM (SELECT a.k AS n FROM a UNION SELECT b.w FROM b) AS u WHERE u.n > 10", nullptr},
        // VALUES and TABLE.
        {"VALUES (1, 'a'), (2, 'b'), (1, 'a')", nullptr},
        {"VALUES (2), (1), (3) ORDER BY 1", "SELECT * FROM (VALUES (2), (1), (3)) ORDER BY 1", Compare::kOrdered},
        {"VALUES (2), (1), (3) ORDER BY 1 DESC LIMIT 2", "SELECT * FROM (VALUES (2), (1), (3)) ORDER BY 1 DESC LIMIT 2",
         Compare::kOrdered},
        {"VALUES (2), (1), (2) EXCEPT VALUES (1)", nullptr},
        {"SELECT a.k FROM a UNION VALUES (99), (20)", nullptr},
        {"TABLE c", "SELECT * FROM c"},
        {"TABLE a UNION ALL TABLE a", "SELECT * FROM a UNION ALL SELECT * FROM a"},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// Rows of numbers only: integers of several widths and reals, an integral
// real equal to the integer, NULLs on either side, negative values,
// duplicates within one side and across the two; several columns; UNION,
// EXCEPT and INTERSECT.
TEST_F(QuerySetOperation, RowsOfNumbersAnswerAsSqlite) {
    auto I = [](long long v) { return Cell::Int(v); };
    auto R = [](double v) { return Cell::Real(v); };
    auto N = Cell::Null();
    TableSpec n;
    n.name = "n";
    n.columns = {{"id", kTypeLong, 0, false, "INTEGER"},
                 {"s", kTypeShort, 0, false, "INTEGER"},
                 {"q", kTypeLLong, 0, false, "INTEGER"},
                 {"d", kTypeDouble, 0, false, "REAL"}};
    n.rows = {{I(1), I(3), I(3), R(3.0)},   {I(2), I(-2), I(5'000'000'000LL), R(2.5)}, {I(3), N, N, N},
              {I(4), I(3), I(3), R(-2.0)},  {I(5), N, I(-2), R(2.5)},                  {I(6), I(7), N, R(0.1)},
              {I(7), I(3), I(3), R(3.0)},   {I(8), I(0), I(0), R(-0.0)}};
    Load(n);
    std::vector<TextCase> const cases = {
        {"SELECT n.s FROM n UNION SELECT n.d FROM n", nullptr},
        {"SELECT n.d FROM n UNION SELECT n.q FROM n", nullptr},
        {"SELECT n.s, n.d FROM n UNION SELECT n.q, n.s FROM n", nullptr},
        {"SELECT n.s, n.q, n.d FROM n UNION SELECT n.s, n.q, n.d FROM n", nullptr},
        {"SELECT n.d FROM n UNION ALL SELECT n.s FROM n", nullptr},
        {"SELECT n.s, n.d FROM n UNION ALL SELECT n.q, n.id FROM n WHERE n.id > 4", nullptr},
        {"SELECT n.q FROM n WHERE n.id > 10 UNION SELECT n.s FROM n WHERE n.id > 10", nullptr},
        {"SELECT n.s FROM n UNION SELECT a.k FROM a UNION SELECT n.d FROM n ORDER BY 1", nullptr, Compare::kOrdered},
        {"SELECT n.d * 2 FROM n UNION SELECT n.s + n.q FROM n", nullptr},
        {"SELECT n.d FROM n EXCEPT SELECT n.s FROM n", nullptr},
        {"SELECT n.s FROM n EXCEPT SELECT n.d FROM n WHERE n.id < 5", nullptr},
        {"SELECT n.q, n.s FROM n INTERSECT SELECT n.s, n.q FROM n", nullptr},
        {"SELECT n.d FROM n INTERSECT SELECT n.q FROM n", nullptr},
        {"SELECT n.s FROM n INTERSECT SELECT n.s FROM n WHERE n.id > 3", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// Integers and reals beyond the doubles' 53 bits: an integral real equals
// the integer of exactly its value and no other (2^53 + 1 is no 2^53 in
// a real's clothes), from -2^63 to 2^63 - 1 and reals past it (9.3e18,
// 1e19); in rows of numbers only and beside a text (the keyed rows).
TEST_F(QuerySetOperation, LargeNumbersCompareByExactValue) {
    auto I = [](long long v) { return Cell::Int(v); };
    auto R = [](double v) { return Cell::Real(v); };
    long long const two53 = 9007199254740992LL, min = std::numeric_limits<long long>::min();
    TableSpec r;
    r.name = "r";
    r.columns = {{"id", kTypeLong, 0, false, "INTEGER"},
                 {"i", kTypeLLong, 0, false, "INTEGER"},
                 {"d", kTypeDouble, 0, false, "REAL"}};
    // Each row an integer and the real nearest to it (the same value where
    // the real holds it).
    r.rows = {{I(1), I(two53 - 1), R(9007199254740991.0)},
              {I(2), I(two53), R(9007199254740992.0)},
              {I(3), I(two53 + 1), R(9007199254740992.0)},
              {I(4), I(9000000000000000LL), R(9e15)},
              {I(5), I(9000000000000001LL), R(9e15)},
              {I(6), I(9200000000000000000LL), R(9.2e18)},
              {I(7), I(min), R(-9223372036854775808.0)},
              {I(8), I(std::numeric_limits<long long>::max()), R(9223372036854775807.0)},
              {I(9), I(-two53 - 1), R(-9007199254740992.0)},
              {I(10), I(123456789012345678LL), R(123456789012345678.0)},
              {I(11), I(1), R(9.3e18)},
              {I(12), I(2), R(1e19)}};
    Load(r);
    std::vector<TextCase> const cases = {
        {"SELECT r.i FROM r UNION SELECT r.d FROM r", nullptr},
        {"SELECT r.d FROM r UNION SELECT r.i FROM r", nullptr},
        {"SELECT r.id, r.i FROM r UNION SELECT r.id, r.d FROM r", nullptr},
        {"SELECT r.id, r.i FROM r EXCEPT SELECT r.id, r.d FROM r", nullptr},
        {"SELECT r.id, r.d FROM r EXCEPT SELECT r.id, r.i FROM r", nullptr},
        {"SELECT r.id, r.i FROM r INTERSECT SELECT r.id, r.d FROM r", nullptr},
        {"SELECT r.id, r.i, 'x' FROM r UNION SELECT r.id, r.d, 'x' FROM r", nullptr},
        {"SELECT r.id, r.i, 'x' FROM r EXCEPT SELECT r.id, r.d, 'x' FROM r", nullptr},
        {"SELECT r.id, 'x', r.d FROM r INTERSECT SELECT r.id, 'x', r.i FROM r", nullptr},
        {"SELECT COUNT(*) FROM (SELECT r.i FROM r UNION SELECT r.d FROM r) AS q", nullptr},
        {"SELECT q.n FROM (SELECT r.id AS n, r.i FROM r INTERSECT SELECT r.id, r.d FROM r) AS q", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// Unsigned columns at their top values beside each other, beside signed
// integers, reals and constants: one row for each value.
TEST_F(QuerySetOperation, UnsignedTopValuesAnswerAsSqlite) {
    LoadUnsignedTable();
    std::vector<TextCase> const cases = {
        {"SELECT u.b FROM u UNION SELECT 255", nullptr},
        {"SELECT u.b FROM u UNION SELECT u.us FROM u", nullptr},
        {"SELECT u.us FROM u UNION SELECT u.ul FROM u UNION SELECT u.um FROM u", nullptr},
        {"SELECT u.ul FROM u EXCEPT SELECT u.b FROM u", nullptr},
        {"SELECT u.b FROM u INTERSECT SELECT u.id * 0 + 255 FROM u", nullptr},
        {"SELECT u.b FROM u UNION SELECT (SELECT x.b FROM u AS x WHERE x.id = 1)", nullptr},
        {"SELECT u.ull FROM u UNION SELECT u.ul FROM u", nullptr},
        {"SELECT u.ull FROM u UNION SELECT u.id - 2 FROM u", nullptr},
        {"SELECT u.ull FROM u UNION SELECT 9.223372036854775808e18", nullptr},
        {"SELECT u.id, u.ull FROM u EXCEPT SELECT u.id, u.ull FROM u WHERE u.id = 1", nullptr},
        {"SELECT u.b, u.s FROM u UNION SELECT 255, 'top'", nullptr},
        {"SELECT u.ul, u.s FROM u UNION SELECT u.b, u.s FROM u", nullptr},
        {"SELECT u.ull, u.s FROM u INTERSECT SELECT u.ull, u.s FROM u WHERE u.id < 3", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// Each branch keeps its whole texts whatever the other's width: columns
// of one, five and twenty characters, a text without a limit, constants
// and functions whose results are wider than their arguments (UPPER gives
// a text without a limit, || the sum of both), the empty text and NULL;
// every set operation, the narrow branch on either side.
TEST_F(QuerySetOperation, EachBranchKeepsItsWholeTexts) {
    for (char const* statement :
         {"CREATE TABLE w (id INTEGER, c1 VARCHAR(1), c5 VARCHAR(5), c20 VARCHAR(20), tx TEXT)",
          "INSERT INTO w (id, c1, c5, c20, tx) VALUES (1, 'a', 'hello', 'twenty characters ok', 'a text "
          "without any limit at all'), (2, '', '', '', ''), (3, NULL, NULL, NULL, NULL), (4, 'b', 'b', "
          "' Padded  ', 'b'), (5, 'h', 'hello', 'hello', 'hello')"}) {
        ASSERT_EQ(ExecOurs(statement), 0u) << statement;
        ASSERT_EQ(ExecSqlite(statement), SQLITE_OK) << statement;
    }
    char const* const narrow[] = {"'b'", "w.c1", "''", "SUBSTR(w.c5, 1, 1)"};
    char const* const wide[] = {"w.c5", "w.c20", "w.tx", "UPPER(w.c5)", "UPPER(w.c20)", "w.c1 || w.c20",
                                "TRIM(w.c20)", "LOWER(w.tx)", "w.c5 || 'ELLO'"};
    char const* const operations[] = {" UNION ", " UNION ALL ", " EXCEPT ", " INTERSECT "};
    for (char const* operation : operations)
        for (char const* n : narrow)
            for (char const* w : wide)
                for (bool narrowFirst : {true, false}) {
                    std::string const left = std::string("SELECT ") + (narrowFirst ? n : w) + " FROM w";
                    std::string const right = std::string("SELECT ") + (narrowFirst ? w : n) + " FROM w";
                    std::string const text = left + operation + right;
                    EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kMultiset), "") << text;
                }
    // Two columns, and a chain whose first operation is narrower still.
    std::vector<TextCase> const cases = {
        {"SELECT w.c1, w.id FROM w UNION SELECT w.c20, w.id FROM w", nullptr},
        {"SELECT 'x', w.c1 FROM w UNION ALL SELECT UPPER(w.tx), w.c5 || w.c5 FROM w", nullptr},
        {"SELECT w.c1 FROM w UNION SELECT w.c5 FROM w UNION ALL SELECT UPPER(w.c20) FROM w", nullptr},
        {"SELECT w.c1 FROM w UNION SELECT UPPER(w.c20) FROM w EXCEPT SELECT w.c5 FROM w", nullptr},
        {"SELECT u.t FROM (SELECT w.c1 AS t FROM w UNION SELECT UPPER(w.c20) FROM w) AS u WHERE u.t > 'H'", nullptr},
        {"SELECT w.c1 FROM w UNION SELECT UPPER(w.c20) FROM w ORDER BY 1", nullptr, Compare::kOrdered},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// A column whose operands are constants and expressions over fields of no
// collation compares its texts by code units, as SQLite gives such an
// expression none: 'B' sorts before 'a', and 'b' is not 'B'. (A column of
// constants alone keeps the database's collation: docs/sql.md.)
TEST_F(QuerySetOperation, AConstantBesideAnExpressionComparesByCodeUnits) {
    for (char const* statement : {"CREATE TABLE w2 (id INTEGER, t TEXT)",
                                  "INSERT INTO w2 (id, t) VALUES (1, 'B'), (2, ' a text '), (3, 'abc'), (4, 'ba'), "
                                  "(5, ''), (6, NULL), (7, 'b')"}) {
        ASSERT_EQ(ExecOurs(statement), 0u) << statement;
        ASSERT_EQ(ExecSqlite(statement), SQLITE_OK) << statement;
    }
    std::vector<TextCase> const cases = {
        {"SELECT '' FROM w2 UNION SELECT TRIM(w2.t) FROM w2 ORDER BY 1", nullptr, Compare::kOrdered},
        {"SELECT 'b' FROM w2 UNION SELECT UPPER(w2.t) FROM w2 ORDER BY 1", nullptr, Compare::kOrdered},
        {"SELECT 'A' FROM w2 UNION ALL SELECT TRIM(w2.t) FROM w2 ORDER BY 1", nullptr, Compare::kOrdered},
        {"SELECT 'B' FROM w2 INTERSECT SELECT LOWER(w2.t) FROM w2", nullptr},
        {"SELECT 'b' FROM w2 EXCEPT SELECT UPPER(w2.t) FROM w2", nullptr},
        {"SELECT TRIM(w2.t) FROM w2 UNION SELECT 'A' FROM w2 ORDER BY 1", nullptr, Compare::kOrdered},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// A column of texts beside numbers, dates or booleans is a text, each
// value its own text; SQLite keeps each
// value's type, so its side casts the numbers. Both orders, UNION and
// UNION ALL, operands of few rows and of many, numbers wider than the
// texts, NULLs; the rows of a VALUES alike, where a later row's real, longer
// text or text beside the first row's number was cut or read as 0.
TEST_F(QuerySetOperation, TextsBesideNumbersKeepEveryValue) {
    std::string rows = "INSERT INTO r (i) VALUES (1)";
    for (int i = 2; i <= 100; ++i) rows += ", (" + std::to_string(i) + ")";
    for (std::string const& statement : {std::string("CREATE TABLE r (i INTEGER)"), rows}) {
        ASSERT_EQ(ExecOurs(statement), 0u) << statement;
        ASSERT_EQ(ExecSqlite(statement), SQLITE_OK) << statement;
    }
    std::vector<TextCase> const cases = {
        {"SELECT 1 UNION SELECT 'x'", "SELECT '1' UNION SELECT 'x'"},
        {"SELECT NULL UNION SELECT 'x'", nullptr},
        {"SELECT NULL UNION ALL SELECT 'x' UNION ALL SELECT NULL", nullptr},
        {"SELECT 'x' UNION ALL SELECT 123456789", "SELECT 'x' UNION ALL SELECT '123456789'"},
        {"SELECT 12 UNION ALL SELECT 'x' UNION ALL SELECT -7", "SELECT '12' UNION ALL SELECT 'x' UNION ALL SELECT '-7'"},
        {"SELECT a.k FROM a UNION SELECT a.s FROM a", "SELECT CAST(a.k AS TEXT) FROM a UNION SELECT a.s FROM a"},
        {"SELECT a.s FROM a UNION ALL SELECT a.id FROM a", "SELECT a.s FROM a UNION ALL SELECT CAST(a.id AS TEXT) FROM a"},
        {"SELECT a.id, a.s FROM a UNION SELECT a.s, a.v FROM a",
         "SELECT CAST(a.id AS TEXT), a.s FROM a UNION SELECT a.s, CAST(a.v AS TEXT) FROM a"},
        {"SELECT i FROM r UNION SELECT 'x'", "SELECT CAST(i AS TEXT) FROM r UNION SELECT 'x'"},
        {"SELECT 'x' UNION ALL SELECT i * 1000 FROM r",
         "SELECT 'x' UNION ALL SELECT CAST(i * 1000 AS TEXT) FROM r"},
        {"VALUES (1), ('x')", "VALUES ('1'), ('x')"},
        {"VALUES ('x'), (123456789)", "VALUES ('x'), ('123456789')"},
        {"VALUES (NULL), ('x'), (NULL)", nullptr},
        {"VALUES (1, 'a'), ('b', 2)", "VALUES ('1', 'a'), ('b', '2')"},
        {"VALUES (1), (2.5)", nullptr},
        {"VALUES (2.5), (1)", nullptr},
        {"VALUES ('ab'), ('abcdef')", nullptr},
        {"SELECT * FROM (VALUES (1), ('x')) AS v", "SELECT * FROM (VALUES ('1'), ('x')) AS v"},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// A NULL constant has no type: a UNION's operand column or a VALUES row
// that is NULL alone takes the type of the values beside it, after it as
// before it, one rule for both: a date after a NULL is a date (it was read
// as a number), a text beside NULLs keeps its length, a number its width;
// a column of NULLs and texts and numbers is a text as without the NULLs.
TEST_F(QuerySetOperation, ANullBesideValuesTakesTheirType) {
    for (char const* statement : {"CREATE TABLE dt (id INTEGER, d DATE, s VARCHAR(3), n INTEGER)",
                                  "INSERT INTO dt (id, d, s, n) VALUES (1, '2020-01-02', 'abc', 5), (2, NULL, NULL, NULL), "
                                  "(3, '1999-12-31', '', -7)"}) {
        ASSERT_EQ(ExecOurs(statement), 0u) << statement;
        ASSERT_EQ(ExecSqlite(statement), SQLITE_OK) << statement;
    }
    std::vector<TextCase> const cases = {
        {"SELECT NULL UNION ALL SELECT dt.d FROM dt", nullptr},
        {"SELECT NULL UNION SELECT dt.d FROM dt", nullptr},
        {"SELECT NULL UNION ALL SELECT NULL UNION ALL SELECT dt.d FROM dt", nullptr},
        {"SELECT dt.d FROM dt UNION ALL SELECT NULL", nullptr},
        {"SELECT NULL, dt.n FROM dt UNION ALL SELECT dt.d, NULL FROM dt", nullptr},
        {"VALUES (NULL) UNION ALL SELECT dt.d FROM dt", nullptr},
        {"VALUES (NULL), (NULL) UNION SELECT dt.d FROM dt", nullptr},
        {"SELECT NULL UNION ALL SELECT dt.s FROM dt UNION ALL SELECT 'abcdef'", nullptr},
        {"SELECT NULL UNION ALL SELECT dt.n FROM dt UNION ALL SELECT 2.5", nullptr},
        {"SELECT NULL UNION ALL SELECT 18446744073709551615", "SELECT NULL UNION ALL SELECT 1.8446744073709552e19"},
        {"SELECT NULL UNION ALL SELECT 'x' UNION ALL SELECT 7", "SELECT NULL UNION ALL SELECT 'x' UNION ALL SELECT '7'"},
        {"SELECT NULL UNION ALL SELECT 7 UNION ALL SELECT 'x'", "SELECT NULL UNION ALL SELECT '7' UNION ALL SELECT 'x'"},
        {"VALUES (NULL), (DATE '2020-01-02')", "VALUES (NULL), ('2020-01-02')"},
        {"VALUES (NULL, NULL), (DATE '2020-01-02', 'ab'), (NULL, 'abcdef')",
         "VALUES (NULL, NULL), ('2020-01-02', 'ab'), (NULL, 'abcdef')"},
        {"VALUES (NULL), (NULL), (2.5), (1)", nullptr},
        {"VALUES (NULL), (7), ('x')", "VALUES (NULL), ('7'), ('x')"},
        {"VALUES ('ab'), (NULL), ('abcdef')", nullptr},
        {"SELECT * FROM (VALUES (NULL), (DATE '2020-01-02')) AS v UNION SELECT NULL",
         "SELECT * FROM (VALUES (NULL), ('2020-01-02')) AS v UNION SELECT NULL"},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// Numbers beside dates in a UNION or the rows of a VALUES: the column is a
// text, each value its own text, as where texts meet either (a date was
// read as a number: 2020, or its stored form).
TEST_F(QuerySetOperation, NumbersBesideDatesKeepEveryValue) {
    for (char const* statement : {"CREATE TABLE dn (id INTEGER, d DATE, n INTEGER, x DOUBLE)",
                                  "INSERT INTO dn (id, d, n, x) VALUES (1, '2020-01-02', 5, 2.5), (2, NULL, NULL, NULL)"}) {
        ASSERT_EQ(ExecOurs(statement), 0u) << statement;
        ASSERT_EQ(ExecSqlite(statement), SQLITE_OK) << statement;
    }
    std::vector<TextCase> const cases = {
        {"SELECT 1 UNION ALL SELECT dn.d FROM dn", "SELECT '1' UNION ALL SELECT dn.d FROM dn"},
        {"SELECT dn.d FROM dn UNION SELECT dn.n FROM dn", "SELECT dn.d FROM dn UNION SELECT CAST(dn.n AS TEXT) FROM dn"},
        {"SELECT NULL UNION ALL SELECT dn.d FROM dn UNION ALL SELECT 7", "SELECT NULL UNION ALL SELECT dn.d FROM dn UNION ALL SELECT '7'"},
        {"VALUES (1), (DATE '2020-01-02')", "VALUES ('1'), ('2020-01-02')"},
        {"VALUES (DATE '2020-01-02'), (NULL), (-3)", "VALUES ('2020-01-02'), (NULL), ('-3')"},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// A NULL reached through a derived table, a view or a named query is no
// number either: the column such a source, a VALUES or a UNION of NULLs
// alone gives takes the type of the values beside it, through any depth of
// sources, by name or by a star, beside a join; a money column beside it
// was cut to integers, a date column turned into texts.
TEST_F(QuerySetOperation, ANullThroughADerivedTableOrAViewTakesTheirType) {
    for (char const* statement : {"CREATE TABLE dt (id INTEGER, d DATE, s VARCHAR(3), m MONEY)",
                                  "INSERT INTO dt (id, d, s, m) VALUES (1, '2020-01-02', 'abc', 2.5), (2, NULL, NULL, NULL), "
                                  "(3, '1999-12-31', '', -7.25)",
                                  "CREATE VIEW vn AS SELECT dt.id, NULL AS x FROM dt"}) {
        ASSERT_EQ(ExecOurs(statement), 0u) << statement;
        ASSERT_EQ(ExecSqlite(statement), SQLITE_OK) << statement;
    }
    std::vector<TextCase> const cases = {
        {"SELECT d.x FROM (SELECT NULL AS x) d UNION ALL SELECT dt.m FROM dt", nullptr},
        {"SELECT dt.m FROM dt UNION SELECT d.x FROM (SELECT NULL AS x) d", nullptr},
        {"SELECT * FROM (SELECT NULL AS x) d UNION ALL SELECT dt.m FROM dt", nullptr},
        {"SELECT d.x, d.id FROM (SELECT NULL AS x, dt.id FROM dt) d UNION ALL SELECT dt.m, dt.id FROM dt", nullptr},
        {"SELECT e.x FROM (SELECT d.x FROM (SELECT NULL AS x) d) e UNION ALL SELECT dt.m FROM dt", nullptr},
        {"SELECT u.x FROM (SELECT NULL AS x UNION SELECT NULL) u UNION ALL SELECT dt.m FROM dt", nullptr},
        {"SELECT v.* FROM (VALUES (NULL), (NULL)) AS v UNION ALL SELECT dt.m FROM dt", nullptr},
        {"WITH w AS (SELECT NULL AS x) SELECT w.x FROM w UNION ALL SELECT dt.m FROM dt", nullptr},
        {"SELECT vn.x FROM vn UNION ALL SELECT dt.m FROM dt", nullptr},
        {"SELECT * FROM vn UNION ALL SELECT dt.id, dt.m FROM dt", nullptr},
        {"SELECT vn.x FROM vn JOIN dt ON dt.id = vn.id UNION ALL SELECT dt.m FROM dt", nullptr},
        {"SELECT dt.id, vn.x FROM dt LEFT JOIN vn ON vn.id = dt.id UNION ALL SELECT 9, dt.m FROM dt", nullptr},
        {"SELECT w.x FROM (SELECT vn.x FROM vn) w UNION ALL SELECT dt.m FROM dt", nullptr},
        {"SELECT d.x FROM (SELECT NULL AS x) d UNION SELECT 'abc'", nullptr},
        {"SELECT d.x FROM (SELECT NULL AS x) d UNION ALL SELECT dt.d FROM dt", nullptr},
        {"SELECT vn.x FROM vn UNION SELECT dt.s FROM dt UNION ALL SELECT 'abcdef'", nullptr},
        {"VALUES (DATE '2020-01-02') UNION ALL SELECT vn.x FROM vn",
         "VALUES ('2020-01-02') UNION ALL SELECT vn.x FROM vn"},
        {"SELECT d.x FROM (SELECT NULL AS x) d UNION ALL SELECT 'x' UNION ALL SELECT 7",
         "SELECT NULL UNION ALL SELECT 'x' UNION ALL SELECT '7'"},
        {"SELECT d.x FROM (SELECT NULL AS x) d UNION SELECT dt.d FROM dt ORDER BY 1", nullptr, Compare::kOrdered},
    };
    ExpectTextsAnswerAsSqlite(cases);
    // The column has the type the bare NULL's column has: a date stays a
    // date, a text keeps its width.
    ExpectTypesOfTheBareNull({
        {"SELECT d.x FROM (SELECT NULL AS x) d UNION ALL SELECT dt.d FROM dt", "SELECT NULL UNION ALL SELECT dt.d FROM dt"},
        {"SELECT dt.s FROM dt UNION ALL SELECT vn.x FROM vn", "SELECT dt.s FROM dt UNION ALL SELECT NULL"},
        {"SELECT u.x FROM (SELECT NULL AS x UNION SELECT NULL) u UNION ALL SELECT dt.d FROM dt",
         "SELECT NULL UNION ALL SELECT dt.d FROM dt"},
        {"WITH w AS (SELECT NULL AS x) SELECT w.x FROM w UNION SELECT dt.s FROM dt", "SELECT NULL UNION SELECT dt.s FROM dt"},
        {"SELECT * FROM (SELECT NULL AS x, NULL AS y) d UNION ALL SELECT dt.d, dt.s FROM dt",
         "SELECT NULL, NULL UNION ALL SELECT dt.d, dt.s FROM dt"},
    });
}

// A column that a view, a derived table or a named query fills with NULL
// alone has no type of its own, as the bare NULL has: a choice over it
// (COALESCE, IFNULL, NULLIF, CASE of both forms, MIN and MAX of it) takes
// the type of the values beside it, where the column counted as an integer
// and a text, a date or a real beside it was refused 0x9050B. Operators,
// functions and aggregates over it give NULL, as over a NULL of any type.
// A scalar subquery of such a column (or of the NULL constant) in a VALUES
// column takes the type of the values beside it, as a bare NULL does.
TEST_F(QuerySetOperation, ANullColumnOfADerivedTableOrAViewIsChosenAsABareNull) {
    for (char const* statement : {"CREATE TABLE nt (id INTEGER, s VARCHAR(3), d DATE, r DOUBLE, m MONEY)",
                                  "INSERT INTO nt (id, s, d, r, m) VALUES (1, 'abc', '2020-01-02', 1.5, 2.5), "
                                  "(2, NULL, NULL, NULL, NULL), (3, '', '1999-12-31', -2.0, -7.25)",
                                  "CREATE VIEW vz AS SELECT nt.id, NULL AS z, nt.s FROM nt"}) {
        ASSERT_EQ(ExecOurs(statement), 0u) << statement;
        ASSERT_EQ(ExecSqlite(statement), SQLITE_OK) << statement;
    }
    std::vector<TextCase> const cases = {
        // Each choice, the NULL column first and last, beside a text, a
        // date, a real and money.
        {"SELECT COALESCE(vz.z, vz.s), COALESCE(vz.s, vz.z), COALESCE(vz.z, vz.z, vz.s) FROM vz", nullptr},
        {"SELECT COALESCE(vz.z, nt.d), COALESCE(vz.z, nt.r), COALESCE(vz.z, nt.m) FROM vz JOIN nt ON nt.id = vz.id",
         nullptr},
        {"SELECT IFNULL(vz.z, vz.s), NULLIF(vz.s, vz.z), NULLIF(vz.z, vz.s) FROM vz", nullptr},
        {"SELECT CASE WHEN vz.id > 1 THEN vz.s ELSE vz.z END, CASE WHEN vz.id > 1 THEN vz.z ELSE vz.s END FROM vz",
         nullptr},
        {"SELECT CASE WHEN vz.id = 1 THEN vz.z WHEN vz.id = 2 THEN nt.d END FROM vz JOIN nt ON nt.id = vz.id", nullptr},
        {"SELECT CASE vz.s WHEN vz.z THEN 'x' ELSE vz.s END, CASE vz.z WHEN 'abc' THEN 'x' ELSE vz.s END FROM vz",
         nullptr},
        {"SELECT CASE vz.z WHEN 1 THEN 'one' ELSE 'none' END, CASE vz.id WHEN vz.z THEN 1.5 ELSE 2 END FROM vz",
         nullptr},
        // A choice among such columns alone is of no type in its turn.
        {"SELECT COALESCE(COALESCE(vz.z, vz.z), vz.s), COALESCE(NULLIF(vz.z, vz.id), 'none') FROM vz", nullptr},
        {"SELECT COALESCE(CASE WHEN vz.id > 1 THEN vz.z END, vz.s), IFNULL(IFNULL(vz.z, vz.z), vz.s) FROM vz", nullptr},
        // Through a derived table, a named query, nested derived tables, a
        // derived UNION of NULLs and a derived VALUES of NULLs.
        {"SELECT COALESCE(d.z, nt.d) FROM (SELECT NULL AS z, nt.id FROM nt) d JOIN nt ON nt.id = d.id", nullptr},
        {"WITH w AS (SELECT NULL AS z, nt.id FROM nt) SELECT w.id, COALESCE(w.z, 'none') FROM w", nullptr},
        {"SELECT COALESCE(e.z, 'none') FROM (SELECT d.z FROM (SELECT NULL AS z FROM nt) d) e", nullptr},
        {"SELECT COALESCE(e.z, e.s) FROM (SELECT vz.z, vz.s FROM vz) e", nullptr},
        {"SELECT COALESCE(e.z, e.s) FROM (SELECT * FROM vz) e", nullptr},
        {"WITH w AS (SELECT * FROM (SELECT NULL AS z) d) SELECT COALESCE(w.z, nt.d) FROM w CROSS JOIN nt", nullptr},
        {"SELECT e.z FROM (SELECT * FROM (SELECT NULL AS z) d) e UNION ALL SELECT nt.d FROM nt", nullptr},
        {"SELECT COALESCE(u.z, 'none') FROM (SELECT NULL AS z UNION SELECT NULL) u", nullptr},
        {"WITH w (c) AS (VALUES (NULL), (NULL)) SELECT COALESCE(w.c, 'none') FROM w", nullptr},
        // Beside joins: the column on either side of an outer join.
        {"SELECT nt.id, COALESCE(vz.z, nt.s, 'none') FROM nt LEFT JOIN vz ON vz.id = nt.id + 1", nullptr},
        {"SELECT nt.id, CASE WHEN vz.id IS NULL THEN nt.d ELSE vz.z END FROM vz RIGHT JOIN nt ON nt.id = vz.id + 1",
         nullptr},
        // Aggregates of it, in the select list and in HAVING.
        {"SELECT COALESCE(MAX(vz.z), 'none'), COALESCE(MIN(vz.z), nt.d) FROM vz JOIN nt ON nt.id = vz.id GROUP BY nt.d",
         nullptr},
        {"SELECT vz.s FROM vz GROUP BY vz.s HAVING COALESCE(MAX(vz.z), vz.s) = 'abc'", nullptr},
        {"SELECT COUNT(vz.z), SUM(vz.z), AVG(vz.z), MAX(vz.z), COUNT(DISTINCT vz.z) FROM vz", nullptr},
        {"SELECT COALESCE(g.z, 'none') FROM (SELECT MAX(vz.z) AS z FROM vz) g", nullptr},
        // Operators, comparisons and functions over it give NULL: a
        // comparison is unknown, under NOT too.
        {"SELECT vz.z + 1, vz.z * vz.id, - vz.z, vz.z || 'x', UPPER(vz.z), LENGTH(vz.z), ABS(vz.z) FROM vz", nullptr},
        {"SELECT vz.z = vz.id, vz.z <> vz.s, vz.z < nt.d, vz.z > nt.r FROM vz JOIN nt ON nt.id = vz.id", nullptr},
        {"SELECT vz.id FROM vz WHERE NOT (vz.z = 1) OR NOT (vz.s = vz.z) OR NOT (vz.z IN ('a', 'b'))", nullptr},
        {"SELECT vz.id FROM vz WHERE COALESCE(vz.z, vz.s) = 'abc' OR CASE WHEN vz.id = 2 THEN vz.z END = 'x'", nullptr},
        // The choice as a sort key, a group key and a UNION's operand.
        {"SELECT vz.id, COALESCE(vz.z, vz.s) AS c FROM vz ORDER BY c, 1", nullptr, Compare::kOrdered},
        {"SELECT COALESCE(vz.z, vz.s) AS c, COUNT(*) FROM vz GROUP BY c", nullptr},
        {"SELECT COALESCE(vz.z, nt.d) FROM vz JOIN nt ON nt.id = vz.id UNION SELECT nt.d FROM nt", nullptr},
        // A scalar subquery of NULL in VALUES, and as a choice's argument.
        {"VALUES (DATE '2020-01-02'), ((SELECT NULL))", "VALUES ('2020-01-02'), ((SELECT NULL))"},
        {"VALUES ((SELECT vz.z FROM vz WHERE vz.id = 1)), (2.5), (CAST(7.25 AS MONEY))",
         "VALUES ((SELECT vz.z FROM vz WHERE vz.id = 1)), (2.5), (7.25)"},
        {"VALUES ((SELECT NULL), 1), ('abc', 2)", nullptr},
        {"SELECT nt.id, COALESCE((SELECT vz.z FROM vz WHERE vz.id = nt.id), nt.d) FROM nt", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
    // The VALUES column takes the type a bare NULL's column takes.
    ExpectTypesOfTheBareNull({
        {"VALUES (DATE '2020-01-02'), ((SELECT NULL))", "VALUES (DATE '2020-01-02'), (NULL)"},
        {"VALUES ((SELECT vz.z FROM vz WHERE vz.id = 2)), ('abc')", "VALUES (NULL), ('abc')"},
        {"VALUES ((SELECT d.z FROM (SELECT NULL AS z) d)), (1.5)", "VALUES (NULL), (1.5)"},
    });
}

// Money is a number beside other values: a real beside integers or reals,
// a text beside texts, each value its own text, where the column kept the
// type that stood first and read a text as 0 or cut money to an integer.
TEST_F(QuerySetOperation, MoneyBesideOtherValuesKeepsEveryValue) {
    for (char const* statement : {"CREATE TABLE mt (id INTEGER, m MONEY, s VARCHAR(3))",
                                  "INSERT INTO mt (id, m, s) VALUES (1, 2.5, 'abc'), (2, NULL, NULL), (3, -7.25, '')"}) {
        ASSERT_EQ(ExecOurs(statement), 0u) << statement;
        ASSERT_EQ(ExecSqlite(statement), SQLITE_OK) << statement;
    }
    std::vector<TextCase> const cases = {
        {"SELECT 1 UNION ALL SELECT mt.m FROM mt", nullptr},
        {"SELECT mt.id FROM mt UNION SELECT mt.m FROM mt", nullptr},
        {"SELECT mt.m FROM mt UNION ALL SELECT mt.id FROM mt", nullptr},
        {"SELECT mt.m FROM mt UNION ALL SELECT 0.125", nullptr},
        {"SELECT mt.m FROM mt UNION ALL SELECT 'abc'", "SELECT CAST(mt.m AS TEXT) FROM mt UNION ALL SELECT 'abc'"},
        {"SELECT mt.s FROM mt UNION SELECT mt.m FROM mt", "SELECT mt.s FROM mt UNION SELECT CAST(mt.m AS TEXT) FROM mt"},
        {"SELECT mt.m FROM mt UNION ALL SELECT mt.m FROM mt", nullptr},
        {"VALUES (1), (CAST(2.5 AS MONEY))", "VALUES (1), (2.5)"},
        {"VALUES (CAST(2.5 AS MONEY)), ('abc')", "VALUES ('2.5'), ('abc')"},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// A long chain of branches of values (SELECT of constants alone, with
// branches over a table among them), seeded: each column's values of one
// kind for a stretch of branches (integers, reals, texts of widths from 0
// to past 64 characters, NULLs), its kind decided across the whole chain
// (a text from the first text on, a real beside integers), stretches past
// the 64 rows a branch's copy holds; UNION without ALL at a place in the
// chain, ORDER BY and LIMIT over the whole. SQLite (500 terms at most)
// keeps each value's type, so its side writes a number in a text column as
// its text. The same chain with each branch in parentheses under its own
// LIMIT runs each branch on its own: it must answer the same rows, in the
// same order, its columns numbers of the same kind, or texts, where they are
// (a branch's copy under its LIMIT holds a text of 65 or more as a text
// without a limit).
TEST_F(QuerySetOperation, LongChainsOfValuesAnswerAsSqlite) {
    enum Kind { kInt, kReal, kText, kNull };
    struct Value {
        Kind kind;
        std::string ours, sqlite;
    };
    unsigned const first = DifferentialFirstSeed();
    for (unsigned seed = first; seed < first + static_cast<unsigned>(DifferentialSeeds(24)) && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededPicks pick(seed);
        int const branches = 2 + pick.Pick(pick.Chance(30) ? 40 : 400);
        int const width = 1 + pick.Pick(3);
        // For each column the kinds it may take, and whether reals stand in
        // it beside texts (then each an exact decimal, whose text both write alike).
        std::vector<std::vector<Kind>> kinds(width);
        for (auto& k : kinds) {
            k = {kNull};
            if (pick.Chance(70)) k.push_back(kInt);
            if (pick.Chance(40)) k.push_back(kReal);
            if (pick.Chance(45) || k.size() == 1) k.push_back(kText);
        }
        auto text = [&](int length) {
            std::string t;
            for (int i = 0; i < length; ++i) t += static_cast<char>('a' + pick.Pick(26));
            return t;
        };
        auto value = [&](Kind kind) -> Value {
            switch (kind) {
                case kInt: {
                    long long const v = pick.Chance(10) ? 5'000'000'000LL * (pick.Chance(50) ? 1 : -1)
                                                        : pick.Pick(200) - 100;
                    return {kInt, std::to_string(v), std::to_string(v)};
                }
                case kReal: {
                    static char const* const reals[] = {"2.5", "-0.125", "3.75", "100.5", "-7.5", "0.5"};
                    std::string const r = reals[pick.Pick(6)];
                    return {kReal, r, r};
                }
                case kText: {
                    static int const lengths[] = {0, 1, 2, 5, 20, 63, 64, 65, 200};
                    std::string const t = "'" + text(lengths[pick.Pick(9)]) + "'";
                    return {kText, t, t};
                }
                default: return {kNull, "NULL", "NULL"};
            }
        };
        // The branches' values, a kind kept for a stretch of branches.
        std::vector<std::vector<Value>> rows(branches, std::vector<Value>(width));
        for (int c = 0; c < width; ++c)
            for (int b = 0; b < branches;) {
                Kind const kind = kinds[c][pick.Pick(static_cast<int>(kinds[c].size()))];
                int const stretch = 1 + pick.Pick(pick.Chance(20) ? 90 : 12);
                for (int i = 0; i < stretch && b < branches; ++i, ++b)
                    rows[b][c] = value(pick.Chance(10) ? kNull : kind);
            }
        std::vector<bool> textColumn(width, false), numbers(width, true);
        for (auto const& row : rows)
            for (int c = 0; c < width; ++c) {
                textColumn[c] = textColumn[c] || row[c].kind == kText;
                numbers[c] = numbers[c] && row[c].kind != kText;
            }
        // A branch over the table now and then, of a column of the kind
        // its column takes: a text, else an integer, else NULL.
        auto overTable = [&](int c) -> std::string {
            if (textColumn[c]) return "a.s";
            return std::find(kinds[c].begin(), kinds[c].end(), kInt) != kinds[c].end() ? "a.k" : "NULL";
        };
        int const distinctUpTo = pick.Chance(40) ? pick.Pick(branches) : 0;  // UNION without ALL up to here
        std::string ours, sqlite, alone;
        for (int b = 0; b < branches; ++b) {
            bool const table = pick.Chance(4);
            std::string o = "SELECT ", q = "SELECT ";
            for (int c = 0; c < width; ++c) {
                std::string const sep = c ? ", " : "";
                std::string const alias = b == 0 ? " AS c" + std::to_string(c + 1) : "";
                if (table) {
                    o += sep + overTable(c) + alias;
                    q += sep + overTable(c) + alias;
                    continue;
                }
                Value const& v = rows[b][c];
                o += sep + v.ours + alias;
                bool const asText = textColumn[c] && (v.kind == kInt || v.kind == kReal);
                q += sep + (asText ? "'" + v.sqlite + "'" : v.sqlite) + alias;
            }
            if (table) {
                o += " FROM a WHERE a.id < 3";
                q += " FROM a WHERE a.id < 3";
            }
            std::string const op = b == 0 ? "" : (b <= distinctUpTo ? " UNION " : " UNION ALL ");
            ours += op + o;
            sqlite += op + q;
            alone += op + "(" + o + " LIMIT 1000)";
        }
        // Ordered where every column holds numbers alone (texts order by
        // the collation, SQLite's by their bytes).
        Compare mode = Compare::kMultiset;
        if (std::all_of(numbers.begin(), numbers.end(), [](bool n) { return n; }) && pick.Chance(60)) {
            std::string order = " ORDER BY ";
            for (int c = 0; c < width; ++c)
                order += (c ? ", " : "") + std::to_string(c + 1) + (pick.Chance(30) ? " DESC" : "");
            if (pick.Chance(60)) order += " LIMIT " + std::to_string(1 + pick.Pick(branches)) +
                                          (pick.Chance(50) ? " OFFSET " + std::to_string(pick.Pick(10)) : "");
            ours += order;
            sqlite += order;
            alone += order;
            mode = Compare::kOrdered;
        }
        SCOPED_TRACE(ours.substr(0, 400));
        EXPECT_EQ(DiffersAsText(ours, sqlite.c_str(), mode), "");
        auto typeKinds = [](std::vector<std::uint32_t> const& types) {
            std::string kinds;
            for (std::uint32_t t : types)
                kinds += IsIntegerFieldType(t)                                            ? 'i'
                         : t == kTypeDouble                                               ? 'r'
                         : t == kTypeString || t == kTypeVarChar || t == kTypeText        ? 't'
                                                                                          : static_cast<char>('A' + t);
            return kinds;
        };
        Rows const whole = RunOursListing(ours);
        std::string const types = typeKinds(columnTypes);
        std::vector<std::string> const names = columns;
        Rows const each = RunOursListing(alone);
        EXPECT_EQ(DiffRows(whole, each, mode == Compare::kOrdered ? Compare::kExact : Compare::kMultiset), "");
        EXPECT_EQ(types, typeKinds(columnTypes));
        EXPECT_EQ(names, columns);
    }
}

TEST_F(QuerySetOperation, RefusedFormsGiveTheirCodes) {
    struct {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"SELECT a.k, a.v FROM a UNION SELECT b.w FROM b", 0x21503},
        {"SELECT a.k FROM a EXCEPT SELECT b.w, b.id FROM b", 0x21503},
        {"VALUES (1, 2), (3)", 0x21503},
        {"TABLE nosuch", 0x70503},
    };
    for (auto const& c : cases) EXPECT_EQ(TextFails(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace orx::zsql::test




namespace orx::zsql::test {
namespace {

TEST_F(QuerySetOperation, ChainsOfValuesOfMixedKindsAnswerAsSqlite) {
    ASSERT_EQ(ExecOurs("CREATE VIEW vu AS SELECT 1 AS x, 'a' AS y UNION ALL SELECT 2, 'b' UNION SELECT 2, 'b' UNION ALL SELECT 3, NULL"), 0u);
    ASSERT_EQ(ExecSqlite("CREATE VIEW vu AS SELECT 1 AS x, 'a' AS y UNION ALL SELECT 2, 'b' UNION SELECT 2, 'b' UNION ALL SELECT 3, NULL"), SQLITE_OK);
    ASSERT_EQ(ExecOurs("CREATE TABLE tu (x INTEGER, y VARCHAR(20))"), 0u);
    ASSERT_EQ(ExecSqlite("CREATE TABLE tu (x INTEGER, y VARCHAR(20))"), SQLITE_OK);
    ASSERT_EQ(ExecOurs("INSERT INTO tu SELECT 1, 'p' UNION ALL SELECT 2, 'q' UNION ALL SELECT NULL, NULL UNION SELECT 2, 'q' UNION ALL SELECT 4, 'r' UNION ALL SELECT 4, 'r'"), 0u);
    ASSERT_EQ(ExecSqlite("INSERT INTO tu SELECT 1, 'p' UNION ALL SELECT 2, 'q' UNION ALL SELECT NULL, NULL UNION SELECT 2, 'q' UNION ALL SELECT 4, 'r' UNION ALL SELECT 4, 'r'"), SQLITE_OK);
    std::vector<TextCase> const cases = {
        {"SELECT 1 AS x UNION ALL SELECT 2.5 UNION ALL SELECT 3", nullptr},
        {"SELECT 1 AS x UNION ALL SELECT 2 UNION ALL SELECT 2.5", nullptr},
        {"SELECT NULL AS x UNION ALL SELECT 1 UNION ALL SELECT 2", nullptr},
        {"SELECT NULL AS x UNION ALL SELECT NULL UNION ALL SELECT 'z'", nullptr},
        {"SELECT 1 AS x, 'a' AS y UNION ALL SELECT 2, 'b' UNION SELECT 2, 'b' UNION ALL SELECT 2, 'b' UNION ALL SELECT 3, NULL", nullptr},
        {"SELECT 1 AS x UNION SELECT 1 UNION ALL SELECT 1 UNION ALL SELECT 2", nullptr},
        {"SELECT 5 AS x UNION ALL SELECT 5 UNION SELECT 5 UNION ALL SELECT 5", nullptr},
        {"SELECT x FROM (SELECT 1 AS x UNION ALL SELECT 2 UNION ALL SELECT 3) AS q WHERE x > 1", nullptr},
        {"SELECT COUNT(*), SUM(x) FROM (SELECT 1 AS x UNION ALL SELECT 2 UNION SELECT 2 UNION ALL SELECT 2) AS q", nullptr},
        {"SELECT a.id FROM a WHERE a.id IN (SELECT 1 UNION ALL SELECT 3 UNION ALL SELECT NULL)", nullptr},
        {"SELECT x, y FROM vu", nullptr},
        {"SELECT x, y FROM tu", nullptr},
        {"SELECT -1 AS x UNION ALL SELECT 5000000000 UNION ALL SELECT -7", nullptr},
        {"SELECT 1 AS x UNION ALL SELECT a.k FROM a WHERE a.id < 3 UNION ALL SELECT 2 UNION ALL SELECT 3", nullptr},
        {"SELECT 1 AS x ORDER BY 1", nullptr},
        {"SELECT 3 AS x UNION ALL SELECT 1 UNION ALL SELECT 2 ORDER BY 1 DESC LIMIT 2", nullptr},
        {"SELECT 'b' AS x UNION ALL SELECT 'a' UNION SELECT 'a'", nullptr},
        {"SELECT 1 AS x, 2 AS y UNION ALL SELECT 3, 4 UNION ALL SELECT 5, 6 EXCEPT SELECT 3, 4", nullptr},
        {"SELECT 1 AS x UNION ALL SELECT 2 INTERSECT SELECT 3", "SELECT 1 AS x UNION ALL SELECT * FROM (SELECT 2 INTERSECT SELECT 3)"},
        {"SELECT 1 AS x UNION ALL SELECT 2 INTERSECT SELECT 2 UNION ALL SELECT 3", "SELECT 1 AS x UNION ALL SELECT * FROM (SELECT 2 INTERSECT SELECT 2) UNION ALL SELECT 3"},
        {"SELECT 1 AS x UNION ALL SELECT 2 UNION ALL SELECT 3 EXCEPT SELECT 3 UNION ALL SELECT 3", nullptr},
        {"SELECT 1 AS x UNION ALL SELECT 2 UNION ALL SELECT 4 INTERSECT SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 5", "SELECT 1 AS x UNION ALL SELECT 2 UNION ALL SELECT * FROM (SELECT 4 INTERSECT SELECT 4) UNION ALL SELECT 5 UNION ALL SELECT 5"},
        {"SELECT 1 AS x UNION ALL SELECT 2 UNION ALL SELECT 2 INTERSECT SELECT 3 UNION ALL SELECT 2", "SELECT 1 AS x UNION ALL SELECT 2 UNION ALL SELECT * FROM (SELECT 2 INTERSECT SELECT 3) UNION ALL SELECT 2"},
        {"SELECT DATE '2020-01-02' AS d UNION ALL SELECT DATE '2019-05-06' UNION ALL SELECT NULL", "SELECT '2020-01-02' AS d UNION ALL SELECT '2019-05-06' UNION ALL SELECT NULL"},
        {"SELECT 'x' AS v UNION ALL SELECT 'y' UNION ALL SELECT 3", "SELECT 'x' AS v UNION ALL SELECT 'y' UNION ALL SELECT '3'"},
        {"SELECT 2.5 AS v UNION ALL SELECT 1 UNION SELECT 1.0 UNION ALL SELECT 1", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

}  // namespace
}  // namespace orx::zsql::test
