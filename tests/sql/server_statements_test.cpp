// REGISTER and UNREGISTER DATABASE and PROJECT, DROP CONNECTIONS and DROP
// LOG: their trees, what each asks of the host server (a strict fake
// recording every call), the names as the server gets them, and the
// refusals without a server, without the right to administer it and for a
// name or path that would leave the server's folders, each leaving the
// server untouched.
#include <gtest/gtest.h>

#include "grammar_rule_support.h"
#include "host_server_statements.h"
#include "kernel/process/fake_client_handler.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"
#include "sql/sql_parser.h"

namespace orx::zsql::test {
namespace {

using P = ZSQL_Parser;
using orx::test::ClientScope;
using orx::test::FakeClientHandler;
using orx::test::FakeServer;

TEST(ServerStatementRules, EachStatementBuildsItsTree) {
    DetailCase const cases[] = {
        {&P::sql_statement, "REGISTER DATABASE d", "\"register\" identifier=d"},
        {&P::sql_statement, "REGISTER DATABASE d '/data/d'", "\"register\" identifier=d CONST_STR=/data/d"},
        {&P::sql_statement, "REGISTER DATABASE \"Mixed Name\" 'p'", "\"register\" identifier=Mixed Name CONST_STR=p"},
        {&P::sql_statement, "UNREGISTER DATABASE d", "\"unregister\" identifier=d"},
        {&P::sql_statement, "REGISTER PROJECT p 'projects/p'", "(REGISTER_PROJECT identifier=p CONST_STR=projects/p)"},
        {&P::sql_statement, "REGISTER PROJECT p", "(REGISTER_PROJECT identifier=p)"},
        {&P::sql_statement, "UNREGISTER PROJECT p", "(UNREGISTER_PROJECT identifier=p)"},
        {&P::sql_statement, "DROP CONNECTIONS FOR DATABASE d", "(DROP_CONNECTIONS identifier=d)"},
        {&P::sql_statement, "DROP CONNECTIONS OF DATABASE d", "(DROP_CONNECTIONS identifier=d)"},
        {&P::sql_statement, "DROP LOG 'x'", "(DROP_LOG CONST_STR=x)"},
        {&P::sql_statement, "DROP LOG ALL", "(DROP_LOG \"all\")"},
        // Refusals: the words that must follow, a log named by an identifier,
        // a path that is no string.
        {&P::sql_statement, "DROP CONNECTIONS FOR d", "Mismatched: line 1:22: expecting \"database\", found 'd'"},
        {&P::sql_statement, "DROP CONNECTIONS", "NoViableAlt: line 1:17: unexpected end of file"},
        {&P::sql_statement, "DROP CONNECTIONS d", "NoViableAlt: line 1:18: unexpected token: d"},
        {&P::sql_statement, "DROP LOG x", "NoViableAlt: line 1:10: unexpected token: x"},
        {&P::sql_statement, "DROP LOG", "NoViableAlt: line 1:9: unexpected end of file"},
        // A name may begin the next statement (an assignment).
        {&P::sql_statement, "REGISTER DATABASE d e", "\"register\" identifier=d | identifier"},
        {&P::sql_statement, "REGISTER DATABASE d 5", "NoViableAlt: line 1:21: unexpected token: 5"},
        {&P::sql_statement, "REGISTER PROJECT p q", "(REGISTER_PROJECT identifier=p) | identifier"},
        {&P::sql_statement, "REGISTER PROJECT p 5", "NoViableAlt: line 1:20: unexpected token: 5"},
        {&P::sql_statement, "UNREGISTER DATABASE 'd'", "NoViableAlt: line 1:21: unexpected token: d"},
    };
    ExpectDetailResults(cases);
}

using ServerStatements = HostServerStatements;

TEST_F(ServerStatements, EachStatementAsksTheServer) {
    client.mDatabasesFolder = String("/Srv/Data");
    client.mLogs = {{"a.log", "1"}, {"b.log", "22"}, {"c.log", "333"}};
    ExpectCalls({
        // Names in lower case, paths as written.
        {"REGISTER DATABASE Sales '/Srv/Data/Sales.zdb'", {"RegisterDb sales /Srv/Data/Sales.zdb"}, {}},
        {"REGISTER DATABASE \"MiXed\"", {"RegisterDb mixed "}, {}},
        {"REGISTER DATABASE d 'sub/D.zdb'", {"RegisterDb d sub/D.zdb"}, {}},
        {"UNREGISTER DATABASE Sales", {"UnRegisterDb sales"}, {"NotifyUnRegister"}},
        {"DROP CONNECTIONS FOR DATABASE Sales", {"DropDbConnections sales"}, {}},
        {"DROP CONNECTIONS OF DATABASE s2", {"DropDbConnections s2"}, {}},
        // A project without an extension gets ".zsp"; one with keeps its own.
        {"REGISTER PROJECT Rep 'Projects/Rep'", {"RegisterProject rep.zsp Projects/Rep"}, {}},
        {"REGISTER PROJECT \"rep.ZSP\"", {"RegisterProject rep.zsp "}, {}},
        {"REGISTER PROJECT \"r.other\" 'x'", {"RegisterProject r.other x"}, {}},
        {"UNREGISTER PROJECT Rep", {"UnRegisterProject rep.zsp"}, {"NotifyUnRegister"}},
        // Logs are the handler's.
        {"DROP LOG 'a.log'", {}, {"DropLog a.log"}},
        {"DROP LOG ALL", {}, {"get_Logs", "DropLog b.log", "DropLog c.log"}},
        {"DROP LOG ALL", {}, {"get_Logs"}},
    });
}

TEST_F(ServerStatements, APreparedStatementPassesTheSameNameEachRun) {
    client.mServer = &server;
    ClientScope scope(&client);
    for (char const* text : {"REGISTER PROJECT Rep 'r'", "UNREGISTER DATABASE Big"}) {
        SCOPED_TRACE(text);
        server.mCalls.clear();
        smart_ptr<I_SqlStatement> statement = db->CreateStatement(String::fromUtf8(text));
        statement->SqlExecute();
        statement->SqlExecute();
        db->RemoveStatement(*statement);
        ASSERT_EQ(server.mCalls.size(), 2u);
        EXPECT_EQ(server.mCalls[0], server.mCalls[1]);
    }
    EXPECT_EQ(server.mCalls[0], "UnRegisterDb big");
}

// Every refusal leaves the server and the logs as they were.
TEST_F(ServerStatements, RefusalsAnswerTheirCodes) {
    struct Case {
        char const* text;
        std::uint32_t local;     // without a host server
        std::uint32_t noRight;   // a client that may not administer it
        std::uint32_t withRight; // one that may
    } const cases[] = {
        {"REGISTER DATABASE d 'p'", 0x82521, 0x82519, 0},
        {"UNREGISTER DATABASE d", 0x82521, 0x82519, 0},
        {"REGISTER PROJECT p", 0x82521, 0x82519, 0},
        {"UNREGISTER PROJECT p", 0x82521, 0x82519, 0},
        {"DROP CONNECTIONS FOR DATABASE d", 0x82521, 0x82519, 0},
        {"DROP LOG 'a.log'", 0xA000, 0x82519, 0},
        {"DROP LOG ALL", 0xA000, 0x82519, 0},
        // Names are no paths; a path stays inside the server's folder.
        {"REGISTER DATABASE \"../x\" 'p'", 0x82521, 0x82519, 0x55502},
        {"REGISTER DATABASE \"a/b\"", 0x82521, 0x82519, 0x55502},
        {"UNREGISTER DATABASE \"..\"", 0x82521, 0x82519, 0x55502},
        {"REGISTER PROJECT \"a\\b\"", 0x82521, 0x82519, 0x55502},
        {"DROP CONNECTIONS OF DATABASE \".\"", 0x82521, 0x82519, 0x55502},
        {"REGISTER DATABASE d '../other/d'", 0x82521, 0x82519, 0x55502},
        {"REGISTER DATABASE d 'a/../../d'", 0x82521, 0x82519, 0x55502},
        {"REGISTER DATABASE d '/etc/d'", 0x82521, 0x82519, 0x55502},
        {"REGISTER DATABASE d '/srv/dbs/../d'", 0x82521, 0x82519, 0x55502},
        {"REGISTER PROJECT p '/srv/other/p'", 0x82521, 0x82519, 0x55502},
        {"DROP LOG '../a.log'", 0xA000, 0x82519, 0x55502},
        {"DROP LOG '/etc/a.log'", 0xA000, 0x82519, 0x55502},
        // Inside the folder.
        {"REGISTER DATABASE d '/srv/dbs/sub/d.zdb'", 0x82521, 0x82519, 0},
        // The server's own failures pass through.
        {"DROP LOG 'none.log'", 0xA000, 0x82519, 0x82502},
    };
    client.mDatabasesFolder = String("/srv/dbs");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        client.mLogs = {{"a.log", "1"}};
        EXPECT_EQ(TextFails(c.text), c.local);
        ClientScope scope(&client);
        client.mServer = nullptr;
        EXPECT_EQ(TextFails(c.text), c.noRight);
        EXPECT_TRUE(server.mCalls.empty());
        EXPECT_TRUE(client.mCalls.empty());
        client.mServer = &server;
        EXPECT_EQ(TextFails(c.text), c.withRight);
        if (c.withRight) {
            EXPECT_TRUE(server.mCalls.empty());
            EXPECT_EQ(client.mLogs.size(), 1u);
        }
        server.mCalls.clear();
        client.mCalls.clear();
    }
}

// A log that cannot be dropped stops neither the others nor hides itself:
// every log is tried and the first failure is the statement's.
TEST_F(ServerStatements, DropLogAllTriesEveryLogAndReportsAFailure) {
    client.mServer = &server;
    client.mLogs = {{"a.log", "1"}, {"b.log", "2"}, {"c.log", "3"}, {"d.log", "4"}};
    client.mFailingLog = "b.log";
    ClientScope scope(&client);
    EXPECT_EQ(TextFails("DROP LOG ALL"), 0x82501u);
    EXPECT_EQ(client.mCalls, (std::vector<std::string>{"get_Logs", "DropLog a.log", "DropLog c.log", "DropLog d.log"}));
    ASSERT_EQ(client.mLogs.size(), 1u);
    EXPECT_EQ(client.mLogs[0].first, "b.log");
    // A server that keeps no logs drops nothing and says nothing.
    client.mLogs.clear();
    client.mCalls.clear();
    EXPECT_EQ(TextFails("DROP LOG ALL"), 0u);
    EXPECT_EQ(client.mCalls, (std::vector<std::string>{"get_Logs"}));
}

}  // namespace
}  // namespace orx::zsql::test
