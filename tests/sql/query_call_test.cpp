// A stored procedure's result as a FROM item: SELECT ... FROM (CALL p(...))
// AS r reads the rows of the procedure's last query, as a derived table
// over that query would (the same text inline in SQLite), filtered,
// joined, grouped and ordered; before and after a reopen, the procedure
// read back from its stored text. The procedure runs at each run of the
// statement, so a second run sees the data as it is then.
#include <gtest/gtest.h>

#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class QueryCall : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        LoadJoinTables();
        for (char const* text : {
                 "CREATE PROCEDURE big_a(lim INTEGER) BEGIN SELECT a.id, a.v, a.s FROM a WHERE a.v > lim; END",
                 "CREATE PROCEDURE b_of(wanted INTEGER) BEGIN SELECT b.id, b.w FROM b WHERE b.ak = wanted; END",
                 "CREATE PROCEDURE ids_over(lim INTEGER) BEGIN SELECT a.id FROM a WHERE a.v > lim; END",
                 "CREATE PROCEDURE last_wins() BEGIN SELECT c.id FROM c; SELECT e.id, e.x FROM e; END",
                 "CREATE PROCEDURE counted() BEGIN DECLARE n INTEGER DEFAULT 2; "
                 "SELECT c.bk, COUNT(*) AS n FROM c WHERE c.z > n GROUP BY c.bk; END",
             })
            ASSERT_EQ(ExecOurs(text), 0u) << text;
    }
};

TEST_F(QueryCall, AProceduresRowsAnswerAsTheQueryInline) {
    std::vector<TextCase> const cases = {
        {"SELECT r.id, r.v FROM (CALL big_a(4)) AS r", "SELECT r.id, r.v FROM (SELECT a.id, a.v FROM a WHERE a.v > 4) AS r"},
        {"SELECT * FROM (CALL big_a(0)) AS r", "SELECT a.id, a.v, a.s FROM a WHERE a.v > 0"},
        {"SELECT r.s FROM (CALL big_a(100)) AS r", "SELECT 1 WHERE 0"},
        {"SELECT r.id FROM (CALL big_a(2 + 3)) AS r WHERE r.s = 'z' OR r.v < 8",
         "SELECT a.id FROM a WHERE a.v > 5 AND (a.s = 'z' OR a.v < 8)"},
        {"SELECT r.id, b.id FROM (CALL big_a(4)) AS r JOIN b ON b.ak = r.id",
         "SELECT a.id, b.id FROM a JOIN b ON b.ak = a.id WHERE a.v > 4"},
        {"SELECT a.id, r.w FROM a LEFT JOIN (CALL b_of(1)) AS r ON r.id = a.id",
         "SELECT a.id, r.w FROM a LEFT JOIN (SELECT b.id, b.w FROM b WHERE b.ak = 1) AS r ON r.id = a.id"},
        {"SELECT COUNT(*), SUM(r.w) FROM (CALL b_of(4)) AS r", "SELECT COUNT(*), SUM(b.w) FROM b WHERE b.ak = 4"},
        {"SELECT r.id FROM (CALL big_a(0)) AS r ORDER BY r.v DESC LIMIT 2",
         "SELECT a.id FROM a WHERE a.v > 0 ORDER BY a.v DESC LIMIT 2", Compare::kOrdered},
        {"SELECT * FROM (CALL last_wins()) AS r", "SELECT e.id, e.x FROM e"},
        {"SELECT r.bk, r.n FROM (CALL counted()) AS r", "SELECT c.bk, COUNT(*) FROM c WHERE c.z > 2 GROUP BY c.bk"},
        {"SELECT a.id FROM a WHERE a.id IN (SELECT r.id FROM (CALL big_a(6)) AS r)", "SELECT a.id FROM a WHERE a.v > 6"},
        // An operand of a set operation.
        {"SELECT u.id FROM (SELECT b.id FROM b WHERE b.w > 15 UNION CALL ids_over(6)) AS u",
         "SELECT u.id FROM (SELECT b.id FROM b WHERE b.w > 15 UNION SELECT a.id FROM a WHERE a.v > 6) AS u"},
        {"SELECT u.id FROM (CALL ids_over(0) EXCEPT SELECT b.ak FROM b) AS u",
         "SELECT u.id FROM (SELECT a.id FROM a WHERE a.v > 0 EXCEPT SELECT b.ak FROM b) AS u"},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// The procedure runs at each run: a held statement sees a row added between runs.
TEST_F(QueryCall, ASecondRunCallsTheProcedureAgain) {
    ASSERT_EQ(ExecOurs("CREATE PROCEDURE all_e() BEGIN SELECT e.id, e.x FROM e; END"), 0u);
    ExpectASecondRunSeesARowOfE({{"SELECT r.id FROM (CALL all_e()) AS r", 0, 1}});
}

// Once per run, not once more for the preparation: the run that follows
// the preparation reads the rows the preparation read.
TEST_F(QueryCall, EachRunCallsTheProcedureOnce) {
    ASSERT_EQ(ExecOurs("CREATE PROCEDURE tick() BEGIN SET @ticks = @ticks + 1; SELECT e.id FROM e; END"), 0u);
    ASSERT_EQ(ExecOurs("SET @ticks = 0"), 0u);
    smart_ptr<I_SqlStatement> statement = db->CreateStatement(String("SELECT r.id FROM (CALL tick()) AS r"));
    for (int run = 1; run <= 3; ++run) {
        smart_ptr<I_Cursor> cursor = statement->SqlSelect();
        ASSERT_TRUE(cursor);
        EXPECT_EQ(cursor->get_RecordCount(), 0u);
        cursor = nullptr;
        Rows ticks = RunOursText("SELECT @ticks");
        ASSERT_EQ(ticks.size(), 1u);
        EXPECT_EQ(Show(ticks[0]), "(" + std::to_string(run) + ")") << "run " << run;
    }
}

TEST_F(QueryCall, RefusalsGiveTheirCodes) {
    ASSERT_EQ(ExecOurs("CREATE PROCEDURE no_rows() BEGIN SET @q = 1; END"), 0u);
    // Made first without the call to itself, which its creation could not find.
    ASSERT_EQ(ExecOurs("CREATE PROCEDURE selfish() BEGIN SELECT 1; END"), 0u);
    ASSERT_EQ(ExecOurs("CREATE OR REPLACE PROCEDURE selfish() BEGIN SELECT * FROM (CALL selfish()) AS r; END"), 0u);
    struct {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"SELECT * FROM (CALL nosuch()) AS r", 0x92501},
        {"SELECT * FROM (CALL no_rows()) AS r", 0xA000},
        {"SELECT r.nosuch FROM (CALL big_a(1)) AS r", 0x51500},
        // A procedure whose query calls itself ends at the call depth's limit.
        {"SELECT * FROM (CALL selfish()) AS r", 0x55502},
    };
    for (auto const& c : cases) EXPECT_EQ(TextFails(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace orx::zsql::test
