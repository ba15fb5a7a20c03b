// Subqueries against SQLite: scalar subqueries in the select list and in
// WHERE, IN and NOT IN over a query (with NULLs on either side), EXISTS
// and NOT EXISTS, quantified comparisons (ANY, SOME, ALL, over no rows
// too), a row IN a query; uncorrelated and correlated, over one table and
// over a join, nested two deep; each case prepared once and run twice, and
// again after a reopen; then a second run that must see changed data, and
// the errors.
#include <gtest/gtest.h>

#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"
#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "tables/i_table_ex.h"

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
        // Scalar subqueries: one row, no row (NULL), in the select list and in WHERE.
        {"SELECT a.id, (SELECT b.w FROM b WHERE b.id = a.id) FROM a", nullptr},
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
        // In FROM, a subquery with its own subquery.
        {"SELECT d.id FROM (SELECT a.id FROM a WHERE a.id NOT IN (SELECT b.ak FROM b WHERE b.ak IS NOT NULL)) AS d",
         nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// A prepared statement run again sees the data as it is then: the
// uncorrelated subquery runs again (its result is not kept across runs).
TEST_F(QuerySubquery, ASecondRunSeesChangedData) {
    ExpectASecondRunSeesARowOfE({
        {"SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM e)", 0, 5},
        {"SELECT a.id FROM a WHERE a.id IN (SELECT e.x FROM e)", 0, 1},
        {"SELECT a.id FROM a WHERE (SELECT e.x FROM e) IS NULL", 5, 0},
    });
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
        {"SELECT a.id FROM a WHERE (a.id, a.k) < ALL (SELECT b.ak, b.w FROM b)", 0xA000},
        {"SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM b WHERE b.ak = nosuch.id)", 0x51500},
    };
    for (auto const& c : cases) EXPECT_EQ(TextFails(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace orx::zsql::test
