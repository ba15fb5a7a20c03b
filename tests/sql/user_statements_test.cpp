// GRANT, REVOKE, CREATE USER and DROP USER: their trees, and what each
// asks of the host server (a strict fake recording every call): the
// privilege masks, the users in statement order, the refusals without a
// server or without the right to administer it, and no password in the
// statement's dump.
#include <gtest/gtest.h>

#include "expressions/i_enode.h"
#include "expressions/parameter_def.h"
#include "grammar_rule_support.h"
#include "kernel/encryption/password_hash.h"
#include "kernel/logs/logs.h"
#include "host_server_statements.h"
#include "kernel/process/fake_client_handler.h"
#include "sql/sql_differential.h"
#include "sql/admin/node_users.h"
#include "sql/sql_parser.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_plan_pool.h"
#include "zshared/streams/string_stream.h"

namespace orx::zsql::test {
namespace {

using P = ZSQL_Parser;
using orx::test::ClientScope;
using orx::test::FakeClientHandler;
using orx::test::FakeServer;

TEST(UserStatementRules, EachStatementBuildsItsTree) {
    DetailCase const cases[] = {
        {&P::sql_statement, "GRANT ALL ON db.* TO 'u'", "(\"grant\" \"all\" identifier=db CONST_STR=u)"},
        {&P::sql_statement, "GRANT ALL PRIVILEGES ON db.* TO 'u'", "(\"grant\" \"all\" identifier=db CONST_STR=u)"},
        {&P::sql_statement, "GRANT READ, INSERT PRIVILEGES ON DATABASE db.* TO 'u1', 'u2'",
         "(\"grant\" \"read\" \"insert\" \"database\" identifier=db CONST_STR=u1 CONST_STR=u2)"},
        {&P::sql_statement, "REVOKE UPDATE ON PROJECT p.* FROM 'u'",
         "(\"revoke\" \"update\" \"project\" identifier=p CONST_STR=u)"},
        {&P::sql_statement, "GRANT READ ON db TO 'u'", "Mismatched: line 1:18: expecting DOT, found 'TO'"},
        {&P::sql_statement, "GRANT ALL, READ ON db.* TO 'u'", "NoViableAlt: line 1:10: unexpected token: ,"},
        {&P::sql_statement, "GRANT SELECT ON db.* TO 'u'", "NoViableAlt: line 1:1: unexpected token: GRANT"},
        {&P::sql_statement, "GRANT READ ON db.* TO u", "NoViableAlt: line 1:23: unexpected token: u"},
        {&P::sql_statement, "GRANT READ PRIVILEGES TO 'u'", "Mismatched: line 1:23: expecting \"on\", found 'TO'"},
        {&P::sql_statement,
         "CREATE USER a IDENTIFIED BY 'pa' WITH ADMIN OPTION, b IDENTIFIED BY PASSWORD 'pb', c",
         "(USER_CREATE identifier=a CONST_STR=pa \"admin\" identifier=b CONST_STR=pb identifier=c)"},
        {&P::sql_statement, "CREATE USER a IDENTIFIED 'pa'", "Mismatched: line 1:26: expecting \"by\", found 'pa'"},
        {&P::sql_statement, "CREATE USER a WITH ADMIN", "Mismatched: line 1:25: expecting \"option\", found ''"},
        {&P::sql_statement, "DROP USER a, b", "(USER_DROP identifier=a identifier=b)"},
    };
    ExpectDetailResults(cases);
}

using UserStatements = HostServerStatements;

TEST_F(UserStatements, EachStatementAsksTheServer) {
    ExpectCalls({
        {"CREATE USER a IDENTIFIED BY 'pa' WITH ADMIN OPTION, b IDENTIFIED BY PASSWORD 'pb', c",
         {"CreateUser a *** admin", "CreateUser b *** user", "CreateUser c  user"},
         {}},
        {"DROP USER c, \"B\", a", {"DropUser c", "DropUser B", "DropUser a"}, {}},
        {"GRANT ALL ON db.* TO 'u'", {}, {"GrantPrivileges 1 'db' FFFFFFFF u"}},
        {"GRANT READ, INSERT ON db.* TO 'u1', 'u2'", {}, {"GrantPrivileges 1 'db' 3 u1 u2"}},
        {"GRANT UPDATE, DELETE, ALTER ON DATABASE db.* TO 'u'", {}, {"GrantPrivileges 1 'db' 1C u"}},
        {"GRANT READ, READ ON PROJECT p.* TO 'u'", {}, {"GrantPrivileges 2 'p' 1 u"}},
        {"GRANT READ, INSERT, NONE ON db.* TO 'u'", {}, {"GrantPrivileges 1 'db' 0 u"}},
        {"GRANT INSERT, NONE, READ ON db.* TO 'u'", {}, {"GrantPrivileges 1 'db' 1 u"}},
        {"REVOKE UPDATE ON PROJECT p.* FROM 'u', 'v'", {}, {"RevokePrivileges 2 'p' 4 u v"}},
    });
}

// A refused CREATE USER leaves its text as the last error's query, without
// the passwords it spelled out.
TEST_F(UserStatements, TheLastErrorsQueryKeepsNoPassword) {
    EXPECT_EQ(ExecOurs("CREATE USER a IDENTIFIED BY 'hunter2', b IDENTIFIED BY PASSWORD 'swordfish'"), 0x82521u);
    smart_ptr<I_ENode> value = GetSystemVariable(nullptr, String("@@LastErrorQuery"));
    ASSERT_TRUE(value);
    std::unique_ptr<String> text = value->str_val(0, -1);
    ASSERT_TRUE(text);
    std::string const query = text->toUtf8();
    EXPECT_NE(query.find("IDENTIFIED BY '***'"), std::string::npos) << query;
    EXPECT_EQ(query.find("hunter2"), std::string::npos) << query;
    EXPECT_EQ(query.find("swordfish"), std::string::npos) << query;
}

// Nor the plan pool, which keeps texts by their whole text as long as the
// database lives: a statement with a password is prepared anew each time.
TEST_F(UserStatements, AStatementWithAPasswordIsNotPooled) {
    SqlPlanPool& pool = Ours()->get_PlansPool();
    orx::test::FakeServer server;
    orx::test::FakeClientHandler client;
    client.mServer = &server;
    struct Case {
        char const* text;
        bool pooled;
    } const cases[] = {
        {"CREATE USER a IDENTIFIED BY 'hunter2'", false},
        {"CREATE USER b IDENTIFIED BY PASSWORD 'swordfish', c", false},
        {"__MAIL __FROM 'f' __TO 't' __SUBJECT 's' __BODY 'b' __SMTP 'h' __USER 'u' __PASSWORD 'pw' __SSL TRUE",
         false},
        {"CREATE USER d", true},
        {"DROP USER d", true},
        {"SELECT 'IDENTIFIED BY' AS x", true},
    };
    for (bool underServer : {false, true}) {
        orx::test::ClientScope scope(underServer ? &client : nullptr);
        for (Case const& c : cases) {
            SCOPED_TRACE(c.text);
            smart_ptr<I_SqlStatement> statement = db->CreateStatement(String::fromUtf8(c.text));
            try {
                statement->SqlExecute();
            } catch (xException const&) {
                // Refused when it runs (no server, no mail server): prepared all the same.
            }
            db->RemoveStatement(*statement);
            EXPECT_EQ(pool.get_SqlPlan(String::fromUtf8(c.text)) != nullptr, c.pooled);
        }
    }
}

// The server is handed a salted hash of each password, never the password:
// it checks a login against the hash, and no two hashes of one password are
// alike.
TEST_F(UserStatements, TheServerKeepsASaltedHashOfThePassword) {
    client.mServer = &server;
    orx::test::ClientScope scope(&client);
    ASSERT_EQ(ExecOurs("CREATE USER a IDENTIFIED BY 'hunter2', b IDENTIFIED BY PASSWORD 'hunter2', c"), 0u);
    String const a = server.mPasswordHashes["a"];
    String const b = server.mPasswordHashes["b"];
    EXPECT_EQ(a.toUtf8().rfind("$scrypt$", 0), 0u) << a.toUtf8();
    EXPECT_EQ(a.toUtf8().find("hunter2"), std::string::npos);
    EXPECT_NE(a, b);
    EXPECT_TRUE(server.mPasswordHashes["c"].isEmpty());
    struct Case {
        char const* password;
        char const* hash;  // "" for a's
        bool holds;
    } const cases[] = {
        {"hunter2", "", true},
        {"hunter3", "", false},
        {"", "", false},
        {"Hunter2", "", false},
        {"hunter2", "$scrypt$ln=15,r=8,p=1$00$00", false},
        {"hunter2", "$scrypt$ln=40,r=8,p=1$0011$0011", false},
        {"hunter2", "$scrypt$ln=20,r=16,p=1$0011$0011", false},
        {"hunter2", "$scrypt$ln=15,r=8,p=99$0011$0011", false},
        {"hunter2", "$scrypt$ln=15,r=8,p=1$0011", false},
        {"hunter2", "$scrypt$ln=15,r=8,p=1$$", false},
        {"hunter2", "$scrypt$ln=15,r=8,p=1$zz$00", false},
        {"hunter2", "hunter2", false},
        {"hunter2", "", true},
    };
    for (Case const& c : cases)
        EXPECT_EQ(VerifyPassword(String::fromUtf8(c.password), *c.hash ? String::fromUtf8(c.hash) : a), c.holds)
            << c.password << " " << c.hash;
    EXPECT_TRUE(VerifyPassword(String("hunter2"), b));
    EXPECT_FALSE(VerifyPassword(String("hunter2"), HashPassword(String("hunter22"))));
    EXPECT_TRUE(VerifyPassword(String::fromUtf8("\xC3\xA9t\xC3\xA9"), HashPassword(String::fromUtf8("\xC3\xA9t\xC3\xA9"))));
}

// Nor does the tunes log that heads each statement's plan with its text.
TEST_F(UserStatements, TheTunesOfAStatementKeepNoPassword) {
    LogArrayPtr tunes(new LogArray(0, kNotOwnItems));
    InitQueryOptions(nullptr, tunes, nullptr);
    std::uint32_t const code = ExecOurs("CREATE USER a IDENTIFIED BY 'hunter2'");
    InitQueryOptions(nullptr, nullptr, nullptr);
    EXPECT_EQ(code, 0x82521u);
    bool headed = false;
    for (std::uint32_t i = 1; i <= tunes->get_Count(); ++i) {
        std::string const item = tunes->get_ItemAt(i).toUtf8();
        EXPECT_EQ(item.find("hunter2"), std::string::npos) << item;
        headed = headed || item.find("IDENTIFIED BY '***'") != std::string::npos;
    }
    EXPECT_TRUE(headed);
}

TEST_F(UserStatements, RefusalsNameTheStatement) {
    char const* const all[] = {"CREATE USER a", "DROP USER a", "GRANT READ ON db.* TO 'u'",
                               "REVOKE READ ON db.* FROM 'u'"};
    // No host server: the application's own process.
    for (char const* text : all) EXPECT_EQ(ExecOurs(text), 0x82521u) << text;
    // A client that may not administer the server changes no user and no
    // right, and the server hears nothing of it.
    ClientScope scope(&client);
    EXPECT_EQ(ExecOurs("CREATE USER a"), 0x82519u);
    EXPECT_EQ(ExecOurs("DROP USER a"), 0x82519u);
    EXPECT_EQ(ExecOurs("GRANT READ ON db.* TO 'u'"), 0x82519u);
    EXPECT_EQ(ExecOurs("REVOKE READ ON db.* FROM 'u'"), 0x82519u);
    EXPECT_TRUE(client.mCalls.empty());
    // A failure stops the statement; the users made before it stay made.
    client.mServer = &server;
    server.mFailing = "CreateUser b";
    EXPECT_EQ(ExecOurs("CREATE USER a, b, c"), 0x82500u);
    EXPECT_EQ(server.mCalls, std::vector<std::string>{"CreateUser a  user"});
}

TEST_F(UserStatements, TheDumpOfCreateUserHoldsNoPassword) {
    smart_ptr<Node_CreateUser> node = make_user_create(
        {UserDefinition{String("a"), String("secret"), true, true}, UserDefinition{String("b"), String(), false, false}});
    smart_ptr<String_Stream> out(new String_Stream);
    node->Dump(*out);
    std::string const dump = out->get_String().toUtf8();
    EXPECT_NE(dump.find("CREATE USER"), std::string::npos) << dump;
    EXPECT_NE(dump.find("b"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("secret"), std::string::npos) << dump;
}

}  // namespace
}  // namespace orx::zsql::test
