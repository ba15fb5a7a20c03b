// ORDER BY whose first key ties (a constant, or a column of repeated
// values) and whose later key is a table column, followed by data changes
// and by more sorts: a sort over a query's result table maps the later key
// by the table's own field, so what the sort leaves beside the table's
// index must outlive the result table. Each step is checked against
// SQLite, for columns of each kind of sort map (an integer key read from
// its cells, nullable integers, reals, texts, booleans).
#include <gtest/gtest.h>

#include <string>

#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class OrderByTies : public SqlDifferential {
protected:
    void Both(std::string const& text) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
};

struct Column {
    char const* type;
    char const* values[6];  // the rows' values of c, as SQL literals
};

TEST_F(OrderByTies, ALaterKeyOfATableColumnOutlivesTheSortsResult) {
    Column const columns[] = {
        {"INTEGER NOT NULL", {"37", "8", "8", "-4", "0", "12"}},
        {"INTEGER", {"37", "NULL", "8", "-4", "NULL", "12"}},
        {"DOUBLE", {"3.5", "NULL", "-1.25", "3.5", "0", "12"}},
        {"VARCHAR(12)", {"'q'", "''", "NULL", "'b'", "'q'", "'abc'"}},
        {"BOOLEAN", {"TRUE", "FALSE", "NULL", "TRUE", "FALSE", "TRUE"}},
    };
    // The first key ties: a constant, or a column of two values.
    char const* const firsts[] = {"12", "t.g", "'k'"};
    char const* const changes[] = {
        "DELETE FROM t WHERE t.id > 2",
        "UPDATE t SET id = id + 10 WHERE id % 2 = 0",
        "INSERT INTO t (id, g, c) SELECT id + 100, g, c FROM t",
        "DELETE FROM t WHERE t.id > 0",
    };
    for (Column const& column : columns) {
        for (char const* first : firsts) {
            SCOPED_TRACE(std::string(column.type) + ", first key " + first);
            Both("CREATE TABLE t (id INTEGER PRIMARY KEY, g INTEGER, c " + std::string(column.type) + ")");
            for (int r = 0; r < 6; ++r)
                Both("INSERT INTO t (id, g, c) VALUES (" + std::to_string(r + 1) + ", " + std::to_string(r % 2) +
                     ", " + column.values[r] + ")");
            std::string const sorted = "SELECT t.id, " + std::string(first) + ", t.c FROM t ORDER BY 2, 3, 1";
            std::string const backwards =
                "SELECT t.id, " + std::string(first) + ", t.c FROM t ORDER BY 2 DESC, 3 DESC, 1 DESC";
            for (char const* change : changes) {
                SCOPED_TRACE(change);
                EXPECT_EQ(DiffersAsText(sorted, nullptr, Compare::kOrdered), "");
                Both(change);
                EXPECT_EQ(DiffersAsText("SELECT * FROM t", nullptr, Compare::kMultiset), "");
                EXPECT_EQ(DiffersAsText(backwards, nullptr, Compare::kOrdered), "");
                EXPECT_EQ(DiffersAsText("SELECT t.c, t.id FROM t ORDER BY t.c, t.id", nullptr, Compare::kOrdered), "");
            }
            Both("DROP TABLE t");
        }
    }
}

// A Boolean column has no index to rank it by: its ranks come from its
// values, and a sort after a change of them (an update, a record deleted
// and another added in its place, a reopen) orders by the values of now.
TEST_F(OrderByTies, ABooleanKeySortsByTheValuesOfNow) {
    for (char const* statement :
         {"CREATE TABLE tb (id INTEGER PRIMARY KEY, b BOOLEAN, s VARCHAR(5))",
          "INSERT INTO tb (id, b, s) VALUES (1, TRUE, 'a'), (2, FALSE, NULL), (3, NULL, 'b'), (4, TRUE, ''), "
          "(5, FALSE, 'c')"})
        Both(statement);
    char const* const sorts[] = {"SELECT tb.id, tb.b FROM tb ORDER BY 2, 1",
                                 "SELECT tb.id, tb.b, tb.s FROM tb ORDER BY 2 DESC, 3, 1",
                                 "SELECT tb.b, COUNT(*) FROM tb GROUP BY tb.b ORDER BY 1"};
    char const* const changes[] = {
        "UPDATE tb SET b = CASE b WHEN TRUE THEN FALSE WHEN FALSE THEN TRUE END WHERE id < 4", "DELETE FROM tb WHERE id = 2",
        "INSERT INTO tb (id, b, s) VALUES (6, NULL, 'x')", "UPDATE tb SET b = NULL WHERE id = 4",
        "UPDATE tb SET b = TRUE WHERE b IS NULL"};
    for (char const* change : changes) {
        SCOPED_TRACE(change);
        for (char const* sort : sorts) EXPECT_EQ(DiffersAsText(sort, nullptr, Compare::kOrdered), "") << sort;
        Both(change);
        for (char const* sort : sorts) EXPECT_EQ(DiffersAsText(sort, nullptr, Compare::kOrdered), "") << sort;
        Reopen();
    }
}

}  // namespace
}  // namespace orx::zsql::test
