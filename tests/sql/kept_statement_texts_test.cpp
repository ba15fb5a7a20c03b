// The texts that definitions keep of their statements: a view's, a
// trigger's, a procedure's and a function's, an event's action, a CHECK's
// condition, a default and a calculated column's expression. Each ends
// where its statement or its clause does, also where that ends in
// parentheses that only wrap others (the lexer hands "((a < 2))" on as
// "(a < 2)") and has no ";" after it, alone or last in a script; the texts
// read the same after the database is closed and opened again, and the
// definitions work from them.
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

// A definition of each kind whose text ends in parentheses the lexer may
// hide, also before spaces, a comment or ";": each keeps its text whole,
// as its listing answers it, and works from it, also after a reopen. Where
// SQLite has the same object its rows decide; where it has none (a
// procedure, a function, an event) or writes it apart, `peer` says what
// stands for it there.
struct KeptTextCase {
    char const* kind;
    char const* setup;       // both engines, before the statement ("" none)
    char const* statement;   // ours; "#" stands for the case's number in every name
    char const* peer;        // SQLite's form: nullptr the same, "" none
    char const* listing;     // the SHOW that answers the kept text ...
    char const* nameColumn;  // ... in the row whose nameColumn is `name` (nullptr: the only row)
    char const* name;
    char const* textColumn;
    char const* text;        // what is kept: nullptr the statement itself
    char const* change;      // run on both at each round ("" none), refused by both or taken by both ...
    char const* peerChange;  // ... SQLite's form: nullptr the same
    char const* query;       // then rows of ours ("" none) ...
    char const* peerQuery;   // ... against SQLite's: nullptr the same query
};

KeptTextCase const kKeptTexts[] = {
    {"view", "", "CREATE VIEW v# AS SELECT a FROM t2 WHERE ((a < 2))", nullptr, "SHOW TABLES", "fld_name", "v#",
     "fld_text", nullptr, "", nullptr, "SELECT * FROM v#", nullptr},
    {"view over a subquery", "", "CREATE VIEW w# AS SELECT a FROM t2 WHERE a IN (SELECT c FROM t2 WHERE ((c > 0)))",
     nullptr, "SHOW TABLES", "fld_name", "w#", "fld_text", nullptr, "", nullptr, "SELECT * FROM w#", nullptr},
    {"trigger", "CREATE TABLE tg# (a INTEGER); CREATE TABLE lg# (x INTEGER)",
     "CREATE TRIGGER tr# AFTER INSERT ON tg# FOR EACH ROW WHEN ((NEW.a > 0)) BEGIN INSERT INTO lg# (x) VALUES "
     "((NEW.a * 2)); END",
     nullptr, "SHOW TRIGGERS", "fld_name", "tr#", "fld_text", nullptr, "INSERT INTO tg# (a) VALUES (1), (-1)", nullptr,
     "SELECT x FROM lg#", nullptr},
    {"procedure", "CREATE TABLE tp# (a INTEGER)",
     "CREATE PROCEDURE pp#(n INTEGER) BEGIN INSERT INTO tp# (a) VALUES ((n + 1)); END", "", "SHOW PROCEDURES",
     "fld_Procedure", "pp#", "fld_Create_Procedure", nullptr, "CALL pp#(4)", "INSERT INTO tp# (a) VALUES (5)",
     "SELECT a FROM tp#", nullptr},
    {"function", "", "CREATE FUNCTION ff#(x INTEGER) RETURNS INTEGER BEGIN RETURN ((x * 3)); END", "",
     "SHOW PROCEDURES", "fld_Procedure", "ff#", "fld_Create_Procedure", nullptr, "", nullptr, "SELECT ff#(2)",
     "SELECT 6"},
    {"event", "CREATE TABLE te# (x INTEGER)", "CREATE EVENT ev# ON SCHEDULE EVERY 1 hour DO DELETE FROM te# WHERE ((x < 0))",
     "", "SHOW EVENTS", "fld_name", "ev#", "fld_action", "DELETE FROM te# WHERE ((x < 0))", "", nullptr, "", nullptr},
    {"CHECK added", "CREATE TABLE tc# (a INTEGER)", "ALTER TABLE tc# ADD CONSTRAINT ck# CHECK ((a < 100))",
     "DROP TABLE tc#; CREATE TABLE tc# (a INTEGER CONSTRAINT ck# CHECK ((a < 100)))", "SHOW CHECKS OF tc#",
     "fld_name", "ck#", "fld_text", "(a < 100)", "INSERT INTO tc# (a) VALUES (200)", nullptr, "SELECT a FROM tc#",
     nullptr},
    {"column CHECK", "", "CREATE TABLE tk# (a INTEGER CHECK ((a < 100)))", nullptr, "SHOW CHECKS OF tk#", nullptr,
     nullptr, "fld_text", "(a < 100)", "INSERT INTO tk# (a) VALUES (100)", nullptr, "SELECT a FROM tk#", nullptr},
    {"table CHECK", "", "CREATE TABLE tl# (a INTEGER, b INTEGER, CONSTRAINT cl# CHECK (((a < b))))", nullptr,
     "SHOW CHECKS OF tl#", "fld_name", "cl#", "fld_text", "((a < b))", "INSERT INTO tl# (a, b) VALUES (2, 1)",
     nullptr, "SELECT a, b FROM tl#", nullptr},
    {"DEFAULT", "", "CREATE TABLE td# (a INTEGER, d INTEGER DEFAULT ((5)))", nullptr, "SHOW COLUMNS OF td#",
     "fld_name", "d", "fld_default_value", "5", "INSERT INTO td# (a) VALUES (1)", nullptr, "SELECT a, d FROM td#",
     nullptr},
    {"DEFAULT text", "", "CREATE TABLE tt# (a INTEGER, s VARCHAR(10) DEFAULT (('(x)')))", nullptr,
     "SHOW COLUMNS OF tt#", "fld_name", "s", "fld_default_value", "(x)", "INSERT INTO tt# (a) VALUES (1)", nullptr,
     "SELECT a, s FROM tt#", nullptr},
    {"DEFAULT of an added column", "CREATE TABLE tb# (a INTEGER); INSERT INTO tb# (a) VALUES (1)",
     "ALTER TABLE tb# ADD COLUMN d INTEGER DEFAULT ((5))", "ALTER TABLE tb# ADD COLUMN d INTEGER DEFAULT 5",
     "SHOW COLUMNS OF tb#", "fld_name", "d", "fld_default_value", "5", "INSERT INTO tb# (a) VALUES (2)", nullptr,
     "SELECT a, d FROM tb#", nullptr},
    {"SET DEFAULT", "CREATE TABLE ts# (a INTEGER, d INTEGER)", "ALTER TABLE ts# ALTER COLUMN d SET DEFAULT ((7))", "",
     "SHOW COLUMNS OF ts#", "fld_name", "d", "fld_default_value", "7", "INSERT INTO ts# (a) VALUES (1)",
     "INSERT INTO ts# (a, d) VALUES (1, 7)", "SELECT a, d FROM ts#", nullptr},
    {"DEFAULT METHOD", "", "CREATE TABLE tx# (a INTEGER, d INTEGER DEFAULT (METHOD('2 + 3')))",
     "CREATE TABLE tx# (a INTEGER, d INTEGER DEFAULT ((2 + 3)))", "SHOW COLUMNS OF tx#", "fld_name", "d",
     "fld_default_expression", "2 + 3", "INSERT INTO tx# (a) VALUES (1)", nullptr, "SELECT a, d FROM tx#", nullptr},
    {"calculated column", "", "CREATE TABLE tm# (a INTEGER, m INTEGER METHOD('((a * 2))'))",
     "CREATE TABLE tm# (a INTEGER, m INTEGER GENERATED ALWAYS AS ((a * 2)))", "SHOW COLUMNS OF tm#", "fld_name", "m",
     "fld_method_text", "((a * 2))", "INSERT INTO tm# (a) VALUES (3)", nullptr, "SELECT a, m FROM tm#", nullptr},
    {"calculated column added", "CREATE TABLE tn# (a INTEGER); INSERT INTO tn# (a) VALUES (1)",
     "ALTER TABLE tn# ADD (m INTEGER METHOD(('(a + 1)')))",
     "ALTER TABLE tn# ADD COLUMN m INTEGER GENERATED ALWAYS AS ((a + 1))", "SHOW COLUMNS OF tn#", "fld_name", "m",
     "fld_method_text", "(a + 1)", "INSERT INTO tn# (a) VALUES (2)", nullptr, "SELECT a, m FROM tn#", nullptr},
};

// The text with each "#" written as the number.
std::string Numbered(char const* text, int number) {
    std::string out;
    for (char const* p = text; *p; ++p) out += *p == '#' ? std::to_string(number) : std::string(1, *p);
    return out;
}

TEST_F(KeptStatementTexts, EveryKeptTextEndingInParenthesesIsWhole) {
    char const* const endings[] = {"", "   ", " -- the end", "\n/* the end */", ";", " ; -- the end"};
    struct Made {
        KeptTextCase const* c;
        int number;
        std::string trace;
    };
    std::vector<Made> made;
    for (KeptTextCase const& c : kKeptTexts)
        for (char const* ending : endings) {
            int const number = static_cast<int>(made.size()) + 1;
            std::string const statement = Numbered(c.statement, number);
            SCOPED_TRACE(c.kind + (": " + statement) + "[" + ending + "]");
            if (*c.setup) {
                ASSERT_EQ(ExecOurs(Numbered(c.setup, number)), 0u);
                ASSERT_EQ(ExecSqlite(Numbered(c.setup, number)), SQLITE_OK);
            }
            ASSERT_EQ(ExecOurs(statement + ending), 0u);
            if (!c.peer || *c.peer) {
                ASSERT_EQ(ExecSqlite(c.peer ? Numbered(c.peer, number) : statement + ending), SQLITE_OK);
            }
            made.push_back({&c, number, c.kind + (": " + statement) + "[" + ending + "]"});
        }
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "after a reopen" : "as made");
        for (Made const& m : made) {
            SCOPED_TRACE(m.trace);
            KeptTextCase const& c = *m.c;
            Rows const listed = RunOursListing(Numbered(c.listing, m.number));
            auto at = [&](char const* column) {
                return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), column) - columns.begin());
            };
            std::size_t const nameAt = c.nameColumn ? at(c.nameColumn) : 0;
            std::size_t const textAt = at(c.textColumn);
            ASSERT_LT(nameAt, columns.size());
            ASSERT_LT(textAt, columns.size());
            std::vector<std::string> texts;
            for (Row const& row : listed)
                if (!c.nameColumn || row[nameAt].text == Numbered(c.name, m.number)) texts.push_back(row[textAt].text);
            EXPECT_EQ(texts, std::vector<std::string>{Numbered(c.text ? c.text : c.statement, m.number)});
            if (*c.change) {
                std::string const peerChange = c.peerChange ? Numbered(c.peerChange, m.number) : std::string();
                EXPECT_EQ(DiffersAsChange(Numbered(c.change, m.number), c.peerChange ? peerChange.c_str() : nullptr),
                          "");
            }
            if (*c.query) {
                std::string const peerQuery = c.peerQuery ? Numbered(c.peerQuery, m.number) : std::string();
                EXPECT_EQ(DiffersAsText(Numbered(c.query, m.number), c.peerQuery ? peerQuery.c_str() : nullptr,
                                        Compare::kMultiset),
                          "");
            }
        }
        Reopen();
    }
}

}  // namespace
}  // namespace orx::zsql::test
