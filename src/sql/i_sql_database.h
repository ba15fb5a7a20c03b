// I_SqlDatabase (interface id 1905): a database that also runs SQL, as a
// host sees it: prepared statements, the SQL entry points, the cursors open
// on it and its kernel database face. I_SqlDatabaseEx (455) adds what the
// SQL layer's own objects need: the plan pool and the cursors' ids.
//
// Bindings (BindValues) are the values of the placeholders: item 1 of the
// array goes to the first "?", item n to the n-th and to ":n"; null or
// empty binds nothing. The typed binds of a prepared statement
// (I_SqlStatement::Bind_int32 and the rest) count from 0: index 0 is the
// first "?". A text of several statements numbers its "?" afresh in each:
// in "INSERT INTO t VALUES (?, ?); INSERT INTO u VALUES (?)" the third "?"
// is the first of its statement and takes item 1 (index 0) again.
#pragma once

#include <cstdint>

#include "sql/sql_enums.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {
class DumpResult;
class I_Database;
class I_Location;
class I_DatabaseEx;
}  // namespace orx

namespace orx::zsql {

class I_Cursor;
class I_SqlStatement;
class QueryResult;
class SqlPlanPool;

class I_SqlDatabase : public I_Unknown {
public:
    static constexpr unsigned int kIID = 1905;

    // ---- prepared statements (from 1) ----
    virtual smart_ptr<I_SqlStatement> CreateStatement(String const& text) = 0;
    // xFeatureError 0xA000 for a statement of another database.
    virtual void RemoveStatement(I_SqlStatement& statement) = 0;
    virtual smart_ptr<I_SqlStatement> get_Statement(std::uint32_t index) const = 0;
    virtual std::uint32_t get_StatementCount() const = 0;

    // ---- SQL: a script of statements separated by ";" ----
    // The cursor of the script's last statement, or null.
    virtual smart_ptr<I_Cursor> SqlSelect(String const& text, ECursorLocation location = kServerSide,
                                          ELockType lock = kNoLocks, ECursorDirection direction = kForwardOnly,
                                          smart_ptr<BindValues> bindings = nullptr) = 0;
    // The number of records the script's statements affected.
    virtual std::uint32_t SqlExecute(String const& text, smart_ptr<BindValues> bindings = nullptr) = 0;
    // One statement text run once per row: columns holds one array per
    // placeholder with its value for each run. The sum of the counts.
    virtual std::uint32_t SqlExecute(String const& text, smart_ptr<BindColumns> columns) = 0;
    virtual smart_ptr<QueryResult> SqlQuery(String const& text, ECursorLocation location = kServerSide,
                                            ELockType lock = kNoLocks, ECursorDirection direction = kForwardOnly,
                                            smart_ptr<BindValues> bindings = nullptr) = 0;
    // As SqlQuery; the result also collects the run's warnings, tuning notes and outputs.
    virtual smart_ptr<QueryResult> SqlQueryEx(String const& text, std::uint16_t flags,
                                              ECursorLocation location = kServerSide, ELockType lock = kNoLocks,
                                              ECursorDirection direction = kForwardOnly,
                                              smart_ptr<BindValues> bindings = nullptr) = 0;

    // ---- cursors open on the database (from 1) ----
    virtual std::uint32_t get_CursorCount() const = 0;
    virtual smart_ptr<I_Cursor> get_Cursor(std::uint32_t index) const = 0;
    virtual void RemoveCursor(I_Cursor& cursor) = 0;

    // The kernel database face of this object.
    virtual smart_ptr<I_Database> get_BaseDatabase() const = 0;

    // Loads an SQL dump (kind 1) as the database's LoadDump does, and
    // answers what it collected: the warnings and outputs and the counts of
    // statements that ran and failed. Other kinds: xFeatureError 0xA000.
    virtual smart_ptr<DumpResult> LoadDump(std::uint16_t flags, smart_ptr<I_Location> dump,
                                           smart_ptr<I_Location> databaseLocation, std::uint8_t kind,
                                           char const* encoding) = 0;
};

class I_SqlDatabaseEx : public I_SqlDatabase {
public:
    static constexpr unsigned int kIID = 455;

    virtual bool get_PlansPoolEnabled() const = 0;
    virtual void put_PlansPoolEnabled(bool enabled) = 0;
    // Lives as long as the database.
    virtual SqlPlanPool& get_PlansPool() = 0;
    virtual void AddCursor(I_Cursor& cursor) = 0;
    // An id no open cursor of this database holds; xCursorError 0x56503
    // when all 65,535 are taken.
    virtual std::uint16_t GetNextCursorID() = 0;
    virtual void FreeCursorID(std::uint16_t id) = 0;
    virtual smart_ptr<I_DatabaseEx> get_BaseDatabaseEx() const = 0;
};

}  // namespace orx::zsql
