// SqlEnvironment: the context of one SQL statement: the expression
// environment (database, bound values, parameters, the objects the
// statement used) with what a statement needs beside it: its SQL database,
// its text, its node (and the unprepared copy a plan keeps), the cursor
// settings of the call, the cursor it leaves, its affected-record count and
// its flags. The run makes one per statement; they belong to the run's
// thread. The helpers below are what the statement kinds and the run share.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "expressions/environment.h"
#include "expressions/i_enode.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_node.h"
#include "sql/sql_enums.h"
#include "sql/statement_text.h"
#include "values/array_forms.h"
#include "zshared/strings/string.h"

namespace orx {
class I_Consumer;
class I_View;
}

namespace orx::zsql {

class I_SqlDatabaseEx;
class Node_QueryWith;

// A declared cursor of procedural SQL.
class CursorDef {
public:
    virtual ~CursorDef() = default;
    String mName;
    smart_ptr<I_ENode> mQueryExpr;  // its string value is the query text of a cursor over a variable
    smart_ptr<I_SqlNode> mQueryNode;
    smart_ptr<I_Cursor> mCursor;  // null while closed
};
using CursorDefList = ArrayOfPtrs<CursorDef*>;

// A name declared for an error code (DECLARE name CONDITION FOR code).
struct ConditionDef {
    String mName;
    std::uint32_t mCode = 0;
};
using ConditionDefList = ArrayOfPtrs<ConditionDef*>;

class SqlEnvironment : public Environment {
public:
    // The base environment gets db's kernel database face; bindings may be null.
    SqlEnvironment(I_SqlDatabaseEx* db, StatementText text, smart_ptr<BindValues> bindings);
    // Copies the settings, text, shared parts and counts; not the nodes, the
    // cursor or the per-run flags.
    SqlEnvironment(SqlEnvironment const& other);
    ~SqlEnvironment() override;

    I_SqlDatabaseEx* get_SqlDatabase() const { return mSqlDatabase; }
    // Also the base environment's database (db's kernel face).
    void put_Database(I_SqlDatabaseEx* db);

    // An environment without a statement node: internal error 0x99000.
    void ParsedInvariant() const;

    // A statement reads the tables it names in FROM (or the enclosing
    // query's): a stored table's current record is no row of it.
    bool get_NamesStoredTables() const override { return false; }

    ECursorLocation mCursorLocation = kServerSide;
    ELockType mLockType = kNoLocks;
    ECursorDirection mCursorDirection = kForwardOnly;
    StatementText mText;  // shared with copies
    smart_ptr<I_SqlNode> mPristine;  // an unprepared copy of mNode, kept by a plan
    smart_ptr<I_SqlNode> mNode;
    smart_ptr<I_Unknown> mXNode;  // shared with copies
    std::uint64_t mValue64 = 0;
    smart_ptr<CursorDefList> mCursorDefs;  // shared with copies
    smart_ptr<ConditionDefList> mConditionDefs;  // shared with copies
    std::uint64_t mSecondValue64 = 0;
    std::uint32_t mAffectedCount = 0;
    smart_ptr<I_Cursor> mCursor;  // the cursor the statement leaves
    // The table list's positions in the order SELECT * shows them, set by a
    // join whose tables are listed in another order than written; empty:
    // the list's own order.
    std::vector<std::uint32_t> mStarOrder;
    bool mSubqueryFlagA = false;
    bool mSubqueryFlagB = true;
    std::uint32_t mValue32A = ~std::uint32_t{0};
    std::uint32_t mValue32B = 0;
    EQueryFlags mQueryFlags = kQueryFlagNone;
    // A statement that changed the schema: prepared plans are made again.
    void MarkSchemaChanged() { mQueryFlags = static_cast<EQueryFlags>(mQueryFlags | kQueryFlagSchemaChanged); }
    std::uint32_t mValue32C = 0;
    bool mNested = false;  // an operand of a relational-algebra query
    // A view's own query: the view keeps its prepared tree past the
    // statement, so a run keeps no result of its tables for the next one.
    bool mKeepsNoResult = false;
    bool mActiveDbChanged = false;  // set by USE
    bool mDumpLoad = false;  // run by the dump loader
    // The named query (WITH) whose body is being prepared or run here, the
    // head of the chain of those before it; not copied.
    Node_QueryWith* mWithQuery = nullptr;

    // Notes a stored table named here or in a query prepared under this
    // environment (not through a view): what a data change asks before it
    // lets a record wait while a value of it may read the table. Kept to
    // tell the tables apart, never dereferenced; not copied.
    void NoteReadTable(I_TableEx const* table);
    // Whether what was prepared here reads one of the tables, or a view
    // (whose tables are its own query's).
    bool ReadsAnyOf(std::vector<I_TableEx const*> const& tables) const;
    // What an environment of its own (a copy, not a child) read: its
    // goods, tables, routine calls and variables join these.
    void TakeReadsOf(SqlEnvironment const& own);

private:
    I_SqlDatabaseEx* mSqlDatabase = nullptr;
    std::vector<I_TableEx const*> mReadTables;
};

using EnvironmentList = ArrayOfPtrs<SqlEnvironment*>;

// The environment a query inside a statement (a view's, a derived table's,
// a named query's, a set operation's operand) is prepared and run in on its
// own: the statement's database, text and values, its parameters and
// variables, and the statement's environment as its parent, so the query
// sees the names of the procedure around it; inside a view's query, it
// keeps no result either (mKeepsNoResult).
std::unique_ptr<SqlEnvironment> OwnEnvironment(SqlEnvironment& env);

// The database statistics count "SELECT" for a statement that left a
// cursor, else "EXECUTE"; a monitored database also records the statement's
// text and the time since it started.
void Env_CollectQueryStatistic(SqlEnvironment* env, std::chrono::steady_clock::time_point started);

// Moves the environments after the i-th (from 1) to the connection's
// active database; nothing when there are none.
void Env_PushNewActiveDbToRestEnvs(EnvironmentList& envs, std::uint32_t i);

// New environments (owned by the new list) over the same statement texts,
// bound to `bindings`, sharing each source's pristine copy; each gets a
// fresh copy of it as its node when cloneTree is set. When db is not null
// the copies run on it, whatever database the sources were moved to.
smart_ptr<EnvironmentList> Alg_CopyEnvironments(EnvironmentList const& envs, smart_ptr<BindValues> bindings,
                                                bool cloneTree, I_SqlDatabaseEx* db = nullptr);

// Finds the table or the view of the name in the environment's database;
// the out-values are plain pointers the database keeps alive, each null
// when there is no such object. A table and a view of one name: xDBError
// 0x51508. Neither is no error here (a warning when warnings are on). The
// one found joins the environment's used objects. A view is made ready by
// the view preparer when one is installed (the view statements do so).
void GetTableOrView(SqlEnvironment& env, String const& name, I_TableEx** table, I_View** view);
using ViewPreparer = void (*)(SqlEnvironment& env, I_View& view);

// The consumer (a view, procedure, trigger or check constraint being made)
// learns it depends on every object the environment's statement used.
void SetDependency(SqlEnvironment& env, I_Consumer& consumer);
void SetViewPreparer(ViewPreparer preparer);

}  // namespace orx::zsql
