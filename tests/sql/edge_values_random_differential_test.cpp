// Values at and past the edges of their columns against SQLite: the
// integer types at their ends and one past them, texts at a column's
// length and one past it, texts with trailing spaces, the empty text.
//
// The two dialects take such values by different rules, and the tests say
// which decides. Here a value past its column's range or length is refused
// (22003, 22001) and the statement changes nothing; SQLite keeps any value
// in any column. SQLite's tables are made with CHECK constraints of the
// same ranges and lengths, so that it refuses what this engine refuses and
// both are compared for what the refused statement left. Spaces past a
// text column's length are cut here (the standard's rule): SQLite is given
// the cut text. A real into an integer column is rounded half away from
// zero here: SQLite is given the rounded value. Texts compare by their
// code units in both, so trailing spaces count ('a' and 'a ' are two
// texts), and an integer compares with an integer of another width by
// value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "planner/joins/join_builder_2.h"
#include "sql/aggregates/hash_aggregate.h"
#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

// One column of the edge tables: our type, SQLite's CHECK for it.
struct EdgeColumn {
    char const* name;
    char const* ours;
    char const* sqliteCheck;
};

EdgeColumn const kEdgeColumns[] = {
    {"ti", "TINYINT", "ti BETWEEN 0 AND 255"},
    {"si", "SMALLINT", "si BETWEEN -32768 AND 32767"},
    {"ii", "INT", "ii BETWEEN -2147483648 AND 2147483647"},
    {"bi", "BIGINT", "typeof(bi) IN ('integer', 'null')"},
    {"v", "VARCHAR(4)", "length(v) <= 4"},
    {"c", "CHAR(3)", "length(c) <= 3"},
};

class EdgeValuesDifferential : public SqlDifferential {
protected:
    void Both(std::string const& ours, std::string const& theirs) {
        ASSERT_EQ(ExecOurs(ours), 0u) << ours;
        ASSERT_EQ(ExecSqlite(theirs), SQLITE_OK) << theirs;
    }
    void Both(std::string const& text) { Both(text, text); }

    // Each text by the algorithm the planner chooses, by nested loops and
    // by merging the indexes: a join's answer must not hang on its plan.
    void ExpectTextsAnswerAsSqliteByEachJoinAlgorithm(std::vector<std::string> const& texts) {
        std::vector<TextCase> cases;
        for (std::string const& t : texts) cases.push_back({t.c_str(), nullptr});
        for (EJoinAlgorithm alg : {EJoinAlgorithm::kChoose, EJoinAlgorithm::kNestedLoops, EJoinAlgorithm::kSortMerge}) {
            SCOPED_TRACE("join algorithm " + std::to_string(static_cast<int>(alg)));
            put_ForcedJoinAlgorithm(alg);
            ExpectTextsAnswerAsSqlite(cases);
        }
        put_ForcedJoinAlgorithm(EJoinAlgorithm::kChoose);
    }

    // Tables e and x of the edge columns, every column of both indexed,
    // each holding the ends of every type, values one type's end past
    // another's (256, 65536, 2^32), 2^53 + 1, and texts that differ by
    // trailing spaces alone.
    void MakeIndexedEdgeTables() {
        for (char const* t : {"e", "x"}) {
            std::string ours = std::string("CREATE TABLE ") + t + " (id INTEGER PRIMARY KEY";
            std::string theirs = ours;
            for (EdgeColumn const& c : kEdgeColumns) {
                ours += std::string(", ") + c.name + " " + c.ours;
                theirs += std::string(", ") + c.name + " CHECK (" + c.sqliteCheck + ")";
            }
            ASSERT_NO_FATAL_FAILURE(Both(ours + ")", theirs + ")"));
            for (EdgeColumn const& c : kEdgeColumns)
                ASSERT_NO_FATAL_FAILURE(Both(std::string("CREATE INDEX ") + t + "_" + c.name + " ON " + t + " (" + c.name + ")"));
            for (char const* row : {
                     "(1, 0, -32768, -2147483648, -9223372036854775808, '', '')",
                     "(2, 255, 32767, 2147483647, 9223372036854775807, 'abcd', 'abc')",
                     "(3, 1, -1, -1, -1, 'a', 'a')",
                     "(4, 254, 32766, 2147483646, 9223372036854775806, 'a ', 'a ')",
                     "(5, NULL, NULL, NULL, NULL, NULL, NULL)",
                     "(6, 128, 0, 0, 0, 'ab', 'ab')",
                     "(7, 127, 256, 65536, 4294967296, ' a', ' ')",
                     "(8, 100, -129, 2147483647, 9007199254740993, 'abc ', 'ab ')",
                 })
                ASSERT_NO_FATAL_FAILURE(Both(std::string("INSERT INTO ") + t + " VALUES " + row));
        }
    }
};

// A join of two indexed columns of different widths (SMALLINT with
// TINYINT, BIGINT with INT, VARCHAR(4) with CHAR(3)) merging the two
// indexes: a key the other column's type cannot hold (-32768 as a TINYINT,
// 2^32 as an INT, 'abc ' as a CHAR(3)) meets no key of that column, where
// converted it would meet the key it wraps or is cut to (0, 'abc'). Each
// join runs by the algorithm the planner chooses, by nested loops and by
// merging the indexes.
TEST_F(EdgeValuesDifferential, JoinsOfIndexedColumnsOfOtherWidthsMeetEqualValuesOnly) {
    ASSERT_NO_FATAL_FAILURE(MakeIndexedEdgeTables());
    std::vector<std::string> texts;
    std::pair<char const*, char const*> const pairs[] = {
        {"ti", "si"}, {"si", "ti"}, {"ii", "bi"}, {"bi", "ii"}, {"bi", "si"}, {"bi", "ti"}, {"si", "bi"},
        {"ii", "si"}, {"si", "ii"}, {"ti", "ii"}, {"v", "c"}, {"c", "v"},
    };
    for (auto const& [a, b] : pairs) {
        std::string const on = std::string("e.") + a + " = x." + b;
        for (char const* join : {" JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "})
            texts.push_back("SELECT e.id, x.id FROM e" + std::string(join) + "x ON " + on);
        texts.push_back("SELECT e.id, x.id FROM x, e WHERE " + on);
        texts.push_back("SELECT e.id FROM e WHERE EXISTS (SELECT 1 FROM x WHERE " + on + ")");
        texts.push_back(std::string("SELECT e.id FROM e WHERE e.") + a + " IN (SELECT x." + b + " FROM x)");
    }
    ExpectTextsAnswerAsSqliteByEachJoinAlgorithm(texts);
}


// A join, IN, NOT IN, EXISTS, a range join and a counting subquery
// between integer columns (BIGINT, INT, BIGINT UNSIGNED, INTEGER UNSIGNED,
// the key) and DOUBLE columns (one indexed) meet equal values only, as in
// SQLite: 2^53 + 1 meets no 2^53.0 though it reads as that real, 2^63 - 1
// no 2^63.0, and 16777217 no 16777216.0; -2^63 meets -2^63.0. Each by the
// algorithm the planner chooses, by nested loops and by merging, and again
// after a reopen.
TEST_F(EdgeValuesDifferential, JoinsOfIntegerAndRealColumnsMeetEqualValuesOnly) {
    for (bool sqlite : {false, true}) {
        for (char const* text : {
                 sqlite ? "CREATE TABLE a (id INTEGER PRIMARY KEY, bi INTEGER, ii INTEGER, ub INTEGER, ui INTEGER)"
                        : "CREATE TABLE a (id INTEGER PRIMARY KEY, bi BIGINT, ii INT, ub BIGINT UNSIGNED, ui INTEGER UNSIGNED)",
                 sqlite ? "CREATE TABLE b (id INTEGER PRIMARY KEY, d REAL, dx REAL)" : "CREATE TABLE b (id INTEGER PRIMARY KEY, d DOUBLE, dx DOUBLE)",
                 "CREATE INDEX a_bi ON a (bi)", "CREATE INDEX a_ii ON a (ii)", "CREATE INDEX b_dx ON b (dx)",
                 "INSERT INTO a VALUES (1, 9007199254740992, 1, 1, 1), (2, 9007199254740993, 2, 2, 2), "
                 "(3, 9223372036854775807, 2147483647, 9223372036854775807, 4294967295), (4, -9223372036854775808, -2147483648, 0, 0), "
                 "(5, 3, 3, 3, 3), (6, NULL, NULL, NULL, NULL), (7, 16777217, 16777217, 16777217, 16777217)",
                 "INSERT INTO b VALUES (1, 9007199254740992.0, 9007199254740992.0), (2, 9223372036854775807.0, 9223372036854775807.0), "
                 "(3, -9223372036854775808.0, -9223372036854775808.0), (4, 3.0, 3.0), (5, 2.5, 2.5), (6, 4294967295.0, 4294967295.0), "
                 "(7, 16777216, 16777216), (8, 1.0, 1.0), (9, NULL, NULL)",
             }) {
            if (sqlite) {
                ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
            } else {
                ASSERT_EQ(ExecOurs(text), 0u) << text;
            }
        }
    }
    std::vector<std::string> texts;
    for (char const* l : {"a.bi", "a.ii", "a.ub", "a.ui", "a.id"})
        for (char const* r : {"b.d", "b.dx"}) {
            std::string const on = std::string(l) + " = " + r;
            for (char const* join : {" JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "})
                texts.push_back("SELECT a.id, b.id FROM a" + std::string(join) + "b ON " + on);
            texts.push_back("SELECT a.id FROM a WHERE " + std::string(l) + " IN (SELECT " + r + " FROM b)");
            texts.push_back("SELECT a.id FROM a WHERE " + std::string(l) + " NOT IN (SELECT " + r + " FROM b WHERE " + r +
                            " IS NOT NULL)");
            texts.push_back("SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM b WHERE " + on + ")");
            texts.push_back("SELECT b.id FROM b WHERE " + std::string(r) + " IN (SELECT " + l + " FROM a)");
            texts.push_back("SELECT a.id, b.id FROM a JOIN b ON " + std::string(l) + " < " + r + " AND " + r + " < 5");
            texts.push_back("SELECT a.id, (SELECT COUNT(*) FROM b WHERE " + std::string(r) + " >= " + l + ") FROM a");
        }
    ExpectTextsAnswerAsSqliteByEachJoinAlgorithm(texts);
}

// An integer written just past -2^63 (-9223372036854775809 and on) reads
// in a query as the nearest real, -2^63 itself, as in SQLite; a BIGINT
// column, a DEFAULT and CAST take the integer written, which is past
// their range, and refuse it (SQLite, whose CHECK here asks for an
// integer, keeps the real). A refused statement leaves the table as it
// was; -2^63 itself is taken.
TEST_F(EdgeValuesDifferential, IntegersWrittenPastTheLowestBigintAreRefusedByColumns) {
    ASSERT_NO_FATAL_FAILURE(Both("CREATE TABLE z (id INTEGER, bi BIGINT, d DOUBLE)",
                                 "CREATE TABLE z (id INTEGER, bi INTEGER CHECK (typeof(bi) IN ('integer', 'null')), d REAL)"));
    ASSERT_NO_FATAL_FAILURE(Both("INSERT INTO z VALUES (1, 5, 0.5)"));
    struct Change {
        char const* text;
        bool taken;
    };
    Change const changes[] = {
        {"INSERT INTO z (id, bi) VALUES (2, -9223372036854775809)", false},
        {"INSERT INTO z (id, bi) VALUES (2, - 9223372036854775809)", false},
        {"INSERT INTO z (id, bi) VALUES (2, -9223372036854776832)", false},
        {"INSERT INTO z (id, bi) VALUES (2, -18446744073709551616)", false},
        {"INSERT INTO z (id, bi) VALUES (2, 7), (3, -9223372036854775809)", false},
        {"UPDATE z SET bi = -9223372036854775809", false},
        {"UPDATE z SET bi = -9223372036854775809 WHERE id = 1", false},
        {"INSERT INTO z (id, bi, d) VALUES (4, -9223372036854775808, -9223372036854775809)", true},
        {"UPDATE z SET bi = -9223372036854775808 WHERE id = 1", true},
    };
    for (Change const& c : changes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DiffersAsChange(c.text), "");
        EXPECT_EQ(lastChangeRefused, !c.taken);
        if (!c.taken) {
            EXPECT_EQ(lastChangeCode, 0x22003u);
        }
        EXPECT_EQ(DiffEveryTable(), "");
    }
    EXPECT_EQ(TextFails("SELECT CAST(-9223372036854775809 AS BIGINT)"), 0x22003u);
    EXPECT_EQ(TextFails("SELECT CAST(-9223372036854775808 AS BIGINT)"), 0u);
    EXPECT_EQ(TextFails("CREATE TABLE zd (b BIGINT DEFAULT -9223372036854775809)"), 0x22003u);
    ExpectTextsAnswerAsSqlite({
        {"SELECT -9223372036854775809, - 9223372036854775809, -18446744073709551616", nullptr},
        {"SELECT z.id FROM z WHERE z.bi = -9223372036854775809", nullptr},
        {"SELECT z.id FROM z WHERE z.bi > -9223372036854775809", nullptr},
        {"SELECT z.id, z.d FROM z WHERE z.d = -9223372036854775809", nullptr},
    });
    EXPECT_EQ(DiffEveryTable(), "");
}

// A foreign key over a column wider than its key (a BIGINT or INT under a
// SMALLINT key, a CHAR(3) or VARCHAR(5) under a VARCHAR(2) one) names a
// key only by an equal value: 65536 and 65791 are no 0 and 255, 'abc' no
// 'ab', and a row naming them is refused (23502) as in SQLite, the table
// left as it was, by INSERT, INSERT ... SELECT and UPDATE alike.
TEST_F(EdgeValuesDifferential, ForeignKeysOverWiderColumnsNameEqualKeysOnly) {
    for (char const* text : {
             "CREATE TABLE pk (k SMALLINT PRIMARY KEY, s VARCHAR(2) UNIQUE)",
             "CREATE TABLE cb (id INTEGER, k BIGINT REFERENCES pk (k))",
             "CREATE TABLE ci (id INTEGER, k INT REFERENCES pk (k) ON UPDATE CASCADE)",
             "CREATE TABLE cc (id INTEGER, t CHAR(3) REFERENCES pk (s))",
             "CREATE TABLE cv (id INTEGER, t VARCHAR(5) REFERENCES pk (s) ON DELETE CASCADE)",
             "INSERT INTO pk VALUES (0, 'ab'), (255, ''), (-1, 'a'), (32767, 'b')",
         })
        ASSERT_NO_FATAL_FAILURE(Both(text));
    struct Change {
        char const* text;
        bool taken;
    };
    Change const changes[] = {
        {"INSERT INTO cb VALUES (1, 65536)", false},
        {"INSERT INTO cb VALUES (1, 65791)", false},
        {"INSERT INTO cb VALUES (1, 4294967295)", false},
        {"INSERT INTO cb VALUES (1, -65537)", false},
        {"INSERT INTO cb VALUES (1, 255), (2, 65791)", false},
        {"INSERT INTO cb VALUES (1, 255), (2, -1)", true},
        {"UPDATE cb SET k = k + 65536", false},
        {"UPDATE cb SET k = 32767 WHERE id = 2", true},
        {"INSERT INTO ci VALUES (1, 98303)", false},
        {"INSERT INTO ci SELECT cb.id + 10, cb.k + 65536 FROM cb", false},
        {"INSERT INTO ci SELECT cb.id + 10, cb.k FROM cb", true},
        {"UPDATE ci SET k = k - 65536", false},
        {"INSERT INTO cc VALUES (1, 'abc')", false},
        {"INSERT INTO cc VALUES (1, 'ab ')", false},
        {"INSERT INTO cc VALUES (1, 'ab')", true},
        {"UPDATE cc SET t = t || 'c'", false},
        {"INSERT INTO cv VALUES (1, 'abcde')", false},
        {"INSERT INTO cv VALUES (1, 'a    ')", false},
        {"INSERT INTO cv SELECT cc.id, cc.t || 'x' FROM cc", false},
        {"INSERT INTO cv SELECT cc.id, cc.t FROM cc", true},
        {"UPDATE cv SET t = 'ab ' WHERE id = 1", false},
    };
    for (int round = 0; round < 2; ++round) {
        for (Change const& c : changes) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(DiffersAsChange(c.text), "");
            EXPECT_EQ(lastChangeRefused, !c.taken);
            if (!c.taken) {
                EXPECT_EQ(lastChangeCode, 0x23502u);
            }
            EXPECT_EQ(DiffEveryTable(), "");
        }
        // Again over the rows read back from the files.
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "");
        for (char const* table : {"cb", "ci", "cc", "cv"}) ASSERT_NO_FATAL_FAILURE(Both(std::string("DELETE FROM ") + table));
    }
}

// A foreign key added over rows a wider column holds is refused (0x81524)
// while a row names no key by an equal value, though the key its value
// wraps or is cut to is there (65536 and 0, 'abc' and 'ab'); the rows
// stay, and a column without the key takes any value. SQLite adds no
// foreign key to a table it has made, so the rule of the standard decides
// alone: every row must name a key.
TEST_F(EdgeValuesDifferential, AForeignKeyAddedOverRowsOfAWiderColumnNamesEqualKeysOnly) {
    for (char const* text : {"CREATE TABLE pk (k SMALLINT PRIMARY KEY, s VARCHAR(2) UNIQUE)", "INSERT INTO pk VALUES (0, 'ab'), (255, 'a')",
                             "CREATE TABLE c (id INTEGER, k BIGINT, t VARCHAR(5))"})
        ASSERT_NO_FATAL_FAILURE(Both(text));
    struct Case {
        char const* rows;    // the rows of c
        char const* column;  // k or t
        std::uint32_t code;  // of the ALTER
    };
    Case const cases[] = {
        {"(1, 65536, NULL)", "k", 0x81524},          {"(1, 65791, NULL)", "k", 0x81524},
        {"(1, 255, NULL), (2, 65536, NULL)", "k", 0x81524}, {"(1, -65536, NULL)", "k", 0x81524},
        {"(1, 255, NULL), (2, 0, NULL), (3, NULL, NULL)", "k", 0},
        {"(1, NULL, 'abc')", "t", 0x81524},          {"(1, NULL, 'ab '), (2, NULL, 'a')", "t", 0x81524},
        {"(1, NULL, 'ab'), (2, NULL, 'a'), (3, NULL, NULL)", "t", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.rows);
        ASSERT_NO_FATAL_FAILURE(Both(std::string("INSERT INTO c VALUES ") + c.rows));
        std::string const pair = std::string(c.column) == "k" ? "(k) REFERENCES pk (k)" : "(t) REFERENCES pk (s)";
        EXPECT_EQ(ExecOurs("ALTER TABLE c ADD CONSTRAINT f FOREIGN KEY " + pair), c.code);
        EXPECT_EQ(DiffEveryTable(), "");
        if (c.code == 0) {
            // The key holds from now on.
            EXPECT_EQ(ExecOurs(std::string("INSERT INTO c (id, ") + c.column + ") VALUES (9, " +
                               (std::string(c.column) == "k" ? "65536)" : "'abc')")),
                      0x23502u);
            EXPECT_EQ(ExecOurs("ALTER TABLE c DROP CONSTRAINT f"), 0u);
        } else {
            EXPECT_EQ(DiffersAsChange(std::string("INSERT INTO c (id, ") + c.column + ") VALUES (9, " +
                                      (std::string(c.column) == "k" ? "65536)" : "'abc')")),
                      "");
        }
        ASSERT_NO_FATAL_FAILURE(Both("DELETE FROM c"));
    }
}

// BETWEEN with an integer end and a real end (0 AND 9007199254740992.0,
// -9223372036854775808 AND -9223372036854775809, which reads as the real
// -2^63) compares a BIGINT's values exactly, as each comparison alone
// does and as SQLite does: 2^53 + 1 is past 2^53 and -2^63 + 1 past -2^63,
// though each reads as that real. With and without an index, under NOT,
// OR and AND.
TEST_F(EdgeValuesDifferential, BetweenAnIntegerAndARealEndComparesBigintsExactly) {
    for (char const* t : {"b", "bx"}) {
        ASSERT_NO_FATAL_FAILURE(Both(std::string("CREATE TABLE ") + t + " (id INTEGER PRIMARY KEY, b BIGINT)"));
        ASSERT_NO_FATAL_FAILURE(Both(std::string("INSERT INTO ") + t +
                                     " VALUES (1, 9007199254740992), (2, 9007199254740993), (3, 9223372036854775807), "
                                     "(4, 9223372036854775806), (5, -9223372036854775808), (6, -9223372036854775807), (7, 0)"));
    }
    ASSERT_NO_FATAL_FAILURE(Both("CREATE INDEX bx_b ON bx (b)"));
    std::vector<std::string> texts;
    for (char const* t : {"b", "bx"})
        for (char const* condition : {
                 "b BETWEEN 0 AND 9007199254740992.0",
                 "b BETWEEN 9007199254740992.0 AND 9007199254740993",
                 "b BETWEEN -9223372036854775808 AND -9223372036854775809",
                 "b BETWEEN -9223372036854775808 AND -9223372036854775808.0",
                 "b NOT BETWEEN -9223372036854775808 AND -9223372036854775809",
                 "b BETWEEN 9223372036854775806 AND 9223372036854775807.0",
                 "b BETWEEN 1 AND 9007199254740992.0 OR b = 0",
                 "b BETWEEN 0 AND 9007199254740992.0 AND b BETWEEN 1.5 AND 9007199254740993",
                 "b >= 0 AND b <= 9007199254740992.0",
             })
            texts.push_back(std::string("SELECT id FROM ") + t + " WHERE " + condition);
    std::vector<TextCase> cases;
    for (std::string const& t : texts) cases.push_back({t.c_str(), nullptr});
    ExpectTextsAnswerAsSqlite(cases);
}

// Searches of indexed columns of every width, the unsigned ones among
// them, by values past the column's range (-1 and 65536 of a SMALLINT
// UNSIGNED, 2^32 of an INTEGER UNSIGNED), by ranges whose bounds pass it,
// by reals between two integers (the key's too: id = 1.5 meets no row,
// id > 1.5 begins at 2), and of CHAR(3) and VARCHAR(4) columns by texts
// longer than the column (which meet no row: 'abc ' is not 'abc') and by
// texts that differ by trailing spaces or case alone; then groupings,
// DISTINCT and set operations over such texts, MIN, MAX, SUM and AVG of
// every width at its ends, and pages of tied keys. Each is answered as
// SQLite answers it, and again after a reopen. Both compare texts by their
// code units, so 'a', 'a ' and 'A' are three values.
TEST_F(EdgeValuesDifferential, SearchesPastAColumnsRangeOrLengthAnswerAsSqlite) {
    ASSERT_NO_FATAL_FAILURE(
        Both("CREATE TABLE t (id INTEGER PRIMARY KEY, ti TINYINT, si SMALLINT, ii INT, bi BIGINT, us SMALLINT UNSIGNED, "
             "ui INTEGER UNSIGNED, d DOUBLE, v VARCHAR(4), c CHAR(3))",
             "CREATE TABLE t (id INTEGER PRIMARY KEY, ti INTEGER, si INTEGER, ii INTEGER, bi INTEGER, us INTEGER, ui INTEGER, "
             "d REAL, v TEXT, c TEXT)"));
    for (char const* column : {"ti", "si", "ii", "us", "ui", "d", "v", "c"})
        ASSERT_NO_FATAL_FAILURE(Both(std::string("CREATE INDEX t_") + column + " ON t (" + column + ")"));
    for (char const* row : {
             "(1, 0, -32768, -2147483648, -9223372036854775808, 0, 0, -1e300, '', '')",
             "(2, 255, 32767, 2147483647, 9223372036854775807, 65535, 4294967295, 1e300, 'abcd', 'abc')",
             "(3, 1, -1, -1, -1, 1, 1, 2.5, 'a', 'a')",
             "(4, 254, 32766, 2147483646, 9223372036854775806, 65534, 4294967294, -0.0, 'a ', 'a ')",
             "(5, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
             "(6, 128, 0, 0, 0, 32768, 2147483648, 0, 'A', 'A')",
             "(7, 128, 256, 65536, 4294967296, 256, 65536, 2, 'a  ', 'A ')",
         })
        ASSERT_NO_FATAL_FAILURE(Both(std::string("INSERT INTO t VALUES ") + row));
    std::vector<std::string> texts;
    for (char const* condition : {
             "ti = 256", "ti = -1", "ti > -1", "ti < 256", "ti >= 255.5", "ti <= 254.5", "ti BETWEEN -5 AND 300",
             "ti IN (256, 0, -1, 512)", "ti = 1.0", "ti > 127.5", "si = 65535", "si = -32769", "si < -32769", "si > 32768",
             "si <> 65535", "si >= -40000 AND si <= 40000", "si < -0.5", "ii = 4294967296", "ii = 4294967295",
             "ii > 2147483648", "ii < 9223372036854775808", "ii > -9223372036854775809", "ii >= -2147483648.5",
             "ii BETWEEN -4294967296 AND 4294967296", "ii IN (65536.0, -1.5)", "us = -1", "us = 65536", "us > -1",
             "us < 65536", "us <= 65535.5", "us IN (-1, 65535, 65536)", "ui = -1", "ui = 4294967296", "ui > -1",
             "ui <= 4294967295", "ui < 0", "ui >= -4294967296", "ui IN (-1, 4294967295, 4294967296)",
             "ui BETWEEN -10 AND 2147483648", "ui > 4294967294.5", "d = 2", "d > 9223372036854775807", "d = 0",
             "d < -1e308", "id = 1.0", "id = 1.5", "id > 1.5", "id < 2.5", "id IN (1.0, 2.5, 3)", "id = 4294967297",
             "id BETWEEN 1.5 AND 3.5", "c = 'abcd'", "c = 'abc '", "c > 'abcd'", "c < 'abcd'", "c >= 'abc '",
             "c <= 'abc '", "c BETWEEN 'a' AND 'abcdef'", "c IN ('abcd', 'a ', 'a  ')", "v = 'abcde'", "v = 'a   '",
             "v > 'abcd '", "v LIKE 'abcd%'", "v LIKE 'a %'", "c LIKE 'abc_'", "v = ''", "v > ''", "v < 'a'",
             "v <= 'a '",
         })
        texts.push_back(std::string("SELECT id FROM t WHERE ") + condition);
    for (char const* query : {
             "SELECT DISTINCT v FROM t", "SELECT DISTINCT c FROM t", "SELECT v, COUNT(*) FROM t GROUP BY v",
             "SELECT c, COUNT(*), MIN(id) FROM t GROUP BY c", "SELECT COUNT(DISTINCT v), COUNT(DISTINCT c) FROM t",
             "SELECT MIN(v), MAX(v), MIN(c), MAX(c) FROM t", "SELECT v FROM t UNION SELECT c FROM t",
             "SELECT v FROM t INTERSECT SELECT c FROM t", "SELECT v FROM t EXCEPT SELECT c FROM t",
             "SELECT MIN(bi), MAX(bi) FROM t", "SELECT SUM(ii), SUM(si), SUM(ti), SUM(us), SUM(ui) FROM t",
             "SELECT SUM(bi) FROM t WHERE id IN (1, 2)", "SELECT AVG(ii), AVG(ui), AVG(d) FROM t",
             "SELECT MIN(ui), MAX(ui), MIN(us), MAX(us) FROM t", "SELECT MIN(d), MAX(d) FROM t",
             "SELECT SUM(ii * 2), SUM(ui * 3) FROM t", "SELECT ti + 1, si + 1, ii + 1, us + 1, ui + 1 FROM t WHERE id = 2",
             "SELECT ti - 1, si - 1, ii - 1, us - 1, ui - 1 FROM t WHERE id = 1", "SELECT -ti, -us, -ui FROM t WHERE id = 2",
             "SELECT CAST(ti AS SMALLINT), CAST(si AS INT), CAST(ii AS BIGINT), CAST(ui AS BIGINT) FROM t",
             "SELECT CAST(d AS BIGINT) FROM t WHERE id IN (3, 4, 6, 7)", "SELECT CAST(v AS INT) FROM t WHERE id IN (1, 3)",
             "SELECT CAST(ui AS TEXT), CAST(bi AS TEXT), CAST(ti AS TEXT) FROM t",
         })
        texts.push_back(query);
    std::vector<TextCase> cases;
    for (std::string const& t : texts) cases.push_back({t.c_str(), nullptr});
    for (char const* ordered : {
             "SELECT v FROM t ORDER BY v, id", "SELECT c, id FROM t ORDER BY c DESC, id", "SELECT v FROM t ORDER BY v LIMIT 3 OFFSET 2",
             "SELECT ui, id FROM t ORDER BY ui DESC, id LIMIT 4", "SELECT us, id FROM t ORDER BY us, id",
             "SELECT d, id FROM t ORDER BY d DESC, id", "SELECT ti FROM t ORDER BY ti DESC LIMIT 2 OFFSET 1",
             "SELECT c FROM t ORDER BY c LIMIT 3 OFFSET 1",
         })
        cases.push_back({ordered, nullptr, Compare::kOrdered});
    ExpectTextsAnswerAsSqlite(cases);
}

// A sum past 64 bits is refused (22003) here and by SQLite ("integer
// overflow"), whether its rows reach it on the way (2^63 - 1 and 1, then
// -1) or at the end; a sum that comes back within the range on the way
// (2^63 - 1, -2^63 + 1, then 2^63 - 1) is answered. The unsigned columns
// sum alike.
TEST_F(EdgeValuesDifferential, SumsPastSixtyFourBitsAreRefusedAsInSqlite) {
    ASSERT_NO_FATAL_FAILURE(Both("CREATE TABLE s (id INTEGER PRIMARY KEY, bi BIGINT, ui INTEGER UNSIGNED)",
                                 "CREATE TABLE s (id INTEGER PRIMARY KEY, bi INTEGER, ui INTEGER)"));
    ASSERT_NO_FATAL_FAILURE(Both("INSERT INTO s VALUES (1, 9223372036854775807, 4294967295), (2, 1, 4294967295), (3, -1, 1), "
                                 "(4, -9223372036854775807, 0), (5, 9223372036854775807, NULL), (6, NULL, 4294967294)"));
    struct Case {
        char const* text;
        bool refused;
    };
    Case const cases[] = {
        {"SELECT SUM(bi) FROM s WHERE id IN (1, 2)", true},
        {"SELECT SUM(bi) FROM s WHERE id IN (1, 2, 3)", true},
        {"SELECT SUM(bi) FROM s WHERE id IN (1, 4, 5)", false},
        {"SELECT SUM(bi) FROM s WHERE id IN (1, 3, 4)", false},
        {"SELECT SUM(bi) FROM s", true},
        {"SELECT SUM(ui), SUM(ui * 2147483648) FROM s WHERE id = 1", false},
        {"SELECT SUM(ui * 2147483648) FROM s WHERE id < 3", true},
        {"SELECT SUM(ui * 2147483648) FROM s", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        char* message = nullptr;
        int const theirs = sqlite3_exec(peer, c.text, nullptr, nullptr, &message);
        sqlite3_free(message);
        EXPECT_EQ(theirs != SQLITE_OK, c.refused);
        if (c.refused) {
            EXPECT_EQ(TextFails(c.text), 0x22003u);
        } else {
            EXPECT_EQ(DiffersAsText(c.text, nullptr, Compare::kOrdered), "");
        }
    }
}

// Changes inside a transaction that pass a column's range or length (a
// refused one among them undoes itself alone), upserts whose clash sets a
// value past it, then ROLLBACK: every row and every index is as before,
// an indexed search answering as a scan does, also after a reopen; then
// the same committed, and read back after a reopen.
TEST_F(EdgeValuesDifferential, ChangesPastAColumnRolledBackOrCommittedLeaveRowsAndIndexesAsSqlite) {
    ASSERT_NO_FATAL_FAILURE(Both("CREATE TABLE t (id INTEGER PRIMARY KEY, ti TINYINT UNIQUE, si SMALLINT, us SMALLINT UNSIGNED, "
                                 "v VARCHAR(4), c CHAR(3))",
                                 "CREATE TABLE t (id INTEGER PRIMARY KEY, ti INTEGER UNIQUE CHECK (ti BETWEEN 0 AND 255), si INTEGER "
                                 "CHECK (si BETWEEN -32768 AND 32767), us INTEGER CHECK (us BETWEEN 0 AND 65535), v TEXT CHECK "
                                 "(length(v) <= 4), c TEXT CHECK (length(c) <= 3))"));
    for (char const* text : {"CREATE INDEX t_si ON t (si)", "CREATE INDEX t_us ON t (us)", "CREATE INDEX t_v ON t (v)",
                             "CREATE INDEX t_c ON t (c)",
                             "INSERT INTO t VALUES (1, 0, -32768, 0, '', ''), (2, 255, 32767, 65535, 'abcd', 'abc'), "
                             "(3, 1, -1, 1, 'a ', 'a'), (4, 2, 0, 32768, 'A', 'A  ')"})
        ASSERT_NO_FATAL_FAILURE(Both(text));
    struct Change {
        char const* ours;
        char const* sqlite;  // null: the same
    };
    Change const changes[] = {
        {"UPDATE t SET ti = ti + 1", nullptr},
        {"UPDATE t SET si = si - 1 WHERE si < 0", nullptr},
        {"UPDATE t SET us = us * 2 WHERE us > 0", nullptr},
        {"UPDATE t SET us = us - 1", nullptr},
        {"UPDATE t SET si = si + 1 WHERE id <> 2", nullptr},
        {"INSERT INTO t VALUES (5, 3, 5, 65536, 'x', 'x')", nullptr},
        {"INSERT INTO t VALUES (5, 3, 5, 7, 'abcde', 'x')", nullptr},
        {"INSERT INTO t VALUES (5, 3, 5, 7, 'abc  ', 'x  ')", "INSERT INTO t VALUES (5, 3, 5, 7, 'abc ', 'x  ')"},
        {"INSERT INTO t VALUES (6, 3, 5, 7, 'b', 'y')", nullptr},
        {"UPDATE t SET v = v || 'zz'", nullptr},
        {"INSERT INTO t (id, ti) VALUES (7, 255) ON DUPLICATE KEY UPDATE ti = 256",
         "INSERT INTO t (id, ti) VALUES (7, 255) ON CONFLICT (ti) DO UPDATE SET ti = 256"},
        {"INSERT INTO t (id, ti) VALUES (7, 255) ON DUPLICATE KEY UPDATE si = si + 1",
         "INSERT INTO t (id, ti) VALUES (7, 255) ON CONFLICT (ti) DO UPDATE SET si = si + 1"},
        {"INSERT INTO t (id, ti, us) VALUES (8, 255, 3) ON DUPLICATE KEY UPDATE us = VALUES(us), si = si + 1",
         "INSERT INTO t (id, ti, us) VALUES (8, 255, 3) ON CONFLICT (ti) DO UPDATE SET us = excluded.us, si = si + 1"},
        {"INSERT INTO t (id, ti, us) VALUES (8, 255, 65536) ON DUPLICATE KEY UPDATE si = 0",
         "INSERT INTO t (id, ti, us) VALUES (8, 255, 65536) ON CONFLICT (ti) DO UPDATE SET si = 0"},
        {"INSERT INTO t (id, ti, us) VALUES (8, 1, 3) ON DUPLICATE KEY UPDATE us = 65535 - us",
         "INSERT INTO t (id, ti, us) VALUES (8, 1, 3) ON CONFLICT (ti) DO UPDATE SET us = 65535 - us"},
        {"INSERT INTO t (id, ti) VALUES (2, 9), (9, 9) ON DUPLICATE KEY UPDATE si = -32769",
         "INSERT INTO t (id, ti) VALUES (2, 9), (9, 9) ON CONFLICT (id) DO UPDATE SET si = -32769"},
        {"INSERT INTO t (id, v) VALUES (3, 'ab') ON DUPLICATE KEY UPDATE v = VALUES(v)",
         "INSERT INTO t (id, v) VALUES (3, 'ab') ON CONFLICT (id) DO UPDATE SET v = excluded.v"},
        {"INSERT INTO t (id, c) VALUES (3, 'abcd') ON DUPLICATE KEY UPDATE c = 'ab'",
         "INSERT INTO t (id, c) VALUES (3, 'abcd') ON CONFLICT (id) DO UPDATE SET c = 'ab'"},
        {"DELETE FROM t WHERE si = 32767", nullptr},
    };
    std::vector<TextCase> const reads = {
        {"SELECT id, ti FROM t WHERE ti >= 0", nullptr},   {"SELECT id FROM t WHERE si = 32767", nullptr},
        {"SELECT id FROM t WHERE si < -32767", nullptr},   {"SELECT id FROM t WHERE us > 32767", nullptr},
        {"SELECT id FROM t WHERE us = 65536", nullptr},    {"SELECT id FROM t WHERE v = 'abc '", nullptr},
        {"SELECT id FROM t WHERE v = 'abcd'", nullptr},    {"SELECT id FROM t WHERE c = 'A  '", nullptr},
        {"SELECT id FROM t WHERE ti = 3", nullptr},        {"SELECT id, us FROM t WHERE us BETWEEN -1 AND 65536", nullptr},
        {"SELECT v, COUNT(*) FROM t GROUP BY v", nullptr},
    };
    for (char const* end : {"ROLLBACK", "COMMIT"}) {
        SCOPED_TRACE(end);
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecSqlite("BEGIN"), SQLITE_OK);
        for (Change const& c : changes) {
            SCOPED_TRACE(c.ours);
            EXPECT_EQ(DiffersAsChange(c.ours, c.sqlite), "");
            if (lastChangeRefused) {
                EXPECT_TRUE((lastChangeCode >> 12) == 0x22 || (lastChangeCode >> 12) == 0x23) << std::hex << lastChangeCode;
            }
            EXPECT_EQ(DiffEveryTable(), "");
        }
        ASSERT_EQ(ExecOurs(end), 0u);
        ASSERT_EQ(ExecSqlite(end), SQLITE_OK);
        EXPECT_EQ(DiffEveryTable(), "");
        ExpectTextsAnswerAsSqlite(reads);
        EXPECT_EQ(DiffEveryTable(), "");
    }
}

// A real that is no number (CAST('NaN' AS DOUBLE), an infinity less an
// infinity) kept in a DOUBLE or FLOAT column is greater than nothing: a
// search of the column (by its index or not) for values above a bound
// leaves its row out, as the comparison computed row by row does, and NOT
// of that search takes it. It orders after every number in the column's
// own order, past the infinity that bounds such a search. SQLite keeps no
// such value (it stores NULL), so the rule that decides is IEEE's, which
// the comparison row by row follows: a NaN is neither greater nor less
// than any number, and differs from each.
TEST_F(EdgeValuesDifferential, ARealThatIsNoNumberIsAboveNoBound) {
    for (char const* text : {"CREATE TABLE n (id INTEGER PRIMARY KEY, d DOUBLE, dx DOUBLE, f FLOAT, fx FLOAT)",
                             "CREATE INDEX n_dx ON n (dx)", "CREATE INDEX n_fx ON n (fx)"})
        ASSERT_EQ(ExecOurs(text), 0u) << text;
    // SQLite's side holds the ids, which its answers name.
    ASSERT_EQ(ExecSqlite("CREATE TABLE n (id INTEGER PRIMARY KEY)"), SQLITE_OK);
    ASSERT_EQ(ExecSqlite("INSERT INTO n VALUES (1), (2), (3), (4), (5), (6), (7), (8), (9)"), SQLITE_OK);
    for (char const* row : {"(1, 0.0)", "(2, -5)", "(3, 1.5)", "(4, NULL)", "(5, 1e308 * 10)", "(6, -1e308 * 10)",
                            "(7, CAST('NaN' AS DOUBLE))", "(8, 1e308 * 10 - 1e308 * 10)", "(9, 3e38)"}) {
        std::string const v = std::string(row).substr(std::string(row).find(", ") + 2);
        std::string const value = v.substr(0, v.size() - 1);
        std::string const id = std::string(row).substr(1, std::string(row).find(',') - 1);
        ASSERT_EQ(ExecOurs("INSERT INTO n VALUES (" + id + ", " + value + ", " + value + ", " + value + ", " + value + ")"), 0u)
            << row;
    }
    // k's rows point at n's of the same id, through an ObjectPtr and
    // through a foreign key's link: a condition over the pointed column
    // holds for the ids it holds for over n's own.
    for (char const* text : {"CREATE TABLE k (id INTEGER PRIMARY KEY, op OBJECTPTR REFERENCES n, nk INTEGER REFERENCES n (id))",
                             "INSERT INTO k VALUES (1, 1, 1), (2, 2, 2), (3, 3, 3), (4, 4, 4), (5, 5, 5), (6, 6, 6), (7, 7, 7), "
                             "(8, 8, 8), (9, 9, 9)"})
        ASSERT_EQ(ExecOurs(text), 0u) << text;
    struct Case {
        char const* condition;  // over x, the column
        char const* ids;        // where it holds
    };
    Case const cases[] = {
        {"x > 0", "3, 5, 9"},
        {"x >= 1.5", "3, 5, 9"},
        {"x > -1e309", "1, 2, 3, 5, 9"},
        {"x >= -1e309", "1, 2, 3, 5, 6, 9"},
        {"x > 1e308", "5"},
        {"x > 1e38", "5, 9"},
        {"x < 0", "2, 6"},
        {"x <= 1e309", "1, 2, 3, 5, 6, 9"},
        {"NOT (x > 0)", "1, 2, 6, 7, 8"},
        {"NOT (x >= 1.5)", "1, 2, 6, 7, 8"},
        {"x > 0 AND x < 1e309", "3, 9"},
        {"x > 2 OR x < -1", "2, 5, 6, 9"},
        {"x <> 1.5", "1, 2, 5, 6, 7, 8, 9"},
        {"x = 1.5", "3"},
        // Inside BETWEEN and IN a NaN is unknown: neither the test nor its
        // negation holds, as for NULL.
        {"x BETWEEN -10 AND 10", "1, 2, 3"},
        {"x NOT BETWEEN -10 AND 10", "5, 6, 9"},
        {"NOT (x BETWEEN -10 AND 10)", "5, 6, 9"},
        {"NOT (x NOT BETWEEN -10 AND 10)", "1, 2, 3"},
        {"x IN (0, 1.5)", "1, 3"},
        {"x NOT IN (0, 1.5)", "2, 5, 6, 9"},
        {"NOT (x IN (0, 1.5))", "2, 5, 6, 9"},
        {"NOT (x NOT IN (0, 1.5))", "1, 3"},
        {"x NOT IN (SELECT d FROM n WHERE id IN (1, 3))", "2, 5, 6, 9"},
        {"x NOT BETWEEN -10 AND 10 OR id = 4", "4, 5, 6, 9"},
        {"x NOT IN (0, 1.5) AND id > 2", "5, 6, 9"},
        // NOT over an OR of comparisons: each comparison is false on a NaN,
        // so NOT takes it, where NOT of the IN above leaves it out.
        {"NOT (x = 0 OR x = 1.5)", "2, 5, 6, 7, 8, 9"},
        {"NOT (x > 2 OR x = -5)", "1, 3, 6, 7, 8"},
        {"NOT (x <> 1.5 OR x = -5)", "3"},
        {"NOT (x = 0 OR x < -1)", "3, 5, 7, 8, 9"},
        {"NOT (x >= 1.5 OR x <= -5)", "1, 7, 8"},
    };
    // The condition with its x written as the operand.
    auto over = [](Case const& c, std::string const& operand) {
        std::string out;
        for (char const* k = c.condition; *k; ++k) out += *k == 'x' ? operand : std::string(1, *k);
        return out;
    };
    for (char const* column : {"d", "dx", "f", "fx"}) {
        for (Case const& c : cases) {
            // The column itself is searched; the column plus 0 is computed row by row.
            std::string const text = "SELECT id FROM n WHERE " + over(c, column);
            SCOPED_TRACE(text);
            std::string const computed = over(c, std::string("(") + column + " + 0)");
            EXPECT_EQ(DiffersAsText(text, ("SELECT id FROM n WHERE id IN (" + std::string(c.ids) + ")").c_str(),
                                    Compare::kMultiset),
                      "");
            EXPECT_EQ(DiffRows(RunOursText(text), RunOursText("SELECT id FROM n WHERE " + computed), Compare::kMultiset), "")
                << computed;
            for (char const* pointer : {"op->", "nk->"}) {
                std::string const pointed = "SELECT id FROM k WHERE " + over(c, pointer + std::string(column));
                EXPECT_EQ(DiffersAsText(pointed, ("SELECT id FROM n WHERE id IN (" + std::string(c.ids) + ")").c_str(),
                                        Compare::kMultiset),
                          "")
                    << pointed;
            }
            // The count over the column's runs.
            std::string const ids(c.ids);
            long long const count = static_cast<long long>(std::count(ids.begin(), ids.end(), ',')) + 1;
            EXPECT_EQ(DiffRows(RunOursText("SELECT COUNT(*) FROM n WHERE " + over(c, column)), {{Cell::Int(count)}},
                               Compare::kMultiset),
                      "");
        }
        // A bound prepared once and run with each value.
        std::string const text = std::string("SELECT id FROM n WHERE ") + column + " > ?";
        EXPECT_EQ(DiffRows(RunOursText(text, {Cell::Real(0)}), {{Cell::Int(3)}, {Cell::Int(5)}, {Cell::Int(9)}},
                           Compare::kMultiset),
                  "");
        EXPECT_EQ(DiffRows(RunOursText(text, {Cell::Int(-10)}),
                           {{Cell::Int(1)}, {Cell::Int(2)}, {Cell::Int(3)}, {Cell::Int(5)}, {Cell::Int(9)}}, Compare::kMultiset),
                  "");
        EXPECT_EQ(DiffRows(RunOursText(std::string("SELECT id FROM n WHERE ") + column + " NOT BETWEEN ? AND ?",
                                       {Cell::Real(-10), Cell::Int(10)}),
                           {{Cell::Int(5)}, {Cell::Int(6)}, {Cell::Int(9)}}, Compare::kMultiset),
                  "");
        EXPECT_EQ(DiffRows(RunOursText(std::string("SELECT id FROM n WHERE ") + column + " NOT IN (?, ?)",
                                       {Cell::Int(0), Cell::Real(1.5)}),
                           {{Cell::Int(2)}, {Cell::Int(5)}, {Cell::Int(6)}, {Cell::Int(9)}}, Compare::kMultiset),
                  "");
        // A NaN bound equals, orders beside and lies between no value, the
        // NaNs the column holds among them: searched, it meets what the
        // comparison row by row meets, not the NaNs kept together in the
        // column's order.
        Case const nanBound[] = {
            {"x = ?", ""},
            {"x <> ?", "1, 2, 3, 5, 6, 7, 8, 9"},
            {"x < ?", ""},
            {"x <= ?", ""},
            {"x > ?", ""},
            {"x >= ?", ""},
            {"NOT (x = ?)", "1, 2, 3, 5, 6, 7, 8, 9"},
            {"NOT (x < ?)", "1, 2, 3, 5, 6, 7, 8, 9"},
            {"NOT (x <> ?)", ""},
            {"x BETWEEN -10 AND ?", ""},
            {"x BETWEEN ? AND 10", ""},
            {"x IN (?, 1.5)", "3"},
            {"x NOT IN (?, 1.5)", ""},
            {"x = ? OR x = 1.5", "3"},
            {"NOT (x = ? OR x = 1.5)", "1, 2, 5, 6, 7, 8, 9"},
            {"x > ? OR x < -1", "2, 6"},
        };
        double const nan = std::numeric_limits<double>::quiet_NaN();
        for (Case const& c : nanBound) {
            std::string const text = "SELECT id FROM n WHERE " + over(c, column);
            SCOPED_TRACE(text + " with a NaN bound");
            Rows expected;
            for (std::string ids(c.ids); !ids.empty();) {
                std::size_t const comma = ids.find(',');
                expected.push_back({Cell::Int(std::stoll(ids.substr(0, comma)))});
                ids = comma == std::string::npos ? "" : ids.substr(comma + 1);
            }
            EXPECT_EQ(DiffRows(RunOursText(text, {Cell::Real(nan)}), expected, Compare::kMultiset), "");
            std::string const computed = "SELECT id FROM n WHERE " + over(c, std::string("(") + column + " + 0)");
            EXPECT_EQ(DiffRows(RunOursText(computed, {Cell::Real(nan)}), expected, Compare::kMultiset), "") << computed;
            for (char const* pointer : {"op->", "nk->"}) {
                std::string const pointed = "SELECT id FROM k WHERE " + over(c, pointer + std::string(column));
                EXPECT_EQ(DiffRows(RunOursText(pointed, {Cell::Real(nan)}), expected, Compare::kMultiset), "") << pointed;
            }
        }
    }
    Reopen();
    EXPECT_EQ(DiffRows(RunOursText("SELECT id FROM n WHERE dx > 0"), {{Cell::Int(3)}, {Cell::Int(5)}, {Cell::Int(9)}},
                       Compare::kMultiset),
              "");
    for (char const* column : {"d", "dx", "f", "fx"}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(DiffRows(RunOursText(std::string("SELECT id FROM n WHERE ") + column + " NOT BETWEEN -10 AND 10"),
                           {{Cell::Int(5)}, {Cell::Int(6)}, {Cell::Int(9)}}, Compare::kMultiset),
                  "");
        EXPECT_EQ(DiffRows(RunOursText(std::string("SELECT id FROM n WHERE ") + column + " NOT IN (0, 1.5)"),
                           {{Cell::Int(2)}, {Cell::Int(5)}, {Cell::Int(6)}, {Cell::Int(9)}}, Compare::kMultiset),
                  "");
    }
}

// The infinities, -0.0 (equal to 0.0), the largest and smallest doubles and
// subnormals as keys of joins, groups, sorts, sets and subqueries, through
// an indexed and an unindexed column, against SQLite, which holds each of
// them. CAST of an infinity or of a double past 2^63 to an integer is
// refused here (22003), where SQLite gives the integer's end: ours is the
// rule, as for every integer past its column. SQLite gives NULL for a sum
// whose terms meet at a NaN (an infinity less an infinity): the sums here
// leave one of the infinities out.
TEST_F(EdgeValuesDifferential, InfinitiesNegativeZeroAndTheExtremesAnswerAsSqlite) {
    for (char const* t : {"r", "q"}) {
        ASSERT_NO_FATAL_FAILURE(Both(std::string("CREATE TABLE ") + t + " (id INTEGER PRIMARY KEY, d DOUBLE, dx DOUBLE)"));
        ASSERT_NO_FATAL_FAILURE(Both(std::string("CREATE INDEX ") + t + "_dx ON " + t + " (dx)"));
        int id = 1;
        for (char const* v : {"0.0", "-0.0", "1.5", "1.5", "NULL", "1e308 * 10", "-1e308 * 10", "1.7976931348623157e308",
                              "-1.7976931348623157e308", "4.9e-324", "-4.9e-324", "2.2250738585072014e-308", "-2.5",
                              "9.2233720368547758e18"}) {
            // q holds every other value, and each twice.
            if (*t == 'q' && id % 2 == 0) {
                ++id;
                continue;
            }
            for (int twice = 0; twice < (*t == 'q' ? 2 : 1); ++twice) {
                std::string const key = std::to_string(*t == 'q' ? id * 10 + twice : id);
                ASSERT_NO_FATAL_FAILURE(
                    Both(std::string("INSERT INTO ") + t + " VALUES (" + key + ", " + v + ", " + v + ")"));
            }
            ++id;
        }
    }
    std::vector<std::string> texts;
    for (char const* x : {"d", "dx"}) {
        std::string const c(x);
        for (std::string const& text : {
                 "SELECT " + c + ", COUNT(*) FROM r GROUP BY " + c + " ORDER BY 1",
                 "SELECT DISTINCT " + c + " FROM r ORDER BY 1",
                 "SELECT COUNT(DISTINCT " + c + "), COUNT(" + c + ") FROM r",
                 "SELECT id, " + c + " FROM r ORDER BY " + c + ", id",
                 "SELECT id, " + c + " FROM r ORDER BY " + c + " DESC, id LIMIT 4",
                 "SELECT id FROM r ORDER BY " + c + ", id DESC LIMIT 3 OFFSET 2",
                 "SELECT MIN(" + c + "), MAX(" + c + ") FROM r",
                 "SELECT SUM(" + c + "), AVG(" + c + ") FROM r WHERE " + c + " > -1e309",
                 "SELECT SUM(" + c + ") FROM r WHERE " + c + " BETWEEN -1e300 AND 1e300",
                 "SELECT id FROM r WHERE " + c + " = -0.0",
                 "SELECT id FROM r WHERE " + c + " = 0",
                 "SELECT id FROM r WHERE " + c + " > 1e308",
                 "SELECT id FROM r WHERE " + c + " >= 1.7976931348623157e308",
                 "SELECT id FROM r WHERE " + c + " <= -1.7976931348623157e308",
                 "SELECT id FROM r WHERE " + c + " = 1e308 * 10",
                 "SELECT id FROM r WHERE " + c + " > 0 AND " + c + " < 1e-300",
                 "SELECT id FROM r WHERE " + c + " IN (0, 1e308 * 10, -4.9e-324)",
                 "SELECT id FROM r WHERE " + c + " NOT IN (0, 1e308 * 10, -4.9e-324)",
                 "SELECT id FROM r WHERE NOT (" + c + " = 0 OR " + c + " > 1)",
                 "SELECT id FROM r WHERE " + c + " IN (SELECT dx FROM q)",
                 "SELECT id FROM r WHERE " + c + " NOT IN (SELECT d FROM q WHERE d IS NOT NULL)",
                 "SELECT id FROM r WHERE EXISTS (SELECT 1 FROM q WHERE q.dx = r." + c + ")",
                 "SELECT id FROM r WHERE NOT EXISTS (SELECT 1 FROM q WHERE q.d = r." + c + ")",
                 "SELECT " + c + " FROM r UNION SELECT dx FROM q ORDER BY 1",
                 "SELECT " + c + " FROM r INTERSECT SELECT d FROM q ORDER BY 1",
                 "SELECT " + c + " FROM r EXCEPT SELECT dx FROM q ORDER BY 1",
                 "SELECT CAST(" + c + " AS INTEGER) FROM r WHERE " + c + " BETWEEN -3 AND 3",
             })
            texts.push_back(text);
        for (char const* y : {"d", "dx"})
            for (std::string const& text : {
                     "SELECT r.id, q.id FROM r JOIN q ON r." + c + " = q." + y,
                     "SELECT r.id, q.id FROM r LEFT JOIN q ON r." + c + " = q." + y,
                     "SELECT r." + c + ", COUNT(q.id) FROM r LEFT JOIN q ON r." + c + " = q." + y + " GROUP BY r." + c,
                 })
                texts.push_back(text);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectTextsAnswerAsSqliteByEachJoinAlgorithm(texts));
    for (char const* c : {"d", "dx"})
        for (char const* v : {"1e308 * 10", "-1e308 * 10", "1.7976931348623157e308", "9.2233720368547758e18"}) {
            std::string const text = std::string("SELECT CAST(") + c + " AS BIGINT) FROM r WHERE " + c + " = " + v;
            EXPECT_EQ(TextFails(text), 0x22003u) << text;
        }
}

// A FLOAT column given a DOUBLE past its range, by INSERT, UPDATE and
// INSERT ... SELECT, refuses the statement (22003), which leaves the rows
// as they were; the infinities and the doubles that round to FLOAT's end
// fit. SQLite has no 32-bit reals: the rule is this engine's, as for the
// integer columns.
TEST_F(EdgeValuesDifferential, AFloatColumnRefusesADoublePastItsRange) {
    for (char const* text : {"CREATE TABLE g (id INTEGER PRIMARY KEY, f FLOAT, d DOUBLE)", "CREATE INDEX g_f ON g (f)",
                             "INSERT INTO g VALUES (1, 1.5, 1e300)", "INSERT INTO g VALUES (2, 1e308 * 10, -1e39)",
                             "INSERT INTO g VALUES (3, 3.4028234663852886e38, 3.4028234663852886e38)"})
        ASSERT_EQ(ExecOurs(text), 0u) << text;
    Rows const before = RunOursText("SELECT id, f, d FROM g ORDER BY id");
    for (char const* text : {"INSERT INTO g VALUES (4, 1e39, 0)", "INSERT INTO g VALUES (4, -3.5e38, 0)",
                             "INSERT INTO g VALUES (4, 1.7976931348623157e308, 0)", "UPDATE g SET f = d",
                             "UPDATE g SET f = d WHERE id = 2", "UPDATE g SET f = f * 1e39 WHERE id = 1",
                             "INSERT INTO g (id, f) SELECT id + 10, d FROM g"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ExecOurs(text), 0x22003u);
        EXPECT_EQ(DiffRows(RunOursText("SELECT id, f, d FROM g ORDER BY id"), before, Compare::kExact), "");
    }
    Reopen();
    EXPECT_EQ(DiffRows(RunOursText("SELECT id, f, d FROM g ORDER BY id"), before, Compare::kExact), "");
    EXPECT_EQ(DiffRows(RunOursText("SELECT id FROM g WHERE f > 1e38"), {{Cell::Int(2)}, {Cell::Int(3)}}, Compare::kMultiset), "");
}

// A NaN equals no value, another NaN included: a join on a real key meets
// no partner for it, by hashing, through the other column's index or by
// merging the two indexes, nor do IN, EXISTS and the correlated search by
// its value; GROUP BY, DISTINCT, COUNT (DISTINCT ...) and the set
// operations take every NaN, whatever its sign, as one value, as ORDER BY
// keeps them together after every number. SQLite holds no NaN (it stores
// NULL), so the reference is the rule the comparison row by row follows,
// which docs/sql.md gives: the count of each text is also that of its
// operands computed (plus 0), which no index or stored order serves.
TEST_F(EdgeValuesDifferential, ARealThatIsNoNumberMeetsNoPartnerAndGroupsAsOne) {
    for (char const* t : {"n", "m"}) {
        for (std::string const& text :
             {std::string("CREATE TABLE ") + t + " (id INTEGER PRIMARY KEY, d DOUBLE, dx DOUBLE, f FLOAT, fx FLOAT)",
              std::string("CREATE INDEX ") + t + "_dx ON " + t + " (dx)",
              std::string("CREATE INDEX ") + t + "_fx ON " + t + " (fx)"})
            ASSERT_EQ(ExecOurs(text), 0u) << text;
        int id = 1;
        // The NaN of CAST and that of an infinity less an infinity differ in sign.
        for (char const* v : {"0.0", "-0.0", "1.5", "1.5", "NULL", "1e308 * 10", "-1e308 * 10", "CAST('NaN' AS DOUBLE)",
                              "1e308 * 10 - 1e308 * 10", "1.2676506002282294e30"}) {
            std::string const value(v);
            std::string const text = std::string("INSERT INTO ") + t + " VALUES (" + std::to_string(id++) + ", " + value +
                                     ", " + value + ", " + value + ", " + value + ")";
            ASSERT_EQ(ExecOurs(text), 0u) << text;
        }
    }
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string text;  // over a of n and b of m
        Rows rows;
        Compare mode;
    };
    // Computed, each table is a derived one of its columns plus 0, which
    // no index and no stored order serves.
    // Viewed, each is a view of those columns plus 0 (the view's rows
    // grouped, made distinct and joined as a derived table's are).
    for (std::string const& text : {std::string("CREATE VIEW vn AS SELECT id, d + 0 AS d, dx + 0 AS dx, f + 0 AS f, fx + 0 AS fx FROM n"),
                                    std::string("CREATE VIEW vm AS SELECT id, d + 0 AS d, dx + 0 AS dx FROM m")})
        ASSERT_EQ(ExecOurs(text), 0u) << text;
    enum Form { kStored, kComputed, kViewed };
    auto cases = [&](std::string const& a, std::string const& b, Form form) {
        std::string const na = "n." + a, mb = "m." + b, ga = a;
        std::string const n = form == kComputed ? "(SELECT id, d + 0 AS d, dx + 0 AS dx, f + 0 AS f, fx + 0 AS fx FROM n) n"
                              : form == kViewed ? "vn n"
                                                : "n";
        std::string const m = form == kComputed ? "(SELECT id, d + 0 AS d, dx + 0 AS dx FROM m) m"
                              : form == kViewed ? "vm m"
                                                : "m";
        Rows const groups = {{Cell::Null(), Cell::Int(1)}, {Cell::Real(-inf), Cell::Int(1)}, {Cell::Real(0), Cell::Int(2)},
                             {Cell::Real(1.5), Cell::Int(2)}, {Cell::Real(0x1p100), Cell::Int(1)},
                             {Cell::Real(inf), Cell::Int(1)}, {Cell::Real(nan), Cell::Int(2)}};
        return std::vector<Case>{
            {"SELECT COUNT(*) FROM " + n + " JOIN " + m + " ON " + na + " = " + mb, {{Cell::Int(11)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " LEFT JOIN " + m + " ON " + na + " = " + mb + " WHERE m.id IS NULL", {{Cell::Int(3)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " RIGHT JOIN " + m + " ON " + na + " = " + mb + " WHERE n.id IS NULL", {{Cell::Int(3)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " WHERE EXISTS (SELECT 1 FROM " + m + " WHERE " + mb + " = " + na + ")", {{Cell::Int(7)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " WHERE NOT EXISTS (SELECT 1 FROM " + m + " WHERE " + mb + " = " + na + ")", {{Cell::Int(3)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " WHERE " + na + " IN (SELECT " + mb + " FROM " + m + ")", {{Cell::Int(7)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " WHERE " + na + " NOT IN (SELECT " + mb + " FROM " + m + " WHERE m.id <> 5)", {{Cell::Int(0)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " WHERE " + na + " = (SELECT MAX(" + mb + ") FROM " + m + ")", {{Cell::Int(0)}}, Compare::kOrdered},
            {"SELECT " + ga + ", COUNT(*) FROM " + n + " GROUP BY " + ga + " ORDER BY 1", groups, Compare::kOrdered},
            {"SELECT DISTINCT " + ga + " FROM " + n + " ORDER BY 1", {}, Compare::kCount},
            {"SELECT COUNT(DISTINCT " + ga + "), COUNT(" + ga + ") FROM " + n, {{Cell::Int(6), Cell::Int(9)}}, Compare::kOrdered},
            {"SELECT MIN(" + ga + "), MAX(" + ga + ") FROM " + n, {{Cell::Real(-inf), Cell::Real(nan)}}, Compare::kOrdered},
            {"SELECT " + na + " FROM " + n + " UNION SELECT " + mb + " FROM " + m, {}, Compare::kCount},
            {"SELECT " + na + " FROM " + n + " INTERSECT SELECT " + mb + " FROM " + m, {}, Compare::kCount},
            {"SELECT " + na + " FROM " + n + " EXCEPT SELECT " + mb + " FROM " + m + " WHERE m.id <= 5", {}, Compare::kCount},
            {"SELECT n.id FROM " + n + " ORDER BY " + na + " DESC, n.id LIMIT 3", {{Cell::Int(8)}, {Cell::Int(9)}, {Cell::Int(6)}}, Compare::kOrdered},
            // Distinctness takes the NaNs as one value, as GROUP BY does:
            // the pairs of = and those of two NULLs and of two NaNs.
            {"SELECT COUNT(*) FROM " + n + " JOIN " + m + " ON " + na + " IS NOT DISTINCT FROM " + mb, {{Cell::Int(16)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " CROSS JOIN " + m + " WHERE " + na + " IS DISTINCT FROM " + mb, {{Cell::Int(84)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " WHERE EXISTS (SELECT 1 FROM " + m + " WHERE " + mb + " IS NOT DISTINCT FROM " + na + ")", {{Cell::Int(10)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " WHERE (" + na + ", 1) IS NOT DISTINCT FROM (SELECT MAX(" + mb + "), 1 FROM " + m + ")", {{Cell::Int(2)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " WHERE UNIQUE (SELECT " + mb + " FROM " + m + " WHERE m.id >= 8)", {{Cell::Int(0)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " WHERE UNIQUE (SELECT " + mb + " FROM " + m + " WHERE m.id >= 9 OR m.id = 5)", {{Cell::Int(10)}}, Compare::kOrdered},
            // NULL beside the NaNs: each is its own value, apart from the other.
            {"SELECT COUNT(*) FROM " + n + " WHERE " + na + " IS NOT DISTINCT FROM NULL", {{Cell::Int(1)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " WHERE " + na + " IS NOT DISTINCT FROM CAST('NaN' AS DOUBLE)", {{Cell::Int(2)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " WHERE " + na + " IS DISTINCT FROM CAST('NaN' AS DOUBLE)", {{Cell::Int(8)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM " + n + " WHERE UNIQUE (SELECT " + mb + " FROM " + m + " WHERE m.id IN (5, 8))", {{Cell::Int(10)}}, Compare::kOrdered},
            {"SELECT COUNT(*) FROM (SELECT DISTINCT " + na + " AS x FROM " + n + " WHERE n.id >= 5) AS q", {{Cell::Int(5)}}, Compare::kOrdered},
        };
    };
    // The row counts of the texts compared as counts: the groups above
    // less the NULL's, and with it.
    auto counted = [](std::string const& text) -> std::size_t {
        if (text.find("UNION") != std::string::npos || text.find("INTERSECT") != std::string::npos) return 7;
        if (text.find("EXCEPT") != std::string::npos) return 4;
        return 7;  // DISTINCT
    };
    for (int round = 0; round < 2; ++round) {
        if (round == 1) Reopen();
        for (char const* a : {"d", "dx", "f", "fx"})
            for (char const* b : {"d", "dx"}) {
                std::vector<Case> const searched = cases(a, b, kStored), computed = cases(a, b, kComputed),
                                        viewed = cases(a, b, kViewed);
                for (std::size_t k = 0; k < searched.size(); ++k) {
                    Case const& c = searched[k];
                    SCOPED_TRACE(c.text + (round ? " after the reopen" : ""));
                    for (EJoinAlgorithm alg : {EJoinAlgorithm::kChoose, EJoinAlgorithm::kNestedLoops, EJoinAlgorithm::kSortMerge})
                        for (bool hashed : {true, false}) {
                            SCOPED_TRACE("join algorithm " + std::to_string(static_cast<int>(alg)) + (hashed ? "" : ", groups sorted"));
                            put_ForcedJoinAlgorithm(alg);
                            gHashAggregate_On = hashed;
                            Rows const ours = RunOursText(c.text);
                            if (c.mode == Compare::kCount)
                                EXPECT_EQ(ours.size(), counted(c.text));
                            else
                                EXPECT_EQ(DiffRows(ours, c.rows, c.mode), "");
                            EXPECT_EQ(DiffRows(ours, RunOursText(computed[k].text), Compare::kMultiset), "") << computed[k].text;
                            EXPECT_EQ(DiffRows(ours, RunOursText(viewed[k].text), Compare::kMultiset), "") << viewed[k].text;
                        }
                    put_ForcedJoinAlgorithm(EJoinAlgorithm::kChoose);
                    gHashAggregate_On = true;
                }
            }
    }
    // No integer type holds a NaN or an infinity: CAST refuses each, stored
    // or computed.
    for (char const* a : {"d", "dx", "f", "fx", "(d + 0)"})
        for (char const* id : {"6", "7", "8", "9"})
            for (char const* type : {"INTEGER", "BIGINT", "SMALLINT", "TINYINT", "BIGINT UNSIGNED"}) {
                std::string const text = std::string("SELECT CAST(") + a + " AS " + type + ") FROM n WHERE id = " + id;
                EXPECT_EQ(TextFails(text), 0x22003u) << text;
            }
}

// A foreign key's pointer names the key it equals, and a NaN equals none,
// as the key's joins and its changes' cascades pair it with none: a row
// pointing by a NaN is refused (0x23502) by INSERT, INSERT ... SELECT and
// UPDATE, also where the key column holds a NaN and where the table points
// to itself, and a foreign key added over such a row is refused (0x81524),
// the rows left as they were. A unique key still holds one NaN only, as
// GROUP BY takes every NaN as one value. SQLite holds no NaN (it stores
// NULL), so the rule that decides is that of =, which docs/sql.md gives.
TEST_F(EdgeValuesDifferential, ARealThatIsNoNumberNamesNoKey) {
    for (char const* text : {"CREATE TABLE pk (id INTEGER, k DOUBLE UNIQUE)",
                             "INSERT INTO pk VALUES (1, CAST('NaN' AS DOUBLE)), (2, 1.5)",
                             "CREATE TABLE c1 (id INTEGER, r DOUBLE REFERENCES pk (k) ON DELETE CASCADE ON UPDATE CASCADE)",
                             "CREATE TABLE c2 (id INTEGER, r DOUBLE REFERENCES pk (k))",
                             "CREATE TABLE self (k DOUBLE UNIQUE, r DOUBLE REFERENCES self (k))",
                             "CREATE TABLE c3 (id INTEGER, r DOUBLE)"})
        ASSERT_EQ(ExecOurs(text), 0u) << text;
    struct Change {
        char const* text;
        std::uint32_t code;
    };
    Change const changes[] = {
        {"INSERT INTO c1 VALUES (1, CAST('NaN' AS DOUBLE))", 0x23502},
        {"INSERT INTO c1 VALUES (1, 1e308 * 10 - 1e308 * 10)", 0x23502},
        {"INSERT INTO c1 VALUES (1, 1.5)", 0},
        {"UPDATE c1 SET r = CAST('NaN' AS DOUBLE)", 0x23502},
        {"INSERT INTO c2 SELECT id + 10, k FROM pk", 0x23502},
        {"INSERT INTO c2 SELECT id + 10, k FROM pk WHERE id = 2", 0},
        {"INSERT INTO self VALUES (CAST('NaN' AS DOUBLE), CAST('NaN' AS DOUBLE))", 0x23502},
        {"INSERT INTO self VALUES (2.0, 2.0)", 0},
        {"INSERT INTO self VALUES (CAST('NaN' AS DOUBLE), 2.0)", 0},
        {"UPDATE self SET r = k", 0x23502},
        {"INSERT INTO pk VALUES (3, CAST('NaN' AS DOUBLE))", 0x23503},
        {"INSERT INTO c3 VALUES (1, CAST('NaN' AS DOUBLE))", 0},
        {"ALTER TABLE c3 ADD CONSTRAINT f FOREIGN KEY (r) REFERENCES pk (k)", 0x81524},
        {"DELETE FROM pk WHERE id = 1", 0},
    };
    for (Change const& c : changes) EXPECT_EQ(ExecOurs(c.text), c.code) << c.text;
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Kept {
        char const* text;
        Rows rows;
    } const kept[] = {
        {"SELECT id, r FROM c1", {{Cell::Int(1), Cell::Real(1.5)}}},
        {"SELECT id, r FROM c2", {{Cell::Int(12), Cell::Real(1.5)}}},
        {"SELECT k, r FROM self ORDER BY k", {{Cell::Real(2.0), Cell::Real(2.0)}, {Cell::Real(nan), Cell::Real(2.0)}}},
        {"SELECT id, r FROM c3", {{Cell::Int(1), Cell::Real(nan)}}},
        {"SELECT id, k FROM pk", {{Cell::Int(2), Cell::Real(1.5)}}},
    };
    for (int round = 0; round < 2; ++round) {
        for (Kept const& k : kept) EXPECT_EQ(DiffRows(RunOursText(k.text), k.rows, Compare::kOrdered), "") << k.text;
        Reopen();
    }
}

// ---- seeded random scripts

// The values a column of each integer type is given: its ends, one past
// them, values at another type's end, and reals that round to an end or
// past it.
struct IntegerEdges {
    char const* column;
    std::vector<char const*> fits;  // in the range, reals among them
    std::vector<char const*> past;  // one past an end, a real rounding past it
};
std::vector<IntegerEdges> const& IntegerColumns() {
    static std::vector<IntegerEdges> const columns = {
        {"ti", {"0", "1", "127", "128", "254", "255", "254.5", "-0.4", "0.5", "2"}, {"256", "-1", "255.5", "-0.5"}},
        {"si", {"-32768", "-32767", "-1", "0", "1", "255", "256", "32766", "32767", "32767.4", "2.5", "-2"},
         {"-32769", "32768", "-32768.5", "65535"}},
        {"ii", {"-2147483648", "-1", "0", "1", "65536", "2147483647", "2147483646", "-2.5", "256"},
         {"-2147483649", "2147483648", "4294967296"}},
        {"bi", {"-9223372036854775808", "-9223372036854775807", "-1", "0", "1", "4294967296", "9007199254740993",
                "9223372036854775806", "9223372036854775807", "1.5", "-32769"},
         {"9223372036854775808", "-9223372036854775809"}},
        {"us", {"0", "1", "255", "256", "32767", "32768", "65534", "65535", "65534.5", "-0.4", "2"}, {"65536", "-1", "65535.5", "-0.5"}},
        {"ui", {"0", "1", "65535", "65536", "2147483647", "2147483648", "4294967294", "4294967295", "4294967294.5", "-0.4"},
         {"4294967296", "-1", "4294967295.5", "-2147483648"}},
    };
    return columns;
}

// A number as written, and as SQLite is given it: a real rounded half away
// from zero, the rule this engine stores it by.
std::string RoundedForSqlite(std::string const& number) {
    if (number.find('.') == std::string::npos) return number;
    double const d = std::stod(number);
    return std::to_string(static_cast<long long>(d < 0 ? d - 0.5 : d + 0.5));
}

class EdgeScriptGenerator {
public:
    // `wider`: the tables also hold the unsigned columns us (SMALLINT
    // UNSIGNED) and ui (INTEGER UNSIGNED), and the changes take upserts,
    // MERGE and a column's type changed and changed back over its rows;
    // the queries compare integer columns with reals and read CASTs.
    // `reals`: the tables also hold a DOUBLE column r given the infinities,
    // -0.0, the largest and smallest doubles and subnormals, which SQLite
    // holds as they are; the changes, conditions and queries take it (as a
    // join key, a group, a sort key with ties, in IN and EXISTS and the set
    // operations). No NaN: SQLite stores NULL for one.
    explicit EdgeScriptGenerator(unsigned seed, bool wider = false, bool reals = false)
        : mPick(seed), mWider(wider), mReals(reals) {
        for (int t = 0; t < 2; ++t) {
            mWidth[t][0] = One({1, 3, 5});
            mWidth[t][1] = One({1, 2, 4});
        }
        mUnique = One<char const*>({"", "", "", "ti", "si", "v"});
    }

    SeededPicks& Picks() { return mPick; }

    template <class T>
    T One(std::initializer_list<T> items) {
        return *(items.begin() + mPick.Pick(static_cast<int>(items.size())));
    }
    std::string OneOf(std::vector<std::string> const& items) {
        return items[static_cast<std::size_t>(mPick.Pick(static_cast<int>(items.size())))];
    }

    static std::string Table(int t) { return t == 0 ? "p" : "q"; }
    int Width(int table, std::string const& column) const { return mWidth[table][column == "v" ? 0 : 1]; }

    // Ours, SQLite's: the CHECKs stand for the ranges and lengths.
    std::vector<std::pair<std::string, std::string>> Setup() {
        std::vector<std::pair<std::string, std::string>> out;
        for (int t = 0; t < 2; ++t) {
            std::string const name = Table(t);
            std::string const v = std::to_string(mWidth[t][0]), c = std::to_string(mWidth[t][1]);
            auto unique = [&](char const* column) { return t == 0 && mUnique == std::string(column) ? " UNIQUE" : ""; };
            std::string const unsignedOurs = mWider ? ", us SMALLINT UNSIGNED, ui INTEGER UNSIGNED" : "";
            std::string const unsignedTheirs =
                mWider ? ", us INTEGER CHECK (us BETWEEN 0 AND 65535), ui INTEGER CHECK (ui BETWEEN 0 AND 4294967295)" : "";
            std::string const realOurs = mReals ? ", r DOUBLE" : "", realTheirs = mReals ? ", r REAL" : "";
            out.push_back({"CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, ti TINYINT" + unique("ti") + ", si SMALLINT" +
                               unique("si") + ", ii INT, bi BIGINT" + unsignedOurs + ", v VARCHAR(" + v + ")" + unique("v") + ", c CHAR(" + c + ")" + realOurs + ")",
                           "CREATE TABLE " + name + " (id INTEGER PRIMARY KEY CHECK (id BETWEEN -2147483648 AND 2147483647), ti INTEGER" + unique("ti") +
                               " CHECK (ti BETWEEN 0 AND 255), si INTEGER" + unique("si") +
                               " CHECK (si BETWEEN -32768 AND 32767), ii INTEGER CHECK (ii BETWEEN -2147483648 AND "
                               "2147483647), bi INTEGER CHECK (typeof(bi) IN ('integer', 'null'))" + unsignedTheirs + ", v TEXT" + unique("v") +
                               " CHECK (length(v) <= " + v + "), c TEXT CHECK (length(c) <= " + c + ")" + realTheirs + ")"});
            for (std::string const& column : Columns())
                if (mPick.Chance(40) && *unique(column.c_str()) == '\0') {
                    std::string const index = "CREATE INDEX i_" + name + "_" + column + " ON " + name + " (" + column + ")";
                    out.push_back({index, index});
                }
        }
        out.push_back({"CREATE VIEW wj AS SELECT p.id AS pid, q.id AS qid, p.ti, q.si, COALESCE(q.v, p.v) AS v FROM p LEFT "
                       "JOIN q ON q.ii = p.ii",
                       ""});
        out.push_back({"CREATE VIEW wg AS SELECT q.c, COUNT(*) AS n, MAX(q.bi) AS mx, MIN(q.ti) AS mn FROM q GROUP BY q.c", ""});
        for (auto& s : out)
            if (s.second.empty()) s.second = s.first;
        return out;
    }

    // An integer value for the column, ours and SQLite's.
    std::pair<std::string, std::string> Integer(std::string const& column, bool maybeNull = true) {
        if (maybeNull && mPick.Chance(10)) return {"NULL", "NULL"};
        auto const& all = IntegerColumns();
        IntegerEdges const* edges = &all[0];
        for (auto const& e : all)
            if (column == e.column) edges = &e;
        // The unsigned columns' edges only where the tables have them.
        int const kinds = mWider ? static_cast<int>(all.size()) : 4;
        if (mPick.Chance(10)) edges = &all[static_cast<std::size_t>(mPick.Pick(kinds))];
        auto const& from = mPick.Chance(8) ? edges->past : edges->fits;
        std::string const v = from[static_cast<std::size_t>(mPick.Pick(static_cast<int>(from.size())))];
        return {v, RoundedForSqlite(v)};
    }
    std::string RawText() {
        std::string w = One<char const*>({"", "a", "b", "ab", "abc", "abcd", "abcde", " a", "a b", "Z", "ba"});
        if (mPick.Chance(35)) w += std::string(static_cast<std::size_t>(1 + mPick.Pick(3)), ' ');
        return w;
    }
    // A text for a column of the width: ours, and SQLite's, where spaces
    // past the width are cut.
    std::pair<std::string, std::string> Text(int width) {
        if (mPick.Chance(10)) return {"NULL", "NULL"};
        std::string w = RawText();
        // Mostly a text that fits, or fits once its trailing spaces are cut.
        for (int tries = 0; tries < 4 && static_cast<int>(w.find_last_not_of(' ') + 1) > width && !mPick.Chance(10); ++tries)
            w = RawText();
        std::string theirs = w;
        std::size_t const kept = w.find_last_not_of(' ') + 1;  // npos + 1 is 0
        if (static_cast<int>(w.size()) > width && static_cast<int>(kept) <= width) theirs.resize(static_cast<std::size_t>(width));
        return {"'" + w + "'", "'" + theirs + "'"};
    }

    std::pair<std::string, std::string> Values(int table, int id) {
        std::string ours = "(" + std::to_string(id), theirs = ours;
        for (std::string const& column : IntegerNames(mWider)) {
            auto const v = Integer(column);
            ours += ", " + v.first;
            theirs += ", " + v.second;
        }
        for (char const* column : {"v", "c"}) {
            auto const v = Text(Width(table, column));
            ours += ", " + v.first;
            theirs += ", " + v.second;
        }
        if (mReals) {
            std::string const r = mPick.Chance(10) ? std::string("NULL") : Real();
            ours += ", " + r;
            theirs += ", " + r;
        }
        return {ours + ")", theirs + ")"};
    }

    // A real as both engines read it: the edges, values near them, ties.
    std::string Real() {
        return One<char const*>({"0.0", "-0.0", "1.5", "1.5", "-2.5", "0.1", "3", "1e308 * 10", "-1e308 * 10",
                                 "1.7976931348623157e308", "-1.7976931348623157e308", "4.9e-324", "-4.9e-324",
                                 "2.2250738585072014e-308", "9.2233720368547758e18", "-9.2233720368547758e18", "1e-300"});
    }

    // A condition over the table's real column (named as `x.`).
    std::string RealCondition(std::string const& x) {
        std::string const r = x + "r";
        switch (mPick.Pick(5)) {
            case 0: return r + One<std::string>({" = ", " <> ", " < ", " <= ", " > ", " >= "}) + Real();
            case 1: return r + (mPick.Chance(35) ? " NOT" : "") + " BETWEEN " + Real() + " AND " + Real();
            case 2: return r + (mPick.Chance(35) ? " NOT IN (" : " IN (") + Real() + ", " + Real() + ", " + Real() + ")";
            case 3:
                return "NOT (" + r + One<std::string>({" = ", " < ", " >= "}) + Real() + " OR " + r +
                       One<std::string>({" = ", " > ", " <= "}) + Real() + ")";
            default: return r + (mPick.Chance(50) ? " IS NULL" : " IS NOT NULL");
        }
    }

    std::pair<std::string, std::string> Insert(int table, int& nextId) {
        std::string const head = "INSERT INTO " + Table(table) + " (" + ColumnList() + ") VALUES ";
        std::string ours = head, theirs = head;
        int const rows = mPick.Chance(60) ? 1 : 2 + mPick.Pick(2);
        for (int r = 0; r < rows; ++r) {
            auto const v = Values(table, nextId++);
            ours += (r ? ", " : "") + v.first;
            theirs += (r ? ", " : "") + v.second;
        }
        return {ours, theirs};
    }

    std::string IntegerColumn() {
        if (mWider) return One<std::string>({"ti", "si", "ii", "bi", "us", "ui"});
        return One<std::string>({"ti", "si", "ii", "bi"});
    }
    static std::vector<std::string> IntegerNames(bool wider) {
        if (wider) return {"ti", "si", "ii", "bi", "us", "ui"};
        return {"ti", "si", "ii", "bi"};
    }
    std::vector<std::string> Columns() const {
        std::vector<std::string> all = IntegerNames(mWider);
        all.push_back("v");
        all.push_back("c");
        if (mReals) all.push_back("r");
        return all;
    }
    std::string ColumnList() const {
        std::string list = "id";
        for (std::string const& c : Columns()) list += ", " + c;
        return list;
    }
    // The column as CREATE TABLE declares it.
    std::string Declared(int table, std::string const& column) const {
        if (column == "v") return "VARCHAR(" + std::to_string(mWidth[table][0]) + ")";
        if (column == "c") return "CHAR(" + std::to_string(mWidth[table][1]) + ")";
        if (column == "ti") return "TINYINT";
        if (column == "si") return "SMALLINT";
        if (column == "ii") return "INT";
        if (column == "us") return "SMALLINT UNSIGNED";
        if (column == "ui") return "INTEGER UNSIGNED";
        if (column == "r") return "DOUBLE";
        return "BIGINT";
    }
    bool Wider() const { return mWider; }
    std::string TextColumn() { return One<std::string>({"v", "c"}); }

    // A condition over one table's columns (named as `x.`), for a WHERE.
    std::string Condition(std::string const& x, int table) {
        if (mReals && mPick.Chance(20)) return RealCondition(x);
        std::string const op = One<std::string>({" = ", " <> ", " < ", " <= ", " > ", " >= "});
        if (mWider && mPick.Chance(12)) {
            // An integer column, the key among them, against a real: one
            // with a fraction between two integers, or a whole one.
            std::string const column = mPick.Chance(25) ? std::string("id") : IntegerColumn();
            return x + column + op +
                   OneOf({"127.5", "255.0", "-0.5", "32767.5", "65535.0", "2147483647.5", "4294967295.0", "3.0", "2.5",
                          "-32768.5", "9223372036854775807.0", "1e10", "-1e19"});
        }
        switch (mPick.Pick(8)) {
            case 0:
            case 1: {
                std::string const column = IntegerColumn();
                return x + column + op + Integer(mPick.Chance(70) ? column : IntegerColumn(), false).first;
            }
            case 2: {
                std::string const column = IntegerColumn();
                auto const a = Integer(column, false), b = Integer(column, false);
                return x + column + (mPick.Chance(30) ? " NOT" : "") + " BETWEEN " + a.first + " AND " + b.first;
            }
            case 3: {
                std::string const column = IntegerColumn();
                std::string list = Integer(column).first + ", " + Integer(IntegerColumn()).first + ", " + Integer(column).first;
                return x + column + (mPick.Chance(35) ? " NOT IN (" : " IN (") + list + ")";
            }
            case 4: {
                std::string const column = TextColumn();
                std::string const w = RawText();
                return x + column + op + "'" + w + "'";
            }
            case 5: {
                std::string const column = TextColumn();
                return x + column + (mPick.Chance(35) ? " NOT IN ('" : " IN ('") + RawText() + "', '" + RawText() + "')";
            }
            case 6:
                if (mPick.Chance(30)) return x + "id" + op + Integer("ii", false).first;
                return x + IntegerColumn() + op + x + IntegerColumn();
            default: {
                (void)table;
                if (mPick.Chance(30)) return x + TextColumn() + (mPick.Chance(50) ? " IS NULL" : " IS NOT NULL");
                return x + "v" + op + x + "c";
            }
        }
    }

    // A text expression as SQLite is given what ours stores of it in a
    // column of the width: spaces past the width cut.
    static std::pair<std::string, std::string> CutForSqlite(std::string const& e, int width) {
        std::string const w = std::to_string(width);
        return {e, "CASE WHEN length(" + e + ") > " + w + " AND length(rtrim(" + e + ", ' ')) <= " + w + " THEN substr(" + e +
                       ", 1, " + w + ") ELSE " + e + " END"};
    }
    // A text expression over the row, as SQLite stores what ours stores
    // into a column of the width: spaces past it cut.
    std::pair<std::string, std::string> TextAssigned(std::string const& x, int width) {
        std::string const e = OneOf({x + "v || 'x'", x + "c || ' '", x + "v || '  '", x + "c", x + "v", "'" + RawText() + "'",
                                     "UPPER(" + x + "v)", x + "c || " + x + "v", "TRIM(" + x + "v)"});
        return CutForSqlite(e, width);
    }

    // A data change: ours and SQLite's text.
    std::pair<std::string, std::string> Change(int& nextId) {
        int const table = mPick.Pick(2);
        std::string const name = Table(table);
        std::string const where = mPick.Chance(25) ? "" : " WHERE " + Condition("", table);
        if (mWider && mPick.Chance(25)) return mPick.Chance(50) ? Upsert(nextId) : Merge();
        if (mReals && mPick.Chance(15)) {
            std::string const e = OneOf({Real(), "-r", "r * 2", "r / 4", "r + 1", "NULL"});
            std::string const text = "UPDATE " + name + " SET r = " + e + where;
            return {text, text};
        }
        switch (mPick.Pick(9)) {
            case 0:
            case 1: return Insert(table, nextId);
            case 2: {
                // Not a unique column: a statement that moves keys past
                // each other is judged where it ends here, row by row in
                // SQLite.
                std::string column = IntegerColumn();
                if (table == 0 && column == mUnique) column = "ii";
                std::string const e = OneOf({column + " + 1", column + " - 1", column + " * 2", "- " + column,
                                             IntegerColumn() + " + 0", column + " + " + IntegerColumn(), "ABS(" + column + ")"});
                std::string const text = "UPDATE " + name + " SET " + column + " = " + e + where;
                return {text, text};
            }
            case 3: {
                std::string const column = table == 0 && mUnique == "v" ? std::string("c") : TextColumn();
                auto const e = TextAssigned("", Width(table, column));
                return {"UPDATE " + name + " SET " + column + " = " + e.first + where,
                        "UPDATE " + name + " SET " + column + " = " + e.second + where};
            }
            case 4: {
                // One row by its id: a unique column too.
                std::string const column = IntegerColumn();
                auto const v = Integer(column);
                std::string const w = " WHERE id = " + std::to_string(1 + mPick.Pick(nextId));
                return {"UPDATE " + name + " SET " + column + " = " + v.first + w,
                        "UPDATE " + name + " SET " + column + " = " + v.second + w};
            }
            case 5: {
                if (mPick.Chance(30)) {
                    // The primary key moved up, near and past its range:
                    // past every key a row moved to before, since a row
                    // moved twice passes the range (row by row SQLite
                    // would refuse a key another row leaves later).
                    std::string const text = "UPDATE " + name + " SET id = id + " +
                                             One<std::string>({"2147480000", "2147483647", "4294967296"}) + where;
                    return {text, text};
                }
                std::string const text = "DELETE FROM " + name + where;
                return {text, text};
            }
            case 6: {
                // Texts of the other table's widths, INSERT ... SELECT.
                std::string const from = Table(1 - table);
                std::string const id = from + ".id + " + std::to_string(2000 + 100 * mPick.Pick(50));
                auto const v = CutForSqlite(from + ".c", Width(table, "v"));
                auto const c = CutForSqlite(from + ".v", Width(table, "c"));
                std::string const head = "INSERT INTO " + name + " (id, v, c) SELECT " + id + ", ";
                std::string const tail = " FROM " + from + " WHERE " + Condition(from + ".", 1 - table);
                return {head + v.first + ", " + c.first + tail, head + v.second + ", " + c.second + tail};
            }
            case 7: {
                // A value of the other table's, through a scalar subquery.
                std::string const column = table == 0 && mUnique == "ti" ? std::string("si") : IntegerColumn();
                std::string const other = Table(1 - table);
                std::string const text = "UPDATE " + name + " SET " + column + " = (SELECT " + One<std::string>({"MAX(", "MIN("}) +
                                         other + "." + IntegerColumn() + ") FROM " + other + " WHERE " + other + ".id <> " +
                                         name + ".id)" + where;
                return {text, text};
            }
            default: {
                // INSERT ... SELECT from the other table, columns crossed.
                std::string const from = Table(1 - table);
                std::string const c1 = IntegerColumn();
                std::string c2 = IntegerColumn();
                if (c2 == c1) c2 = c1 == "ii" ? "bi" : "ii";
                std::string const text = "INSERT INTO " + name + " (id, " + c1 + ", " + c2 + ") SELECT " + from + ".id + " +
                                         std::to_string(1000 + 100 * mPick.Pick(50)) + ", " + from + "." + c2 + ", " + from +
                                         "." + c1 + " FROM " + from + " WHERE " + Condition(from + ".", 1 - table);
                return {text, text};
            }
        }
    }

    // An assigned value over the row (and `VALUES(column)`, the row the
    // upsert would add: `excluded` in SQLite): ours and SQLite's.
    std::pair<std::string, std::string> Assigned(int table, std::string const& column, std::string const& x,
                                                 std::string const& other) {
        if (column == "v" || column == "c") {
            if (!other.empty() && mPick.Chance(40))
                return CutForSqlite(other + OneOf({"v", "c", "v || ' '", "c || 'x'"}), Width(table, column));
            if (other.empty() && mPick.Chance(30)) return {"VALUES(" + column + ")", "excluded." + column};
            return TextAssigned(x, Width(table, column));
        }
        if (other.empty() && mPick.Chance(25)) return {"VALUES(" + column + ")", "excluded." + column};
        if (mPick.Chance(15)) return Integer(column, false);
        std::string const from = other.empty() ? x : other;
        std::string const e = OneOf({x + column + " + 1", x + column + " - 1", x + column + " * 2", from + IntegerColumn(),
                                     from + IntegerColumn() + " + " + x + column, x + column + " - " + from + IntegerColumn()});
        return {e, e};
    }

    // An upsert of rows new and rows there (by id): the clash sets one or
    // two columns. Not into p when p has another unique column, whose
    // clash SQLite's ON CONFLICT (id) would not take.
    std::pair<std::string, std::string> Upsert(int& nextId) {
        int const table = mUnique.empty() ? mPick.Pick(2) : 1;
        std::string const head = "INSERT INTO " + Table(table) + " (" + ColumnList() + ") VALUES ";
        std::string ours = head, theirs = head;
        int const rows = 1 + mPick.Pick(3);
        std::vector<int> ids;
        for (int r = 0; r < rows; ++r) {
            int id = mPick.Chance(60) ? 1 + mPick.Pick(nextId) : nextId++;
            if (std::find(ids.begin(), ids.end(), id) != ids.end()) id = nextId++;
            ids.push_back(id);
            auto const v = Values(table, id);
            ours += (r ? ", " : "") + v.first;
            theirs += (r ? ", " : "") + v.second;
        }
        ours += " ON DUPLICATE KEY UPDATE ";
        theirs += " ON CONFLICT (id) DO UPDATE SET ";
        std::vector<std::string> columns = Columns();
        int const sets = 1 + mPick.Pick(2);
        for (int k = 0; k < sets; ++k) {
            std::string const column = columns[static_cast<std::size_t>(mPick.Pick(static_cast<int>(columns.size())))];
            if (k == 1 && ours.rfind(" " + column + " = ") != std::string::npos) break;
            auto const e = Assigned(table, column, "", "");
            ours += (k ? ", " : "") + column + " = " + e.first;
            theirs += (k ? ", " : "") + column + " = " + e.second;
        }
        return {ours, theirs};
    }

    // MERGE of the other table's rows by id (a step apart, since the two
    // tables' rows take ids in turn): a matched row sets a column
    // from both rows, a row not matched is inserted with some columns of
    // the source's. SQLite has no MERGE: an UPDATE ... FROM and an INSERT
    // ... SELECT of the rows no target row has, run as one. The unique
    // column of p is not set, whose keys SQLite judges row by row.
    std::pair<std::string, std::string> Merge() {
        int const table = mPick.Pick(2);
        std::string const t = Table(table), s = Table(1 - table);
        std::vector<std::string> settable;
        for (std::string const& c : Columns())
            if (table != 0 || c != mUnique) settable.push_back(c);
        std::string const column = settable[static_cast<std::size_t>(mPick.Pick(static_cast<int>(settable.size())))];
        auto const e = Assigned(table, column, t + ".", s + ".");
        std::string const guard = mPick.Chance(30) ? " AND " + Condition(s + ".", 1 - table) : "";
        std::string const key = s + ".id + " + One<std::string>({"1", "-1", "2", "-3"});
        std::string const on = t + ".id = " + key + guard;
        std::string ours = "MERGE INTO " + t + " USING " + s + " ON " + on + " WHEN MATCHED THEN UPDATE SET " + column + " = " + e.first;
        std::string theirs = "UPDATE " + t + " SET " + column + " = " + e.second + " FROM " + s + " WHERE " + on;
        if (mPick.Chance(60)) {
            // Inserted: the source's id and two of its columns, into the
            // same or other columns of the target.
            std::string const a = IntegerColumn(), b = TextColumn();
            std::string const from = mPick.Chance(50) ? a : IntegerColumn();
            auto const text = CutForSqlite(s + "." + (mPick.Chance(50) ? b : std::string(b == "v" ? "c" : "v")), Width(table, b));
            ours += " WHEN NOT MATCHED THEN INSERT (id, " + a + ", " + b + ") VALUES (" + key + ", " + s + "." + from + ", " +
                    text.first + ")";
            theirs += "; INSERT INTO " + t + " (id, " + a + ", " + b + ") SELECT " + key + ", " + s + "." + from + ", " +
                      text.second + " FROM " + s + " WHERE NOT EXISTS (SELECT 1 FROM " + t + " WHERE " + on + ")";
        }
        return {ours, theirs};
    }

    // A column's type changed over the rows it holds, and changed back:
    // each step takes the column whole or refuses it, so the round trip
    // leaves every value as it was (a narrower or other type that cannot
    // hold a value exactly refuses), but for the spaces a shorter text
    // length cuts past it, as INSERT does. Ours alone: SQLite has no
    // MODIFY, and is given that cut by an UPDATE.
    struct TypeChange {
        std::string there, back;
        // The new type holds the values as the old one does (integers of
        // other widths, texts of other lengths) and the column keeps its
        // name: the queries may run between the two steps.
        bool readable = false;
        // Where a text column takes a shorter length: SQLite's column cut
        // as ours cuts its texts when the change is taken, spaces past the
        // length only (a text passing it otherwise refuses the change).
        std::string sqliteCut;
    };
    TypeChange ColumnTypeChange() {
        int const table = mPick.Pick(2);
        std::string const t = Table(table);
        std::vector<std::string> columns;
        for (std::string const& c : Columns())
            if (table != 0 || c != mUnique) columns.push_back(c);
        std::string const column = columns[static_cast<std::size_t>(mPick.Pick(static_cast<int>(columns.size())))];
        bool const text = column == "v" || column == "c";
        std::string to;
        if (text) {
            int const w = Width(table, column);
            to = OneOf({"VARCHAR(" + std::to_string(std::max(1, w - 1)) + ")", "VARCHAR(" + std::to_string(w + 1) + ")",
                        "CHAR(" + std::to_string(std::max(1, w - 1)) + ")", "CHAR(" + std::to_string(w) + ")", "INT",
                        "BIGINT", "DOUBLE", "TEXT", "TINYINT"});
        } else {
            to = OneOf({"TINYINT", "SMALLINT", "INT", "BIGINT", "SMALLINT UNSIGNED", "INTEGER UNSIGNED", "BIGINT UNSIGNED",
                        "DOUBLE", "FLOAT", "VARCHAR(3)", "VARCHAR(6)", "VARCHAR(20)", "CHAR(4)", "TEXT"});
        }
        bool const renamed = mPick.Chance(30);
        std::string const name = renamed ? column + "_x" : column;
        std::string const there = renamed ? "ALTER TABLE " + t + " CHANGE " + column + " " + name + " " + to
                                          : "ALTER TABLE " + t + " MODIFY " + column + " " + to;
        std::string const back = renamed ? "ALTER TABLE " + t + " CHANGE " + name + " " + column + " " + Declared(table, column)
                                         : "ALTER TABLE " + t + " MODIFY " + column + " " + Declared(table, column);
        bool const integerTo = to.find("INT") != std::string::npos;
        bool const textTo = to.find("CHAR") != std::string::npos;
        std::string cut;
        if (text && textTo) {
            std::string const n = to.substr(to.find('(') + 1, to.find(')') - to.find('(') - 1);
            if (std::stoi(n) < Width(table, column))
                cut = "UPDATE " + t + " SET " + column + " = substr(" + column + ", 1, " + n + ") WHERE length(" + column +
                      ") > " + n + " AND length(rtrim(" + column + ", ' ')) <= " + n;
        }
        return {there, back, !renamed && (text ? textTo : integerTo), cut};
    }

    struct Query {
        std::string text;
        bool ordered = false;
    };

    Query Compared() {
        if (mPick.Chance(30)) {
            // A column against the other table's column of another width.
            bool const texts = mPick.Chance(30);
            std::string const a = texts ? TextColumn() : IntegerColumn(), b = texts ? TextColumn() : IntegerColumn();
            std::string const where = mPick.Chance(50) ? "" : " WHERE " + Condition("q.", 1);
            switch (mPick.Pick(3)) {
                case 0:
                    return {"SELECT p.id FROM p WHERE p." + a + (mPick.Chance(40) ? " NOT IN " : " IN ") + "(SELECT q." + b +
                            " FROM q" + where + ")"};
                case 1:
                    return {"SELECT p.id FROM p WHERE " + std::string(mPick.Chance(40) ? "NOT " : "") +
                            "EXISTS (SELECT 1 FROM q WHERE q." + b + " = p." + a + ")"};
                default:
                    return {"SELECT p.id, (SELECT COUNT(*) FROM q WHERE q." + b + One<std::string>({" = ", " < ", " >= "}) + "p." + a +
                            ") FROM p"};
            }
        }
        int const t = mPick.Pick(2);
        std::string const x = Table(t) + ".";
        std::string text = "SELECT " + x + "id FROM " + Table(t) + " WHERE " + Condition(x, t);
        if (mPick.Chance(30)) text += (mPick.Chance(50) ? " AND " : " OR ") + Condition(x, t);
        return {text};
    }

    // A join key pair of the two tables: integers of any two widths, or the
    // two text columns.
    std::string JoinOn() {
        if (mPick.Chance(30)) return "q." + TextColumn() + " = p." + TextColumn();
        return "q." + IntegerColumn() + " = p." + IntegerColumn();
    }
    std::string OverMissing(std::string const& t) {
        return OneOf({"COALESCE(" + t + ".ti, -1)", "COALESCE(" + t + ".bi, " + t + ".ii, 0)",
                      "CASE WHEN " + t + ".v IS NULL THEN 'none' ELSE " + t + ".v END", t + ".si + 1", t + ".c || '|'",
                      "CASE WHEN " + t + ".ii > 0 THEN " + t + ".ii ELSE 0 END", "COALESCE(" + t + ".c, " + t + ".v, '')",
                      "- " + t + ".ii"});
    }
    Query Joined() {
        std::string const kind = One<std::string>({" JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "});
        std::string on = JoinOn();
        if (mPick.Chance(25)) on += " AND " + OneOf({"q.v IS NULL", "p.c IS NOT NULL", "q.ti > 100", "p.bi < 0"});
        std::string const from = " FROM p" + kind + "q ON " + on;
        std::string const side = mPick.Chance(50) ? "q" : "p";
        switch (mPick.Pick(4)) {
            case 0: return {"SELECT p.id, q.id, " + OverMissing(side) + from};
            case 1:
                return {"SELECT p.id, q.id" + from + " WHERE " +
                        OneOf({side + ".id IS NULL", side + ".ti IS NULL", "(" + OverMissing(side) + ") IS NULL",
                               Condition(side + ".", side == "p" ? 0 : 1)})};
            case 2: return {"SELECT COUNT(*), COUNT(" + side + ".id), MIN(" + OverMissing(side) + "), MAX(" + OverMissing(side) + ")" + from};
            default:
                return {"SELECT p.id, q.id, " + OverMissing(side) + " AS m" + from + " ORDER BY m, 1, 2", true};
        }
    }

    Query SetOperation() {
        std::string const op = One<std::string>({" UNION ", " UNION ALL ", " EXCEPT ", " INTERSECT "});
        std::string left, right;
        switch (mPick.Pick(3)) {
            case 0:
                left = "p." + TextColumn();
                right = "q." + TextColumn();
                break;
            case 1:
                left = "p." + IntegerColumn();
                right = "q." + IntegerColumn();
                break;
            default:
                // An integer beside a real.
                left = "p." + IntegerColumn();
                right = OneOf({"q.ti * 0.5", "q.si + 0.5", "q.ii * 1.0"});
                break;
        }
        if (mPick.Chance(50)) std::swap(left, right);
        auto table = [](std::string const& e) { return e.find("p.") != std::string::npos ? std::string("p") : std::string("q"); };
        std::string text = "SELECT " + left + " FROM " + table(left) + op + "SELECT " + right + " FROM " + table(right);
        if (mPick.Chance(30)) return {text + " ORDER BY 1", true};
        return {text};
    }

    // ORDER BY keys that tie, with a page of the rows: only the keys are
    // selected, so that tied rows are alike and either engine's choice
    // among them gives the same page.
    Query TiedPage() {
        std::string const t = Table(mPick.Pick(2));
        std::string const first = mPick.Chance(60) ? IntegerColumn() : TextColumn();
        std::string keys = first;
        std::string order = "1" + std::string(mPick.Chance(40) ? " DESC" : "") + NullsPlace();
        if (mPick.Chance(40)) {
            keys += ", " + (mPick.Chance(50) ? IntegerColumn() : TextColumn());
            order += ", 2" + std::string(mPick.Chance(40) ? " DESC" : "") + NullsPlace();
        }
        std::string text = "SELECT " + keys + " FROM " + t + " ORDER BY " + order + " LIMIT " + std::to_string(1 + mPick.Pick(5));
        if (mPick.Chance(50)) text += " OFFSET " + std::to_string(mPick.Pick(4));
        return {text, true};
    }
    std::string NullsPlace() {
        return mPick.Chance(60) ? std::string() : One<std::string>({" NULLS FIRST", " NULLS LAST"});
    }

    // CASTs to types that hold every value of the column (wider integers,
    // DOUBLE, texts), which both engines take.
    Query Cast() {
        std::string const t = Table(mPick.Pick(2));
        std::string const x = t + ".";
        return {"SELECT " + x + "id, " +
                OneOf({"CAST(" + x + "ti AS SMALLINT)", "CAST(" + x + "si AS BIGINT)", "CAST(" + x + "us AS INT)",
                       "CAST(" + x + "ui AS BIGINT)", "CAST(" + x + "ii AS DOUBLE)", "CAST(" + x + "ui AS VARCHAR(20))",
                       "CAST(" + x + "bi AS VARCHAR(30))", "CAST(" + x + "v AS VARCHAR(20))", "CAST(" + x + "c AS TEXT)"}) +
                ", " + OneOf({"CAST(" + x + "us AS BIGINT) + " + x + "ii", "CAST(" + x + "ti AS INT) * 2", x + "ui - " + x + "us",
                              x + "ui + 1", x + "us - 1", "-" + x + "ui"}) +
                " FROM " + t + (mPick.Chance(50) ? "" : " WHERE " + Condition(x, t == "p" ? 0 : 1))};
    }
    // Aggregates over the unsigned columns and the distinct texts.
    Query UnsignedGrouped() {
        std::string const t = Table(mPick.Pick(2));
        std::string const x = t + ".";
        std::string const key = OneOf({"v", "c", "us", "ti"});
        if (mPick.Chance(30)) return {"SELECT DISTINCT " + x + OneOf({"v", "c", "us", "ui"}) + " FROM " + t};
        return {"SELECT " + x + key + ", COUNT(*), SUM(" + x + "ui), MIN(" + x + "us), MAX(" + x + "ui), SUM(" + x + "us), AVG(" +
                x + "ii), COUNT(DISTINCT " + x + OneOf({"v", "c"}) + ") FROM " + t + " GROUP BY " + x + key};
    }

    Query Grouped() {
        std::string const t = Table(mPick.Pick(2));
        std::string const key = mPick.Chance(50) ? TextColumn() : IntegerColumn();
        return {"SELECT " + t + "." + key + ", COUNT(*), MIN(" + t + ".v), MAX(" + t + ".c), SUM(" + t + ".si), MAX(" + t +
                ".bi), COUNT(DISTINCT " + t + ".ti) FROM " + t + " GROUP BY " + t + "." + key};
    }

    Query Viewed() {
        std::string const kind = One<std::string>({" JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "});
        switch (mPick.Pick(7)) {
            case 0: return {"SELECT wj.pid, wj.qid, q.id FROM wj" + kind + "q ON q.ti = wj.ti"};
            case 1: return {"SELECT p.id, wg.n FROM p" + kind + "wg ON wg.c = p.c"};
            case 2: return {"SELECT p.id FROM p WHERE EXISTS (SELECT 1 FROM wj WHERE wj.si = p.si AND wj.pid <> p.id)"};
            case 3: return {"SELECT q.id FROM q WHERE q.bi IN (SELECT wg.mx FROM wg)"};
            case 4: return {"SELECT d.v, COUNT(*) FROM (SELECT wj.v FROM wj WHERE wj.ti IS NOT NULL) d GROUP BY d.v"};
            case 5: return {"SELECT wg.c, wg.mn, p.id FROM wg JOIN p ON p.ti = wg.mn"};
            default: return {"SELECT wj.pid, wj.v FROM wj WHERE wj.v NOT IN (SELECT q.c FROM q WHERE q.c IS NOT NULL)"};
        }
    }

    // A page of tied keys (only the key selected, so either engine's
    // choice among tied rows is alike) inside a join, IN, EXISTS, a
    // grouping, and a view joined to itself.
    Query PagedInside() {
        std::string const key = mPick.Chance(60) ? IntegerColumn() : TextColumn();
        std::string const page = "(SELECT q." + key + " FROM q ORDER BY 1" + (mPick.Chance(40) ? " DESC" : "") + NullsPlace() +
                                 " LIMIT " + std::to_string(1 + mPick.Pick(4)) +
                                 (mPick.Chance(40) ? " OFFSET " + std::to_string(mPick.Pick(3)) : "") + ")";
        std::string const kind = One<std::string>({" JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "});
        switch (mPick.Pick(5)) {
            case 0: return {"SELECT p.id, d." + key + " FROM p" + kind + page + " d ON d." + key + " = p." + key};
            case 1: return {"SELECT p.id FROM p WHERE p." + key + (mPick.Chance(40) ? " NOT IN " : " IN ") + page};
            case 2: return {"SELECT d." + key + ", COUNT(*) FROM " + page + " d GROUP BY d." + key};
            case 3:
                return {"SELECT a.pid, b.pid FROM wj a" + kind + "wj b ON b.ti = a.ti AND b.pid <> a.pid WHERE " +
                        OneOf({"a.si IS NULL", "b.v IS NOT NULL", "COALESCE(b.si, -1) < 0", "a.v = b.v"})};
            default:
                return {"SELECT p.id FROM p WHERE EXISTS (SELECT 1 FROM " + page + " d WHERE d." + key + " = p." + key + ")"};
        }
    }

    // A query over the real columns.
    Query RealQuery() {
        std::string const a = Table(mPick.Pick(2)), b = Table(mPick.Pick(2));
        std::string const where = mPick.Chance(40) ? " WHERE " + RealCondition(a + ".") : "";
        switch (mPick.Pick(10)) {
            case 0: return {"SELECT " + a + ".r, COUNT(*) FROM " + a + where + " GROUP BY " + a + ".r"};
            case 1: return {"SELECT COUNT(DISTINCT " + a + ".r), MIN(" + a + ".r), MAX(" + a + ".r), COUNT(" + a + ".r) FROM " + a + where};
            case 2: return {"SELECT DISTINCT " + a + ".r FROM " + a + where};
            case 3: {
                // Ties broken by the id: one order in both.
                std::string const dir = mPick.Chance(50) ? " DESC" : "";
                return {"SELECT " + a + ".id, " + a + ".r FROM " + a + where + " ORDER BY " + a + ".r" + dir + ", " + a + ".id LIMIT " +
                            std::to_string(1 + mPick.Pick(5)) + " OFFSET " + std::to_string(mPick.Pick(3)),
                        true};
            }
            case 4:
                return {"SELECT p.id, q.id FROM p " + One<std::string>({"JOIN", "LEFT JOIN"}) + " q ON p.r = q.r" +
                        (mPick.Chance(30) ? " AND " + RealCondition("q.") : "")};
            case 5:
                return {"SELECT p.id FROM p WHERE p.r" + std::string(mPick.Chance(40) ? " NOT IN " : " IN ") + "(SELECT q.r FROM q" +
                        (mPick.Chance(50) ? " WHERE q.r IS NOT NULL" : "") + ")"};
            case 6:
                return {"SELECT p.id FROM p WHERE " + std::string(mPick.Chance(40) ? "NOT " : "") +
                        "EXISTS (SELECT 1 FROM q WHERE q.r = p.r)"};
            case 7:
                return {"SELECT " + a + ".r FROM " + a + " " + One<std::string>({"UNION", "UNION ALL", "INTERSECT", "EXCEPT"}) +
                        " SELECT " + b + ".r FROM " + b + (b == a ? " WHERE " + RealCondition(b + ".") : "")};
            case 8:
                // Truncated toward zero in both; past an integer's range this
                // engine refuses, where SQLite gives the integer's end.
                return {"SELECT " + a + ".id, CAST(" + a + ".r AS INTEGER) FROM " + a + " WHERE " + a + ".r BETWEEN -1e9 AND 1e9"};
            default: {
                std::string text = "SELECT " + a + ".id FROM " + a + " WHERE " + RealCondition(a + ".");
                if (mPick.Chance(30)) text += (mPick.Chance(50) ? " AND " : " OR ") + RealCondition(a + ".");
                return {text};
            }
        }
    }

    // Results whose parts are of other widths, over values at and past
    // each column's range and length: CASE and COALESCE branches of a
    // narrower and a wider column or a literal past the narrower one's
    // range, arithmetic over INT whose result passes INT's range (within
    // BIGINT's: past it SQLite gives a real where this engine refuses),
    // texts past a column's length; in the select list, as a sort key with
    // ties, grouped in a derived table, and UNION branches of other widths.
    std::string PastLiteral() {
        return One<std::string>({"256", "-1", "65536", "-32769", "32768", "2147483648", "-2147483649", "4294967296",
                                 "9223372036854775807", "-9223372036854775808", "0"});
    }
    std::string LongLiteral() { return One<std::string>({"'abcde'", "'abcdefgh'", "''", "'a   '", "'Z'"}); }
    // `text`: the expression is a text (compared with texts only: the two
    // engines order a text and a number by other rules).
    std::string Widened(std::string const& x, int table, bool& text) {
        int const kind = mPick.Pick(10);
        text = kind == 3 || kind == 5;
        switch (kind) {
            case 0: return "CASE WHEN " + Condition(x, table) + " THEN " + x + "ti ELSE " + x + IntegerColumn() + " END";
            case 1: return "CASE WHEN " + Condition(x, table) + " THEN " + x + IntegerColumn() + " ELSE " + PastLiteral() + " END";
            case 2:
                return "CASE " + x + "ti WHEN 255 THEN " + PastLiteral() + " WHEN 0 THEN " + x + "si ELSE " + x +
                       IntegerColumn() + " END";
            case 3: return "CASE WHEN " + Condition(x, table) + " THEN " + x + "c ELSE " + x + "v || " + LongLiteral() + " END";
            case 4: return "COALESCE(" + x + "ti, " + x + IntegerColumn() + ", " + PastLiteral() + ")";
            case 5: return "COALESCE(" + x + TextColumn() + ", " + LongLiteral() + ")";
            case 6: return x + "ii " + One<std::string>({"+", "-", "*"}) + " " + x + One<std::string>({"ii", "si", "ti"});
            case 7: return x + "si * " + x + "ii - " + x + "ti";
            case 8: return One<std::string>({"-", ""}) + x + One<std::string>({"ti", "si", "ii"}) + " - " +
                           One<std::string>({"256", "65536", "2147483648", "-2147483649"});
            default: return "CASE WHEN " + x + "ii IS NULL THEN " + PastLiteral() + " ELSE " + x + "ii * 2 END";
        }
    }
    Query WidenedQuery() {
        int const t = mPick.Pick(2);
        std::string const name = Table(t), x = name + ".";
        bool text = false;
        switch (mPick.Pick(5)) {
            case 0: return {"SELECT " + x + "id, " + Widened(x, t, text) + ", " + Widened(x, t, text) + " FROM " + name};
            case 1: return {"SELECT " + Widened(x, t, text) + " AS w FROM " + name + " ORDER BY 1" + NullsPlace(), true};
            case 2:
                return {"SELECT d.w, COUNT(*) FROM (SELECT " + Widened(x, t, text) + " AS w FROM " + name + ") d GROUP BY d.w"};
            case 3: {
                bool const texts = mPick.Chance(35);
                std::string const op = One<std::string>({" UNION ", " UNION ALL "});
                std::string const a = texts ? "p." + TextColumn() : "p." + IntegerColumn();
                std::string const b = texts ? "q." + TextColumn() : "q." + IntegerColumn();
                std::string const literal = texts ? LongLiteral() : PastLiteral();
                std::vector<std::string> branches = {"SELECT " + a + " AS w FROM p", "SELECT " + b + " AS w FROM q",
                                                     "SELECT " + literal + " AS w"};
                if (mPick.Chance(50)) std::swap(branches[0], branches[mPick.Chance(50) ? 1 : 2]);
                std::string const text = branches[0] + op + branches[1] + op + branches[2];
                if (mPick.Chance(40)) return {"SELECT d.w FROM (" + text + ") d ORDER BY 1", true};
                return {text};
            }
            default: {
                std::string const widened = Widened(x, t, text);
                return {"SELECT " + x + "id FROM " + name + " WHERE " + widened + One<std::string>({" = ", " < ", " >= "}) +
                        (text ? LongLiteral() : PastLiteral())};
            }
        }
    }

    Query AnyQuery() {
        if (mPick.Chance(12)) return WidenedQuery();
        if (mWider && mPick.Chance(20)) return mPick.Chance(50) ? Cast() : UnsignedGrouped();
        if (mReals && mPick.Chance(40)) return RealQuery();
        switch (mPick.Pick(8)) {
            case 7: return PagedInside();
            case 0:
            case 1: return Compared();
            case 2: return Joined();
            case 3: return SetOperation();
            case 4: return TiedPage();
            case 5: return Grouped();
            default: return Viewed();
        }
    }

private:
    SeededPicks mPick;
    bool mWider = false;
    bool mReals = false;
    int mWidth[2][2]{};
    std::string mUnique;
};

class EdgeScriptDifferential : public SqlDifferential {
protected:
    std::vector<std::string> mScript;

    std::string Script() const {
        std::string out;
        for (std::string const& line : mScript) out += "\n    " + line;
        return out;
    }
    // Both take the change or both refuse it (ours with a data exception or
    // a constraint's code), and every table holds the same rows after it.
    std::string Both(std::pair<std::string, std::string> const& change) {
        mScript.push_back(change.first + (change.second != change.first ? "   -- SQLite: " + change.second : ""));
        std::string diff = DiffersAsChange(change.first, change.second.c_str());
        if (diff.empty() && lastChangeRefused && (lastChangeCode >> 12) != 0x22 && (lastChangeCode >> 12) != 0x23) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%X", lastChangeCode);
            diff = change.first + ": refused with " + code + ", no data exception or constraint";
        }
        if (diff.empty()) diff = DiffEveryTable();
        return diff;
    }
    // A transaction's statement, which both must take.
    std::string Control(std::string const& ours, std::string const& theirs) {
        mScript.push_back(ours);
        std::uint32_t const o = ExecOurs(ours);
        int const t = ExecSqlite(theirs);
        if (o != 0 || t != SQLITE_OK) return ours + ": ours " + std::to_string(o) + ", SQLite " + std::to_string(t);
        return {};
    }
    std::string Check(EdgeScriptGenerator::Query const& q) {
        mScript.push_back(q.text);
        std::string const diff = DiffersAsText(q.text, nullptr, q.ordered ? Compare::kOrdered : Compare::kMultiset);
        return diff.empty() ? diff : q.text + "\n  " + diff;
    }

    // A column's type changed and changed back (ours alone): each step
    // takes the column or refuses it with a data exception or as a value
    // the type cannot hold, and every table then holds what SQLite's does.
    std::string TypeChanged(EdgeScriptGenerator& g, EdgeScriptGenerator::TypeChange const& change) {
        mScript.push_back(change.there + "   -- ours alone");
        std::uint32_t const there = ExecOurs(change.there);
        auto refusal = [](std::uint32_t code) { return code == 0x62509 || (code >> 12) == 0x22 || (code >> 12) == 0x23; };
        if (there != 0 && !refusal(there)) return change.there + ": refused with " + std::to_string(there);
        if (there == 0 && !change.sqliteCut.empty()) {
            mScript.push_back(change.sqliteCut + "   -- SQLite alone");
            if (int const rc = ExecSqlite(change.sqliteCut); rc != SQLITE_OK)
                return change.sqliteCut + ": SQLite refused with " + std::to_string(rc);
        }
        if (there == 0 && change.readable) {
            // The column under its new type, its index made again, read
            // beside SQLite's, after a reopen too.
            if (std::string diff = DiffEveryTable(); !diff.empty()) return "after " + change.there + ": " + diff;
            if (g.Picks().Chance(40)) {
                mScript.push_back("-- the databases closed and opened again");
                Reopen();
            }
            for (int q = 0; q < 3; ++q)
                if (std::string diff = Check(g.AnyQuery()); !diff.empty()) return diff;
        }
        if (there == 0) {
            mScript.push_back(change.back + "   -- ours alone");
            if (std::uint32_t const back = ExecOurs(change.back); back != 0)
                return change.back + ": refused with " + std::to_string(back) + " after " + change.there + " was taken";
        }
        return DiffEveryTable();
    }

    std::string RunSeed(unsigned seed, bool wider = false, bool reals = false) {
        EdgeScriptGenerator g(seed, wider, reals);
        mScript.clear();
        // The joins of a seed by the planner's choice, by nested loops or
        // by merging indexes (which small tables seldom choose).
        EJoinAlgorithm const algorithm = g.One({EJoinAlgorithm::kChoose, EJoinAlgorithm::kNestedLoops, EJoinAlgorithm::kSortMerge});
        put_ForcedJoinAlgorithm(algorithm);
        mScript.push_back("-- join algorithm " + std::to_string(static_cast<int>(algorithm)));
        for (auto const& [ours, theirs] : g.Setup()) {
            mScript.push_back(ours);
            std::uint32_t const o = ExecOurs(ours);
            int const t = ExecSqlite(theirs);
            if (o != 0 || t != SQLITE_OK) return "setup: " + ours + ": ours " + std::to_string(o) + ", SQLite " + std::to_string(t);
        }
        int nextId = 1;
        int const fills = 6 + g.Picks().Pick(8);
        for (int f = 0; f < fills; ++f)
            if (std::string diff = Both(g.Insert(f % 2, nextId)); !diff.empty()) return "fill: " + diff;
        for (int round = 0; round < 3; ++round) {
            // Some rounds' changes in a transaction, committed or rolled
            // back: a refused statement inside one undoes itself alone.
            bool const transaction = g.Picks().Chance(35);
            if (transaction)
                if (std::string diff = Control("BEGIN TRANSACTION", "BEGIN"); !diff.empty()) return diff;
            int const changes = 2 + g.Picks().Pick(4);
            for (int c = 0; c < changes; ++c) {
                if (wider && g.Picks().Chance(15)) {
                    // Outside a transaction: a type change ends one.
                    if (!transaction)
                        if (std::string diff = TypeChanged(g, g.ColumnTypeChange()); !diff.empty()) return diff;
                    continue;
                }
                if (std::string diff = Both(g.Change(nextId)); !diff.empty()) return diff;
            }
            if (transaction) {
                std::string const end = g.Picks().Chance(50) ? "COMMIT" : "ROLLBACK";
                if (std::string diff = Control(end, end); !diff.empty()) return diff;
                if (std::string diff = DiffEveryTable(); !diff.empty()) return "after " + end + ": " + diff;
            }
            if (g.Picks().Chance(60)) {
                mScript.push_back("-- the databases closed and opened again");
                Reopen();
                if (std::string diff = DiffEveryTable(); !diff.empty()) return "after the reopen: " + diff;
            }
            int const queries = 5 + g.Picks().Pick(5);
            for (int q = 0; q < queries; ++q)
                if (std::string diff = Check(g.AnyQuery()); !diff.empty()) return diff;
        }
        return {};
    }

    void DropSeedObjects() {
        // A seed that differs may stop inside its transaction.
        ExecOurs("ROLLBACK");
        ExecSqlite("ROLLBACK");
        for (char const* statement : {"DROP VIEW wg", "DROP VIEW wj", "DROP TABLE p", "DROP TABLE q"}) {
            ExecOurs(statement);
            ExecSqlite(statement);
        }
    }
};

// Seeded scripts of edge values: INSERT (one row and several, a refused
// row refusing them all), UPDATE of integers by arithmetic that passes
// the column's range and of texts past their length, INSERT ... SELECT
// between columns of other widths, DELETE; after each change every table
// compared, a refused one too; a reopen between the writes and the reads;
// then comparisons with constants at and past each column's range and
// length, joins of every kind on columns of other widths with expressions
// over the missing side, set operations of texts of other widths and of
// integers beside reals, pages of tied sort keys, groups, and views over a
// join and a grouping inside joins, EXISTS, IN and derived tables.
TEST_F(EdgeScriptDifferential, RandomEdgeValueScriptsAnswerAsSqlite) {
    RunSeededScripts(
        30, [this](unsigned seed) { return RunSeed(seed); }, [this] { return Script(); },
        [this] { DropSeedObjects(); });
    put_ForcedJoinAlgorithm(EJoinAlgorithm::kChoose);
}

// The same scripts over tables with SMALLINT UNSIGNED and INTEGER UNSIGNED
// columns too, whose changes also take upserts (rows new and rows there,
// their clash setting values past a column from the row and from
// VALUES(column)), MERGE from the other table (beside SQLite's UPDATE ...
// FROM and INSERT ... SELECT of the rows not matched) and a column's type
// changed over its rows and changed back, which leaves every value as it
// was or is refused; the queries also compare integer columns and the key
// with reals, read CASTs to types that hold the values, and aggregate the
// unsigned columns and the distinct texts.
TEST_F(EdgeScriptDifferential, RandomEdgeValueScriptsOverUnsignedColumnsUpsertsMergesAndTypeChangesAnswerAsSqlite) {
    RunSeededScripts(
        30, [this](unsigned seed) { return RunSeed(seed, true); }, [this] { return Script(); },
        [this] { DropSeedObjects(); });
    put_ForcedJoinAlgorithm(EJoinAlgorithm::kChoose);
}

// The same scripts over tables with a DOUBLE column besides: the
// infinities, -0.0 (0.0 to both engines), the largest and smallest doubles
// and subnormals written, changed by arithmetic past the largest (an
// infinity in both), compared, joined, grouped, sorted with ties under
// LIMIT and OFFSET, in IN, EXISTS and the set operations.
TEST_F(EdgeScriptDifferential, RandomEdgeValueScriptsOverRealColumnsAnswerAsSqlite) {
    RunSeededScripts(
        30, [this](unsigned seed) { return RunSeed(seed, false, true); }, [this] { return Script(); },
        [this] { DropSeedObjects(); });
    put_ForcedJoinAlgorithm(EJoinAlgorithm::kChoose);
}

}  // namespace
}  // namespace orx::zsql::test
