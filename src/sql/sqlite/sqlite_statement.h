// SqliteStatement: one SQL text on an open SQLite database, prepared one
// command at a time, with its bindings and its current cursor.
//
// The database owns the statement and keeps it until it closes it; the
// statement owns at most one cursor and invalidates it whenever the SQLite
// statement under it is about to be replaced or finalized. An invalidated
// statement (database link cut) refuses every operation but its text getters.
#pragma once

#include <sqlite3.h>

#include <string>

#include "sql/sqlite/i_sqlite.h"
#include "zshared/system/foreign_plugin.h"
#include "zshared/containers/noncopyable.h"

namespace orx::zsql {

class SqliteDatabase;

class SqliteStatement : public I_SqliteStatement, public ForeignPlugin_imp, private noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    SqliteStatement(SqliteDatabase* database, String const& text);
    ~SqliteStatement() override;

    void* QueryInterface(unsigned int iid) const override;

    int get_CurrentStatus(int counter) const override;
    String const& get_OriginalQuery() const override { return mOriginalQuery; }
    String const& get_Query() const override { return mQuery; }
    smart_ptr<I_SqliteDatabase> get_SqliteDatabase() const override;
    String const& get_UnusedQuery() const override { return mUnusedQuery; }
    void Prepare() override;
    bool PrepareAndExecuteOneCommand() override;
    void PrepareAndExecuteAllCommands() override;
    void SqlBind(smart_ptr<ValueRow> values) override;
    void SqlMultiRowBind(smart_ptr<ValueRows> rows) override;
    std::int64_t SqlExecute() override;
    smart_ptr<I_SqliteCursor> SqlSelect(ECursorLocation location) override;
    String SqlSelectAsJSON() override;
    smart_ptr<SqliteQueryResult> SqlQuery(ECursorLocation location) override;
    void CloseCursor(smart_ptr<I_SqliteCursor> cursor) override;

    // ---- inside the subsystem ----
    sqlite3_stmt* get_Handle() const { return mHandle; }
    SqliteDatabase* get_Database() const { return mDatabase; }
    void Invalidate();
    // 0x68500 ("unknown", "SqliteDatabase is invalid") without a database,
    // else 0x68500 with its name and the connection's message.
    [[noreturn]] void ThrowSqliteError() const;

private:
    void CheckIsValid() const;
    void OnInvalidateCursor();
    void Finalize();
    void SqlBindAlg(ValueRow const* values);
    void SqlExecute_Alg(std::int64_t& lastRowID, std::int64_t& affected);

    SqliteDatabase* mDatabase;  // not counted; null once invalidated
    String mOriginalQuery;
    String mQuery;
    String mUnusedQuery;
    smart_ptr<ValueRows> mMultiRows;
    sqlite3_stmt* mHandle = nullptr;
    smart_ptr<I_SqliteCursor> mCursor;
    // The UTF-8 text walked by PrepareAndExecuteOneCommand, and where the
    // next command starts in it.
    std::string mCommandText;
    bool mInCommands = false;
    std::size_t mCommandOffset = 0;
};

}  // namespace orx::zsql
