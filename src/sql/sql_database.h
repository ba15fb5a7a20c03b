// SqlDatabase: a kernel database (Database_imp) that also runs SQL. It
// hands SQL text to a parser leased from the pool, owns the pool of
// prepared plans, makes and tracks prepared statements, and tracks the
// cursors opened on it and their ids. Closing it detaches every cursor and
// statement, frees the plans and makes the in-process connection forget it.
//
// The statement and cursor lists hold no references: their objects add and
// remove themselves and are told when the database goes. The lists and the
// id set are guarded by a mutex of their own; the runs hold the database's
// serialisation.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "database/database_imp.h"
#include "kernel/objects/database_serial.h"
#include "kernel/objects/gone_mark.h"
#include "kernel/process/startup.h"
#include "sql/create_sql_database.h"
#include "sql/events/event_runner.h"
#include "sql/i_sql_database.h"
#include "sql/sql_plan_pool.h"
#include "zshared/containers/pointer_registry.h"
#include "zshared/system/foreign_plugin.h"

namespace orx::zsql {

// The process-wide switch every new SQL database takes its plan pool's
// setting from.
extern std::atomic<bool> gEnableQueryPool;

class Cursor;
class SqlStatement;

class SqlDatabase final : public Database_imp, public I_SqlDatabaseEx, public ForeignPlugin_imp {
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
public:
    SqlDatabase(EStorageType storage, bool ownCaches);
    ~SqlDatabase() override;

    void* QueryInterface(unsigned int iid) const override;

    // ---- I_SqlDatabase ----
    smart_ptr<I_SqlStatement> CreateStatement(String const& text) override;
    void RemoveStatement(I_SqlStatement& statement) override;
    smart_ptr<I_SqlStatement> get_Statement(std::uint32_t index) const override;
    std::uint32_t get_StatementCount() const override;
    smart_ptr<I_Cursor> SqlSelect(String const& text, ECursorLocation location, ELockType lock,
                                  ECursorDirection direction, smart_ptr<BindValues> bindings) override;
    std::uint32_t SqlExecute(String const& text, smart_ptr<BindValues> bindings) override;
    std::uint32_t SqlExecute(String const& text, smart_ptr<BindColumns> columns) override;
    smart_ptr<QueryResult> SqlQuery(String const& text, ECursorLocation location, ELockType lock,
                                    ECursorDirection direction, smart_ptr<BindValues> bindings) override;
    smart_ptr<QueryResult> SqlQueryEx(String const& text, std::uint16_t flags, ECursorLocation location,
                                      ELockType lock, ECursorDirection direction,
                                      smart_ptr<BindValues> bindings) override;
    std::uint32_t get_CursorCount() const override;
    smart_ptr<I_Cursor> get_Cursor(std::uint32_t index) const override;
    void RemoveCursor(I_Cursor& cursor) override;
    smart_ptr<I_Database> get_BaseDatabase() const override;

    // ---- I_SqlDatabaseEx ----
    bool get_PlansPoolEnabled() const override { return mPlansPoolEnabled; }
    void put_PlansPoolEnabled(bool enabled) override { mPlansPoolEnabled = enabled; }
    SqlPlanPool& get_PlansPool() override { return mPlanPool; }
    void AddCursor(I_Cursor& cursor) override;
    std::uint16_t GetNextCursorID() override;
    void FreeCursorID(std::uint16_t id) override;
    smart_ptr<I_DatabaseEx> get_BaseDatabaseEx() const override;

    smart_ptr<DumpResult> LoadDump(std::uint16_t flags, smart_ptr<I_Location> dump,
                                   smart_ptr<I_Location> databaseLocation, std::uint8_t kind,
                                   char const* encoding) override;

    // ---- replaced operations of the database ----
    // An open database with events starts its event runner.
    void Open() override;
    // Stops the event runner first.
    void Close() override;
    // Kind 1 is the SQL dump; other kinds are the kernel database's.
    void Dump(smart_ptr<I_Location> location, std::uint8_t kind, EDumpData data, bool formatted, OS_Type os,
              char const* encoding) override;
    void DumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> location, std::uint8_t kind, EDumpData data,
                   bool formatted, OS_Type os, char const* encoding) override;
    void LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> databaseLocation, std::uint8_t kind,
                  char const* encoding) override;
    void LoadDumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> dump, std::uint8_t kind,
                       char const* encoding) override;

    EventRunner& get_EventRunner() { return mEventRunner; }

protected:
    // A rollback reads the database again: plans and statements prepare
    // anew, cursors learn that their tables went.
    void BeforeReload() override;
    void AfterSchemaUndo() override;
    void LetGoOfCursorsOver(I_TableEx const& table, String const& because) override;

public:
    bool get_FieldRead(I_FieldEx const& field) const override;
    void LetGoOfCursorsReading(I_FieldEx const& field, String const& because) override;

private:
    // The cursors alive for which `which` holds; `alive` holds every
    // cursor alive until the caller is done (one whose last reference went
    // would unregister itself).
    std::vector<Cursor*> CursorsWhere_(std::function<bool(Cursor const&)> const& which,
                                       std::vector<smart_ptr<I_Cursor>>& alive) const;
    // Lets go of those cursors; each later call on one answers `because`.
    void LetGoOfCursorsWhere_(std::function<bool(Cursor const&)> const& which, String const& because);

private:
    // Every cursor of the database lets go of what it holds and of the
    // database, which goes; each later call on one answers `why`.
    void LetCursorsGo(GoneMark const& why);
    // Every prepared statement prepares its plan anew at its next run.
    void ForgetPlans();
    smart_ptr<DumpResult> LoadDump_imp(bool withResult, std::uint16_t flags, smart_ptr<I_Location> dump,
                                       smart_ptr<I_Location> databaseLocation, std::uint8_t kind,
                                       char const* encoding);
    // Creates or opens the database, replays the SQL dump and flushes.
    std::uint32_t RunSqlLoader(smart_ptr<I_Location> dump, char const* encoding, std::uint32_t* failed);

    static constexpr std::uint32_t kCursorIDs = 65535;

    mutable std::mutex mObjectsMutex;  // the cursor and statement lists and the ids
    // Each listed cursor with its own object (null for a cursor of another
    // class): the list does not own them, so one is handed out only while a
    // reference to it lives.
    mutable PointerRegistry<I_Cursor, std::pair<I_Cursor*, Cursor const*>> mCursors;
    std::vector<std::uint64_t> mCursorIDs;  // bit i - 1 set: id i taken
    std::size_t mFirstFreeIDWord = 0;       // every word below it is full
    std::atomic<bool> mPlansPoolEnabled;
    SqlPlanPool mPlanPool;
    // The statements the host prepared, in the order made; a host that
    // prepares thousands and lets them go in any order does not search.
    mutable PointerRegistry<I_SqlStatement, SqlStatement*> mStatements;
    bool mHasStatements = false;
    // Last: it is stopped before the rest of the object goes.
    EventRunner mEventRunner{*this};
};

// The exported factories: a new SQL database of the storage type, closed.
// (CreateSqlDatabase is in sql/create_sql_database.h.)
ORX_EXPORT smart_ptr<I_DatabaseEx> CreateSqlDatabaseEx(EStorageType storage, bool ownCaches);

}  // namespace orx::zsql
