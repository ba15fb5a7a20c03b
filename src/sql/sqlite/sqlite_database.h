// SqliteDatabase: one SQLite connection over a database file and the
// statements made on it.
//
// Owns its statements (closing the database invalidates them); the
// statements own their cursors. The connection is opened without SQLite's
// mutexes, so the object and everything below it serve one thread at a
// time. The process-wide usage map (open connections per database name) is
// shared by all threads and guarded by its own mutex.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "sql/sqlite/i_sqlite.h"
#include "zshared/system/foreign_plugin.h"
#include "zshared/containers/noncopyable.h"

namespace orx::zsql {

class SqliteStatement;

class SqliteDatabase : public I_SqliteDatabase, public ForeignPlugin_imp, private noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    SqliteDatabase(smart_ptr<I_Disk_Location> location, int busyRetries, int busySleepMs);
    ~SqliteDatabase() override;

    void* QueryInterface(unsigned int iid) const override;

    std::int64_t get_AffectedRecords() const override;
    int get_CurrentStatus(int counter) const override;
    int get_HighestStatus(int counter) const override;
    int get_ConnectionCount() const override;
    std::uint32_t get_StatementCount() const override { return static_cast<std::uint32_t>(mStatements.size()); }
    std::int64_t get_LastInsertedRowID() const override;
    bool get_Exists() const override;
    bool get_IsOpen() const override { return mConnection != nullptr; }
    bool get_IsReadOnly() const override;
    String const& get_Name() const override { return mName; }
    void put_EnableSharedCache(bool enable) override;
    bool get_EnableSharedCache() const override { return mSharedCache; }
    void put_EnableSqliteEvents(bool enable) override;
    bool get_EnableSqliteEvents() const override { return mEventsOn; }

    void Create() override;
    void Open() override;
    void Close() override;
    void ThrowOut() override;
    void Backup(smart_ptr<I_Location> target) override;

    smart_ptr<I_SqliteStatement> CreateStatement(String const& text) override;
    void CloseStatement(smart_ptr<I_SqliteStatement> statement) override;
    smart_ptr<I_SqliteStatement> get_Statement(std::uint32_t index) const override;
    void SqlExecute(String const& text) override;
    smart_ptr<ValueRow> GetPragmaValues(smart_ptr<ArrayOfPtrs<String*>> names) override;
    smart_ptr<ArrayOfClasses<SqliteEvent>> GetLastSqliteEvents() const override { return mEvents; }

    // ---- inside the subsystem ----
    sqlite3* get_Connection() const { return mConnection; }
    void ResetSqliteEvents();
    void RegisterSqliteEvent(std::uint32_t action, char const* detail1, char const* detail2);
    // xSqliteError 0x68500 with the name and the message.
    [[noreturn]] void Throw(String const& message) const;
    [[noreturn]] void ThrowConnectionError() const;

private:
    void CheckOpen() const;
    // "Can not be droped. N connections alive." while other objects hold the name.
    void ThrowWhileInUse() const;
    void OpenWith(int flags);
    void OnOpen();
    static int BusyHandler(void* context, int count);
    static int OnExecuteQuery(void* self, int action, char const* a, char const* b, char const* c, char const* d);

    bool mSharedCache = false;
    bool mEventsOn = false;
    smart_ptr<I_Disk_Location> mLocation;
    String mName;
    struct Busy {
        int retries;
        int sleepMs;
    } mBusy;
    sqlite3* mConnection = nullptr;
    std::vector<smart_ptr<SqliteStatement>> mStatements;
    smart_ptr<ArrayOfClasses<SqliteEvent>> mEvents;
};

// The affinity SQLite gives a declared type: "INTEGER", "TEXT", "BLOB",
// "REAL" or "NUMERIC" (an empty type: "BLOB").
String GetSqliteAffinityTypeByName(std::string const& declaredType);

}  // namespace orx::zsql
