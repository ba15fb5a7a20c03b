// SELECT over one table, a derived table or a view, against SQLite on a
// small table with duplicates, NULLs and a deleted record: the select list,
// WHERE, GROUP BY and HAVING, DISTINCT, ORDER BY, LIMIT and OFFSET, each
// case prepared once and run twice; then the errors, which are our own.
#include <gtest/gtest.h>

#include "database/i_database.h"
#include "kernel/errors/exceptions.h"
#include "fields/i_field_ex.h"
#include "sql/i_cursor.h"
#include "sql/sql_differential.h"
#include "sql/sql_environment.h"
#include "sql/sql_parser.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

// t(id, a, b VARCHAR(10), c DOUBLE): duplicates in a, NULLs in a, b and c,
// record 3 deleted so that record ids have a gap.
TableSpec SmallTable() {
    TableSpec t;
    t.name = "t";
    t.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"a", kTypeLong, 0, false, "INTEGER"},
                 {"b", kTypeVarChar, 10, true, "TEXT"},
                 {"c", kTypeDouble, 0, false, "REAL"}};
    auto row = [](long long id, Cell a, Cell b, Cell c) { return Row{Cell::Int(id), a, b, c}; };
    t.rows = {
        row(1, Cell::Int(1), Cell::Text("k"), Cell::Real(0.5)),
        row(2, Cell::Int(2), Cell::Text("b"), Cell::Real(-1.25)),
        row(3, Cell::Int(9), Cell::Text("gone"), Cell::Real(9)),
        row(4, Cell::Int(2), Cell::Null(), Cell::Real(2)),
        row(5, Cell::Null(), Cell::Text("a"), Cell::Null()),
        row(6, Cell::Int(3), Cell::Text("k"), Cell::Real(0.5)),
        row(7, Cell::Int(1), Cell::Text("z"), Cell::Real(7.75)),
        row(8, Cell::Null(), Cell::Null(), Cell::Real(-3)),
        row(9, Cell::Int(3), Cell::Text("m"), Cell::Null()),
    };
    return t;
}

class QuerySelect : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        Load(SmallTable());
        smart_ptr<I_TableEx> t = db->get_BaseDatabase()->get_Table(String("t"));
        t->DeleteRecord(3);
        sqlite3_exec(peer, "DELETE FROM t WHERE id = 3", nullptr, nullptr, nullptr);
    }
};

struct Case {
    QuerySpec query;
    Compare mode;
    std::vector<Binding> bindings = {};
};

std::vector<SelectItem> Items(std::initializer_list<SelectItem> items) { return items; }

TEST_F(QuerySelect, AnswersAsSqlite) {
    Case const cases[] = {
        {{.items = Items({{"a"}, {"b"}}), .table = "t", .where = "a > 1"}, Compare::kMultiset},
        {{.items = Items({{"*"}}), .table = "t"}, Compare::kMultiset},
        {{.items = Items({{"t.*"}}), .table = "t", .where = "c IS NULL"}, Compare::kMultiset},
        {{.items = Items({{"x.*"}}), .table = "t", .tableAlias = "x", .where = "x.b = 'k'"}, Compare::kMultiset},
        {{.items = Items({{"a + 1"}, {"b", "x"}}), .table = "t", .orderBy = {{2u}, {1u}, {"id"}}},
         Compare::kOrdered},
        {{.items = Items({{"id"}, {"c"}}), .table = "t", .orderBy = {{"c", true}, {"id"}}}, Compare::kOrdered},
        {{.items = Items({{"b"}}), .table = "t", .orderBy = {{"c"}, {"id", true}}}, Compare::kOrdered},
        {{.items = Items({{"a * 2", "d"}}), .table = "t", .orderBy = {{"d", true}, {"id"}}}, Compare::kOrdered},
        {{.items = Items({{"id"}}), .table = "t", .tableAlias = "q", .orderBy = {{"q.a"}, {"q.id"}}},
         Compare::kOrdered},
        {{.distinct = true, .items = Items({{"a"}}), .table = "t"}, Compare::kMultiset},
        {{.distinct = true, .items = Items({{"a"}, {"b"}}), .table = "t", .orderBy = {{"a", true}, {"b"}}},
         Compare::kOrdered},
        {{.distinct = true, .items = Items({{"c"}}), .table = "t", .where = "c < 1"}, Compare::kMultiset},
        {{.items = Items({{"id"}}), .table = "t", .orderBy = {{"id"}}, .limit = 0}, Compare::kOrdered},
        {{.items = Items({{"id"}}), .table = "t", .orderBy = {{"id"}}, .limit = 3, .offset = 2}, Compare::kOrdered},
        {{.items = Items({{"id"}}), .table = "t", .orderBy = {{"id"}}, .limit = 100, .offset = 8}, Compare::kOrdered},
        {{.items = Items({{"id"}}), .table = "t", .orderBy = {{"id", true}}, .limit = 4294967295u, .offset = 6},
         Compare::kOrdered},
        {{.items = Items({{"id"}}), .table = "t", .orderBy = {{"c", true}, {"id"}}, .limit = 2}, Compare::kOrdered},
        {{.items = Items({{"id"}}), .table = "t", .limit = 3}, Compare::kCount},
        {{.items = Items({{"a"}}), .table = "t", .groupBy = {"a"}}, Compare::kMultiset},
        {{.items = Items({{"a + 1", "n"}, {"a"}}), .table = "t", .groupBy = {"a"}, .having = "a > 1"},
         Compare::kMultiset},
        {{.items = Items({{"b"}, {"a"}}), .table = "t", .groupBy = {"b", "a"}, .orderBy = {{"b"}, {"a"}}},
         Compare::kOrdered},
        {{.items = Items({{"a", "g"}}), .table = "t", .groupBy = {"g"}}, Compare::kMultiset},
        {{.items = Items({{"a"}}), .table = "t", .groupBy = {"1"}, .orderBy = {{1u, true}}}, Compare::kOrdered},
        {{.items = Items({{"NULL", "n"}, {"a"}}), .table = "t", .where = "a = 1"}, Compare::kMultiset},
        {{.items = Items({{"UPPER(b) || 'x'"}, {"a * c + 1"}}), .table = "t"}, Compare::kMultiset},
        {{.items = Items({{"a"}}), .table = "t", .where = "a > ? AND b <> ?"},
         Compare::kMultiset,
         {Cell::Int(1), Cell::Text("m")}},
        {{.items = Items({{"x.a"}, {"x.c"}}),
          .table = "x",
          .derived = true,
          .derivedItems = Items({{"a"}, {"c"}, {"id"}}),
          .derivedTable = "t",
          .derivedWhere = "c > 0",
          .where = "x.a IS NOT NULL",
          .orderBy = {{"x.c"}, {"id"}}},
         Compare::kOrdered},
        {{.items = Items({{"*"}}),
          .table = "x",
          .derived = true,
          .derivedItems = Items({{"a * 10", "ten"}, {"b"}}),
          .derivedTable = "t",
          .where = "ten > 10"},
         Compare::kMultiset},
        {{.items = Items({{"1 + 1"}, {"'a'", "x"}})}, Compare::kOrdered},
        {{.items = Items({{"1"}}), .limit = 0}, Compare::kOrdered},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.query.Text());
        EXPECT_EQ(Differs(c.query, c.mode, c.bindings), "");
    }
}

TEST_F(QuerySelect, ColumnsAreNamedByAliasFieldOrPosition) {
    struct {
        QuerySpec query;
        std::vector<std::string> names;
    } const cases[] = {
        {{.items = Items({{"a"}, {"a + 1"}, {"b", "x"}}), .table = "t"}, {"a", "No_name2", "x"}},
        {{.items = Items({{"1 + 1"}, {"'a'", "x"}})}, {"No_name1", "x"}},
        {{.items = Items({{"*"}, {"c", "z"}}), .table = "t"}, {"id", "a", "b", "c", "z"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.query.Text());
        RunOurs(c.query);
        EXPECT_EQ(columns, c.names);
    }
}

// Two result columns may share a name, given or taken from a field, as the
// standard and SQLite let them: both are shown, under that name.
TEST_F(QuerySelect, TwoColumnsOfOneNameAreBothShown) {
    std::vector<TextCase> const cases = {
        {"SELECT a AS c, b AS c FROM t", nullptr},
        {"SELECT a + 1 AS c, c AS c FROM t", nullptr},
        {"SELECT a AS x, b AS X, c AS x FROM t", nullptr},
        {"SELECT 1 AS c, 'two' AS c", nullptr},
        {"SELECT DISTINCT a AS c, a + 1 AS c FROM t", nullptr},
        {"SELECT a AS c, b AS c FROM t ORDER BY 2, 1", nullptr, Compare::kOrdered},
        {"SELECT a AS c, b AS c FROM t WHERE a > 1 ORDER BY 1, 2 LIMIT 2", nullptr, Compare::kOrdered},
        {"SELECT a AS n, COUNT(*) AS n FROM t GROUP BY a", nullptr},
        {"SELECT a AS c, id AS c FROM t UNION SELECT id, a FROM t", nullptr},
        {"SELECT d.x FROM (SELECT a AS x, b AS y FROM t) AS d WHERE d.x IS NOT NULL", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
    RunOursText("SELECT a AS c, b AS c, id FROM t");
    EXPECT_EQ(columns, (std::vector<std::string>{"c", "c", "id"}));
}

// NULLIF, COALESCE and CASE over an integer and a double read both as
// doubles (a NULL takes the other's type); NULLIF compares in that type.
// A text beside a number has no common type here (this system's rule, where
// SQLite mixes the types): the cases keep clear of it.
TEST_F(QuerySelect, ChoicesAmongNumbersTakeTheirCommonType) {
    std::vector<TextCase> const cases = {
        {"SELECT NULLIF(1, 2.5), NULLIF(2.5, 1), NULLIF(1, 1.0), NULLIF(1.0, 1)", nullptr},
        {"SELECT id, NULLIF(a, 2.0), NULLIF(c, 2), NULLIF(a, id - 1) FROM t", nullptr},
        {"SELECT id, NULLIF(a, c), NULLIF(c, a) FROM t WHERE a IS NOT NULL AND c IS NOT NULL", nullptr},
        {"SELECT id FROM t WHERE NULLIF(a, 2) IS NULL", nullptr},
        {"SELECT id, COALESCE(a, 2.5), COALESCE(c, a), COALESCE(c, a, 0), COALESCE(a, c, -1.5) FROM t", nullptr},
        {"SELECT COALESCE(a, 0.5) + 1, COALESCE(c, 7) * 2 FROM t", nullptr},
        {"SELECT id, CASE WHEN a > 1 THEN a ELSE c END, CASE WHEN a IS NULL THEN 0.5 ELSE a END FROM t", nullptr},
        {"SELECT id, CASE a WHEN 1 THEN 1.5 WHEN 2 THEN 2 ELSE NULL END FROM t", nullptr},
        {"SELECT SUM(COALESCE(c, a)), MAX(CASE WHEN a > 1 THEN c ELSE a END) FROM t", nullptr},
        {"SELECT id FROM t WHERE COALESCE(c, a) > 1 ORDER BY id", nullptr, Compare::kOrdered},
    };
    ExpectTextsAnswerAsSqlite(cases);
    EXPECT_EQ(TextFails("SELECT NULLIF(a, 'x') FROM t"), 0x9050Bu);
    EXPECT_EQ(TextFails("SELECT COALESCE(a, b) FROM t"), 0x9050Bu);
    EXPECT_EQ(TextFails("SELECT CASE WHEN a > 1 THEN a ELSE b END FROM t"), 0x9050Bu);
}

// NULL among the arguments of NULLIF, COALESCE and IN, and the forms that
// were refused around them, answer as standard SQL and SQLite do: a NULL
// second argument of NULLIF equals nothing (the first comes back), a NULL
// first argument of COALESCE takes the type of the others, a NULL in an IN
// list makes a miss unknown, NOT of a Boolean column is its negation, a
// parenthesised DEFAULT is its value. GREATEST of texts answers as SQLite's
// MAX of values: any NULL argument makes it NULL.
TEST_F(QuerySelect, NullArgumentsAnswerAsSqlite) {
    std::vector<TextCase> const cases = {
        {"SELECT id, NULLIF(a, NULL), NULLIF(b, NULL), NULLIF(c, NULL), NULLIF(NULL, a) FROM t", nullptr},
        {"SELECT id FROM t WHERE NULLIF(a, NULL) IS NULL", nullptr},
        {"SELECT NULLIF(3, NULL), NULLIF('x', NULL), NULLIF(NULL, NULL) IS NULL", nullptr},
        {"SELECT id, COALESCE(NULL, a), COALESCE(NULL, b, 'none'), COALESCE(NULL, NULL, c, 0) FROM t", nullptr},
        {"SELECT COALESCE(NULL, 1), COALESCE(NULL, 'x'), COALESCE(NULL, NULL, 2.5)", nullptr},
        {"SELECT id FROM t WHERE a IN (1, NULL)", nullptr},
        {"SELECT id FROM t WHERE a NOT IN (1, NULL)", nullptr},
        {"SELECT id FROM t WHERE NOT (a NOT IN (1, NULL))", nullptr},
        {"SELECT id FROM t WHERE b NOT IN ('k', NULL, 'z') OR a IS NULL", nullptr},
        {"SELECT id, a IN (2, NULL), a NOT IN (2, NULL) FROM t", nullptr},
        {"SELECT CURRENT_TIMESTAMP IS NOT NULL", nullptr},
        {"SELECT id, GREATEST(b, NULL), GREATEST(NULL, b), GREATEST(b, 'k'), GREATEST(b, '', 'c') FROM t",
         "SELECT id, MAX(b, NULL), MAX(NULL, b), MAX(b, 'k'), MAX(b, '', 'c') FROM t"},
        {"SELECT id FROM t WHERE GREATEST(b, 'k', NULL) IS NULL", "SELECT id FROM t WHERE MAX(b, 'k', NULL) IS NULL"},
        {"SELECT id FROM t WHERE GREATEST(b, 'c') = 'c'", "SELECT id FROM t WHERE MAX(b, 'c') = 'c'"},
        {"SELECT GREATEST(NULL, 'x') IS NULL, GREATEST('x', NULL, NULL) IS NULL, GREATEST(NULL) IS NULL",
         "SELECT MAX(NULL, 'x') IS NULL, MAX('x', NULL, NULL) IS NULL, 1"},
    };
    ExpectTextsAnswerAsSqlite(cases);
    // Run once: the clock moves between two runs.
    EXPECT_EQ(RunOursListing("SELECT CURRENT_TIMESTAMP").size(), 1u);
    EXPECT_EQ(RunOursListing("SELECT CURRENT_TIMESTAMP(3), id FROM t WHERE CURRENT_TIMESTAMP IS NOT NULL").size(), 8u);
    EXPECT_EQ(TextFails("SELECT CURRENT_TIMESTAMP(x)"), 0x71000u);
    char const* const table = "CREATE TABLE d (id INTEGER, n INTEGER DEFAULT (7), s VARCHAR(4) DEFAULT ('ab'), f BOOLEAN)";
    ASSERT_EQ(ExecOurs(table), 0u);
    ASSERT_EQ(ExecSqlite(table), SQLITE_OK);
    for (auto const& [ours, sqlite] : std::vector<std::pair<char const*, char const*>>{
             {"INSERT INTO d (id, f) VALUES (1, TRUE), (2, FALSE), (3, NULL)", nullptr},
             {"INSERT INTO d (id, n, f) VALUES (4, NULL, TRUE)", nullptr},
             {"UPDATE d SET f = NOT f", nullptr},
             {"UPDATE d SET f = NOT f WHERE id > 1", nullptr},
             {"UPDATE d SET f = NOT (f OR id > 2)", nullptr},
         }) {
        SCOPED_TRACE(ours);
        EXPECT_EQ(DiffersAsChange(ours, sqlite), "");
        EXPECT_EQ(DiffersAsText("SELECT * FROM d", nullptr, Compare::kMultiset), "");
    }
}

// CURRENT_TIMESTAMP is a date-time, with and without its precision, in
// the select list and in WHERE, where it answered its encoded number in an
// integer column (-1501494888), an empty text and a comparison with a date
// that held for no row. SQLite's is a text of the same form, ours keeps
// milliseconds: the cases read what does not hang on the instant.
TEST_F(QuerySelect, CurrentTimestampIsADateTime) {
    // SQLite takes no precision.
    std::vector<TextCase> const cases = {
        {"SELECT CURRENT_TIMESTAMP > '2020-01-01', CURRENT_TIMESTAMP(3) < '2200-01-01'",
         "SELECT CURRENT_TIMESTAMP > '2020-01-01', CURRENT_TIMESTAMP < '2200-01-01'"},
        {"SELECT CURRENT_TIMESTAMP(6) >= '2020-01-01 00:00:00', CURRENT_TIMESTAMP <> '1999-12-31'",
         "SELECT CURRENT_TIMESTAMP >= '2020-01-01 00:00:00', CURRENT_TIMESTAMP <> '1999-12-31'"},
        {"SELECT SUBSTR(CURRENT_TIMESTAMP || '', 1, 2), LENGTH(CURRENT_TIMESTAMP(3) || '') >= 19",
         "SELECT SUBSTR(CURRENT_TIMESTAMP || '', 1, 2), LENGTH(CURRENT_TIMESTAMP || '') >= 19"},
        {"SELECT SUBSTR(CURRENT_TIMESTAMP || '', 5, 1), SUBSTR(CURRENT_TIMESTAMP || '', 11, 1)", nullptr},
        {"SELECT id FROM t WHERE CURRENT_TIMESTAMP > '2020-01-01'", nullptr},
        {"SELECT id FROM t WHERE CURRENT_TIMESTAMP(3) < '2020-01-01'",
         "SELECT id FROM t WHERE CURRENT_TIMESTAMP < '2020-01-01'"},
        {"SELECT id, CURRENT_TIMESTAMP IS NULL FROM t WHERE a > 1", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
    smart_ptr<I_Cursor> cursor = db->SqlSelect(String("SELECT CURRENT_TIMESTAMP(3), CURRENT_TIMESTAMP"));
    ASSERT_TRUE(cursor && cursor->FirstRecord());
    for (std::uint16_t i = 1; i <= 2; ++i) {
        EXPECT_EQ(cursor->get_FieldEx(i)->get_Type(), kTypeDateTime) << i;
        EXPECT_EQ(cursor->get_FieldEx(i)->get_Value()->get_String().toUtf8().substr(0, 2), "20") << i;
    }
}

// CURRENT_DATE and CURRENT_TIME without parentheses are the DATE and the
// TIME of the functions of those names, where they were unknown names
// (0x51500); in the select list, in WHERE and beside a column. SQLite's are
// texts of the same forms (ours keeps milliseconds): the cases read what
// does not hang on the instant. A column of that name is still the column.
TEST_F(QuerySelect, CurrentDateAndTimeAreADateAndATime) {
    std::vector<TextCase> const cases = {
        {"SELECT CURRENT_DATE > '2020-01-01', CURRENT_DATE < '2200-01-01', current_date <> '1999-12-31'", nullptr},
        {"SELECT LENGTH(CURRENT_DATE || ''), SUBSTR(CURRENT_DATE || '', 5, 1), SUBSTR(current_date || '', 1, 2)", nullptr},
        {"SELECT SUBSTR(CURRENT_TIME || '', 3, 1), SUBSTR(current_time || '', 6, 1), LENGTH(CURRENT_TIME || '') >= 8",
         nullptr},
        {"SELECT id FROM t WHERE CURRENT_DATE > '2020-01-01'", nullptr},
        {"SELECT id FROM t WHERE CURRENT_DATE < '2020-01-01'", nullptr},
        {"SELECT id, CURRENT_DATE IS NULL, CURRENT_TIME IS NULL FROM t WHERE a > 1", nullptr},
        {"SELECT d.x > '2020-01-01' FROM (SELECT CURRENT_DATE AS x) AS d", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
    smart_ptr<I_Cursor> cursor = db->SqlSelect(String("SELECT CURRENT_DATE, CURRENT_TIME, current_date(), CURTIME()"));
    ASSERT_TRUE(cursor && cursor->FirstRecord());
    std::uint32_t const types[] = {kTypeDate, kTypeTime, kTypeDate, kTypeTime};
    for (std::uint16_t i = 1; i <= 4; ++i) EXPECT_EQ(cursor->get_FieldEx(i)->get_Type(), types[i - 1]) << i;
    EXPECT_EQ(cursor->get_FieldEx(1)->get_Value()->get_String().toUtf8().substr(0, 2), "20");
    ASSERT_EQ(ExecOurs("CREATE TABLE w (id INTEGER, current_date INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO w VALUES (1, 5)"), 0u);
    for (char const* text : {"SELECT current_date FROM w", "SELECT w.CURRENT_DATE FROM w"})
        EXPECT_EQ(DiffRows(RunOursText(text), {{Cell::Int(5)}}, Compare::kOrdered), "") << text;
    // Only the two names without a table are the clock's.
    for (char const* text : {"SELECT t.current_date FROM t", "SELECT current_dates"})
        EXPECT_EQ(ExecOurs(text), 0x51500u) << text;
}

// The text of a CAST to an integer type is as wide as the integer, not as
// the operand's text: 1e10 has 4 units, its integer 11 digits. Values at
// and past each width where the text grows, from constants and columns.
TEST_F(QuerySelect, ACastsTextIsAsWideAsItsResult) {
    char const* const table = "CREATE TABLE w (id INTEGER, r DOUBLE, s VARCHAR(30))";
    ASSERT_EQ(ExecOurs(table), 0u);
    ASSERT_EQ(ExecSqlite(table), SQLITE_OK);
    char const* const rows = "INSERT INTO w VALUES (1, 1e10, '7'), (2, -9.2e18, '-9223372036854775808'), "
                             "(3, 0.5, '99999'), (4, 9.2e18, '1e3'), (5, 123456789012.75, ''), (6, NULL, NULL)";
    ASSERT_EQ(ExecOurs(rows), 0u);
    ASSERT_EQ(ExecSqlite(rows), SQLITE_OK);
    std::vector<TextCase> const cases = {
        {"SELECT CAST(1e10 AS BIGINT) || '', CAST(1e10 AS BIGINT) || 'x'", nullptr},
        {"SELECT CAST(1e18 AS BIGINT) || '', CAST(-1e18 AS BIGINT) || ''", nullptr},
        {"SELECT CAST(9.2e18 AS BIGINT) || '', CAST(-9.2e18 AS BIGINT) || '|'", nullptr},
        {"SELECT CAST(12345678.9 AS BIGINT) || '', CAST(5e0 AS BIGINT) || ''", nullptr},
        {"SELECT CAST(100000 AS BIGINT) || '', CAST(-1 AS BIGINT) || ''", nullptr},
        {"SELECT CAST('7' AS BIGINT) || '', CAST('  42' AS BIGINT) || ''", nullptr},
        {"SELECT LENGTH(CAST(1e15 AS BIGINT) || ''), UPPER(CAST(2e12 AS BIGINT))", nullptr},
        {"SELECT id, CAST(r AS BIGINT) || '', CAST(s AS BIGINT) || '#' FROM w", nullptr},
        {"SELECT id, LENGTH(CAST(r AS BIGINT) || CAST(s AS BIGINT)) FROM w", nullptr},
        {"SELECT CAST(r AS BIGINT) || '' AS k FROM w UNION SELECT CAST(s AS BIGINT) || '' FROM w", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
    // SQLite has no unsigned integer: its CAST holds a value past 2^63 at
    // 2^63 - 1, where this system's BIGINT UNSIGNED takes it whole.
    for (auto const& [expression, shown] : std::vector<std::pair<char const*, char const*>>{
             {"CAST(10000000000000000001 AS BIGINT UNSIGNED) || ''", "('10000000000000000001')"},
             {"CAST(1e19 AS BIGINT UNSIGNED) || ''", "('10000000000000000000')"},
             {"CAST(9223372036854775808 AS BIGINT UNSIGNED) || 'u'", "('9223372036854775808u')"},
             {"CAST(5 AS BIGINT UNSIGNED) || ''", "('5')"},
         }) {
        Rows const got = RunOursText(std::string("SELECT ") + expression);
        ASSERT_EQ(got.size(), 1u) << expression;
        EXPECT_EQ(Show(got[0]), shown) << expression;
    }
}

TEST_F(QuerySelect, TheRefusedFormsGiveTheirCodes) {
    struct {
        QuerySpec query;
        std::uint32_t code;
    } const cases[] = {
        {{.items = Items({{"a"}}), .table = "nosuch"}, 0x70503},
        {{.items = Items({{"q.*"}}), .table = "t"}, 0x70503},
        {{.items = Items({{"a"}, {"b"}, {"c"}}), .table = "t", .orderBy = {{5u}}}, 0x8050B},
        {{.items = Items({{"a"}}), .table = "t", .orderBy = {{"x.nosuch"}}}, 0x8050B},
        {{.distinct = true, .items = Items({{"a"}}), .table = "t", .orderBy = {{"b"}}}, 0x8050B},
        {{.items = Items({{"a"}, {"b"}}), .table = "t", .groupBy = {"a"}}, 0x42508},
        {{.items = Items({{"*"}}), .table = "t", .groupBy = {"a"}}, 0x42508},
        {{.items = Items({{"a"}}), .table = "t", .groupBy = {"a"}, .having = "b = 'k'"}, 0x42508},
        {{.items = Items({{"a"}}), .table = "t", .groupBy = {"a", "a"}}, 0x57502},
        {{.items = Items({{"a"}}), .table = "t", .groupBy = {"3"}}, 0x8050B},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.query.Text());
        EXPECT_EQ(OursFails(c.query), c.code);
    }
}

// The statement texts, with views over t: (ours, SQLite's or the same, mode).
TEST_F(QuerySelect, TextsAnswerAsSqlite) {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    char const* const views[] = {"CREATE VIEW v AS SELECT id, a, c FROM t WHERE c > 0",
                                 "CREATE VIEW w (x, y) AS SELECT a, b FROM t WHERE a IS NOT NULL"};
    for (char const* text : views) {
        std::string const name = std::string(text).substr(12, 1);
        base->CreateView(String::fromUtf8(name), String::fromUtf8(text), nullptr, nullptr, false);
        ASSERT_EQ(sqlite3_exec(peer, text, nullptr, nullptr, nullptr), SQLITE_OK) << text;
    }
    struct {
        char const* ours;
        char const* sqlite;
        Compare mode;
    } const cases[] = {
        {"SELECT a, b FROM t WHERE a >= 2 ORDER BY b DESC, id", nullptr, Compare::kOrdered},
        {"select a from t where b like 'k%' order by id;", nullptr, Compare::kOrdered},
        {"SELECT * FROM t ORDER BY 4 DESC, 1 LIMIT 3 OFFSET 1", nullptr, Compare::kOrdered},
        {"SELECT id FROM t ORDER BY a, id LIMIT 2, 3", "SELECT id FROM t ORDER BY a, id LIMIT 3 OFFSET 2",
         Compare::kOrdered},
        {"SELECT DISTINCT b FROM t ORDER BY b", nullptr, Compare::kOrdered},
        {"SELECT ALL a FROM t", nullptr, Compare::kMultiset},
        {"SELECT a FROM t GROUP BY a HAVING a IS NOT NULL ORDER BY a DESC", nullptr, Compare::kOrdered},
        {"SELECT a AS g FROM t GROUP BY g ORDER BY 1", nullptr, Compare::kOrdered},
        {"SELECT q.a, q.b FROM t AS q WHERE q.a IN (1, 3) ORDER BY q.id", nullptr, Compare::kOrdered},
        {"SELECT s.n FROM (SELECT a + 1 AS n, id FROM t WHERE c < 5) AS s WHERE s.n > 2 ORDER BY s.id", nullptr,
         Compare::kOrdered},
        {"SELECT * FROM v ORDER BY id", nullptr, Compare::kOrdered},
        {"SELECT a, c FROM v WHERE a > 1 ORDER BY c DESC, id", nullptr, Compare::kOrdered},
        {"SELECT y, x FROM w ORDER BY x, y", nullptr, Compare::kOrdered},
        {"SELECT NULL, 'é' || b FROM t WHERE id = 1", nullptr, Compare::kOrdered},
        {"SELECT 2 * 3, 'a' || 'b'", nullptr, Compare::kOrdered},
        {"SELECT 1 LIMIT 0", nullptr, Compare::kOrdered},
        {"SELECT id FROM t WHERE a = ? ORDER BY id", nullptr, Compare::kOrdered},
        {"SELECT id FROM t WHERE a IS NULL ORDER BY id", nullptr, Compare::kOrdered},
        {"SELECT id FROM t WHERE a IS NOT NULL AND NOT (b IS NULL) ORDER BY id", nullptr, Compare::kOrdered},
        // A select-list item that begins as a value and goes on as a condition.
        {"SELECT id, a = 1, t.a + 1 > 2 AS big, -a < -1 OR b IS NULL FROM t ORDER BY id", nullptr, Compare::kOrdered},
        {"SELECT -3 < -2.5, t.a BETWEEN 1 AND 2, c * 2 NOT IN (2, 4), t.b LIKE 'k%' FROM t ORDER BY id", nullptr,
         Compare::kOrdered},
        // Items of one token before what ends an item stay values; the
        // same token before an operator still begins a condition.
        {"SELECT a, 'x', 2 FROM t WHERE a = 1 UNION ALL SELECT a = 1, b, c FROM t ORDER BY 1, 2, 3", nullptr,
         Compare::kOrdered},
        {"SELECT id, a FROM t WHERE c < 5 GROUP BY id, a HAVING a > 1 ORDER BY id LIMIT 2", nullptr,
         Compare::kOrdered},
        {"SELECT 0 UNION ALL SELECT 1 EXCEPT SELECT a FROM t", nullptr, Compare::kMultiset},
        {"SELECT 1 INTERSECT SELECT a FROM t", nullptr, Compare::kMultiset},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.ours);
        std::vector<Binding> bindings;
        if (std::string(c.ours).find('?') != std::string::npos) bindings.push_back(Cell::Int(2));
        EXPECT_EQ(DiffersAsText(c.ours, c.sqlite, c.mode, bindings), "");
    }
}

// A nullable Boolean column sorts NULL apart from false, indexed or not:
// NULLs first ascending and last descending, as every other column.
// A text field without a collation compares by its code units with
// whatever stands on the other side: a CASE whose results are texts (on
// either side, in =, <>, <, >, BETWEEN and IN), a function over such a
// CASE, a CASE that gives the field itself; as it does with the text
// alone (SQLite's BINARY order: "a b" and "b" sort after "Hello").
TEST_F(QuerySelect, ATextFieldComparesByItsOwnRuleWithACaseOfTexts) {
    for (char const* statement :
         {"CREATE TABLE tc (id INTEGER, s VARCHAR(10), x VARCHAR(10))",
          "INSERT INTO tc (id, s, x) VALUES (1, 'a b', 'Hello'), (2, 'b', 'B'), (3, 'Z', 'z'), (4, 'hello', 'HELLO'), "
          "(5, NULL, 'a'), (6, 'Hello', NULL), (7, '', 'b'), (8, 'HELLO', '')"}) {
        ASSERT_EQ(ExecOurs(statement), 0u) << statement;
        ASSERT_EQ(ExecSqlite(statement), SQLITE_OK) << statement;
    }
    char const* const others[] = {
        "CASE WHEN id > 0 THEN 'Hello' ELSE 'x' END",
        "CASE id WHEN 1 THEN 'Hello' WHEN 2 THEN 'b' ELSE 'Z' END",
        "CASE WHEN id > 3 THEN 'a' END",
        "LOWER(CASE WHEN id > 0 THEN 'B' END)",
        "CASE WHEN id > 2 THEN tc.x ELSE 'Hello' END",
        "CASE WHEN id > 2 THEN tc.s ELSE 'Hello' END",
        "UPPER(CASE WHEN id < 5 THEN 'hello' ELSE 'b' END) || ''",
    };
    std::vector<std::string> texts;
    for (char const* other : others) {
        for (char const* op : {" = ", " <> ", " < ", " <= ", " > ", " >= "}) {
            texts.push_back(std::string("SELECT id FROM tc WHERE tc.s") + op + other);
            texts.push_back(std::string("SELECT id FROM tc WHERE ") + other + op + "tc.s");
            texts.push_back(std::string("SELECT id FROM tc WHERE UPPER(tc.s)") + op + other);
        }
        texts.push_back(std::string("SELECT id FROM tc WHERE tc.s BETWEEN ") + other + " AND 'z'");
        texts.push_back(std::string("SELECT id FROM tc WHERE tc.s BETWEEN 'A' AND ") + other);
        texts.push_back(std::string("SELECT id FROM tc WHERE tc.s IN (") + other + ", 'Z')");
        texts.push_back(std::string("SELECT id, CASE WHEN tc.s < ") + other + " THEN 1 ELSE 0 END FROM tc");
    }
    std::vector<TextCase> cases;
    for (std::string const& text : texts) cases.push_back({text.c_str(), nullptr});
    ExpectTextsAnswerAsSqlite(cases);
}

TEST_F(QuerySelect, BooleansSortNullApartFromFalse) {
    TableSpec b;
    b.name = "b";
    b.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"f", kTypeBoolean, 0, false, "INTEGER"},
                 {"g", kTypeBoolean, 0, true, "INTEGER"}};
    Cell const values[] = {Cell::Null(), Cell::Int(0), Cell::Int(1)};
    for (long long id = 1; id <= 9; ++id)
        b.rows.push_back(Row{Cell::Int(id), values[id % 3], values[(id / 3) % 3]});
    Load(b);
    char const* const cases[] = {
        "SELECT id, f FROM b ORDER BY f, id",       "SELECT id, f FROM b ORDER BY f DESC, id",
        "SELECT id, g FROM b ORDER BY g, id",       "SELECT id, g FROM b ORDER BY g DESC, id",
        "SELECT DISTINCT f FROM b ORDER BY f",      "SELECT DISTINCT g FROM b ORDER BY g DESC",
        "SELECT f, g, id FROM b ORDER BY f, g, id",
    };
    for (int round = 0; round < 2; ++round) {
        for (char const* text : cases) {
            SCOPED_TRACE(text);
            EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kOrdered), "");
        }
        Reopen();
    }
}

// Malformed and unsupported statements give a coded error.
TEST_F(QuerySelect, RefusedTextsGiveTheirCodes) {
    struct {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        // Two tables without a condition or a link between them; a name both have.
        {"SELECT t.a FROM t, t AS u", 0x81514},
        {"SELECT a FROM t JOIN t AS u ON t.id = u.id", 0x80501},
        {"SELECT a FROM t UNION SELECT a, b FROM t", 0x21503},
        {"SELECT a FROM t FOR XML RAW WITH CDATA FOR JSON", 0xA000},
        // No XML value is built from a query: the constructors would give
        // loose columns (or none), so they are refused.
        {"SELECT XMLELEMENT(NAME e, XMLATTRIBUTES(a AS x, b), c) FROM t ORDER BY id", 0xA000},
        {"SELECT id, XMLELEMENT(name e, XMLELEMENT(NAME f, (a + 1))), XMLELEMENT(NAME g) FROM t ORDER BY id", 0xA000},
        {"SELECT id, XMLFOREST(a AS x, b) FROM t ORDER BY id", 0xA000},
        {"SELECT GROUP_CONCAT(DISTINCT b ORDER BY a) FROM t", 0xA000},
        {"SELECT a FROM nosuch", 0x70503},
        {"SELECT nosuch FROM t", 0x51500},
        {"SELECT a FROM t ORDER BY 7", 0x8050B},
        {"SELECT a FROM t WHERE", 0x71000},
        {"SELECT a FROM (SELECT a FROM t) AS s WHERE s.b = 1", 0x51500},
        // A comparison with the NULL literal, which can hold for no row, is
        // refused by its warning code; IS NULL is the test for NULL.
        {"SELECT a FROM t WHERE a = NULL", 0x1501},
        {"SELECT a FROM t WHERE a <> NULL", 0x1501},
        {"SELECT a FROM t WHERE NULL < a OR a = 1", 0x1501},
    };
    for (auto const& c : cases) EXPECT_EQ(TextFails(c.text), c.code) << c.text;
}

// SELECT ... INTO takes the first row of the ordered and limited result;
// the wrong counts of columns or rows give their codes and change nothing.
TEST_F(QuerySelect, IntoCopiesTheFirstRowIntoVariables) {
    auto values = [&]() { return RunOursText("SELECT @v1, @v2"); };
    db->SqlSelect(String("SELECT a, b INTO @v1, @v2 FROM t WHERE id = 1"));
    EXPECT_EQ(DiffRows(values(), {{Cell::Int(1), Cell::Text("k")}}, Compare::kOrdered), "");
    db->SqlSelect(String("SELECT a, b INTO @v1, @v2 FROM t WHERE a IS NOT NULL ORDER BY a DESC, id LIMIT 1"));
    EXPECT_EQ(DiffRows(values(), {{Cell::Int(3), Cell::Text("k")}}, Compare::kOrdered), "");
    struct {
        char const* text;
        std::uint32_t code;
    } const refused[] = {
        {"SELECT a INTO @v1, @v2 FROM t WHERE id = 1", 0x21502},
        {"SELECT a, b INTO @v1 FROM t WHERE id = 1", 0x21501},
        {"SELECT a, b INTO @v1, @v2 FROM t", 0x21502},
    };
    for (auto const& c : refused) {
        EXPECT_EQ(TextFails(c.text), c.code) << c.text;
        EXPECT_EQ(DiffRows(values(), {{Cell::Int(3), Cell::Text("k")}}, Compare::kOrdered), "") << c.text;
    }
    db->SqlSelect(String("SELECT a, b INTO @v1, @v2 FROM t WHERE 1 = 0"));
    EXPECT_EQ(DiffRows(values(), {{Cell::Null(), Cell::Null()}}, Compare::kOrdered), "");
}

// A second run sees the data as it is then: a derived table is filled
// again, and a result held from the first run keeps its own rows.
TEST_F(QuerySelect, ASecondRunSeesChangedData) {
    QuerySpec const q{.items = Items({{"x.a"}}),
                      .table = "x",
                      .derived = true,
                      .derivedItems = Items({{"a"}}),
                      .derivedTable = "t",
                      .derivedWhere = "a = 3"};
    SqlEnvironment env(Ours(), String::fromUtf8(q.Text()), nullptr);
    env.mNode = smart_ptr<I_SqlNode>(Build(q).get());
    PreprocessCommand(env);
    ProceedCommand(env);
    EXPECT_EQ(env.mCursor->get_RecordCount(), 2u);
    smart_ptr<I_TableEx> t = db->get_BaseDatabase()->get_Table(String("t"));
    t->SetBlank(kValueAccessNew);
    t->get_Field(String("a"))->get_Value(kValueAccessNew)->put_LLong(3);
    t->AddRecord();
    ProceedCommand(env);
    EXPECT_EQ(env.mCursor->get_RecordCount(), 3u);
}

// A query whose rows are its derived table's own: the statement's nodes go
// while the caller still holds the cursor over that table (which threw out
// of a destructor and ended the process); the rows read on, and once the
// cursor goes and the database closes nothing of it is left.
TEST_F(QuerySelect, ACursorOverADerivedTableOutlivesItsStatement) {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    std::uint32_t const tables = base->get_TableCount();
    for (char const* q : {"SELECT * FROM (SELECT 1) AS p", "SELECT * FROM (SELECT 1 AS a, 'x' AS b) AS p ORDER BY 1",
                          "SELECT * FROM (SELECT a FROM t WHERE a > 1) AS p", "SELECT * FROM (SELECT 1) AS p LIMIT 1"}) {
        SCOPED_TRACE(q);
        EXPECT_EQ(DiffersAsText(q, q, Compare::kMultiset), "");
        smart_ptr<I_Cursor> held = db->SqlSelect(String::fromUtf8(q));
        ASSERT_TRUE(held);
        EXPECT_GE(held->get_RecordCount(), 1u);
        EXPECT_TRUE(held->FirstRecord_ODBC());
    }
    Reopen();
    EXPECT_EQ(base->get_TableCount(), tables);
}

// The rows read after the database was closed and opened again.
TEST_F(QuerySelect, AReopenedDatabaseAnswersTheSame) {
    QuerySpec const q{.items = Items({{"b"}, {"c"}}), .table = "t", .where = "c > 0", .orderBy = {{"c"}, {"b"}}};
    EXPECT_EQ(Differs(q, Compare::kOrdered), "");
    Reopen();
    EXPECT_EQ(Differs(q, Compare::kOrdered), "");
}

}  // namespace
}  // namespace orx::zsql::test
