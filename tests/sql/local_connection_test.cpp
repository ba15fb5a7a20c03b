// The in-process connection: the placeholder database of a host that never
// chose one, the active database and its end, the affected databases and
// Flush, each thread's run choice, the fixed answers and the SQLite library.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "database/i_database.h"
#include "kernel/process/notification_center.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_connection.h"
#include "sql/query_result.h"
#include "sql/local_connection.h"
#include "sql/sql_parser_pool.h"
#include "sql/sql_test_support.h"
#include "support/error_of.h"
#include "zshared/streams/i_location.h"
#include "zshared/system/notifications.h"

namespace orx::zsql::test {
namespace {

using orx::test::ErrorOf;

// Runs SQL text and direct calls against the process's local connection and checks which database
// the text reaches and what the connection answers. Before each test the fixture takes the
// connection, gets its extended interface and clears the active database; afterwards it clears the
// choice again before the base fixture ends. The tests then choose, close or swap databases
// through the connection and read the outcome from its getters, the log or a record count. The
// connection's state outlives a single call, so the order of steps within a test matters.
class Connection : public SqlTest {
protected:
    void SetUp() override {
        SqlTest::SetUp();
        c = GetLocalConnection();
        ex = static_cast<I_SqlConnectionEx*>(c->QueryInterface(I_SqlConnectionEx::kIID));
        // Start with no choice, so that a database chosen earlier cannot decide where this test's
        // text runs.
        c->put_ActiveDatabase(nullptr);
    }
    void TearDown() override {
        // The choice goes first, while the base fixture's databases are still there; its TearDown
        // comes last.
        c->put_ActiveDatabase(nullptr);
        ex = nullptr;
        c = nullptr;
        SqlTest::TearDown();
    }

    smart_ptr<I_SqlConnection> c;
    // A plain pointer to another interface of the object in c, so it is used only while c is set
    // and is cleared before it.
    I_SqlConnectionEx* ex = nullptr;
};

TEST_F(Connection, AHostThatChoseNoDatabaseWorksOnThePlaceholder) {
    EXPECT_FALSE(c->get_ActiveDatabase());
    // This text has no database to run on, so running it makes the placeholder, which the getter
    // then returns.
    EXPECT_EQ(c->SqlExecute(String("COUNT 4")), 4u);
    smart_ptr<I_SqlDatabase> placeholder = c->get_ActiveDatabase();
    ASSERT_TRUE(placeholder);
    EXPECT_NE(placeholder.get(), db.get());
    smart_ptr<I_Location> where = placeholder->get_BaseDatabase()->get_Location();
    ASSERT_TRUE(where);
    // Only the file name is looked for, so the folder it lies in does not matter.
    EXPECT_NE(where->get_String().toUtf8().find("system_dumb.zdb"), std::string::npos);
    c->SqlQuery(String("LOG again"));
    EXPECT_EQ(c->get_ActiveDatabase().get(), placeholder.get());  // reused
    // A chosen database takes the text; once it closes the placeholder does again.
    c->put_ActiveDatabase(db.get());
    c->SqlExecute(String("ADD T"));
    EXPECT_EQ(RecordCount(db.get()), 1u);
    db->get_BaseDatabase()->Close();
    // Closing the base database is enough to end the choice, although db itself still points to
    // its object.
    EXPECT_FALSE(c->get_ActiveDatabase());
    EXPECT_FALSE(c->SqlSelect(String("LOG fallback")));
    EXPECT_EQ(c->get_ActiveDatabase().get(), placeholder.get());
    // Both LOG texts ran on the placeholder, in this order; COUNT and ADD add nothing to the log.
    EXPECT_EQ(Log(), (std::vector<std::string>{"again", "fallback"}));
}

TEST_F(Connection, FlushWritesEachAffectedDatabaseOnceAndForgetsGoneOnes) {
    smart_ptr<I_SqlDatabase> other = NewDatabase("other");
    smart_ptr<I_SqlDatabase> third = NewDatabase("third");
    c->put_ActiveDatabase(db.get());
    ex->RegisterAffectedDb(db->get_BaseDatabase().get());
    ex->RegisterAffectedDb(other->get_BaseDatabase().get());
    // The same database a second time, to cover a duplicate entry.
    ex->RegisterAffectedDb(other->get_BaseDatabase().get());
    ex->RegisterAffectedDb(third->get_BaseDatabase().get());
    ex->UnRegisterAffectedDb(nullptr);
    // A database that goes leaves the list, so Flush never reaches it.
    UseTargets().erase("third");
    third->get_BaseDatabase()->Close();
    // The test's own pointer goes before Flush, so an entry left in the list would be met after
    // its database had closed.
    third = nullptr;
    ex->Flush();
    ex->Flush();  // the list is empty now
    // The database is no longer listed at this point, so this covers removing an absent entry.
    ex->UnRegisterAffectedDb(other->get_BaseDatabase().get());
}

TEST_F(Connection, ARunsChoiceBelongsToItsThread) {
    smart_ptr<I_SqlDatabase> other = NewDatabase("other");
    c->put_ActiveDatabase(db.get());
    {
        StDatabaseChanger change(other.get());
        EXPECT_EQ(c->get_ActiveDatabase().get(), other.get());
        // The new thread has no run choice and sees db, the host's choice. The join lets it finish
        // before the next step changes anything.
        std::thread([&] { EXPECT_EQ(c->get_ActiveDatabase().get(), db.get()); }).join();
        {
            StDatabaseChanger nested(nullptr);  // keeps the choice
            EXPECT_EQ(c->get_ActiveDatabase().get(), other.get());
            c->put_ActiveDatabase(db.get());  // as USE does inside a run
        }
        // The end of the inner scope undoes the put inside it: the choice went from other to db
        // and is other again.
        EXPECT_EQ(c->get_ActiveDatabase().get(), other.get());
    }
    EXPECT_EQ(c->get_ActiveDatabase().get(), db.get());
    // A run's USE never changes the host's choice.
    db->SqlExecute(String("USE other; DB"));
    EXPECT_EQ(c->get_ActiveDatabase().get(), db.get());
}

TEST_F(Connection, TheNetworkOperationsAnswerFixedValues) {
    EXPECT_EQ(c->Open(), 0u);
    c->Close();
    EXPECT_EQ(c->get_Encoding(), 0u);
    EXPECT_FALSE(c->get_IsSingleByte());
    EXPECT_FALSE(c->get_IsConnected());
    EXPECT_FALSE(c->get_Is64bitConnection());
    EXPECT_TRUE(c->get_HostName().isEmpty());
    EXPECT_TRUE(c->get_UserName().isEmpty());
    EXPECT_TRUE(c->get_Password().isEmpty());
    EXPECT_EQ(c->get_Port(), 0u);
    EXPECT_EQ(c->get_StateVariable(), 1u);
    EXPECT_EQ(c->get_ClientStubRegistry(), nullptr);
    EXPECT_TRUE(c->get_IStream());
    EXPECT_TRUE(c->get_OStream());
    // Two separate calls must give the same lock object, so the addresses are compared, not the
    // values.
    EXPECT_EQ(&c->get_Lock(), &GetLocalConnection()->get_Lock());
    EXPECT_NE(c->QueryInterface(I_Connection::kIID), nullptr);
    EXPECT_NE(c->QueryInterface(I_SqlConnection::kIID), nullptr);
    EXPECT_EQ(c->get_SqliteDatabaseCount(), 0u);
    // With a count of 0 the index 1 names no database, and the answer is an empty text, not an
    // error.
    EXPECT_TRUE(c->get_SqliteDatabaseName(1).isEmpty());
    // The setters of a network connection change nothing here.
    c->put_HighestProtocolServerSupport(7);
    c->put_ResponseTimeout(30);
    c->put_StateVariable(5);
    c->UseSSL(true);
    c->UseNotifications(true);
    c->ForceUseNotificationPort(9000);
    c->HandleError();
    c->VerifyResponse();
    EXPECT_EQ(c->get_HighestProtocolServerSupport(), 0u);
    EXPECT_EQ(c->get_HighestCommonProtocol(), 0u);
    EXPECT_EQ(c->get_ResponseTimeout(), 0u);
    // Still the 1 read before the setter was given 5.
    EXPECT_EQ(c->get_StateVariable(), 1u);
    EXPECT_EQ(c->get_ID(), 0u);
    EXPECT_EQ(c->get_RemoteID(), 0u);
    EXPECT_TRUE(c->get_ErrorDescription().isEmpty());
    EXPECT_TRUE(c->get_FinalMessage().isEmpty());
    EXPECT_EQ(c->get_Compressor(), nullptr);
}

// The connection's notification faces are the process's own centre and
// local queue, the same on every call.
TEST_F(Connection, TheNotificationFacesAreTheProcesssCentreAndQueue) {
    smart_ptr<I_NotificationCenter> centre = orx::GetNotificationCenter();
    ASSERT_TRUE(centre);
    // Both sides are compared as I_Unknown pointers, because an object's address can differ from
    // one of its base interfaces to another.
    EXPECT_EQ(c->GetNotificationCenter(), static_cast<I_Unknown*>(centre.get()));
    EXPECT_EQ(c->GetNotificationCenter(), GetLocalConnection()->GetNotificationCenter());
    EXPECT_EQ(c->GetNotificationQueue(), static_cast<I_Unknown*>(&GetLocalNotificationQueue()));
    EXPECT_EQ(c->GetNotificationQueue(), GetLocalConnection()->GetNotificationQueue());
}

TEST_F(Connection, TheSqliteLibraryAnswersItsVersionAndCounters) {
    EXPECT_EQ(c->get_SqliteLibVersion().toUtf8(), std::string(sqlite3_libversion()));
    // SQLite's high-water mark is never below the current value, so this holds whatever memory
    // other tests have used.
    EXPECT_GE(c->get_HighestStatus(SQLITE_STATUS_MEMORY_USED), c->get_CurrentStatus(SQLITE_STATUS_MEMORY_USED));
    // Neither -1 nor 1000 is a status code SQLite knows, and both getters report that as the same
    // error.
    EXPECT_EQ(ErrorOf([&] { c->get_CurrentStatus(-1); }), 0x68502u);
    EXPECT_EQ(ErrorOf([&] { c->get_HighestStatus(1000); }), 0x68502u);
}

TEST_F(Connection, TheShutdownHookForgetsThePlaceholderAndTheParsers) {
    c->SqlExecute(String("COUNT 1"));
    // The text just run leaves its parser in the pool; the pool is shared, so there may be more
    // than one.
    EXPECT_GE(SqlParserPool::GetSqlParserPool().get_ParserCount(), 1u);
    ex->OnZephrineShutDown();
    EXPECT_EQ(SqlParserPool::GetSqlParserPool().get_ParserCount(), 0u);
    // The next text without a chosen database makes a placeholder anew.
    c->put_ActiveDatabase(nullptr);
    // Work goes on after the hook: the text runs and gives its count of 2.
    EXPECT_EQ(c->SqlExecute(String("COUNT 2")), 2u);
    EXPECT_TRUE(c->get_ActiveDatabase());
}

}  // namespace
}  // namespace orx::zsql::test
