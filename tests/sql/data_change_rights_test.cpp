// The rights the statements that change or read data ask of the host
// server: INSERT (also upsert and the INSERT of MERGE) needs Insert (2),
// UPDATE Update (4), DELETE and TRUNCATE Delete (8), each MERGE action the
// right of its change, the key-value writes Insert / Update (UPSERT both),
// KEYVALUE DELETE Delete, KEYVALUE GET Read (1), CREATE and DROP KEYVALUE
// Alter schema (16). A refusal is 0x82519 naming the statement and leaves
// every table and store as it was; a prepared statement asks again at
// every run; run in-process, without a server, nothing is asked.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "kernel/process/fake_client_handler.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class StatementRights : public SqlDifferential {
protected:
    orx::test::FakeClientHandler client;

    void SetUp() override {
        SqlDifferential::SetUp();
        for (char const* text : {
                 "CREATE TABLE p (id INTEGER PRIMARY KEY, a INTEGER)",
                 "INSERT INTO p VALUES (1, 10), (2, 20), (3, 30)",
                 "CREATE TABLE s (sid INTEGER, b INTEGER)",
                 "INSERT INTO s VALUES (2, 200), (4, 400)",
                 "CREATE TABLE u (id INTEGER, a INTEGER)",
                 "INSERT INTO u VALUES (1, 1)",
                 "CREATE VIEW v AS SELECT id, a FROM u",
                 "CREATE TRIGGER vi INSTEAD OF INSERT ON v FOR EACH ROW BEGIN INSERT INTO u (id, a) VALUES (NEW.id, NEW.a); END",
                 "CREATE TRIGGER vu INSTEAD OF UPDATE ON v FOR EACH ROW BEGIN UPDATE u SET a = NEW.a WHERE id = OLD.id; END",
                 "CREATE TRIGGER vd INSTEAD OF DELETE ON v FOR EACH ROW BEGIN DELETE FROM u WHERE id = OLD.id; END",
                 "CREATE KEYVALUE kv",
                 "KEYVALUE kv INSERT ('a' : 1, 'b' : 2)",
                 "CREATE KEYVALUE kt FOR TABLE p",
                 "KEYVALUE kt OF TABLE p INSERT ('x' : 5) FOR RECORD 1",
             })
            ASSERT_EQ(ExecOurs(text), 0u) << text;
    }

    // The text run in-process: its error code, 0 when it runs.
    std::uint32_t ExecInProcess(char const* text) {
        orx::test::ClientScope inProcess(nullptr);
        return ExecOurs(text);
    }
    // Every table's rows, the stores and their pairs, read in-process.
    std::string State() {
        orx::test::ClientScope inProcess(nullptr);
        std::string state;
        for (char const* query : {"SELECT id, a FROM p ORDER BY id", "SELECT sid, b FROM s ORDER BY sid",
                                  "SELECT id, a FROM u ORDER BY id"}) {
            for (Row const& row : RunOursText(query)) state += Show(row) + " ";
            state += "| ";
        }
        for (Row const& row : RunOursListing("SHOW KEYVALUES")) state += Show(row) + " ";
        for (char const* query : {"KEYVALUE kv GET (ALL)", "KEYVALUE kt OF TABLE p GET (ALL)"}) {
            state += "| ";
            try {
                for (Row const& row : RunOursText(query)) state += Show(row) + " ";
            } catch (xException const& e) {
                state += std::to_string(e.get_ErrorCode());
            }
        }
        return state;
    }

    // The error's code in hexadecimal and its message; empty when it runs.
    static std::string Failure(std::function<void()> const& run) {
        try {
            run();
        } catch (xException const& e) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%X", e.get_ErrorCode());
            return std::string(code) + " " + e.get_ErrorString().toUtf8();
        }
        return "";
    }
    std::string Failure(std::string const& text) {
        return Failure([&] { db->SqlExecute(String::fromUtf8(text), smart_ptr<BindValues>()); });
    }

    // "database right" for each right, as the fake notes what it is asked.
    std::vector<std::string> Asks(std::vector<std::uint32_t> const& rights) const {
        std::vector<std::string> asks;
        for (std::uint32_t r : rights) asks.push_back(db->get_BaseDatabase()->get_Name().toUtf8() + " " + std::to_string(r));
        return asks;
    }
};

struct RightCase {
    char const* text;
    std::vector<std::uint32_t> asks;  // in order, when every right is held
    std::uint32_t refused;  // the right taken for the refusal; 0: none is needed
    char const* name;  // the statement's name in the refusal
};

// In order: each case runs on what the cases before it left.
std::vector<RightCase> const kCases = {
    {"INSERT INTO p VALUES (9, 90)", {2}, 2, "INSERT"},
    {"KEYVALUE kt OF TABLE p INSERT ('x' : 8) FOR RECORD 3", {2}, 2, "KEYVALUE INSERT"},
    {"INSERT INTO p (id, a) SELECT sid + 10, b FROM s", {2}, 2, "INSERT"},
    {"INSERT INTO u DEFAULT VALUES", {2}, 2, "INSERT"},
    {"INSERT INTO p VALUES (1, 11) ON DUPLICATE KEY UPDATE a = 11", {2}, 2, "INSERT"},
    // A view asks, and so does the statement its trigger runs.
    {"INSERT INTO v VALUES (5, 50)", {2, 2}, 2, "INSERT"},
    {"UPDATE p SET a = a + 1 WHERE id > 1", {4}, 4, "UPDATE"},
    {"UPDATE p SET a = 7", {4}, 4, "UPDATE"},
    {"UPDATE p SET a = (SELECT s.b FROM s WHERE s.sid = p.id)", {4}, 4, "UPDATE"},
    {"UPDATE v SET a = 3 WHERE id = 5", {4, 4}, 4, "UPDATE"},
    {"DELETE FROM v WHERE id = 1", {8, 8}, 8, "DELETE "},
    {"DELETE FROM p WHERE id = 9", {8}, 8, "DELETE "},
    {"MERGE INTO p USING s ON p.id = s.sid WHEN MATCHED THEN UPDATE SET a = s.b", {4}, 4, "UPDATE"},
    {"MERGE INTO p USING s ON p.id = s.sid WHEN NOT MATCHED THEN INSERT (id, a) VALUES (b, sid)", {2}, 2,
     "INSERT"},
    // Each action that has records asks, in the order the actions run.
    {"MERGE INTO p USING s ON p.id = s.sid WHEN MATCHED THEN UPDATE SET a = 0 WHEN NOT MATCHED BY SOURCE THEN DELETE "
     "WHEN NOT MATCHED THEN INSERT (id, a) VALUES (sid, b)",
     {4, 8, 2}, 8, "DELETE"},
    {"MERGE INTO p USING s ON p.id = s.sid WHEN MATCHED THEN DELETE", {8}, 8, "DELETE"},
    // An action without records asks nothing.
    {"MERGE INTO p USING s ON p.id = s.sid + 1000 WHEN MATCHED THEN DELETE", {}, 0, ""},
    {"KEYVALUE kv INSERT ('n' : 3)", {2}, 2, "KEYVALUE INSERT"},
    {"KEYVALUE kv UPDATE ('a' : 4)", {4}, 4, "KEYVALUE UPDATE"},
    {"KEYVALUE kv UPSERT ('a' : 5, 'z' : 6)", {2, 4}, 4, "KEYVALUE UPSERT"},
    {"KEYVALUE kv UPSERT ('y' : 7)", {2, 4}, 2, "KEYVALUE UPSERT"},
    {"KEYVALUE kv GET (ALL)", {1}, 1, "KEYVALUE GET"},
    {"KEYVALUE kv DELETE ('a')", {8}, 8, "KEYVALUE DELETE"},
    {"KEYVALUE kt OF TABLE p DELETE (ALL)", {8}, 8, "KEYVALUE DELETE"},
    {"CREATE KEYVALUE made", {16}, 16, "CREATE KEYVALUE"},
    {"CREATE KEYVALUE made2 FOR TABLE p", {16}, 16, "CREATE KEYVALUE"},
    {"DROP KEYVALUE kv", {16}, 16, "DROP KEYVALUE"},
    {"DROP KEYVALUE kt OF TABLE p", {16}, 16, "DROP KEYVALUE"},
    {"DELETE FROM u", {8}, 8, "DELETE"},
    {"TRUNCATE TABLE s", {8}, 8, "DELETE"},
};

TEST_F(StatementRights, EachStatementAsksItsRightAndARefusalChangesNothing) {
    orx::test::ClientScope scope(&client);
    for (RightCase const& c : kCases) {
        SCOPED_TRACE(c.text);
        std::string const before = State();
        // Without the right: refused by name, nothing changed.
        client.mRights = c.refused ? ~c.refused : 0;
        client.mRightsAsked.clear();
        if (c.refused) {
            EXPECT_EQ(Failure(c.text), std::string("0x82519 Access denied: ") + c.name);
            EXPECT_EQ(State(), before);
        } else {
            EXPECT_EQ(Failure(c.text), "");
        }
        // With only the rights it asks for: it runs, and asked just those.
        std::uint32_t held = 0;
        for (std::uint32_t r : c.asks) held |= r;
        client.mRights = held;
        client.mRightsAsked.clear();
        EXPECT_EQ(Failure(c.text), "");
        EXPECT_EQ(client.mRightsAsked, Asks(c.asks));
    }
}

// A right taken between two runs of one prepared statement refuses the
// second run, which changes nothing; given back, the third run is taken.
TEST_F(StatementRights, APreparedStatementAsksAgainAtEveryRun) {
    struct Case {
        char const* text;
        std::uint32_t right;
        char const* name;
        char const* refill;  // run in-process after the first run, so the second has work
    } const cases[] = {
        {"INSERT INTO u (id, a) SELECT id + 10, a FROM u", 2, "INSERT", nullptr},
        {"UPDATE p SET a = a + 1", 4, "UPDATE", nullptr},
        {"DELETE FROM u WHERE id > 10", 8, "DELETE ", "INSERT INTO u VALUES (30, 3)"},
        {"MERGE INTO p USING s ON p.id = s.sid WHEN MATCHED THEN UPDATE SET a = p.a + s.b", 4, "UPDATE", nullptr},
        {"MERGE INTO p USING s ON p.id = s.sid WHEN MATCHED THEN DELETE", 8, "DELETE", "INSERT INTO p VALUES (2, 22)"},
        {"KEYVALUE kv UPSERT ('a' : 9)", 4, "KEYVALUE UPSERT", nullptr},
        {"KEYVALUE kv DELETE ('b')", 8, "KEYVALUE DELETE", "KEYVALUE kv INSERT ('b' : 3)"},
    };
    orx::test::ClientScope scope(&client);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        client.mRights = 0xFFFFFFFF;
        smart_ptr<I_SqlStatement> statement = db->CreateStatement(String(c.text));
        EXPECT_EQ(Failure([&] { statement->SqlExecute(); }), "");
        if (c.refill) {
            EXPECT_EQ(ExecInProcess(c.refill), 0u);
        }
        std::string const before = State();
        client.mRights = ~c.right;
        EXPECT_EQ(Failure([&] { statement->SqlExecute(); }), std::string("0x82519 Access denied: ") + c.name);
        EXPECT_EQ(State(), before);
        client.mRights = 0xFFFFFFFF;
        EXPECT_EQ(Failure([&] { statement->SqlExecute(); }), "");
        db->RemoveStatement(*statement);
    }
}

// In-process, with no host server in the thread's context, every statement
// runs and no right is asked, however few the handler would have granted.
TEST_F(StatementRights, InProcessNothingIsAsked) {
    client.mRights = 0;
    for (RightCase const& c : kCases) EXPECT_EQ(Failure(c.text), "") << c.text;
    EXPECT_TRUE(client.mRightsAsked.empty());
}

}  // namespace
}  // namespace orx::zsql::test
