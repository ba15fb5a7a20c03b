// ORDER BY whose first key ties (a constant, or a column of repeated
// values) and whose later key is a table column, followed by data changes
// and by more sorts: a sort over a query's result table maps the later key
// by the table's own field, so what the sort leaves beside the table's
// index must outlive the result table. Each step is checked against
// SQLite, for columns of each kind of sort map (an integer key read from
// its cells, nullable integers, reals, texts, booleans).
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// NULLS FIRST and NULLS LAST put NULLs where they say, after either
// direction, on every key of the order: a column of each kind of sort map,
// ties broken by a later key, ORDER BY by name, number and a field not
// selected, over a join whose missing side is NULL and over a view.
TEST_F(OrderByTies, NullsFirstAndLastPlaceTheNullsAsWritten) {
    for (char const* statement :
         {"CREATE TABLE tn (id INTEGER PRIMARY KEY, g INTEGER, i INTEGER, d DOUBLE, s VARCHAR(8), b BOOLEAN)",
          "CREATE INDEX i_tn_d ON tn (d)",
          "INSERT INTO tn (id, g, i, d, s, b) VALUES (1, 1, 5, NULL, 'b', TRUE), (2, 0, NULL, 2.5, NULL, NULL), "
          "(3, 1, -2, 2.5, '', FALSE), (4, 0, NULL, NULL, 'a', NULL), (5, 1, 5, -1.0, 'b', TRUE), "
          "(6, 0, 0, 0.5, NULL, FALSE), (7, NULL, NULL, NULL, NULL, NULL)",
          "CREATE TABLE tm (id INTEGER PRIMARY KEY, n INTEGER NOT NULL, t VARCHAR(8))",
          "INSERT INTO tm (id, n, t) VALUES (1, 3, 'x'), (3, 1, NULL), (6, 3, 'y'), (8, 2, 'z')",
          "CREATE VIEW vn AS SELECT tn.id, tn.i, tn.s FROM tn WHERE tn.id > 1"})
        Both(statement);
    char const* const columns[] = {"tn.i", "tn.d", "tn.s", "tn.b", "tn.g"};
    char const* const places[] = {" NULLS FIRST", " NULLS LAST", " ASC NULLS FIRST", " ASC NULLS LAST",
                                  " DESC NULLS FIRST", " DESC NULLS LAST"};
    std::vector<std::string> sorts;
    for (char const* column : columns)
        for (char const* place : places) {
            std::string const c(column);
            sorts.push_back("SELECT tn.id, " + c + " FROM tn ORDER BY 2" + place + ", 1");
            sorts.push_back("SELECT tn.id, " + c + " FROM tn ORDER BY " + c + place + ", tn.id DESC");
            // The key a tie of the first leaves to decide, and a key not selected.
            sorts.push_back("SELECT tn.id, tn.g, " + c + " FROM tn ORDER BY tn.g" + place + ", 3" + place + ", 1");
            sorts.push_back("SELECT tn.id FROM tn ORDER BY " + c + place + ", tn.id");
            // The side of an outer join that a row misses.
            sorts.push_back("SELECT tn.id, tm.n, tm.t FROM tn LEFT JOIN tm ON tm.id = tn.id ORDER BY tm.t" +
                            std::string(place) + ", tn.id");
            sorts.push_back("SELECT tn.id, tm.n FROM tn LEFT JOIN tm ON tm.id = tn.id ORDER BY 2" +
                            std::string(place) + ", " + c + place + ", 1 DESC");
        }
    for (char const* place : places) {
        std::string const p(place);
        sorts.push_back("SELECT vn.id, vn.i, vn.s FROM vn ORDER BY vn.s" + p + ", vn.i" + p + ", vn.id");
        sorts.push_back("SELECT vn.id, tm.t FROM vn JOIN tm ON tm.id = vn.id ORDER BY 2" + p + ", 1");
        sorts.push_back("SELECT tn.s FROM tn UNION SELECT tm.t FROM tm ORDER BY 1" + p);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (std::string const& sort : sorts) EXPECT_EQ(DiffersAsText(sort, nullptr, Compare::kOrdered), "") << sort;
        Reopen();
    }
}

// A sort makes an index for a column that has none; the schema the user
// sees is unchanged by it: CREATE INDEX on the column afterwards is taken
// (also after a reopen, and for each kind of column), and sorts go on
// answering as SQLite does, with the user's index and after it is dropped.
TEST_F(OrderByTies, ASortsOwnIndexGivesWayToTheUsersIndex) {
    char const* const types[] = {"VARCHAR(8)", "INTEGER", "DOUBLE", "INTEGER NOT NULL"};
    char const* const values[] = {"'q'", "3", "2.5", "7"};
    for (int k = 0; k < 4; ++k) {
        for (bool reopen : {false, true}) {
            SCOPED_TRACE(std::string(types[k]) + (reopen ? ", reopened" : ""));
            Both("CREATE TABLE ti (id INTEGER PRIMARY KEY, c " + std::string(types[k]) + ")");
            Both("INSERT INTO ti (id, c) VALUES (1, " + std::string(values[k]) + "), (2, " + values[k] + "), (3, " +
                 (k == 3 ? "0" : "NULL") + ")");
            std::string const sort = "SELECT ti.id, ti.c FROM ti ORDER BY ti.c DESC, ti.id";
            EXPECT_EQ(DiffersAsText(sort, nullptr, Compare::kOrdered), "");
            if (reopen) Reopen();
            Both("CREATE INDEX i_ti_c ON ti (c)");
            EXPECT_EQ(ExecOurs("CREATE INDEX i_ti_c2 ON ti (c)"), 0x23510u);
            Both("INSERT INTO ti (id, c) VALUES (4, " + std::string(values[k]) + ")");
            EXPECT_EQ(DiffersAsText(sort, nullptr, Compare::kOrdered), "");
            Reopen();
            EXPECT_EQ(DiffersAsText("SELECT ti.id FROM ti WHERE ti.c = " + std::string(values[k]), nullptr,
                                    Compare::kMultiset), "");
            // This dialect names the table of the index it drops.
            ASSERT_EQ(ExecOurs("DROP INDEX i_ti_c ON ti"), 0u);
            ASSERT_EQ(ExecSqlite("DROP INDEX i_ti_c"), SQLITE_OK);
            Both("DELETE FROM ti WHERE id = 1");
            EXPECT_EQ(DiffersAsText(sort, nullptr, Compare::kOrdered), "");
            Both("DROP TABLE ti");
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test
