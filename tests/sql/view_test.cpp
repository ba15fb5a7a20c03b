// Views by SQL: the parser's trees of CREATE, ALTER and DROP VIEW; views
// made by SQL on both sides and read against SQLite (WHERE, ORDER BY,
// LIMIT, UNION, a column list, views over views, an outer WHERE), after a
// reopen and after their source changed; the refusals of each statement,
// which leave the views as they were.
#include <gtest/gtest.h>

#include <string>

#include "database/i_database.h"
#include "database/i_view.h"
#include "expressions/name_lists.h"
#include "kernel/process/fake_client_handler.h"
#include "kernel/process/process_settings.h"
#include "planner/plan/node_explain_imp.h"
#include "sql/sql_environment.h"
#include "sql/sql_parser.h"
#include "sql/sql_parser_pool.h"
#include "zshared/streams/string_stream.h"
#include "sql/query_result.h"
#include "grammar_rule_support.h"
#include "kernel/errors/exceptions.h"
#include "sql_differential.h"
#include "support/address_space_cap.h"

namespace orx::zsql {
namespace {

using P = ZSQL_Parser;
using Case = test::DetailCase;

TEST(ViewRules, TheTreesOfTheViewStatements) {
    Case const cases[] = {
        {&P::sql, "CREATE VIEW v AS SELECT 1", "(SQL_STATEMENT (CREATE_VIEW identifier=v (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))))))"},
        {&P::sql, "CREATE OR REPLACE TEMPORARY VIEW v (a, b) AS SELECT 1, 2 WITH CHECK OPTION", "(SQL_STATEMENT (CREATE_VIEW \"replace\" \"temporary\" identifier=v (COLUMN_NAME_LIST identifier=a identifier=b) (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)) (SELECT_ELEM_LIST (EXPR CONST_UINT=2)))))))"},
        {&P::sql, "CREATE VIEW v IF NOT EXISTS AS SELECT 1", "(SQL_STATEMENT (CREATE_VIEW identifier=v \"exists\" (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))))))"},
        {&P::sql, "CREATE VIEW IF NOT EXISTS v AS SELECT 1", "NoViableAlt: line 1:13: unexpected token: IF"},
        {&P::sql, "CREATE TEMPORARY OR REPLACE VIEW v AS SELECT 1", "Mismatched: line 1:18: expecting \"view\", found 'OR'"},
        {&P::sql, "CREATE VIEW v (a) SELECT 1", "Mismatched: line 1:19: expecting \"as\", found 'SELECT'"},
        {&P::sql, "ALTER VIEW v (a) AS SELECT 1", "(SQL_STATEMENT (ALTER_VIEW identifier=v (COLUMN_NAME_LIST identifier=a) (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))))))"},
        {&P::sql, "DROP VIEW v, w", "(SQL_STATEMENT (DROP_VIEW (VIEW_NAME_LIST identifier=v identifier=w)))"},
        {&P::sql, "DROP VIEW IF EXISTS v CASCADE", "(SQL_STATEMENT (DROP_VIEW \"exists\" (VIEW_NAME_LIST identifier=v) \"cascade\"))"},
    };
    test::ExpectDetailResults(cases);
}

}  // namespace

namespace test {
namespace {

class Views : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        LoadJoinTables();
    }
    // Both engines take the statement (SQLite's text the same when null).
    void Both(std::string const& ours, char const* peer = nullptr) {
        ASSERT_EQ(ExecOurs(ours), 0u) << ours;
        ASSERT_EQ(ExecSqlite(peer ? peer : ours.c_str()), SQLITE_OK) << (peer ? peer : ours);
    }
    std::string OursRows(std::string const& text) {
        std::string s;
        for (Row const& row : RunOursText(text)) s += Show(row);
        return s;
    }
    std::string Views_() const {
        std::string s;
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        for (std::uint32_t i = 1; i <= base->get_ViewCount(); ++i)
            s += base->get_View(i)->get_Text().toUtf8() + (base->get_View(i)->get_IsTemporary() ? " [t]" : "") + "; ";
        return s;
    }
};

TEST_F(Views, ViewsMadeBySqlAnswerAsSqlite) {
    Both("CREATE VIEW va AS SELECT id, k, v FROM a WHERE v > 1");
    Both("CREATE VIEW vb (x, y) AS SELECT id, s FROM a ORDER BY id DESC LIMIT 3");
    Both("CREATE VIEW vv AS SELECT id, v FROM va WHERE id > 1");
    Both("CREATE VIEW vu AS SELECT id FROM a UNION SELECT id FROM c");
    Both("CREATE VIEW vj AS SELECT a.id, b.w FROM a JOIN b ON a.id = b.ak");
    std::vector<TextCase> const cases = {
        {"SELECT * FROM va", nullptr},
        {"SELECT id FROM va WHERE k = 20", nullptr},
        {"SELECT x, y FROM vb", nullptr},
        {"SELECT y FROM vb WHERE x < 5", nullptr},
        {"SELECT * FROM vv", nullptr},
        {"SELECT COUNT(*) FROM vv WHERE v > 5", nullptr},
        {"SELECT * FROM vu ORDER BY id", nullptr, Compare::kOrdered},
        {"SELECT * FROM vj WHERE w > 10", nullptr},
        {"SELECT va.id, vb.y FROM va JOIN vb ON va.id = vb.x", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
    // The source changes: the views read it as it is now.
    Both("INSERT INTO a (id, k, v, s) VALUES (6, 60, 8, 'w')");
    Both("UPDATE a SET v = 0 WHERE id = 5");
    Both("DELETE FROM c WHERE id = 4");
    ExpectTextsAnswerAsSqlite(cases);
    // ALTER VIEW gives a view a new query (SQLite: drop and create).
    ASSERT_EQ(ExecOurs("ALTER VIEW vb (x, y) AS SELECT id, k FROM a WHERE k IS NOT NULL"), 0u);
    ASSERT_EQ(ExecSqlite("DROP VIEW vb"), SQLITE_OK);
    ASSERT_EQ(ExecSqlite("CREATE VIEW vb (x, y) AS SELECT id, k FROM a WHERE k IS NOT NULL"), SQLITE_OK);
    ExpectTextsAnswerAsSqlite({{"SELECT * FROM vb", nullptr}, {"SELECT y FROM vb WHERE x > 2", nullptr}});
    Both("DROP VIEW vv");
    Both("DROP VIEW IF EXISTS vv, va", "DROP VIEW IF EXISTS va");
    EXPECT_EQ(TextFails("SELECT * FROM va"), 0x70503u);
}

// A view or a named query as an operand of every join kind, and in
// subqueries nested in subqueries. Each text also runs through SqlSelect,
// whose cursor outlives the statement: it must keep the copies of the rows
// it reads through its join.
TEST_F(Views, ViewsAndNamedQueriesJoinEveryWayAndNest) {
    Both("CREATE VIEW va AS SELECT id, k, v FROM a WHERE v > 1");
    Both("CREATE VIEW vq AS SELECT a44.id, a44.ak FROM b AS a44 WHERE a44.w IS NOT NULL");
    Both("CREATE VIEW vj AS SELECT a.id, b.w FROM a LEFT JOIN b ON a.id = b.ak");
    std::vector<TextCase> const cases = {
        {"SELECT va.id, b.id FROM va JOIN b ON va.id = b.ak", nullptr},
        {"SELECT va.id, b.id FROM va INNER JOIN b ON va.id = b.ak", nullptr},
        {"SELECT va.id, b.id FROM va LEFT JOIN b ON va.id = b.ak", nullptr},
        {"SELECT va.id, b.id FROM b RIGHT JOIN va ON va.id = b.ak", nullptr},
        {"SELECT va.id, b.id FROM va FULL JOIN b ON va.id = b.ak", nullptr},
        {"SELECT va.id, c.id FROM va CROSS JOIN c", nullptr},
        {"SELECT va.id, b.id FROM va, b WHERE va.id = b.ak", nullptr},
        {"SELECT x.id, y.id FROM va AS x JOIN va AS y ON x.k = y.k", nullptr},
        {"SELECT va.id, vq.id FROM va JOIN vq ON va.id = vq.ak", nullptr},
        {"SELECT a.id, va.id, c.id FROM a JOIN va ON a.id = va.id LEFT JOIN c ON c.bk = a.id", nullptr},
        {"SELECT vj.id, vj.w, c.z FROM vj LEFT JOIN c ON c.bk = vj.id", nullptr},
        {"SELECT COUNT(*), SUM(b.w) FROM va JOIN b ON va.id = b.ak", nullptr},
        {"SELECT va.id FROM va JOIN b ON va.id = b.ak ORDER BY va.id, b.id", nullptr, Compare::kOrdered},
        {"SELECT d.id FROM (SELECT va.id FROM va JOIN b ON va.id = b.ak) AS d", nullptr},
        {"WITH w AS (SELECT id, k FROM a WHERE k > 10) SELECT w.id, b.id FROM w JOIN b ON w.id = b.ak", nullptr},
        {"WITH w AS (SELECT id, k FROM a) SELECT w.id, b.id FROM b LEFT JOIN w ON w.id = b.ak", nullptr},
        {"WITH w AS (SELECT ak, w FROM b) SELECT a.id, (SELECT MAX(w.w) FROM w WHERE w.ak = a.id) FROM a", nullptr},
        {"SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM b WHERE EXISTS (SELECT 1 FROM vq WHERE vq.ak = b.ak))",
         nullptr},
        {"SELECT a.id FROM a WHERE EXISTS (SELECT 1 FROM b WHERE EXISTS (SELECT 1 FROM vq WHERE vq.ak = a.id))",
         nullptr},
        {"SELECT a.id FROM a WHERE NOT EXISTS (SELECT 1 FROM c WHERE NOT EXISTS "
         "(SELECT 1 FROM vq WHERE vq.id = c.id AND vq.ak = a.id))",
         nullptr},
        {"SELECT a.id FROM a WHERE a.id IN (SELECT vq.ak FROM vq WHERE EXISTS (SELECT 1 FROM va WHERE va.id = vq.ak))",
         nullptr},
        {"SELECT a.id, (SELECT COUNT(*) FROM vq WHERE vq.ak = a.id) FROM a", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

struct RefusalCase {
    char const* statement;
    std::uint32_t code;
};

TEST_F(Views, RefusedDefinitionsLeaveTheViewsAsTheyWere) {
    ASSERT_EQ(ExecOurs("CREATE VIEW v AS SELECT id FROM a"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TEMPORARY VIEW t1 AS SELECT id FROM c"), 0u);
    RefusalCase const cases[] = {
        {"CREATE VIEW a AS SELECT 1", 0x51508},
        {"CREATE VIEW v AS SELECT 1", 0x88502},
        {"CREATE VIEW w (p, q) AS SELECT id FROM a", 0x88504},
        {"CREATE VIEW w (p) AS SELECT id, k FROM a", 0x88505},
        {"CREATE VIEW w AS SELECT id, id FROM a", 0x88507},
        {"CREATE VIEW w AS SELECT nosuch FROM a", 0x51500},
        {"CREATE VIEW w AS SELECT id FROM nosuch", 0x70503},
        // OR REPLACE and ALTER with a failing query keep the old view.
        {"CREATE OR REPLACE VIEW v AS SELECT id FROM nosuch", 0x70503},
        {"ALTER VIEW v (p, q) AS SELECT id FROM a", 0x88504},
        {"ALTER VIEW nosuch AS SELECT 1", 0x88501},
        {"DROP VIEW nosuch", 0x88501},
        // A view without an INSTEAD OF trigger of the change takes none.
        {"INSERT INTO v (id) VALUES (9)", 0x88506},
        {"UPDATE v SET id = 1", 0x88506},
        {"DELETE FROM v", 0x88506},
    };
    std::string const before = Views_();
    for (RefusalCase const& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(ExecOurs(c.statement), c.code);
        EXPECT_EQ(Views_(), before);
    }
    // What runs, and what it leaves.
    EXPECT_EQ(ExecOurs("CREATE VIEW IF NOT EXISTS v AS SELECT 2"), 0x71000u);  // IF NOT EXISTS follows the name
    EXPECT_EQ(ExecOurs("CREATE VIEW v IF NOT EXISTS AS SELECT 2"), 0u);
    EXPECT_EQ(Views_(), before);
    EXPECT_EQ(ExecOurs("ALTER VIEW t1 AS SELECT id, z FROM c"), 0u);
    EXPECT_NE(Views_().find("CREATE VIEW t1 AS SELECT id, z FROM c [t]"), std::string::npos) << Views_();
    EXPECT_EQ(ExecOurs("CREATE OR REPLACE VIEW v (n) AS SELECT k FROM a"), 0u);
    EXPECT_NE(Views_().find("CREATE OR REPLACE VIEW v (n) AS SELECT k FROM a; "), std::string::npos) << Views_();
    EXPECT_EQ(OursRows("SELECT COUNT(n) FROM v"), "(4)");
    // A DROP of several stops at the first missing name.
    ASSERT_EQ(ExecOurs("CREATE VIEW w AS SELECT 1"), 0u);
    EXPECT_EQ(ExecOurs("DROP VIEW w, nosuch, v"), 0x88501u);
    EXPECT_EQ(Views_().find("VIEW w "), std::string::npos);
    EXPECT_NE(Views_().find("VIEW v "), std::string::npos);
    EXPECT_EQ(ExecOurs("DROP VIEW IF EXISTS nosuch, v"), 0u);
    EXPECT_EQ(Views_().find("VIEW v "), std::string::npos);
    // Views last through a reopen; temporary ones do not.
    ASSERT_EQ(ExecOurs("CREATE VIEW kept AS SELECT id FROM b"), 0u);
    Reopen();
    EXPECT_EQ(Views_(), "CREATE VIEW kept AS SELECT id FROM b; ");
}

// ALTER VIEW changes the view's query in place: its INSTEAD OF trigger
// still fires and its own properties stay, also after a reopen.
TEST_F(Views, AlterViewKeepsTheTriggersAndPropertiesOfTheView) {
    ASSERT_EQ(ExecOurs("CREATE TABLE seen (id INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE VIEW v AS SELECT id FROM a"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TRIGGER vi INSTEAD OF INSERT ON v FOR EACH ROW BEGIN INSERT INTO seen VALUES (NEW.id); END"),
              0u);
    ASSERT_EQ(ExecOurs("SET PROPERTY Note OF TABLE v TO 'kept'"), 0u);
    Reopen();
    ASSERT_EQ(ExecOurs("ALTER VIEW v AS SELECT id, k FROM a WHERE id > 1"), 0u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(Views_(), "CREATE VIEW v AS SELECT id, k FROM a WHERE id > 1; ");
        EXPECT_EQ(OursRows("GET PROPERTY Note OF TABLE v"), "('kept')");
        EXPECT_EQ(OursRows("SELECT COUNT(*) FROM v"), OursRows("SELECT COUNT(*) FROM a WHERE id > 1"));
        EXPECT_EQ(ExecOurs("INSERT INTO v VALUES (" + std::to_string(40 + round) + ", 0)"), 0u);
        Reopen();
    }
    EXPECT_EQ(OursRows("SELECT id FROM seen ORDER BY id"), "(40)(41)");
}

// The system keeps no schemas or domains: their statements run nothing,
// and the statements after them in a script keep their own texts.
TEST_F(Views, SchemaAndDomainStatementsRunNothing) {
    std::string const before = Views_();
    ASSERT_EQ(ExecOurs("CREATE SCHEMA s AUTHORIZATION u; CREATE DOMAIN d AS INTEGER DEFAULT 0 CHECK (VALUE > 0);"
                       "ALTER DOMAIN d DROP DEFAULT; DROP DOMAIN d RESTRICT; ALTER SCHEMA s RENAME t;"
                       "DROP SCHEMA s CASCADE; CREATE VIEW w AS SELECT id FROM a"),
              0u);
    EXPECT_EQ(Views_(), before + "CREATE VIEW w AS SELECT id FROM a; ");
    EXPECT_EQ(ExecOurs("DROP SCHEMA nosuch"), 0u);
}

// A view made inside a script keeps the text of its own statement, up to
// where the statement ends (without its ";"), and answers after a reopen.
TEST_F(Views, AViewMadeInAScriptKeepsItsOwnStatementText) {
    ASSERT_EQ(ExecOurs("CREATE VIEW v1 AS SELECT id, k FROM a WHERE k > 10 ;\n SELECT 1;"
                       "CREATE VIEW v2 AS SELECT id FROM v1;  \n"),
              0u);
    std::string const rows = OursRows("SELECT id, k FROM a WHERE k > 10 ORDER BY id");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "after the reopen" : "before");
        if (round) Reopen();
        EXPECT_EQ(Views_(), "CREATE VIEW v1 AS SELECT id, k FROM a WHERE k > 10; CREATE VIEW v2 AS SELECT id FROM v1; ");
        EXPECT_EQ(OursRows("SELECT id, k FROM v1 ORDER BY id"), rows);
        EXPECT_EQ(OursRows("SELECT COUNT(*) FROM v2"), OursRows("SELECT COUNT(*) FROM a WHERE k > 10"));
    }
}

// The error a read answers: its code and its arguments.
std::string ErrorOf(smart_ptr<I_SqlDatabase> const& db, std::string const& text) {
    try {
        db->SqlSelect(String::fromUtf8(text));
    } catch (xException const& e) {
        std::string s = std::to_string(e.get_ErrorCode());
        for (int i = 0; i < e.get_ArgCount(); ++i) s += " [" + String(e.get_Arg(i)).toUtf8() + "]";
        return s;
    }
    return "no error";
}

// A definition that would make a view read itself, through any chain, is
// refused and leaves the old view answering; a cycle stored by the host
// answers a coded error at each read, also after a reopen.
TEST_F(Views, AViewThatWouldReadItselfIsRefused) {
    ASSERT_EQ(ExecOurs("CREATE VIEW va AS SELECT id FROM a"), 0u);
    ASSERT_EQ(ExecOurs("CREATE VIEW vb AS SELECT id FROM va"), 0u);
    // Reading one view twice side by side is no cycle.
    ASSERT_EQ(ExecOurs("CREATE VIEW vj AS SELECT x.id FROM va x JOIN vb y ON x.id = y.id"), 0u);
    std::string const before = Views_();
    std::string const rows = OursRows("SELECT id FROM a ORDER BY id");
    char const* const cases[] = {
        "ALTER VIEW va AS SELECT id FROM va",
        "CREATE OR REPLACE VIEW va AS SELECT id FROM va",
        "ALTER VIEW va AS SELECT id FROM vb",
        "CREATE OR REPLACE VIEW va AS SELECT id FROM vb",
        "ALTER VIEW va AS SELECT id FROM a WHERE id IN (SELECT id FROM vj)",
        "CREATE OR REPLACE VIEW va AS SELECT id FROM (SELECT id FROM vb) AS d",
    };
    for (char const* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(ExecOurs(c), 0x88508u);
        EXPECT_EQ(Views_(), before);
        EXPECT_EQ(OursRows("SELECT id FROM vb ORDER BY id"), rows);
        EXPECT_EQ(OursRows("SELECT id FROM vj ORDER BY id"), rows);
    }
    // The host stores a cycle: every read of it is refused, before and
    // after a reopen, and a view outside it still answers.
    db->get_BaseDatabase()->get_View(String("va"))->put_Text(String("CREATE VIEW va AS SELECT id FROM vb"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(ErrorOf(db, "SELECT * FROM va"), std::to_string(0x88508) + " [va] [va -> vb -> va (circular)]");
        EXPECT_EQ(ErrorOf(db, "SELECT * FROM vj"), std::to_string(0x88508) + " [va] [va -> vb -> va (circular)]");
        EXPECT_EQ(ExecOurs("SHOW COLUMNS OF vb"), 0x88508u);
        EXPECT_EQ(OursRows("SELECT id FROM a ORDER BY id"), rows);
        Reopen();
    }
    EXPECT_EQ(ExecOurs("ALTER VIEW va AS SELECT id FROM a"), 0u);
    EXPECT_EQ(OursRows("SELECT id FROM vb ORDER BY id"), rows);
}

// Views over views are expanded at most 100 deep: SQL refuses to make a
// deeper one, and a deeper chain made by the host answers a coded error.
TEST_F(Views, ViewsOverViewsHaveADepthLimit) {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    auto text = [](int i) {
        std::string const name = "d" + std::to_string(i);
        return "CREATE VIEW " + name + " AS SELECT id FROM " + (i == 0 ? std::string("a") : "d" + std::to_string(i - 1));
    };
    for (int i = 0; i < 100; ++i) ASSERT_EQ(ExecOurs(text(i)), 0u) << i;
    EXPECT_EQ(OursRows("SELECT COUNT(*) FROM d99"), OursRows("SELECT COUNT(*) FROM a"));
    EXPECT_EQ(ExecOurs(text(100)), 0x54001u);
    for (int i = 100; i < 200; ++i)
        base->CreateView(String::fromUtf8("d" + std::to_string(i)), String::fromUtf8(text(i)), nullptr, nullptr, false);
    Reopen();
    EXPECT_EQ(ErrorOf(db, "SELECT * FROM d199"), std::to_string(0x54001) + " [view 'd99'] [100]");
    EXPECT_EQ(ErrorOf(db, "SELECT * FROM d100"), std::to_string(0x54001) + " [view 'd0'] [100]");
    EXPECT_EQ(OursRows("SELECT COUNT(*) FROM d99"), OursRows("SELECT COUNT(*) FROM a"));
}

// A view's column of a text without a limit (UPPER of a column) under
// functions that keep a bound of their own (TRIM, LOWER, ||): through every
// set operation, ORDER BY with LIMIT, a derived table over the view and a
// view over the view. The columns made for them hold each value as long as
// it is; the address space is capped meanwhile, so that columns sized by
// the bound fail at once instead of filling the machine.
TEST_F(Views, FunctionsOverAViewsTextWithoutALimitKeepToTheirValues) {
    Both("CREATE TABLE vt (id INTEGER, c VARCHAR(20))");
    Both("INSERT INTO vt (id, c) VALUES (1, 'ab'), (2, ' Cd '), (3, NULL), (4, ''), (5, 'hello world')");
    Both("CREATE VIEW vu (c0) AS SELECT UPPER(vt.c) FROM vt");
    Both("CREATE VIEW vw (id, c1) AS SELECT vt.id, TRIM(UPPER(vt.c)) || '.' FROM vt");
    Both("CREATE VIEW vv AS SELECT LOWER(TRIM(vu.c0)) AS c2 FROM vu");
    std::vector<std::string> texts;
    for (char const* operation : {" UNION ", " UNION ALL ", " EXCEPT ", " INTERSECT "}) {
        for (char const* value : {"TRIM(vu.c0)", "LOWER(TRIM(vu.c0))", "vu.c0 || 'x'", "RTRIM(vu.c0)"}) {
            texts.push_back(std::string("SELECT ") + value + " FROM vu" + operation + "SELECT vt.c FROM vt");
            texts.push_back(std::string("SELECT UPPER(vt.c) FROM vt") + operation + "SELECT " + value + " FROM vu");
        }
    }
    std::vector<TextCase> cases;
    for (std::string const& text : texts) cases.push_back({text.c_str(), nullptr});
    std::vector<TextCase> const more = {
        {"SELECT LOWER(TRIM(vu.c0)) AS x FROM vu ORDER BY 1 LIMIT 2", nullptr, Compare::kOrdered},
        {"SELECT LOWER(TRIM(vu.c0)) AS x FROM vu ORDER BY x DESC LIMIT 3 OFFSET 1", nullptr, Compare::kOrdered},
        {"SELECT TRIM(vu.c0) || '!' FROM vu ORDER BY 1", nullptr, Compare::kOrdered},
        {"SELECT LOWER(TRIM(d.c0)) AS x FROM (SELECT vu.c0 FROM vu) d ORDER BY 1 LIMIT 3", nullptr, Compare::kOrdered},
        {"SELECT TRIM(d.c0) FROM (SELECT vu.c0 FROM vu) d UNION SELECT vt.c FROM vt", nullptr},
        {"SELECT d.x FROM (SELECT TRIM(vu.c0) || 'z' AS x FROM vu) d ORDER BY 1", nullptr, Compare::kOrdered},
        {"SELECT vw.id, vw.c1 FROM vw ORDER BY vw.c1, vw.id", nullptr, Compare::kOrdered},
        {"SELECT LOWER(vw.c1) FROM vw UNION SELECT vv.c2 FROM vv", nullptr},
        {"SELECT vv.c2 FROM vv ORDER BY 1 LIMIT 4", nullptr, Compare::kOrdered},
        {"SELECT vt.id, TRIM(vw.c1) FROM vt JOIN vw ON vw.id = vt.id ORDER BY 1", nullptr, Compare::kOrdered},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    orx::test::AddressSpaceCap cap;
    ExpectTextsAnswerAsSqlite(cases);
}

// A view whose table went answers with both names.
TEST_F(Views, AViewOverADroppedTableNamesBoth) {
    ASSERT_EQ(ExecOurs("CREATE VIEW vc AS SELECT id FROM c"), 0u);
    ASSERT_EQ(ExecOurs("DROP TABLE c"), 0u);
    try {
        db->SqlSelect(String("SELECT * FROM vc"));
        ADD_FAILURE() << "no error";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x88508u);
        ASSERT_EQ(e.get_ArgCount(), 2);
        EXPECT_EQ(String(e.get_Arg(0)).toUtf8(), "vc");
        EXPECT_EQ(String(e.get_Arg(1)).toUtf8(), "c");
    }
}

// A read through a view holds the view's table only while it runs: once
// its rows are read, DROP TABLE of the table goes (as SQLite drops it), in
// the session that read the view and after a reopen, and the view then
// names both.
TEST_F(Views, ATableAViewReadGoesOnceTheReadEnds) {
    struct Case {
        char const* view;
        char const* read;
    } const cases[] = {
        {"SELECT id, w * 2 AS w2 FROM vbt", "SELECT * FROM vb"},
        {"SELECT id, w * 2 AS w2 FROM vbt", "SELECT COUNT(*) FROM vb"},
        {"SELECT id, w * 2 AS w2 FROM vbt", "SELECT id FROM vb WHERE w2 > 10"},
        {"SELECT id, w AS w2 FROM vbt UNION ALL SELECT id + 10, w FROM vbt", "SELECT * FROM vb"},
        {"SELECT d.id, d.w AS w2 FROM (SELECT id, w FROM vbt) d", "SELECT * FROM vb"},
        {"SELECT id, w AS w2 FROM vbt WHERE w IN (SELECT w FROM vbt WHERE id > 1)", "SELECT * FROM vb"},
    };
    for (bool const reopen : {false, true})
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.view) + ": " + c.read + (reopen ? ", after a reopen" : ""));
            Both("CREATE TABLE vbt (id INTEGER PRIMARY KEY, w INTEGER)");
            Both("INSERT INTO vbt VALUES (1, 5), (2, 6)");
            Both(std::string("CREATE VIEW vb AS ") + c.view);
            if (reopen) Reopen();
            EXPECT_EQ(DiffersAsText(c.read, nullptr, Compare::kMultiset), "");
            EXPECT_EQ(MessageOf("DROP TABLE vbt"), "");
            ASSERT_EQ(ExecSqlite("DROP TABLE IF EXISTS vbt"), SQLITE_OK);
            EXPECT_EQ(TextFails("SELECT * FROM vb"), 0x88508u);
            ExecOurs("DROP TABLE IF EXISTS vbt");
            Both("DROP VIEW vb");
            if (HasFailure()) return;
        }
}

// DROP VIEW RESTRICT refuses a view that another view, a procedure or a
// trigger reads, also after a reopen, before any statement read the views again;
// without RESTRICT the view goes and a view that read it names both.
TEST_F(Views, DropViewRestrictKeepsAViewThatIsRead) {
    ASSERT_EQ(ExecOurs("CREATE VIEW va AS SELECT id, v FROM a"), 0u);
    ASSERT_EQ(ExecOurs("CREATE VIEW vb AS SELECT id FROM va WHERE v > 1"), 0u);
    ASSERT_EQ(ExecOurs("CREATE VIEW vs AS SELECT 1 AS n"), 0u);
    std::string const rows = OursRows("SELECT id FROM vb ORDER BY id");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(ExecOurs("DROP VIEW va RESTRICT"), 0x23001u);
        EXPECT_EQ(ExecOurs("DROP VIEW vs, va RESTRICT"), 0x23001u);
        EXPECT_FALSE(db->get_BaseDatabase()->get_View(String("vs")));
        ASSERT_EQ(ExecOurs("CREATE VIEW vs AS SELECT 1 AS n"), 0u);
        EXPECT_EQ(OursRows("SELECT id FROM vb ORDER BY id"), rows);
        Reopen();
    }
    // A view made again from another text reads what the new text reads.
    ASSERT_EQ(ExecOurs("ALTER VIEW vb AS SELECT id FROM a"), 0u);
    ASSERT_EQ(ExecOurs("CREATE VIEW vq AS SELECT id FROM a WHERE id IN (SELECT id FROM va)"), 0u);
    EXPECT_EQ(ExecOurs("DROP VIEW va RESTRICT"), 0x23001u);
    ASSERT_EQ(ExecOurs("DROP VIEW vq"), 0u);
    EXPECT_EQ(ExecOurs("CREATE PROCEDURE pv() BEGIN SELECT id FROM va; END"), 0u);
    EXPECT_EQ(ExecOurs("DROP VIEW va RESTRICT"), 0x23001u);
    ASSERT_EQ(ExecOurs("DROP PROCEDURE pv"), 0u);
    // A trigger whose body reads the view keeps it, also after a reopen;
    // the view's own INSTEAD OF trigger goes with it.
    ASSERT_EQ(ExecOurs("CREATE TRIGGER tv AFTER INSERT ON c FOR EACH ROW BEGIN DELETE FROM b WHERE b.ak IN (SELECT id FROM va); END"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TRIGGER vi INSTEAD OF INSERT ON vb FOR EACH ROW BEGIN END"), 0u);
    EXPECT_EQ(ExecOurs("DROP VIEW va RESTRICT"), 0x23001u);
    Reopen();
    EXPECT_EQ(ExecOurs("DROP VIEW va RESTRICT"), 0x23001u);
    ASSERT_EQ(ExecOurs("DROP TRIGGER tv"), 0u);
    EXPECT_EQ(ExecOurs("DROP VIEW va RESTRICT"), 0u);
    EXPECT_EQ(ExecOurs("DROP VIEW vb RESTRICT"), 0u);
    EXPECT_FALSE(db->get_BaseDatabase()->get_Trigger(String("vi")));

    ASSERT_EQ(ExecOurs("CREATE VIEW va AS SELECT id FROM a"), 0u);
    ASSERT_EQ(ExecOurs("CREATE VIEW vb AS SELECT id FROM va"), 0u);
    ASSERT_EQ(ExecOurs("DROP VIEW va"), 0u);
    EXPECT_EQ(ErrorOf(db, "SELECT * FROM vb"), std::to_string(0x88508) + " [vb] [va]");
}

// The view keeps the query as parsed and the column names of its
// definition; a reopened view parses its text at its first use. Each use
// prepares a copy, so the kept query answers the same every time.
TEST_F(Views, AViewKeepsItsParsedQueryAndColumnNames) {
    ASSERT_EQ(ExecOurs("CREATE VIEW vc (x, y) AS SELECT id, k FROM a WHERE id < 4"), 0u);
    auto view = [&] { return db->get_BaseDatabase()->get_View(String("vc")); };
    auto names = [](smart_ptr<I_Node> const& list) {
        std::string s;
        auto* columns = dynamic_cast<ColumnName_List*>(list.get());
        for (std::uint32_t i = 1; columns && i <= columns->get_Count(); ++i) s += columns->get_Name(i)->toUtf8() + " ";
        return s;
    };
    EXPECT_EQ(names(view()->get_ColumnNameList()), "x y ");
    std::int64_t const reads = view()->get_Statistics().Get(0);
    std::string const rows = OursRows("SELECT x, y FROM vc ORDER BY x");
    EXPECT_EQ(OursRows("SELECT x, y FROM vc ORDER BY x"), rows);
    EXPECT_GE(view()->get_Statistics().Get(0), reads + 2);
    Reopen();
    EXPECT_FALSE(view()->get_ColumnNameList());
    EXPECT_EQ(OursRows("SELECT x, y FROM vc ORDER BY x"), rows);
    EXPECT_EQ(names(view()->get_ColumnNameList()), "x y ");
    EXPECT_EQ(OursRows("SELECT COUNT(*) FROM vc"), "(3)");
}

// Each use of a view prepares a fresh copy of its query in an environment
// of its own, which the view records as its last prepared query; the
// query it keeps stays as parsed. A view read twice in one statement is
// prepared twice; SHOW COLUMNS prepares it as a read does, and so does
// each call of a procedure that reads it.
TEST_F(Views, EachUseOfAViewPreparesItsOwnCopy) {
    ASSERT_EQ(ExecOurs("CREATE VIEW vc (x, y) AS SELECT id, k FROM a WHERE id < 4"), 0u);
    auto view = [&] { return db->get_BaseDatabase()->get_View(String("vc")); };
    smart_ptr<I_Node> const kept = view()->get_Query();
    EXPECT_EQ(OursRows("SELECT x FROM vc ORDER BY x"), "(1)(2)(3)");
    smart_ptr<I_Node> const first = view()->get_PreprocessedQuery();
    ASSERT_TRUE(first);
    EXPECT_NE(first.get(), kept.get());
    EXPECT_EQ(OursRows("SELECT p.x, q.y FROM vc AS p JOIN vc AS q ON p.x = q.x WHERE p.x = 2"), "(2, 20)");
    smart_ptr<I_Node> const second = view()->get_PreprocessedQuery();
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(view()->get_Query().get(), kept.get());
    ASSERT_EQ(ExecOurs("SHOW COLUMNS FROM vc"), 0u);
    EXPECT_NE(view()->get_PreprocessedQuery().get(), second.get());
    ASSERT_EQ(ExecOurs("CREATE PROCEDURE pv(lim INTEGER) BEGIN SELECT COUNT(*) FROM vc WHERE x < lim; END"), 0u);
    EXPECT_EQ(OursRows("CALL pv(3)"), "(2)");
    EXPECT_EQ(OursRows("CALL pv(9)"), "(3)");
}

// Under a host server CREATE VIEW and CREATE TRIGGER compile as the
// client's own LazySQLCompilation says: on, a view over a missing table is
// made and refused at its first read, a view of a table's name is refused
// by the creation itself, and a trigger whose body cannot compile is made.
TEST_F(Views, LazyCompilationIsTheClientsOwnUnderAHostServer) {
    orx::test::FakeClientHandler client;
    orx::test::ClientScope scope(&client);
    bool const processWide = gLazySQLCompilation.load();
    gLazySQLCompilation = false;
    ASSERT_EQ(ExecOurs("SET PROPERTY LazySQLCompilation TO 1"), 0u);
    EXPECT_EQ(ExecOurs("CREATE VIEW lz AS SELECT id FROM lz_none"), 0u);
    EXPECT_EQ(ExecOurs("SELECT * FROM lz"), 0x88508u);
    EXPECT_EQ(ExecOurs("CREATE VIEW a AS SELECT 1"), 0x88502u);
    EXPECT_EQ(ExecOurs("CREATE TRIGGER lz_t AFTER INSERT ON c FOR EACH ROW BEGIN INSERT INTO lz_none VALUES (1); END"), 0u);
    ASSERT_EQ(ExecOurs("DROP TRIGGER lz_t"), 0u);
    ASSERT_EQ(ExecOurs("SET PROPERTY LazySQLCompilation TO 0"), 0u);
    // The process-wide flag, on, does not make this client lazy.
    gLazySQLCompilation = true;
    EXPECT_EQ(ExecOurs("CREATE VIEW lz2 AS SELECT id FROM lz_none"), 0x70503u);
    EXPECT_EQ(ExecOurs("CREATE VIEW a AS SELECT 1"), 0x51508u);
    EXPECT_NE(ExecOurs("CREATE TRIGGER lz_t AFTER INSERT ON c FOR EACH ROW BEGIN INSERT INTO lz_none VALUES (1); END"), 0u);
    gLazySQLCompilation = processWide;
}

// CREATE and DROP PROCEDURE look their name up quietly: a name still free
// is no warning of the statement.
TEST_F(Views, RoutineStatementsWarnOfNoFreeName) {
    for (char const* text : {"CREATE PROCEDURE wp() BEGIN SELECT 1; END", "CREATE OR REPLACE PROCEDURE wp() BEGIN SELECT 2; END",
                             "DROP PROCEDURE wp", "DROP PROCEDURE IF EXISTS wp",
                             "CREATE FUNCTION wf() RETURNS INTEGER BEGIN RETURN 1; END", "DROP FUNCTION wf"}) {
        SCOPED_TRACE(text);
        smart_ptr<QueryResult> result = db->SqlQueryEx(String(text), 7);
        ASSERT_TRUE(result);
        for (std::uint32_t i = 1; result->get_Warnings() && i <= result->get_Warnings()->get_Count(); ++i)
            ADD_FAILURE() << result->get_Warnings()->get_ItemAt(i).toUtf8();
    }
}

// A view a query reads is one timed step of the query's explain tree, with
// the rows it gave; its own query's steps stand beside it, not under it.
// The first run takes the rows its preparation made, a later one runs the
// view again: each records the step.
TEST_F(Views, AViewsRowsAreAStepOfTheExplainTree) {
    Both("CREATE VIEW va AS SELECT id, v FROM a WHERE v > 1 ORDER BY id");
    String const text("SELECT id FROM va ORDER BY id DESC");
    SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
    SqlEnvironment env(Ours(), text, nullptr);
    env.mNode = parser->ParseSingleCommand(Ours(), text);
    ASSERT_TRUE(env.mNode);
    PreprocessCommand(env);
    for (char const* run : {"first", "second"}) {
        SCOPED_TRACE(run);
        smart_ptr<Node_Explain_Imp> explain(new Node_Explain_Imp);
        env.mNode->ExecuteSql(env, explain.get());
        String_Stream out;
        explain->DumpChilds(out);
        std::string const dump = out.get_String().toUtf8();
        std::size_t const view = dump.find("DO METERIALIZE VIEW INTO TMP TABLE : TIME = ");
        ASSERT_NE(view, std::string::npos) << dump;
        EXPECT_NE(dump.find(": ROWS = 3", view), std::string::npos) << dump;
        // The outer query's sort follows the view's step at the same depth.
        std::size_t const sort = dump.find("DO ORDER BY", view);
        ASSERT_NE(sort, std::string::npos) << dump;
        std::size_t const lineStart = dump.rfind('\n', sort);
        std::size_t const viewLineStart = dump.rfind('\n', view);
        auto indent = [&](std::size_t from) {
            std::size_t i = from == std::string::npos ? 0 : from + 1;
            std::size_t n = 0;
            while (i + n < dump.size() && dump[i + n] == ' ') ++n;
            return n;
        };
        EXPECT_EQ(indent(lineStart), indent(viewLineStart)) << dump;
    }
}

}  // namespace
}  // namespace test
}  // namespace orx::zsql
