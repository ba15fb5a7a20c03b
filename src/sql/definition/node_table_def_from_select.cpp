/*
 * Carries out CREATE TABLE ... AS query by running the query, taking the table behind the
 * resulting cursor and copying its columns and rows into a new table. Preparation only checks the
 * name and prepares the query; whether a table of that name exists is decided at execution. The
 * query hands over its result through env.mCursor, which is emptied before and after the run so no
 * stale cursor passes for it. The order is fixed: query, drop of the old table, creation, copy,
 * then registration of the undo.
 */
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/schema_undo.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "sql/definition/node_table_def.h"
#include "sql/i_cursor.h"
#include "sql/query/copy_node.h"
#include "sql/query/material_table.h"
#include "sql/sql_environment.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

Node_TabledDef_FromSelect::Node_TabledDef_FromSelect(String const& name, bool orReplace, ETmpLocation location,
                                                     bool onRam, bool ifNotExists, smart_ptr<SqlNode> query)
    : mName(name),
      mLocation(location),
      mOnRam(onRam),
      mIfNotExists(ifNotExists),
      mOrReplace(orReplace),
      mQuery(std::move(query)) {}

// The query is copied with CopyNode, not shared, so preparing or running the clone works on its
// own query node.
Node_TabledDef_FromSelect::Node_TabledDef_FromSelect(Node_TabledDef_FromSelect const& other)
    : SqlNode(other),
      mName(other.mName),
      mLocation(other.mLocation),
      mOnRam(other.mOnRam),
      mIfNotExists(other.mIfNotExists),
      mOrReplace(other.mOrReplace),
      mQuery(CopyNode(other.mQuery.get())) {}

Node_TabledDef_FromSelect::~Node_TabledDef_FromSelect() = default;

smart_ptr<I_Node> Node_TabledDef_FromSelect::Clone() { return smart_ptr<I_Node>(new Node_TabledDef_FromSelect(*this)); }

void Node_TabledDef_FromSelect::Dump(I_OStream& stream) {
    print(stream, "CREATE TABLE FROM SELECT-statement");
    stream.IndentRight();
    print(stream, mName);
    printIf(stream, static_cast<int>(mLocation), String("Location"));
    printIf(stream, mOnRam, String("OnRam"));
    printIf(stream, mIfNotExists, String("IfNotExists"));
    print(stream, smart_ptr<I_Node>(mQuery.get()));
    stream.IndentLeft();
}

void Node_TabledDef_FromSelect::PreprocessSql(SqlEnvironment& env) {
    if (mName.isEmpty()) throw xTableError(0x70502, mName);
    // A view of this name refuses the statement even with OR REPLACE, since execution looks only
    // for a table to replace. Warnings are off because finding nothing is the normal case.
    if (I_DatabaseEx* db = env.get_Database()) {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        if (db->get_View(mName)) throw xDBError(0x51508, mName);
    }
    if (mQuery) mQuery->PreprocessSql(env);
}

// OR REPLACE, IF NOT EXISTS and RAM act as they do for a table made by its
// columns; the whole statement succeeds or leaves no table.
void Node_TabledDef_FromSelect::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    I_DatabaseEx* dbEx = env.get_Database();
    auto* db = dbEx ? static_cast<I_Database*>(dbEx->QueryInterface(I_Database::kIID)) : nullptr;
    if (!db || !mQuery) throw xInternalError(0x99000, "CREATE TABLE AS without a database or a query");
    smart_ptr<I_TableEx> old;
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        old = dbEx->get_Table(mName);
    }
    // OR REPLACE wins when both clauses are given; with IF NOT EXISTS alone an existing table ends
    // the statement before the query runs.
    if (old && mIfNotExists && !mOrReplace) return;
    env.mCursor = nullptr;
    mQuery->ExecuteSql(env, explain);
    smart_ptr<I_Cursor> cursor = env.mCursor;
    env.mCursor = nullptr;
    smart_ptr<I_TableEx> source = cursor ? cursor->get_Table() : nullptr;
    if (!source) throw xInternalError(0x99000, "CREATE TABLE AS: the query left no result");
    // Dropped only now, so a query that reads the old table still finds it and a query that throws
    // leaves it in place.
    if (old && mOrReplace) db->DropTable(old);
    std::uint32_t const kind = mLocation != kTmpLocationNone ? kTableKindTemporary : kTableKindUser;
    // A ROLLBACK lets go in place of the table made.
    StSchemaUndo undo(dbEx);
    smart_ptr<I_TableEx> table = db->CreateTable(String(mName), kind, mOnRam ? kStorage_RAM : kStorage_Default, 1);
    if (!table) throw xTableError(0x70502, mName);
    try {
        AddResultColumns(*table, *source);
        CopyTableData(*source, *table);
    } catch (...) {
        // An error of the drop is swallowed, so the throw below passes on the error that stopped
        // the copy.
        try {
            db->DropTable(table);
        } catch (...) {
        }
        throw;
    }
    // Reached only once the rows are copied; on a failure the handler above has already tried to
    // drop the table.
    undo.Made(UndoOfMakingTable(dbEx, table), table.get());
    env.MarkSchemaChanged();
}

void Node_TabledDef_FromSelect::CleanUpSql() {
    if (mQuery) mQuery->CleanUpSql();
}

}  // namespace orx::zsql
