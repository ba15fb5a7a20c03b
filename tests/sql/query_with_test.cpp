// Named queries (WITH) against SQLite: a named query read once, twice
// (a self-join), in a join, in subqueries of the body, under its own
// column names, shadowing a table of its name, a chain of named queries
// where a later one reads an earlier one, and a body that never reads it;
// each case prepared once and run twice, and again after a reopen. Then a
// second run that must see changed data, a named query that is run once
// however many items read it, and the errors.
#include <gtest/gtest.h>

#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"
#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "tables/i_table_ex.h"

namespace orx::zsql::test {
namespace {

class QueryWith : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        LoadJoinTables();
    }
};

TEST_F(QueryWith, AnswersAsSqlite) {
    std::vector<TextCase> const cases = {
        {"WITH r AS (SELECT a.id, a.v FROM a WHERE a.v > 1) SELECT * FROM r", nullptr},
        {"WITH r (x, y) AS (SELECT a.id, a.v FROM a) SELECT r.x FROM r WHERE r.y IS NULL", nullptr},
        {"WITH r (x) AS (SELECT b.w FROM b) SELECT x FROM r ORDER BY x LIMIT 3", nullptr, Compare::kOrdered},
        // Read twice: a self-join, and the item in a join with tables.
        {"WITH r AS (SELECT a.id, a.k FROM a) SELECT r1.id, r2.id FROM r AS r1 JOIN r AS r2 ON r1.k = r2.k", nullptr},
        {"WITH r AS (SELECT a.id, a.k FROM a) SELECT r.id, b.id FROM r LEFT JOIN b ON r.id = b.ak", nullptr},
        {"WITH r AS (SELECT b.ak, b.w FROM b WHERE b.w > 5) SELECT a.id, r.w FROM a JOIN r ON a.id = r.ak", nullptr},
        {"WITH r AS (SELECT c.bk, c.z FROM c) SELECT b.id, r.z FROM b, r WHERE b.id = r.bk", nullptr},
        // In subqueries of the body, correlated and not.
        {"WITH r AS (SELECT b.ak FROM b) SELECT a.id FROM a WHERE a.id IN (SELECT r.ak FROM r)", nullptr},
        {"WITH r AS (SELECT b.ak, b.w FROM b) SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM r WHERE r.ak = a.id)",
         nullptr},
        {"WITH r AS (SELECT b.ak, b.w FROM b) SELECT a.id, (SELECT MAX(r.w) FROM r WHERE r.ak = a.id) FROM a", nullptr},
        {"WITH r AS (SELECT a.id FROM a) SELECT d.id FROM (SELECT r.id FROM r WHERE r.id > 2) AS d", nullptr},
        // Grouped, aggregated, ordered, a set operation over it, and a set operation as the named query.
        {"WITH r AS (SELECT a.k, a.v FROM a) SELECT r.k, COUNT(*), SUM(r.v) FROM r GROUP BY r.k", nullptr},
        {"WITH r AS (SELECT b.w FROM b) SELECT COUNT(*), MIN(r.w) FROM r", nullptr},
        {"WITH r AS (SELECT a.id FROM a) SELECT r.id FROM r UNION SELECT b.ak FROM b", nullptr},
        {"WITH r AS (SELECT a.id FROM a UNION ALL SELECT c.id FROM c) SELECT r.id FROM r", nullptr},
        {"WITH r AS (SELECT DISTINCT a.k FROM a) SELECT * FROM r", nullptr},
        {"WITH r AS (VALUES (1, 'x'), (2, 'y')) SELECT * FROM r", nullptr},
        // The named query hides the table of its name; a body that never reads it.
        {"WITH b AS (SELECT a.id FROM a WHERE a.id < 3) SELECT * FROM b", nullptr},
        {"WITH r AS (SELECT a.id FROM a) SELECT c.id FROM c", nullptr},
        {"WITH r AS (SELECT e.x FROM e) SELECT * FROM r", nullptr},
        // A chain: a later named query reads an earlier one.
        {"WITH r AS (SELECT a.id, a.v FROM a), s AS (SELECT r.id FROM r WHERE r.v > 1) SELECT * FROM s", nullptr},
        {"WITH r (x) AS (SELECT a.id FROM a), s (y) AS (SELECT b.ak FROM b) SELECT r.x, s.y FROM r JOIN s ON r.x = s.y",
         nullptr},
        // Letter case of the name follows the database's identifiers.
        {"WITH Rr AS (SELECT a.id FROM a) SELECT rR.id FROM rr", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// A prepared statement run again sees the data as it is then; every item
// of the name reads the one result of this run.
TEST_F(QueryWith, ASecondRunSeesChangedData) {
    ExpectASecondRunSeesARowOfE({
        {"WITH r AS (SELECT e.x FROM e) SELECT * FROM r", 0, 1},
        {"WITH r AS (SELECT e.id FROM e) SELECT r1.id FROM r AS r1 JOIN r AS r2 ON r1.id = r2.id", 0, 1},
        {"WITH r AS (SELECT e.x FROM e) SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM r WHERE r.x = 1)", 0, 5},
        {"WITH r AS (SELECT e.x FROM e), s AS (SELECT r.x FROM r) SELECT * FROM s", 0, 1},
    });
}

// Every item of the name reads the one result of a run: a query of
// random values read twice gives equal values.
TEST_F(QueryWith, EveryItemReadsTheOneResultOfARun) {
    char const* const texts[] = {
        "WITH r AS (SELECT a.id, RAND() AS t FROM a) "
        "SELECT r1.id FROM r AS r1 JOIN r AS r2 ON r1.id = r2.id WHERE r1.t = r2.t",
        "WITH r AS (SELECT a.id, RAND() AS t FROM a) "
        "SELECT r.id FROM r WHERE r.t = (SELECT r2.t FROM r AS r2 WHERE r2.id = r.id)",
    };
    for (char const* text : texts) EXPECT_EQ(RunOursText(text).size(), 5u) << text;
}

TEST_F(QueryWith, RefusedFormsGiveTheirCodes) {
    struct {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        // A named query that reads itself, directly, through a subquery, or through a later one.
        {"WITH r AS (SELECT r.id FROM r) SELECT * FROM r", 0xA000},
        {"WITH r AS (SELECT a.id FROM a WHERE a.id IN (SELECT r.id FROM r)) SELECT * FROM r", 0xA000},
        // An earlier named query does not see a later one: s is no table.
        {"WITH r AS (SELECT s.y FROM s), s (y) AS (SELECT a.id FROM a) SELECT * FROM r", 0x70503},
        // Column lists of the wrong length.
        {"WITH r (x) AS (SELECT a.id, a.k FROM a) SELECT * FROM r", 0x88505},
        {"WITH r (x, y, z) AS (SELECT a.id, a.k FROM a) SELECT * FROM r", 0x88504},
        // A failure of the named query passes through.
        {"WITH r AS (SELECT a.nosuch FROM a) SELECT * FROM r", 0x51500},
        {"WITH r AS (SELECT a.id FROM nosuch AS a) SELECT * FROM r", 0x70503},
        // Not a statement form.
        {"WITH r AS (SELECT a.id FROM a)", 0x71000},
        {"WITH r AS SELECT a.id FROM a SELECT * FROM r", 0x71000},
    };
    for (auto const& c : cases) EXPECT_EQ(TextFails(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace orx::zsql::test
