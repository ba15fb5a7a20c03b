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

#include <string>
#include <vector>

#include "planner/joins/join_builder_2.h"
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
        for (char const* join : {" JOIN ", " LEFT JOIN ", " RIGHT JOIN "})
            texts.push_back("SELECT e.id, x.id FROM e" + std::string(join) + "x ON " + on);
        texts.push_back("SELECT e.id, x.id FROM x, e WHERE " + on);
        texts.push_back("SELECT e.id FROM e WHERE EXISTS (SELECT 1 FROM x WHERE " + on + ")");
        texts.push_back(std::string("SELECT e.id FROM e WHERE e.") + a + " IN (SELECT x." + b + " FROM x)");
    }
    std::vector<TextCase> cases;
    for (std::string const& t : texts) cases.push_back({t.c_str(), nullptr});
    for (EJoinAlgorithm alg : {EJoinAlgorithm::kChoose, EJoinAlgorithm::kNestedLoops, EJoinAlgorithm::kSortMerge}) {
        SCOPED_TRACE("join algorithm " + std::to_string(static_cast<int>(alg)));
        put_ForcedJoinAlgorithm(alg);
        ExpectTextsAnswerAsSqlite(cases);
    }
    put_ForcedJoinAlgorithm(EJoinAlgorithm::kChoose);
}

}  // namespace
}  // namespace orx::zsql::test
