// SUBSCRIBE, UNSUBSCRIBE and NOTIFY CHANNEL by SQL in an application's own
// process, and the schema changes told on "schemaChanges" while the process
// listens: made and dropped tables (not a query's own result tables),
// views, links and key-value stores, in the order they happened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "kernel/process/notification_center.h"
#include "sql/sql_differential.h"
#include "zshared/system/kernel_mode.h"

namespace orx::zsql::test {
namespace {

using Lines = std::vector<std::string>;

Lines Drain() {
    Lines got;
    while (smart_ptr<Notification> n = GetLocalNotificationQueue().TakeNotification())
        got.push_back((n->get_IsSystem() ? "!" : "") + n->get_Channel().toUtf8() + ": " + n->get_Text().toUtf8());
    return got;
}

std::string Schema(std::uint32_t action, std::uint32_t kind, char const* name) {
    return "!schemaChanges: " + CreateMessage(action, kind, String(name)).toUtf8();
}

class ChannelStatements : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        GetNotificationCenterEx()->UnSubscribeAll();
        Drain();
    }
    void TearDown() override {
        GetNotificationCenterEx()->UnSubscribeAll();
        Drain();
        SqlDifferential::TearDown();
    }
};

TEST_F(ChannelStatements, TheProcessReceivesWhatItSubscribedTo) {
    EXPECT_EQ(ExecOurs("NOTIFY CHANNEL 'c' WITH 'before'"), 0u);
    EXPECT_EQ(ExecOurs("SUBSCRIBE CHANNEL 'c'; SUBSCRIBE CHANNEL 'c' || ''"), 0u);
    EXPECT_EQ(ExecOurs("NOTIFY CHANNEL 'c' WITH 'hi'; NOTIFY CHANNEL 'c' WITH 'h' || 'o';"
                       "NOTIFY CHANNEL 'c' WITH CAST(NULL AS VARCHAR(5))"),
              0u);
    EXPECT_EQ(ExecOurs("NOTIFY CHANNEL 'other' WITH 'x'"), 0u);
    EXPECT_EQ(Drain(), (Lines{"c: hi", "c: ho", "c: "}));
    EXPECT_EQ(ExecOurs("UNSUBSCRIBE CHANNEL 'c'; NOTIFY CHANNEL 'c' WITH 'after'"), 0u);
    EXPECT_EQ(Drain(), Lines{});
}

TEST_F(ChannelStatements, RefusalsGiveTheirCodes) {
    struct Case {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        // NULL alone is no expression of the dialect; a NULL value is.
        {"SUBSCRIBE CHANNEL NULL", 0x71000},
        {"SUBSCRIBE CHANNEL CAST(NULL AS VARCHAR(5))", 0x55503},
        {"SUBSCRIBE CHANNEL ''", 0x55503},
        {"UNSUBSCRIBE CHANNEL CAST(NULL AS VARCHAR(5))", 0x55503},
        {"NOTIFY CHANNEL '' WITH 'x'", 0x55503},
        {"NOTIFY CHANNEL 'schemaChanges' WITH 'x'", 0xA000},
        {"NOTIFY CHANNEL 'c'", 0x71000},
    };
    for (Case const& c : cases) EXPECT_EQ(ExecOurs(c.text), c.code) << c.text;
}

TEST_F(ChannelStatements, SchemaChangesAreToldWhileTheProcessListens) {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    EXPECT_EQ(ExecOurs("CREATE TABLE unheard (a INTEGER)"), 0u);
    EXPECT_EQ(Drain(), Lines{});
    EXPECT_EQ(ExecOurs("SUBSCRIBE CHANNEL 'schemaChanges'"), 0u);
    EXPECT_EQ(ExecOurs("CREATE TABLE t (a INTEGER); SELECT a FROM t ORDER BY a; DROP TABLE unheard"), 0u);
    base->CreateView(String("v"), String("CREATE VIEW v AS SELECT a FROM t"), nullptr, nullptr, false);
    base->DropView(base->get_View(String("v")));
    smart_ptr<I_KeyValue> kv = base->CreateKeyValue(String("kv"), 0);
    base->DropKeyValue(kv);
    EXPECT_EQ(Drain(), (Lines{Schema(1, 2, "t"), Schema(2, 2, "unheard"), Schema(1, 3, "v"), Schema(2, 3, "v"),
                              Schema(1, 9, "kv"), Schema(2, 9, "kv")}));
    EXPECT_EQ(ExecOurs("UNSUBSCRIBE CHANNEL 'schemaChanges'; DROP TABLE t"), 0u);
    EXPECT_EQ(Drain(), Lines{});
}

// Each kind of object is told by its number (4 a link, 7 a procedure, 9 a
// store of the database, a table or a link); types, sequences and index
// styles are told nothing: no number of the messages names them.
TEST_F(ChannelStatements, EachKindIsToldByItsNumberAndTypesAndSequencesNot) {
    ASSERT_EQ(ExecOurs("CREATE TABLE a (x INTEGER); CREATE TABLE b (y INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("SUBSCRIBE CHANNEL 'schemaChanges'"), 0u);
    struct Case {
        char const* sql;
        Lines told;
    } const cases[] = {
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY", {Schema(1, 4, "l")}},
        {"CREATE KEYVALUE kd", {Schema(1, 9, "kd")}},
        {"CREATE KEYVALUE kt FOR TABLE a", {Schema(1, 9, "kt")}},
        {"CREATE KEYVALUE kl FOR LINK l", {Schema(1, 9, "kl")}},
        {"DROP KEYVALUE kl OF LINK l", {Schema(2, 9, "kl")}},
        {"DROP KEYVALUE kt OF TABLE a", {Schema(2, 9, "kt")}},
        {"DROP KEYVALUE kd", {Schema(2, 9, "kd")}},
        {"DROP LINK l", {Schema(2, 4, "l")}},
        {"CREATE PROCEDURE p() BEGIN END", {Schema(1, 7, "p")}},
        {"DROP PROCEDURE p", {Schema(2, 7, "p")}},
        {"CREATE TYPE e AS ENUM ('x', 'y')", {}},
        {"DROP TYPE e", {}},
        {"CREATE SEQUENCE s", {}},
        {"DROP SEQUENCE s", {}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(ExecOurs(c.sql), 0u) << c.sql;
        EXPECT_EQ(Drain(), c.told) << c.sql;
    }
    auto* ex = dynamic_cast<I_DatabaseEx*>(db->get_BaseDatabase().get());
    ASSERT_TRUE(ex);
    ex->DropIndexStyle(ex->CreateIndexStyle(String("style"), false));
    EXPECT_EQ(Drain(), Lines{});
}

// Triggers made by SQL: each one made and dropped is told, a replaced one
// as dropped and made again, the triggers of a dropped table before the
// table; ALTER TRIGGER changes no object of the schema's list. A CREATE
// whose body does not compile made its trigger before it dropped it again.
TEST_F(ChannelStatements, TriggersMadeBySqlAreTold) {
    EXPECT_EQ(ExecOurs("CREATE TABLE t (a INTEGER)"), 0u);
    EXPECT_EQ(ExecOurs("SUBSCRIBE CHANNEL 'schemaChanges'"), 0u);
    EXPECT_EQ(ExecOurs("CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN END; "
                       "CREATE OR REPLACE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN END; "
                       "ALTER TRIGGER tr DISABLE; DROP TRIGGER tr"),
              0u);
    // Refused: neither the trigger it made for a while nor its replacement
    // undone is told.
    EXPECT_EQ(ExecOurs("CREATE TRIGGER bad AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO nosuch VALUES (1); END"),
              0x70503u);
    EXPECT_EQ(ExecOurs("CREATE TRIGGER kept AFTER UPDATE ON t FOR EACH ROW BEGIN END"), 0u);
    EXPECT_EQ(ExecOurs("CREATE OR REPLACE TRIGGER kept AFTER UPDATE ON t FOR EACH ROW BEGIN INSERT INTO nosuch VALUES (1); END"),
              0x70503u);
    EXPECT_EQ(ExecOurs("CREATE TRIGGER tr2 AFTER DELETE ON t FOR EACH ROW BEGIN END; DROP TABLE t"), 0u);
    EXPECT_EQ(Drain(), (Lines{Schema(1, 5, "tr"), Schema(2, 5, "tr"), Schema(1, 5, "tr"), Schema(2, 5, "tr"),
                              Schema(1, 5, "kept"), Schema(1, 5, "tr2"), Schema(2, 5, "kept"),
                              Schema(2, 5, "tr2"), Schema(2, 2, "t")}));
}

}  // namespace
}  // namespace orx::zsql::test
