// The host's interfaces to SQLite database files: a database holds its
// statements, a statement its current cursor. Ownership runs one way: each
// object keeps a plain back pointer to its owner, and closing or preparing
// again invalidates what hangs below, which then fails with
// "SqliteDatabase is invalid" or "SqliteCursor is invalid".
//
// SQL text given here goes to the SQLite library unchanged; the kernel's own
// SQL engine plays no part. A database, its statements and cursors serve one
// thread at a time (the connection is opened without SQLite's mutexes).
// Every failure is an xSqliteError: 0x68500 (a name or "unknown", the
// message), 0x68501 (rows where none were expected), 0x68502 (a process-wide
// status counter).
#pragma once

#include <cstdint>

#include "sql/sql_enums.h"
#include "values/array_forms.h"
#include "zshared/streams/i_location.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

class I_SqliteStatement;
class I_SqliteCursor;

inline constexpr unsigned int IID_I_SqliteDatabase = 1907;
inline constexpr unsigned int IID_I_SqliteStatement = 1908;
inline constexpr unsigned int IID_I_SqliteCursor = 1909;

using ValueRow = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
using ValueRows = ArrayOfSmartPtrs<smart_ptr<ValueRow>>;

// One authorizer event SQLite reported while compiling a statement.
struct SqliteEvent {
    std::uint32_t mAction = 0;
    String mDetail1;  // for a read or an update: the table
    String mDetail2;  // for a read or an update: the column
};

class I_SqliteDatabase : public I_Unknown {
public:
    virtual std::int64_t get_AffectedRecords() const = 0;
    virtual int get_CurrentStatus(int counter) const = 0;
    virtual int get_HighestStatus(int counter) const = 0;
    virtual int get_ConnectionCount() const = 0;
    virtual std::uint32_t get_StatementCount() const = 0;
    virtual std::int64_t get_LastInsertedRowID() const = 0;
    virtual bool get_Exists() const = 0;
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    virtual String const& get_Name() const = 0;
    virtual void put_EnableSharedCache(bool enable) = 0;
    virtual bool get_EnableSharedCache() const = 0;
    virtual void put_EnableSqliteEvents(bool enable) = 0;
    virtual bool get_EnableSqliteEvents() const = 0;

    // Create makes a fresh file (an existing one that no connection of the
    // process holds is deleted first); Open opens an existing one.
    virtual void Create() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    // Closes and deletes the file; refused while other objects hold it open.
    virtual void ThrowOut() = 0;
    // Copies the open database into a new time-stamped folder inside the
    // target folder (null: "Backup" beside the file).
    virtual void Backup(smart_ptr<I_Location> target) = 0;

    virtual smart_ptr<I_SqliteStatement> CreateStatement(String const& text) = 0;
    virtual void CloseStatement(smart_ptr<I_SqliteStatement> statement) = 0;
    // From 1; null outside.
    virtual smart_ptr<I_SqliteStatement> get_Statement(std::uint32_t index) const = 0;
    // Runs every command of the text.
    virtual void SqlExecute(String const& text) = 0;
    // One value per name ("PRAGMA " + name), null where the pragma gives no
    // single value; null for a null or empty list.
    virtual smart_ptr<ValueRow> GetPragmaValues(smart_ptr<ArrayOfPtrs<String*>> names) = 0;
    virtual smart_ptr<ArrayOfClasses<SqliteEvent>> GetLastSqliteEvents() const = 0;
};

// The answer of a statement's SqlQuery: a cursor for a command that returns
// rows, else the changed count and the last row id.
class SqliteQueryResult : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    smart_ptr<I_SqliteCursor> get_Cursor() const { return mCursor; }
    void put_Cursor(smart_ptr<I_SqliteCursor> cursor) { mCursor = std::move(cursor); }
    std::int64_t get_AffectedRecords() const { return mAffected; }
    void put_AffectedRecords(std::int64_t n) { mAffected = n; }
    std::int64_t get_LastInsertedRowID() const { return mLastRowID; }
    void put_LastInsertedRowID(std::int64_t id) { mLastRowID = id; }

private:
    smart_ptr<I_SqliteCursor> mCursor;
    std::int64_t mAffected = 0;
    std::int64_t mLastRowID = 0;
};

class I_SqliteStatement : public I_Unknown {
public:
    virtual int get_CurrentStatus(int counter) const = 0;
    virtual String const& get_OriginalQuery() const = 0;
    virtual String const& get_Query() const = 0;
    virtual smart_ptr<I_SqliteDatabase> get_SqliteDatabase() const = 0;
    virtual String const& get_UnusedQuery() const = 0;
    // Prepares the first command of the text; the rest becomes the unused
    // query. A refused text invalidates the statement.
    virtual void Prepare() = 0;
    // Prepares and runs the next command; true while more follow.
    virtual bool PrepareAndExecuteOneCommand() = 0;
    virtual void PrepareAndExecuteAllCommands() = 0;
    // Binds values to the parameters 1..n (every other parameter NULL).
    virtual void SqlBind(smart_ptr<ValueRow> values) = 0;
    // Rows bound one per execution by SqlExecute.
    virtual void SqlMultiRowBind(smart_ptr<ValueRows> rows) = 0;
    // The changed count; 0x68501 for a command that returns rows.
    virtual std::int64_t SqlExecute() = 0;
    virtual smart_ptr<I_SqliteCursor> SqlSelect(ECursorLocation location) = 0;
    virtual String SqlSelectAsJSON() = 0;
    virtual smart_ptr<SqliteQueryResult> SqlQuery(ECursorLocation location) = 0;
    // Releases the current cursor (null: whichever it is).
    virtual void CloseCursor(smart_ptr<I_SqliteCursor> cursor) = 0;
};

// Columns count from 0, records from 1. A server-side cursor only moves
// forward by NextRecord; the client side holds every row.
class I_SqliteCursor : public I_Unknown {
public:
    virtual std::uint32_t get_ColumnCount() const = 0;
    virtual String const& get_ColumnName(std::uint32_t column) const = 0;
    virtual String const& get_ColumnType(std::uint32_t column) const = 0;
    virtual String const& get_ColumnDeclType(std::uint32_t column) const = 0;
    virtual String const& get_ColumnTableName(std::uint32_t column) const = 0;
    virtual String get_ColumnOriginName(std::uint32_t column) const = 0;
    virtual std::uint32_t get_RecordCount() const = 0;
    virtual std::uint32_t get_CurrentRecord() const = 0;
    virtual bool put_CurrentRecord(std::uint32_t record) = 0;
    virtual smart_ptr<I_SqliteStatement> get_SqliteStatement() const = 0;
    virtual bool FirstRecord() = 0;
    virtual bool LastRecord() = 0;
    virtual bool NextRecord() = 0;
    virtual bool PrevRecord() = 0;
    // A new value typed by the SQLite storage class of the cell.
    virtual smart_ptr<I_Value> get_Value(std::uint32_t column) = 0;
    virtual void Invalidate() = 0;
};

// Factories and tests of files (sqlite_database.cpp).
smart_ptr<I_SqliteDatabase> CreateSqliteDatabase(smart_ptr<I_Disk_Location> location, int busyRetries = 0,
                                                 int busySleepMs = 0);
// Whether the file can be an SQLite database: its first bytes are "SQLite",
// or it is empty (with the side-file check, not a journal or WAL file).
bool IsSqliteDatabase(smart_ptr<I_Location> location, bool checkSideFiles);
bool IsInMemorySqliteDatabase(String const& name);
// The rows of a client-side cursor; null for any other.
smart_ptr<ValueRows> GetSqliteClientCursorStorage(smart_ptr<I_SqliteCursor> cursor);

}  // namespace orx::zsql
