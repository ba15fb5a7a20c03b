// Aggregates and grouping against SQLite on a small table with NULL keys,
// NULL values, duplicates and a deleted record: whole-table aggregation
// over empty and non-empty selections, GROUP BY of keys, numbers and
// aliases, HAVING over shown and hidden aggregates and over keys, DISTINCT
// inside the calls, ORDER BY over the groups, WITH ROLLUP (against the
// union of the GROUP BY levels in SQLite); the statistics and the bit
// aggregates, which SQLite lacks, against values worked out by hand; then
// the errors, which are our own.
#include <gtest/gtest.h>

#include <cmath>

#include "database/i_database.h"
#include "sql/sql_differential.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

// g(id, k, x, y, s, n): k groups with a NULL key, x has NULLs and
// duplicates, y reals, s texts with NULLs, n a column NULL everywhere;
// record 4 deleted.
TableSpec GroupTable() {
    TableSpec t;
    t.name = "g";
    t.columns = {{"id", kTypeLong, 0, true, "INTEGER"},  {"k", kTypeLong, 0, false, "INTEGER"},
                 {"x", kTypeLong, 0, false, "INTEGER"},  {"y", kTypeDouble, 0, false, "REAL"},
                 {"s", kTypeVarChar, 10, false, "TEXT"}, {"n", kTypeLong, 0, false, "INTEGER"}};
    auto row = [](long long id, Cell k, Cell x, Cell y, Cell s) {
        return Row{Cell::Int(id), k, x, y, s, Cell::Null()};
    };
    t.rows = {
        row(1, Cell::Int(1), Cell::Int(5), Cell::Real(0.5), Cell::Text("b")),
        row(2, Cell::Int(1), Cell::Int(5), Cell::Real(1.5), Cell::Text("a")),
        row(3, Cell::Int(2), Cell::Null(), Cell::Real(-2), Cell::Text("c")),
        row(4, Cell::Int(9), Cell::Int(100), Cell::Real(100), Cell::Text("gone")),
        row(5, Cell::Null(), Cell::Int(-3), Cell::Real(4.25), Cell::Null()),
        row(6, Cell::Int(2), Cell::Int(7), Cell::Null(), Cell::Text("a")),
        row(7, Cell::Null(), Cell::Int(-3), Cell::Real(0.25), Cell::Text("z")),
        row(8, Cell::Int(1), Cell::Null(), Cell::Real(2), Cell::Null()),
        row(9, Cell::Int(3), Cell::Int(0), Cell::Real(8), Cell::Text("b")),
    };
    return t;
}

class AggregateSelect : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        Load(GroupTable());
        smart_ptr<I_TableEx> t = db->get_BaseDatabase()->get_Table(String("g"));
        t->DeleteRecord(4);
        sqlite3_exec(peer, "DELETE FROM g WHERE id = 4", nullptr, nullptr, nullptr);
    }
};

struct TextCase {
    char const* ours;
    char const* sqlite;  // null: the same text
    Compare mode;
};

TEST_F(AggregateSelect, AnswersAsSqlite) {
    TextCase const cases[] = {
        // Whole-table aggregation: one row, also over no records; COUNT(*)
        // alone counts the table's records (one of them deleted).
        {"SELECT COUNT(*) FROM g", nullptr, Compare::kOrdered},
        {"SELECT COUNT(*) * 2, 7 FROM g WHERE id > 5", nullptr, Compare::kOrdered},
        {"SELECT 'k', COUNT(*), MAX(x) - 1, NULL FROM g WHERE id > 100", nullptr, Compare::kOrdered},
        {"SELECT COUNT(*), COUNT(x), COUNT(n), SUM(x), AVG(x), MIN(x), MAX(x) FROM g", nullptr, Compare::kOrdered},
        {"SELECT COUNT(*), COUNT(x), SUM(x), AVG(y), MIN(s), MAX(s), SUM(n), AVG(n) FROM g WHERE id > 100",
         nullptr, Compare::kOrdered},
        {"SELECT COUNT(DISTINCT x), SUM(DISTINCT x), AVG(DISTINCT x), COUNT(DISTINCT s) FROM g", nullptr,
         Compare::kOrdered},
        {"SELECT SUM(x) + 1, COUNT(*) * 2, MAX(y) - MIN(y) FROM g WHERE k IS NOT NULL", nullptr, Compare::kOrdered},
        {"SELECT COUNT(5), COUNT(DISTINCT 5), SUM(2), MIN(7), MAX('q') FROM g", nullptr, Compare::kOrdered},
        {"SELECT COUNT(DISTINCT 5), SUM(2), MIN(7), MAX('q') FROM g WHERE id < 0", nullptr, Compare::kOrdered},
        {"SELECT GROUP_CONCAT(s), GROUP_CONCAT(DISTINCT s), GROUP_CONCAT(s SEPARATOR ' | ') FROM g",
         "SELECT GROUP_CONCAT(s), GROUP_CONCAT(DISTINCT s), GROUP_CONCAT(s, ' | ') FROM g", Compare::kOrdered},
        {"SELECT GROUP_CONCAT('x'), GROUP_CONCAT(n) FROM g", nullptr, Compare::kOrdered},
        // GROUP BY: a NULL key is one group.
        {"SELECT k, COUNT(*), COUNT(x), SUM(x), AVG(y), MIN(s), MAX(s) FROM g GROUP BY k", nullptr,
         Compare::kMultiset},
        {"SELECT COUNT(*), SUM(y) FROM g GROUP BY k", nullptr, Compare::kMultiset},
        {"SELECT k, s, COUNT(*), MAX(x) FROM g GROUP BY k, s", nullptr, Compare::kMultiset},
        {"SELECT s, k, COUNT(DISTINCT x), COUNT(DISTINCT y) FROM g GROUP BY 1, 2", nullptr, Compare::kMultiset},
        {"SELECT k AS kk, SUM(x) AS total FROM g GROUP BY kk ORDER BY total DESC, kk", nullptr, Compare::kOrdered},
        {"SELECT k + 1, COUNT(*) FROM g GROUP BY k ORDER BY 1", nullptr, Compare::kOrdered},
        {"SELECT k, SUM(x) + COUNT(*) FROM g WHERE y > 0 GROUP BY k", nullptr, Compare::kMultiset},
        {"SELECT k, COUNT(*) FROM g WHERE id < 0 GROUP BY k", nullptr, Compare::kMultiset},
        // A name shown twice.
        {"SELECT k, k, COUNT(*) AS c, SUM(x) AS c FROM g GROUP BY k", nullptr, Compare::kMultiset},
        {"SELECT n, COUNT(*), SUM(n) FROM g GROUP BY n", nullptr, Compare::kMultiset},
        // HAVING over aggregates shown and hidden, and over keys.
        {"SELECT k, COUNT(*) FROM g GROUP BY k HAVING COUNT(*) > 1", nullptr, Compare::kMultiset},
        {"SELECT k, COUNT(*) FROM g GROUP BY k HAVING count( * ) > 1 AND k > 1", nullptr, Compare::kMultiset},
        {"SELECT g.k, COUNT(*) FROM g GROUP BY g.k HAVING g.k > 1 OR g.k IS NULL", nullptr, Compare::kMultiset},
        {"SELECT COUNT(*) FROM g AS h GROUP BY h.k, h.s HAVING h.s > 'a' AND MAX(h.x) > 0", nullptr,
         Compare::kMultiset},
        {"SELECT k FROM g GROUP BY k HAVING SUM(x) > 0 OR MAX(y) < 1", nullptr, Compare::kMultiset},
        {"SELECT COUNT(*) FROM g GROUP BY k HAVING k IS NULL", nullptr, Compare::kMultiset},
        {"SELECT k, AVG(x) AS m FROM g GROUP BY k HAVING AVG(x) IS NOT NULL ORDER BY m", nullptr,
         Compare::kOrdered},
        {"SELECT SUM(x) FROM g HAVING COUNT(*) > 100", nullptr, Compare::kMultiset},
        {"SELECT SUM(x) FROM g HAVING COUNT(*) > 1", nullptr, Compare::kMultiset},
        // DISTINCT over the grouped rows.
        {"SELECT DISTINCT COUNT(*) FROM g GROUP BY k", nullptr, Compare::kMultiset},
        // ORDER BY inside the call: every value kept, NULL keys where ORDER BY puts them.
        {"SELECT GROUP_CONCAT(s ORDER BY s) FROM g", "SELECT GROUP_CONCAT(s) FROM (SELECT s FROM g ORDER BY s)",
         Compare::kOrdered},
        {"SELECT GROUP_CONCAT(s ORDER BY y DESC) FROM g",
         "SELECT GROUP_CONCAT(s) FROM (SELECT s FROM g ORDER BY y DESC, id)", Compare::kOrdered},
        {"SELECT GROUP_CONCAT(x ORDER BY y NULLS LAST), GROUP_CONCAT(id ORDER BY k DESC NULLS FIRST, id DESC) FROM g",
         "SELECT (SELECT GROUP_CONCAT(x) FROM (SELECT x FROM g ORDER BY y NULLS LAST)), "
         "(SELECT GROUP_CONCAT(id) FROM (SELECT id FROM g ORDER BY k DESC NULLS FIRST, id DESC))",
         Compare::kOrdered},
        {"SELECT k, FIRST(s ORDER BY y), LAST(s ORDER BY y), FIRST(x ORDER BY y DESC) FROM g GROUP BY k",
         "SELECT k, (SELECT s FROM g AS h WHERE h.k IS g.k ORDER BY y LIMIT 1), "
         "(SELECT s FROM g AS h WHERE h.k IS g.k ORDER BY y DESC LIMIT 1), "
         "(SELECT x FROM g AS h WHERE h.k IS g.k ORDER BY y DESC LIMIT 1) FROM g GROUP BY k",
         Compare::kMultiset},
        // Grouping over a derived table, and a grouped query as a derived table.
        {"SELECT d.k, d.c FROM (SELECT k, COUNT(*) AS c FROM g GROUP BY k) AS d WHERE d.c > 1", nullptr,
         Compare::kMultiset},
        {"SELECT COUNT(*), SUM(d.x), MIN(d.x) FROM (SELECT x FROM g WHERE x IS NOT NULL) AS d", nullptr,
         Compare::kOrdered},
        {"SELECT d.s, MAX(d.y), COUNT(d.y) FROM (SELECT s, y FROM g WHERE id > 1) AS d GROUP BY d.s", nullptr,
         Compare::kMultiset},
        {"SELECT COUNT(*) FROM (SELECT k FROM g GROUP BY k) AS d", nullptr, Compare::kOrdered},
        // Text GROUP BY keys.
        {"SELECT s, COUNT(*), SUM(y), MIN(k) FROM g GROUP BY s", nullptr, Compare::kMultiset},
        // An aggregate tested against a list of values, as a column and in
        // HAVING (IN holds its tested value outside its arguments).
        {"SELECT COUNT(*) IN (8, 9), COUNT(*) NOT IN (1, 2), MAX(x) IN (7, NULL) FROM g", nullptr, Compare::kOrdered},
        {"SELECT k, COUNT(*) IN (2, 3), MIN(s) IN ('a', 'b') FROM g GROUP BY k", nullptr, Compare::kMultiset},
        {"SELECT k FROM g GROUP BY k HAVING COUNT(*) IN (1, 3)", nullptr, Compare::kMultiset},
        {"SELECT k FROM g GROUP BY k HAVING SUM(x) + 1 NOT IN (11, 8) AND MAX(y) IN (8, 2)", nullptr, Compare::kMultiset},
        {"SELECT CASE WHEN COUNT(*) IN (8) THEN 'eight' END FROM g", nullptr, Compare::kOrdered},
        // ... and under IS, which holds both its sides so.
        {"SELECT k, (COUNT(*) > 1) IS TRUE, MAX(x) IS NULL FROM g GROUP BY k", nullptr, Compare::kMultiset},
        {"SELECT k FROM g GROUP BY k HAVING (SUM(x) > 5) IS NOT TRUE", nullptr, Compare::kMultiset},
    };
    for (TextCase const& c : cases) EXPECT_EQ(DiffersAsText(c.ours, c.sqlite, c.mode), "") << c.ours;
}

// MIN and MAX of an indexed column over the whole table take the extreme
// from the index: the same answer as the scan, with NULLs, a deleted
// record, a record added after the index, and after a reopen; a WHERE or a
// GROUP BY still scans its records.
TEST_F(AggregateSelect, MinAndMaxOfIndexedColumnsAnswerAsTheirScan) {
    char const* const whole = "SELECT MIN(x), MAX(x), MIN(y), MAX(y), MIN(s), MAX(s), MIN(n), MAX(n), MIN(k), MAX(k) FROM g";
    TextCase const cases[] = {
        {whole, nullptr, Compare::kOrdered},
        {"SELECT MAX(x) * 2, MIN(DISTINCT s), COUNT(*) FROM g", nullptr, Compare::kOrdered},
        {"SELECT MIN(x), MAX(s) FROM g WHERE id > 2", nullptr, Compare::kOrdered},
        {"SELECT k, MIN(x), MAX(y) FROM g GROUP BY k", nullptr, Compare::kMultiset},
        {"SELECT MIN(x), MAX(x) FROM g WHERE id > 100", nullptr, Compare::kOrdered},
    };
    auto check = [&] {
        for (TextCase const& c : cases) EXPECT_EQ(DiffersAsText(c.ours, c.sqlite, c.mode), "") << c.ours;
    };
    smart_ptr<I_TableEx> t = db->get_BaseDatabase()->get_Table(String("g"));
    for (char const* name : {"x", "y", "s", "n", "k"}) {
        t->get_Field(String(name))->put_Indexed(true);
        ASSERT_EQ(ExecSqlite((std::string("CREATE INDEX g_") + name + " ON g (" + name + ")").c_str()), SQLITE_OK);
    }
    check();
    for (char const* change : {"INSERT INTO g (id, k, x, y, s) VALUES (10, 4, -50, 99.5, 'zz')",
                               "DELETE FROM g WHERE id = 10", "UPDATE g SET x = NULL, s = NULL WHERE x < 0"}) {
        SCOPED_TRACE(change);
        ASSERT_EQ(ExecOurs(change), 0u);
        ASSERT_EQ(ExecSqlite(change), SQLITE_OK);
        check();
    }
    Reopen();
    check();
    ASSERT_EQ(ExecOurs("DELETE FROM g"), 0u);
    ASSERT_EQ(ExecSqlite("DELETE FROM g"), SQLITE_OK);
    check();
}

// Of texts that compare equal, MIN and MAX give the one a scan meets first,
// with an index as without one.
TEST_F(AggregateSelect, MinAndMaxOfEqualTextsAreTheFirstMetWithAnIndexToo) {
    ASSERT_EQ(ExecOurs("CREATE TABLE eq (id INTEGER, s VARCHAR(10))"), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO eq VALUES (1, 'b'), (2, 'B'), (3, NULL), (4, 'a'), (5, 'A'), (6, 'c'), (7, 'C')"), 0u);
    auto answer = [&] {
        Rows const rows = RunOursText("SELECT MIN(s), MAX(s) FROM eq");
        return rows.size() == 1 ? Show(rows[0]) : std::string("no row");
    };
    std::string const scanned = answer();
    db->get_BaseDatabase()->get_Table(String("eq"))->get_Field(String("s"))->put_Indexed(true);
    EXPECT_EQ(answer(), scanned);
}

TEST_F(AggregateSelect, RollupAnswersAsTheUnionOfItsLevels) {
    TextCase const cases[] = {
        {"SELECT k, s, COUNT(*), SUM(x), AVG(y), MIN(x), MAX(s) FROM g GROUP BY k, s WITH ROLLUP",
         "SELECT k, s, COUNT(*), SUM(x), AVG(y), MIN(x), MAX(s) FROM g GROUP BY k, s "
         "UNION ALL SELECT k, NULL, COUNT(*), SUM(x), AVG(y), MIN(x), MAX(s) FROM g GROUP BY k "
         "UNION ALL SELECT NULL, NULL, COUNT(*), SUM(x), AVG(y), MIN(x), MAX(s) FROM g",
         Compare::kMultiset},
        {"SELECT k, COUNT(DISTINCT x) FROM g WHERE id > 1 GROUP BY k WITH ROLLUP",
         "SELECT k, COUNT(DISTINCT x) FROM g WHERE id > 1 GROUP BY k "
         "UNION ALL SELECT NULL, COUNT(DISTINCT x) FROM g WHERE id > 1",
         Compare::kMultiset},
        // A column computed from a rolled-up key is NULL in the sub-total row.
        {"SELECT k + 1, s, COUNT(*), SUM(x) + k FROM g GROUP BY k, s WITH ROLLUP",
         "SELECT k + 1, s, COUNT(*), SUM(x) + k FROM g GROUP BY k, s "
         "UNION ALL SELECT k + 1, NULL, COUNT(*), SUM(x) + k FROM g GROUP BY k "
         "UNION ALL SELECT NULL, NULL, COUNT(*), NULL FROM g",
         Compare::kMultiset},
        // Each part keeps its rows even when the leading key is unique per group.
        {"SELECT id, k, s, COUNT(*) FROM g GROUP BY id, k, s WITH ROLLUP",
         "SELECT id, k, s, COUNT(*) FROM g GROUP BY id, k, s "
         "UNION ALL SELECT id, k, NULL, COUNT(*) FROM g GROUP BY id, k "
         "UNION ALL SELECT id, NULL, NULL, COUNT(*) FROM g GROUP BY id "
         "UNION ALL SELECT NULL, NULL, NULL, COUNT(*) FROM g",
         Compare::kMultiset},
    };
    for (TextCase const& c : cases) EXPECT_EQ(DiffersAsText(c.ours, c.sqlite, c.mode), "") << c.ours;
}

TEST_F(AggregateSelect, RollupRowsFollowTheirGroups) {
    // Groups (1,x), (1,y), (2,x): each part's sub-total after its last group.
    Rows const rows = RunOursText(
        "SELECT k, s, COUNT(*) FROM g WHERE id IN (1, 2, 3) OR id = 6 GROUP BY k, s WITH ROLLUP");
    Rows const expected = {
        {Cell::Int(1), Cell::Text("a"), Cell::Int(1)}, {Cell::Int(1), Cell::Text("b"), Cell::Int(1)},
        {Cell::Int(1), Cell::Null(), Cell::Int(2)},    {Cell::Int(2), Cell::Text("a"), Cell::Int(1)},
        {Cell::Int(2), Cell::Text("c"), Cell::Int(1)}, {Cell::Int(2), Cell::Null(), Cell::Int(2)},
        {Cell::Null(), Cell::Null(), Cell::Int(4)},
    };
    EXPECT_EQ(DiffRows(rows, expected, Compare::kOrdered), "");
}

// GROUP BY of one integer key is sorted by a count per value where the keys
// span a range not much wider than their count, else by comparing: keys
// dense, negative, at the ends of 64 bits, all NULL, one group; several
// aggregates of one argument share the numbers read once.
TEST_F(AggregateSelect, IntegerKeysOfEveryRangeGroupAsSqlite) {
    long long const top = 9223372036854775807LL;
    std::vector<std::vector<Cell>> keySets = {
        {Cell::Int(3), Cell::Int(1), Cell::Null(), Cell::Int(3), Cell::Int(2), Cell::Null(), Cell::Int(1)},
        {Cell::Int(-5), Cell::Int(-7), Cell::Int(-5), Cell::Int(0), Cell::Int(-7), Cell::Int(-6)},
        {Cell::Int(top), Cell::Int(-top - 1), Cell::Int(0), Cell::Int(top), Cell::Null(), Cell::Int(-top - 1)},
        {Cell::Int(1000000), Cell::Int(1), Cell::Int(1000000), Cell::Int(500000)},
        {Cell::Null(), Cell::Null(), Cell::Null()},
        {Cell::Int(42), Cell::Int(42), Cell::Int(42)},
    };
    // Past the groups the accumulators start with, keys that fill their
    // range and then reach past it: each key of 0 to 4,999 met once (the
    // room taken up to the range at once), then keys that widen the range
    // and a NULL; then keys spread too wide for a slot a key.
    keySets.emplace_back();
    for (long long i = 0; i < 5000; ++i) keySets.back().push_back(Cell::Int(i * 7919 % 5000));
    for (long long i = 0; i < 3000; ++i) keySets.back().push_back(i == 1500 ? Cell::Null() : Cell::Int(5000 + i * 3 % 4000));
    for (long long i = 0; i < 1500; ++i) keySets.back().push_back(Cell::Int(1'000'000'000'000LL * (i % 700) - 7));
    char const* const queries[] = {
        "SELECT k, COUNT(*), SUM(v), AVG(v), MIN(v), MAX(v), COUNT(v) FROM {} GROUP BY k ORDER BY k",
        "SELECT k, SUM(DISTINCT v), COUNT(DISTINCT v), SUM(w), MIN(w) FROM {} GROUP BY k ORDER BY k",
        "SELECT COUNT(*), SUM(v), MAX(v) - MIN(v), AVG(w) FROM {} WHERE v > 1",
    };
    int table = 0;
    for (auto const& keys : keySets) {
        TableSpec t;
        t.name = "r" + std::to_string(++table);
        t.columns = {{"k", kTypeLLong, 0, false, "INTEGER"},
                     {"v", kTypeLong, 0, false, "INTEGER"},
                     {"w", kTypeDouble, 0, false, "REAL"}};
        for (std::size_t i = 0; i < keys.size(); ++i)
            t.rows.push_back({keys[i], i % 3 == 2 ? Cell::Null() : Cell::Int(static_cast<long long>(i % 4)),
                              i % 4 == 1 ? Cell::Null() : Cell::Real(static_cast<double>(i) / 4)});
        Load(t);
        for (std::string text : queries) {
            text.replace(text.find("{}"), 2, t.name);
            EXPECT_EQ(DiffersAsText(text.c_str(), nullptr, Compare::kOrdered), "") << text;
        }
    }
}

// Texts at and past the lengths where a column's form changes: the longest
// VarChar, an expression over it twice as long (a grouped column without a
// bound), as keys, extremes and concatenations.
TEST_F(AggregateSelect, LongTextsGroupAndAggregateAsSqlite) {
    TableSpec t;
    t.name = "lt";
    t.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"s", kTypeVarChar, 2044, false, "TEXT"},
                 {"x", kTypeText, 0, false, "TEXT"}};
    std::size_t const lengths[] = {0, 1, 2043, 2044, 2044, 1000, 2044};
    long long id = 0;
    for (std::size_t length : lengths) {
        std::string const text(length, static_cast<char>('a' + id % 3));
        t.rows.push_back({Cell::Int(++id), Cell::Text(text), Cell::Text(text + text + "q")});
    }
    t.rows.push_back({Cell::Int(++id), Cell::Null(), Cell::Null()});
    Load(t);
    char const* const queries[] = {
        "SELECT s, COUNT(*), MIN(x), MAX(id) FROM lt GROUP BY s",
        "SELECT LENGTH(s), MAX(s || s), MIN(s || 'x'), COUNT(DISTINCT x) FROM lt GROUP BY 1",
        "SELECT MAX(s || s), MIN(x), MAX(x), COUNT(DISTINCT s) FROM lt",
        "SELECT x, COUNT(*) FROM lt GROUP BY x HAVING MAX(s) > 'a'",
    };
    for (char const* text : queries) EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kMultiset), "") << text;
}

// The aggregates SQLite lacks, over small sets of values worked out by hand.
TEST_F(AggregateSelect, StatisticsAndBitsGiveTheirValues) {
    Cell const N = Cell::Null();
    auto I = [](long long v) { return Cell::Int(v); };
    struct Case {
        std::vector<std::pair<Cell, Cell>> values;  // rows of v(a, b)
        char const* select;
        Row expected;
    } const cases[] = {
        {{{I(2), I(0)}, {I(4), I(0)}, {I(4), I(0)}, {I(4), I(0)}, {I(5), I(0)}, {I(5), I(0)}, {I(7), I(0)}, {I(9), I(0)}},
         "STDDEV(a), STDDEV_POP(a)",
         {Cell::Real(2.138089935299395), Cell::Real(2.0)}},
        {{{I(1), I(0)}, {I(2), I(0)}, {I(3), I(0)}},
         "STDDEV(a), STDDEV_POP(a), STDDEV(DISTINCT a)",
         {Cell::Real(1.0), Cell::Real(0.816496580927726), Cell::Real(1.0)}},
        {{{I(1), I(0)}, {I(1), I(0)}, {I(2), I(0)}, {I(3), I(0)}}, "STDDEV(DISTINCT a)", {Cell::Real(1.0)}},
        // One value deviates by nothing, in both forms (this system's STDDEV
        // answers 0.0 for one value, where a sample deviation of the standard
        // would be NULL); it has no correlation; none has nothing.
        {{{I(6), I(0)}}, "STDDEV(a), STDDEV_POP(a), COVAR(a, b), CORR(a, b)",
         {Cell::Real(0.0), Cell::Real(0.0), Cell::Real(0.0), N}},
        {{{I(6), I(0)}, {N, I(1)}}, "STDDEV(a), STDDEV(DISTINCT a), STDDEV(a) * 2", {Cell::Real(0.0), Cell::Real(0.0), Cell::Real(0.0)}},
        {{{N, I(1)}}, "STDDEV(a), STDDEV_POP(a), COVAR(a, b), CORR(a, b)", {N, N, N, N}},
        {{}, "STDDEV(a), COVAR(a, b), BIT_OR(a), FIRST(a)", {N, N, I(0), N}},
        // Over no rows a constant argument is no value either.
        {{}, "FIRST(7), LAST(7), GROUP_CONCAT('x'), STDDEV(7)", {N, N, N, N}},
        {{{I(1), I(0)}, {I(2), I(0)}}, "FIRST(7), LAST('q')", {I(7), Cell::Text("q")}},
        // Expressions are computed as plain columns are.
        {{{I(1), I(2)}, {I(2), I(4)}, {I(3), I(6)}}, "COVAR(a + 1, b), CORR(a * 2, b - 1), COVAR(a, b * 2)",
         {Cell::Real(4.0 / 3), Cell::Real(1.0), Cell::Real(8.0 / 3)}},
        {{{I(1), I(2)}, {I(2), I(4)}, {I(3), I(6)}}, "COVAR(a, b), CORR(a, b)", {Cell::Real(4.0 / 3), Cell::Real(1.0)}},
        {{{I(1), I(6)}, {I(2), I(4)}, {I(3), I(2)}}, "COVAR(a, b), CORR(a, b)",
         {Cell::Real(-4.0 / 3), Cell::Real(-1.0)}},
        {{{I(1), I(1)}, {I(2), I(3)}, {I(3), I(2)}, {N, I(9)}, {I(8), N}}, "COVAR(a, b), CORR(a, b)",
         {Cell::Real(1.0 / 3), Cell::Real(0.5)}},
        {{{I(1), I(5)}, {I(2), I(5)}, {I(3), I(5)}}, "COVAR(a, b), CORR(a, b)", {Cell::Real(0.0), N}},
        // Large values with a small spread keep their precision.
        {{{I(1000000001), I(1)}, {I(1000000002), I(2)}, {I(1000000003), I(3)}}, "STDDEV(a), COVAR(a, b), CORR(a, b)",
         {Cell::Real(1.0), Cell::Real(2.0 / 3), Cell::Real(1.0)}},
        {{{I(12), I(0)}, {I(10), I(0)}}, "BIT_AND(a), BIT_OR(a), BIT_XOR(a)", {I(8), I(14), I(6)}},
        {{{I(5), I(0)}, {I(5), I(0)}, {I(3), I(0)}, {N, I(0)}}, "BIT_XOR(a)", {I(3)}},
        {{{I(-1), I(0)}, {I(5), I(0)}}, "BIT_AND(a), BIT_OR(b)", {I(5), I(0)}},
        {{{N, I(0)}}, "BIT_AND(a) + 1, BIT_OR(a), BIT_XOR(a)", {I(0), I(0), I(0)}},
        {{{I(3), I(0)}, {N, I(0)}, {I(4), I(0)}}, "FIRST(a), LAST(a), FIRST(b)", {I(3), I(4), I(0)}},
        {{{N, I(0)}, {I(4), I(0)}}, "FIRST(a), LAST(a)", {N, I(4)}},
    };
    int table = 0;
    for (auto const& c : cases) {
        TableSpec v;
        v.name = "v" + std::to_string(++table);
        v.columns = {{"a", kTypeLLong, 0, false, "INTEGER"}, {"b", kTypeLLong, 0, false, "INTEGER"}};
        for (auto const& [a, b] : c.values) v.rows.push_back({a, b});
        Load(v);
        std::string const text = std::string("SELECT ") + c.select + " FROM " + v.name;
        EXPECT_EQ(DiffRows(RunOursText(text), {c.expected}, Compare::kOrdered), "") << text;
    }
}

// o(a, k): the sums of groups 1 and 3 fit in 64 bits, that of group 2 and
// of all do not.
TableSpec SumsOutOfRangeTable() {
    TableSpec o;
    o.name = "o";
    o.columns = {{"a", kTypeLLong, 0, false, "INTEGER"}, {"k", kTypeLong, 0, false, "INTEGER"}};
    long long const top = 9223372036854775807LL;
    o.rows = {{Cell::Int(top), Cell::Int(1)}, {Cell::Int(2), Cell::Int(2)}, {Cell::Int(top - 1), Cell::Int(2)},
              {Cell::Int(-top), Cell::Int(3)}};
    return o;
}

// Integer sums are exact: one that leaves 64 bits is an error, not a
// wrapped number; an average of large integers is exact to a double.
TEST_F(AggregateSelect, IntegerSumsOutOfRangeFail) {
    Load(SumsOutOfRangeTable());
    EXPECT_EQ(TextFails("SELECT SUM(a) FROM o"), 0x22003u);
    EXPECT_EQ(TextFails("SELECT k, SUM(a) FROM o GROUP BY k"), 0x22003u);
    EXPECT_EQ(DiffersAsText("SELECT k, SUM(a) FROM o WHERE k <> 2 GROUP BY k", nullptr, Compare::kMultiset), "");
    // A constant is summed as an integer: exact past 2^53, an error past 64 bits.
    EXPECT_EQ(DiffersAsText("SELECT SUM(3074457345618258602), SUM(9007199254740993) FROM o WHERE k = 2", nullptr,
                            Compare::kOrdered),
              "");
    EXPECT_EQ(DiffersAsText("SELECT k, SUM(9007199254740993), SUM(-3) FROM o GROUP BY k", nullptr, Compare::kMultiset),
              "");
    EXPECT_EQ(TextFails("SELECT SUM(4611686018427387904) FROM o"), 0x22003u);
    EXPECT_EQ(DiffRows(RunOursText("SELECT AVG(a), SUM(a) FROM o WHERE k = 1 OR k = 3"),
                       {{Cell::Real(0.0), Cell::Int(0)}}, Compare::kOrdered),
              "");
    EXPECT_EQ(DiffRows(RunOursText("SELECT AVG(a) FROM o WHERE k = 2"), {{Cell::Real(4611686018427387904.0)}},
                       Compare::kOrdered),
              "");
}

// INSERT ... SELECT takes the rows of a statement's own result table (the
// groups, a derived table): they take no record lock, which they could not
// hold. One refused by a sum out of range leaves its target as it was; the
// target is read after a reopen.
TEST_F(AggregateSelect, InsertOfGroupsAddsTheGroupsOrNothing) {
    Load(SumsOutOfRangeTable());
    TableSpec d;
    d.name = "dst";
    d.columns = {{"k", kTypeLong, 0, false, "INTEGER"}, {"total", kTypeLLong, 0, false, "INTEGER"}};
    d.rows = {{Cell::Int(0), Cell::Int(1)}};
    Load(d);
    EXPECT_EQ(DiffersAsChange("INSERT INTO dst SELECT k, a FROM o WHERE k = 1"), "");
    EXPECT_EQ(DiffersAsChange("INSERT INTO dst SELECT d.k, d.a FROM (SELECT k, a FROM o WHERE k = 1) AS d"), "");
    EXPECT_EQ(DiffersAsChange("INSERT INTO dst SELECT k, a FROM o WHERE k = 1 ORDER BY a"), "");
    EXPECT_EQ(DiffersAsChange("INSERT INTO dst SELECT COUNT(*), 5 FROM o"), "");
    EXPECT_EQ(DiffersAsChange("INSERT INTO dst SELECT k, SUM(a) FROM o WHERE k = 1 GROUP BY k"), "");
    EXPECT_EQ(DiffersAsChange("INSERT INTO dst SELECT k, SUM(a) FROM o GROUP BY k"), "");
    EXPECT_TRUE(lastChangeRefused);
    Reopen();
    EXPECT_EQ(DiffersAsText("SELECT k, total FROM dst", nullptr, Compare::kMultiset), "");
    EXPECT_EQ(DiffersAsChange("INSERT INTO dst SELECT k, SUM(a) FROM o WHERE k <> 2 GROUP BY k"), "");
    EXPECT_FALSE(lastChangeRefused);
    Reopen();
    EXPECT_EQ(DiffersAsText("SELECT k, total FROM dst", nullptr, Compare::kMultiset), "");
}

// An aggregate under a unary minus, ABS or CAST, or in any part of a CASE,
// is computed for each group as it is at the top of a select-list value or
// of HAVING, over one table and over a join.
TEST_F(AggregateSelect, AggregatesUnderOperatorsAndInCaseAreComputed) {
    TextCase const cases[] = {
        {"SELECT - COUNT(*) FROM g", nullptr, Compare::kOrdered},
        {"SELECT - SUM(x), - MAX(y), -MIN(x) FROM g", nullptr, Compare::kOrdered},
        {"SELECT ABS(- SUM(x)), ABS(MIN(y)), -(- COUNT(*)) FROM g", nullptr, Compare::kOrdered},
        {"SELECT CAST(COUNT(*) AS INTEGER), CAST(- MAX(x) AS DOUBLE), CAST(AVG(x) AS INTEGER) FROM g", nullptr,
         Compare::kOrdered},
        {"SELECT - COUNT(*), - SUM(x) FROM g WHERE id > 100", nullptr, Compare::kOrdered},
        {"SELECT k, - COUNT(*), ABS(- SUM(x)) FROM g GROUP BY k", nullptr, Compare::kMultiset},
        {"SELECT k, - COUNT(*) AS n FROM g GROUP BY k ORDER BY n, k", nullptr, Compare::kOrdered},
        {"SELECT CASE WHEN COUNT(*) > 1 THEN 1 END FROM g", nullptr, Compare::kOrdered},
        {"SELECT CASE WHEN COUNT(*) > 100 THEN 1 END FROM g", nullptr, Compare::kOrdered},
        {"SELECT CASE WHEN COUNT(*) > 1 THEN 1 END FROM g WHERE id > 100", nullptr, Compare::kOrdered},
        {"SELECT k, CASE WHEN COUNT(*) > 1 THEN 'many' ELSE 'one' END FROM g GROUP BY k", nullptr,
         Compare::kMultiset},
        {"SELECT k, CASE COUNT(x) WHEN 0 THEN 'none' WHEN 1 THEN 'one' ELSE 'more' END FROM g GROUP BY k", nullptr,
         Compare::kMultiset},
        {"SELECT k, CASE WHEN k IS NULL THEN - COUNT(*) ELSE SUM(x) END FROM g GROUP BY k", nullptr,
         Compare::kMultiset},
        {"SELECT k, CASE WHEN MAX(s) > 'b' THEN MIN(s) ELSE MAX(s) END FROM g GROUP BY k", nullptr,
         Compare::kMultiset},
        {"SELECT k, CASE WHEN SUM(x) IS NULL THEN 0 ELSE - SUM(x) END + COUNT(*) FROM g GROUP BY k", nullptr,
         Compare::kMultiset},
        {"SELECT k FROM g GROUP BY k HAVING CASE WHEN COUNT(*) > 1 THEN 1 ELSE 0 END = 1", nullptr,
         Compare::kMultiset},
        {"SELECT k FROM g GROUP BY k HAVING - COUNT(*) < -1", nullptr, Compare::kMultiset},
        {"SELECT a.k, - COUNT(*), CASE WHEN MAX(b.x) > 4 THEN 'hi' END FROM g AS a JOIN g AS b ON a.id = b.id "
         "GROUP BY a.k",
         nullptr, Compare::kMultiset},
    };
    for (TextCase const& c : cases) EXPECT_EQ(DiffersAsText(c.ours, c.sqlite, c.mode), "") << c.ours;
}

// A GROUP BY item that is a column number or a select-list alias names a
// column of the result: it is no repeat of a field named beside it.
// Naming one field twice stays refused (this system's rule, where SQLite
// groups once).
TEST_F(AggregateSelect, GroupByNumbersAndAliasesBesideTheirFields) {
    TextCase const cases[] = {
        {"SELECT k FROM g GROUP BY k, 1", nullptr, Compare::kMultiset},
        {"SELECT k FROM g GROUP BY 1, k", nullptr, Compare::kMultiset},
        {"SELECT k AS kk FROM g GROUP BY k, kk", nullptr, Compare::kMultiset},
        {"SELECT k AS kk, COUNT(*) FROM g GROUP BY kk, k", nullptr, Compare::kMultiset},
        {"SELECT k, s, COUNT(*) FROM g GROUP BY 1, k, 2, s", nullptr, Compare::kMultiset},
        {"SELECT k, COUNT(*) FROM g GROUP BY 1, 1", nullptr, Compare::kMultiset},
        {"SELECT k + 1 AS kp, COUNT(*) FROM g GROUP BY kp, k", nullptr, Compare::kMultiset},
        {"SELECT g.k AS kk, SUM(x) FROM g GROUP BY g.k, kk, 1 ORDER BY 1", nullptr, Compare::kOrdered},
    };
    for (TextCase const& c : cases) EXPECT_EQ(DiffersAsText(c.ours, c.sqlite, c.mode), "") << c.ours;
    EXPECT_EQ(TextFails("SELECT k FROM g GROUP BY k, k"), 0x57502u);
    EXPECT_EQ(TextFails("SELECT k FROM g GROUP BY k, g.k"), 0x57502u);
}

TEST_F(AggregateSelect, RefusedFormsGiveTheirCodes) {
    struct Case {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"SELECT COUNT(SUM(x)) FROM g", 0x42509},
        {"SELECT SUM(s) FROM g", 0x42511},
        {"SELECT AVG(s) FROM g GROUP BY k", 0x42511},
        {"SELECT k, x FROM g GROUP BY k", 0x42508},
        {"SELECT k, SUM(x) FROM g GROUP BY k HAVING x > 1", 0x42508},
        // Without GROUP BY the whole selection is one group: a column read
        // outside an aggregate is refused, as the standard refuses it
        // (SQLite answers the column of some row of the group).
        {"SELECT k, COUNT(*) FROM g", 0x42508},
        {"SELECT COUNT(*), x + 1 FROM g WHERE id > 100", 0x42508},
        {"SELECT SUM(x), g.s FROM g", 0x42508},
        {"SELECT *, COUNT(*) FROM g", 0x42508},
        {"SELECT COUNT(*) FROM g WHERE COUNT(*) > 1", 0x42510},
        {"SELECT k, COUNT(*) FROM g GROUP BY k ORDER BY x", 0x8050B},
        {"SELECT GROUP_CONCAT(DISTINCT s ORDER BY id) FROM g", 0xA000},
        {"SELECT FIRST(s ORDER BY 2) FROM g", 0x8050B},
        {"SELECT FIRST(s ORDER BY nosuch) FROM g", 0x51500},
        // HAVING reads the grouped table, whose columns are the fields
        // grouped by and the aggregates: neither an expression key grouped
        // by its position or alias nor a select-list alias is one of them
        // (SQLite computes the key again and reads the alias).
        {"SELECT k + 1 AS kp, COUNT(*) FROM g GROUP BY 1 HAVING k + 1 > 1", 0x51500},
        {"SELECT k + 1 AS kp, COUNT(*) FROM g GROUP BY kp HAVING CASE WHEN k + 1 IS NULL THEN 0 ELSE 1 END = 1", 0x51500},
        {"SELECT k + 1 AS kp, COUNT(*) FROM g GROUP BY 1 HAVING kp > 1", 0x51500},
        {"SELECT k AS kk, COUNT(*) AS c FROM g GROUP BY k HAVING c > 1", 0x51500},
    };
    for (auto const& c : cases) EXPECT_EQ(TextFails(c.text), c.code) << c.text;
}

// A field reached through a pointer is one record's value, not the
// group's: it is shown only when GROUP BY holds the same chain.
TEST_F(AggregateSelect, PointedFieldsAreGroupedOnlyByTheSameChain) {
    LoadJoinTables();
    struct Case {
        char const* text;
        std::uint32_t code;
    } const refused[] = {
        {"SELECT b.op->k, COUNT(*) FROM b GROUP BY b.id", 0x42508},
        {"SELECT op->k + 1, COUNT(*) FROM b GROUP BY w", 0x42508},
        {"SELECT op->s, COUNT(*) FROM b GROUP BY op->k", 0x42508},
        {"SELECT w, COUNT(*) FROM b GROUP BY w HAVING op->k > 1", 0x42508},
    };
    for (auto const& c : refused) EXPECT_EQ(TextFails(c.text), c.code) << c.text;
    ExpectTextsAnswerAsSqlite({
        {"SELECT op->k, COUNT(*) FROM b GROUP BY op->k", "SELECT a.k, COUNT(*) FROM b LEFT JOIN a ON b.op = a.rowid GROUP BY a.k"},
        {"SELECT b.op->k + 1, SUM(w) FROM b GROUP BY b.op->k HAVING b.op->k > 10",
         "SELECT a.k + 1, SUM(w) FROM b LEFT JOIN a ON b.op = a.rowid GROUP BY a.k HAVING a.k > 10"},
    });
}

}  // namespace
}  // namespace orx::zsql::test
