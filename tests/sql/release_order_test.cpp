// Host objects of an SQL database let go in every order: a prepared
// statement, a result cursor, a statement's cursor, a prepared cursor, a
// table handle and a field, each taken out of the database's lists or not,
// with the database closed or freed before them or kept open. Each call on
// an object whose database went, or that was taken out of its lists,
// answers a coded error (never freed memory: these run under the
// sanitizers), and the database opens again whole.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/startup.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/i_sql_statement.h"
#include "sql/query_result.h"
#include "support/cursor_text.h"
#include "support/error_of.h"
#include "support/sql_on_disk.h"
#include "support/temp_folder.h"
#include "tables/i_table_ex.h"

namespace orx::zsql::test {
namespace {

using orx::test::ErrorOf;

enum class Held { kStatement, kResultCursor, kStatementCursor, kPreparedCursor, kTable, kField, kCursorField };
// What happens to the database before the calls on the held object: it
// is closed and let go (freed: an open database is kept by the kernel
// until its close), closed and kept until the object went, or nothing
// (the object was taken out of its list; the database is closed and freed
// after the calls, before the object goes).
enum class Goes { kFreed, kClosed, kNothing };

struct ReleaseCase {
    char const* name;
    Held held;
    bool removed;  // taken out of the database's list first
    Goes goes;
    std::uint32_t code;  // what each call on the held object answers
};

constexpr std::uint32_t kInvalidStatement = 0xA000, kClosed = 0x59505, kCursorGone = 0x56504;

std::vector<ReleaseCase> const& Cases() {
    static std::vector<ReleaseCase> const cases = {
        {"Statement_Closed", Held::kStatement, false, Goes::kClosed, kInvalidStatement},
        {"Statement_Freed", Held::kStatement, false, Goes::kFreed, kInvalidStatement},
        {"RemovedStatement_Open", Held::kStatement, true, Goes::kNothing, kInvalidStatement},
        {"RemovedStatement_Closed", Held::kStatement, true, Goes::kClosed, kInvalidStatement},
        {"RemovedStatement_Freed", Held::kStatement, true, Goes::kFreed, kInvalidStatement},
        {"ResultCursor_Closed", Held::kResultCursor, false, Goes::kClosed, kClosed},
        {"ResultCursor_Freed", Held::kResultCursor, false, Goes::kFreed, kClosed},
        {"RemovedResultCursor_Open", Held::kResultCursor, true, Goes::kNothing, kCursorGone},
        {"RemovedResultCursor_Closed", Held::kResultCursor, true, Goes::kClosed, kCursorGone},
        {"RemovedResultCursor_Freed", Held::kResultCursor, true, Goes::kFreed, kCursorGone},
        {"StatementCursor_Closed", Held::kStatementCursor, false, Goes::kClosed, kClosed},
        {"StatementCursor_Freed", Held::kStatementCursor, false, Goes::kFreed, kClosed},
        {"RemovedStatementCursor_Open", Held::kStatementCursor, true, Goes::kNothing, kCursorGone},
        {"RemovedStatementCursor_Freed", Held::kStatementCursor, true, Goes::kFreed, kCursorGone},
        {"PreparedCursor_Closed", Held::kPreparedCursor, false, Goes::kClosed, kClosed},
        {"PreparedCursor_Freed", Held::kPreparedCursor, false, Goes::kFreed, kClosed},
        // Its statement is what is taken out: the cursor's runs are refused.
        {"PreparedCursorsStatementRemoved_Open", Held::kPreparedCursor, true, Goes::kNothing, kInvalidStatement},
        {"PreparedCursorsStatementRemoved_Freed", Held::kPreparedCursor, true, Goes::kFreed, kClosed},
        {"Table_Closed", Held::kTable, false, Goes::kClosed, kClosed},
        {"Table_Freed", Held::kTable, false, Goes::kFreed, kClosed},
        {"Field_Closed", Held::kField, false, Goes::kClosed, kClosed},
        {"Field_Freed", Held::kField, false, Goes::kFreed, kClosed},
        {"CursorField_Closed", Held::kCursorField, false, Goes::kClosed, kClosed},
        {"CursorField_Freed", Held::kCursorField, false, Goes::kFreed, kClosed},
        {"RemovedCursorsField_Open", Held::kCursorField, true, Goes::kNothing, kCursorGone},
        {"RemovedCursorsField_Freed", Held::kCursorField, true, Goes::kFreed, kCursorGone},
    };
    return cases;
}

using Call = std::pair<char const*, std::function<void()>>;

// A database on disk with t(id, v) of three rows.
class SqlDatabaseOfThreeRows : public ::testing::Test {
protected:
    void SetUp() override { ZephrineInit(8u << 20); }
    void TearDown() override {
        db = nullptr;
        ZephrineShutDown();
    }

    std::string Path() const { return (folder.path() / "db.zdb").string(); }

    void Make() {
        db = orx::test::SqlDatabaseOnDisk(Path(), true);
        db->SqlExecute(String("CREATE TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(20))"));
        db->SqlExecute(String("INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
    }

    orx::test::TempFolder folder;
    smart_ptr<I_SqlDatabase> db;
};

class ReleaseOrder : public SqlDatabaseOfThreeRows, public ::testing::WithParamInterface<ReleaseCase> {
protected:

    static std::vector<Call> StatementCalls(smart_ptr<I_SqlStatement> const& st) {
        return {
            {"SqlSelect", [=] { st->SqlSelect(); }},
            {"SqlExecute", [=] { st->SqlExecute(); }},
            {"SqlQuery", [=] { st->SqlQuery(); }},
            {"SqlQueryEx", [=] { st->SqlQueryEx(0); }},
        };
    }
    static std::vector<Call> CursorCalls(smart_ptr<I_Cursor> const& c) {
        return {
            {"get_RecordCount", [=] { c->get_RecordCount(); }},
            {"get_FieldCount", [=] { c->get_FieldCount(); }},
            {"get_FieldEx", [=] { c->get_FieldEx(1); }},
            {"FirstRecord", [=] { c->FirstRecord(); }},
            {"NextRecord_ODBC", [=] { c->NextRecord_ODBC(); }},
            {"put_Position", [=] { c->put_Position(1); }},
            {"Prepare", [=] { c->Prepare(String("SELECT id FROM t")); }},
        };
    }
    static std::vector<Call> TableCalls(smart_ptr<I_TableEx> const& t) {
        return {
            {"get_RecordCount", [=] { t->get_RecordCount(); }},
            {"get_FieldCount", [=] { t->get_FieldCount(); }},
            {"FirstRecord", [=] { t->FirstRecord(); }},
            {"AddRecord", [=] {
                 t->SetBlank(kValueAccessNew);
                 t->AddRecord();
             }},
        };
    }
    static std::vector<Call> FieldCalls(smart_ptr<I_FieldEx> const& f) {
        return {
            {"ReadValue", [=] { f->ReadValue(1); }},
            {"get_IsNull", [=] { f->get_IsNull(); }},
        };
    }
};

TEST_P(ReleaseOrder, EachCallAnswersACodeAndTheDatabaseOpensWhole) {
    ReleaseCase const& c = GetParam();
    Make();
    smart_ptr<I_SqlStatement> statement;
    smart_ptr<I_Cursor> cursor;
    smart_ptr<I_TableEx> table;
    smart_ptr<I_FieldEx> field;
    switch (c.held) {
        case Held::kStatement:
            statement = db->CreateStatement(String("SELECT v FROM t WHERE id = ?"));
            statement->Bind_int32(0, 2);
            EXPECT_EQ(orx::test::CursorText(statement->SqlSelect().get()), "two|\n");
            break;
        case Held::kResultCursor:
        case Held::kCursorField:
            cursor = db->SqlSelect(String("SELECT id, v FROM t"), kServerSide, kReadWrite);
            ASSERT_TRUE(cursor);
            ASSERT_TRUE(cursor->FirstRecord());
            if (c.held == Held::kCursorField) field = smart_ptr<I_FieldEx>(cursor->get_FieldEx(2));
            break;
        case Held::kStatementCursor: {
            smart_ptr<I_SqlStatement> st = db->CreateStatement(String("SELECT id, v FROM t WHERE id > ?"));
            st->Bind_int32(0, 1);
            cursor = st->SqlSelect(kServerSide, kReadWrite);
            ASSERT_TRUE(cursor);
            // Its statement goes first, taken out of the list as a host does.
            db->RemoveStatement(*st);
            break;
        }
        case Held::kPreparedCursor:
            cursor = db->SqlSelect(String("SELECT id FROM t"));
            ASSERT_TRUE(cursor);
            cursor->Prepare(String("SELECT v FROM t WHERE id = ?"));
            ASSERT_TRUE(cursor->get_Statement());
            cursor->get_Statement()->Bind_int32(0, 3);
            ASSERT_EQ(cursor->Execute(), 0u);
            EXPECT_EQ(orx::test::CursorText(cursor.get()), "three|\n");
            break;
        case Held::kTable:
        case Held::kField:
            table = db->get_BaseDatabase()->get_Table(String("t"));
            ASSERT_TRUE(table);
            if (c.held == Held::kField) field = smart_ptr<I_FieldEx>(table->get_Field(String("v")));
            break;
    }
    std::uint32_t const cursorsBefore = db->get_CursorCount();
    if (c.removed) {
        if (c.held == Held::kStatement) {
            db->RemoveStatement(*statement);
            EXPECT_EQ(db->get_StatementCount(), 0u);
            // Taken out once: a second removal is refused.
            EXPECT_EQ(ErrorOf([&] { db->RemoveStatement(*statement); }), 0xA000u);
        } else if (c.held == Held::kPreparedCursor) {
            db->RemoveStatement(*cursor->get_Statement());
        } else {
            db->RemoveCursor(*cursor);
            EXPECT_EQ(db->get_CursorCount(), cursorsBefore - 1);
        }
    }
    switch (c.goes) {
        case Goes::kFreed:
            db->get_BaseDatabase()->Close();
            db = nullptr;
            break;
        case Goes::kClosed: db->get_BaseDatabase()->Close(); break;
        case Goes::kNothing: break;
    }

    std::vector<Call> calls;
    switch (c.held) {
        case Held::kStatement: calls = StatementCalls(statement); break;
        case Held::kResultCursor:
        case Held::kStatementCursor: calls = CursorCalls(cursor); break;
        case Held::kPreparedCursor:
            calls = CursorCalls(cursor);
            // Execute answers the code of why it does not run.
            calls.push_back({"Execute", [&] {
                                 if (std::uint32_t code = cursor->Execute())
                                     throw xFeatureError(code, "Execute");
                             }});
            if (c.goes == Goes::kNothing) calls = {calls.back()};
            break;
        case Held::kTable: calls = TableCalls(table); break;
        case Held::kField:
        case Held::kCursorField: calls = FieldCalls(field); break;
    }
    for (auto const& [name, call] : calls) EXPECT_EQ(ErrorOf(call), c.code) << name;
    if (statement) {
        EXPECT_FALSE(statement->get_SqlDatabase());
        // Binding still works; only running needs the database.
        statement->Bind_int32(0, 3);
    }
    if (c.goes == Goes::kNothing) {
        // The database itself works on, its cursor ids and record locks
        // given back by a removed cursor.
        smart_ptr<I_Cursor> again = db->SqlSelect(String("SELECT id, v FROM t ORDER BY id"), kServerSide, kReadWrite);
        EXPECT_EQ(orx::test::CursorText(again.get()), "1|one|\n2|two|\n3|three|\n");
        again = nullptr;
        // The database goes before what the host holds.
        db->get_BaseDatabase()->Close();
        db = nullptr;
    }
    // Released after their database went, or after its close and before
    // it goes.
    field = nullptr;
    cursor = nullptr;
    table = nullptr;
    statement = nullptr;
    db = nullptr;

    db = orx::test::SqlDatabaseOnDisk(Path(), false);
    EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_Low));
    smart_ptr<I_Cursor> rows = db->SqlSelect(String("SELECT id, v FROM t ORDER BY id"));
    EXPECT_EQ(orx::test::CursorText(rows.get()), "1|one|\n2|two|\n3|three|\n");
    rows = nullptr;
    db->get_BaseDatabase()->Close();
}

// A database closed and let go on one thread while another lets go of its
// statements and cursors: each one whose last reference goes meanwhile
// finds the database or learns it went, never a freed one.
using ReleaseOnTwoThreads = SqlDatabaseOfThreeRows;

TEST_F(ReleaseOnTwoThreads, ADatabaseGoingWhileAnotherThreadLetsGoOfItsObjects) {
    constexpr int kRounds = 60, kEach = 24;
    for (int round = 0; round < kRounds; ++round) {
        Make();
        std::vector<smart_ptr<I_SqlStatement>> statements;
        std::vector<smart_ptr<I_Cursor>> cursors;
        for (int i = 0; i < kEach; ++i) {
            statements.push_back(db->CreateStatement(String("SELECT v FROM t WHERE id = ?")));
            statements.back()->Bind_int32(0, 1 + i % 3);
            cursors.push_back(statements.back()->SqlSelect());
            cursors.push_back(db->SqlSelect(String("SELECT id FROM t"), kServerSide, kReadOnly));
        }
        std::atomic<bool> go{false};
        std::thread other([&] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                cursors[2 * i] = nullptr;
                statements[i] = nullptr;
                cursors[2 * i + 1] = nullptr;
            }
        });
        go = true;
        // Let go at some point of the other thread's releases.
        for (int spin = 0; spin < round * 50; ++spin) std::this_thread::yield();
        db->get_BaseDatabase()->Close();
        db = nullptr;
        other.join();
    }
}

// The same with statements whose plans hold results of their own (rows of
// VALUES drop their table from the database as they go) and cursors of a
// key-value store's pairs: a statement whose last reference goes on the
// other thread lets its plan go while it still holds the serialisation.
TEST_F(ReleaseOnTwoThreads, ADatabaseGoingWhileAnotherThreadLetsGoOfPlansHoldingResults) {
    constexpr int kRounds = 60, kEach = 16;
    for (int round = 0; round < kRounds; ++round) {
        Make();
        db->SqlExecute(String("CREATE KEYVALUE kv"));
        db->SqlExecute(String("KEYVALUE kv INSERT ('a' : 1, 'b' : 2)"));
        std::vector<smart_ptr<I_Cursor>> cursors;
        std::vector<smart_ptr<I_SqlStatement>> statements;
        for (int i = 0; i < kEach; ++i) {
            cursors.push_back(db->SqlSelect(String("KEYVALUE kv GET (ALL)"), kServerSide, kReadOnly));
            statements.push_back(db->CreateStatement(String("VALUES (1, 'x'), (2, 'y')")));
            cursors.push_back(statements.back()->SqlSelect());
        }
        std::atomic<bool> go{false};
        std::thread other([&] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                cursors[2 * i] = nullptr;
                cursors[2 * i + 1] = nullptr;
                statements[i] = nullptr;
            }
        });
        go = true;
        for (int spin = 0; spin < round * 40; ++spin) std::this_thread::yield();
        db->get_BaseDatabase()->Close();
        db = nullptr;
        other.join();
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, ReleaseOrder, ::testing::ValuesIn(Cases()),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx::zsql::test
