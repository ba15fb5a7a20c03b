// The texts that definitions keep of their statements: a view's, an
// event's action, a CHECK's condition. Each ends where its statement does,
// also where the statement ends in parentheses that only wrap others (the
// lexer hands "((a < 2))" on as "(a < 2)") and has no ";" after it, alone
// or last in a script; the texts read the same after the database is
// closed and opened again, and the definitions work from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "database/i_view.h"
#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class KeptStatementTexts : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        for (char const* statement : {"CREATE TABLE t2 (a INTEGER, c INTEGER)",
                                      "INSERT INTO t2 (a, c) VALUES (1, 5), (2, NULL), (3, -1), (NULL, 7)"}) {
            ASSERT_EQ(ExecOurs(statement), 0u) << statement;
            ASSERT_EQ(ExecSqlite(statement), SQLITE_OK) << statement;
        }
    }
    std::string ViewText(char const* name) const {
        smart_ptr<I_View> view = db->get_BaseDatabase()->get_View(String(name));
        return view ? view->get_Text().toUtf8() : "<no view>";
    }
};

struct ViewCase {
    char const* name;
    char const* statement;  // run as a script of its own, without ";" at its end
    char const* query;      // read after the views are made and again after a reopen
};

TEST_F(KeptStatementTexts, AViewEndingInParenthesesKeepsThemAll) {
    ViewCase const cases[] = {
        {"v1", "CREATE VIEW v1 AS SELECT a FROM t2 WHERE ((a < 2))", "SELECT * FROM v1"},
        {"v2", "CREATE VIEW v2 AS SELECT a FROM t2 WHERE (((a < 3)))", "SELECT * FROM v2"},
        {"v3", "CREATE VIEW v3 AS SELECT a FROM t2 WHERE a < ((3))", "SELECT * FROM v3"},
        {"v4", "CREATE VIEW v4 AS SELECT a, c FROM t2 WHERE ((a = 1) OR (c IS NULL))", "SELECT * FROM v4"},
        {"v5", "CREATE VIEW v5 AS SELECT a FROM v1 WHERE ((a > 0))", "SELECT * FROM v5"},
        {"v6", "CREATE VIEW v6 (x) AS SELECT ABS((c)) FROM t2 WHERE c IN ((5), (-1))", "SELECT * FROM v6"},
        {"v7", "CREATE VIEW v7 AS SELECT a FROM t2 WHERE EXISTS (SELECT 1 FROM v2 WHERE ((v2.a = t2.a)))",
         "SELECT * FROM v7"},
    };
    for (ViewCase const& c : cases) {
        SCOPED_TRACE(c.statement);
        ASSERT_EQ(ExecOurs(c.statement), 0u);
        ASSERT_EQ(ExecSqlite(c.statement), SQLITE_OK);
        EXPECT_EQ(ViewText(c.name), c.statement);
    }
    // The last of a script, and one between two others.
    std::string const script =
        "CREATE VIEW s1 AS SELECT a FROM t2 WHERE ((a = 1)); CREATE VIEW s2 AS SELECT a FROM t2 WHERE ((a = 2))";
    ASSERT_EQ(ExecOurs(script), 0u);
    ASSERT_EQ(ExecSqlite(script), SQLITE_OK);
    EXPECT_EQ(ViewText("s1"), "CREATE VIEW s1 AS SELECT a FROM t2 WHERE ((a = 1))");
    EXPECT_EQ(ViewText("s2"), "CREATE VIEW s2 AS SELECT a FROM t2 WHERE ((a = 2))");
    ASSERT_EQ(ExecOurs("ALTER VIEW v3 AS SELECT c FROM t2 WHERE ((c > 0))"), 0u);
    ASSERT_EQ(ExecSqlite("DROP VIEW v3; CREATE VIEW v3 AS SELECT c FROM t2 WHERE ((c > 0))"), SQLITE_OK);
    EXPECT_EQ(ViewText("v3"), "CREATE VIEW v3 AS SELECT c FROM t2 WHERE ((c > 0))");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "after a reopen" : "as made");
        for (ViewCase const& c : cases) EXPECT_EQ(DiffersAsText(c.query, nullptr, Compare::kMultiset), "") << c.query;
        EXPECT_EQ(DiffersAsText("SELECT * FROM s1 UNION ALL SELECT * FROM s2", nullptr, Compare::kMultiset), "");
        EXPECT_EQ(ViewText("v2"), "CREATE VIEW v2 AS SELECT a FROM t2 WHERE (((a < 3)))");
        Reopen();
    }
}

// A query in parentheses as the whole of a view: its text begins and ends
// with them (SQLite takes no parentheses there).
TEST_F(KeptStatementTexts, AViewOfAQueryInParenthesesKeepsThem) {
    for (char const* statement : {"CREATE VIEW p1 AS ((SELECT a FROM t2 WHERE a > 1))",
                                  "CREATE VIEW p2 AS (((SELECT a FROM t2 WHERE ((a > 1)))))"}) {
        ASSERT_EQ(ExecOurs(statement), 0u) << statement;
        std::string const name(statement + 12, 2);
        EXPECT_EQ(ViewText(name.c_str()), statement);
    }
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(DiffersAsText("SELECT * FROM p1 UNION ALL SELECT * FROM p2", "SELECT a FROM t2 WHERE a > 1 UNION ALL SELECT a FROM t2 WHERE a > 1",
                                Compare::kMultiset),
                  "");
        Reopen();
    }
}

// An event's action and a CHECK's condition, as SHOW EVENTS and SHOW
// CHECKS give them, before and after a reopen.
TEST_F(KeptStatementTexts, AnEventsActionAndACheckKeepTheirParentheses) {
    ASSERT_EQ(ExecOurs("CREATE TABLE lg (x INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE EVENT e ON SCHEDULE EVERY 1 hour DO DELETE FROM lg WHERE ((x < 0))"), 0u);
    ASSERT_EQ(ExecOurs("CREATE EVENT f ON SCHEDULE EVERY 1 hour DO UPDATE lg SET x = ((x + 1)); SELECT 1"), 0u);
    ASSERT_EQ(ExecOurs("ALTER TABLE t2 ADD CONSTRAINT ck CHECK (((a < 100)) OR a IS NULL)"), 0u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "after a reopen" : "as made");
        std::vector<std::string> actions;
        for (Row const& row : RunOursListing("SHOW EVENTS")) actions.push_back(row[4].text);
        std::sort(actions.begin(), actions.end());
        EXPECT_EQ(actions, (std::vector<std::string>{"DELETE FROM lg WHERE ((x < 0))", "UPDATE lg SET x = ((x + 1))"}));
        bool found = false;
        for (Row const& row : RunOursListing("SHOW CHECKS OF t2"))
            if (row[0].text == "ck") {
                found = true;
                EXPECT_EQ(row[4].text, "((a < 100)) OR a IS NULL");
            }
        EXPECT_TRUE(found);
        EXPECT_NE(ExecOurs("INSERT INTO t2 (a, c) VALUES (200, 1)"), 0u);
        Reopen();
    }
}

}  // namespace
}  // namespace orx::zsql::test
