#include "sql/query/node_table_ref.h"

#include <optional>

#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "planner/plan/i_node_explain.h"
#include "sql/i_sql_database.h"
#include "sql/query/copy_node.h"
#include "sql/query/material_table.h"
#include "sql/query/node_query_call.h"
#include "sql/query/node_query_expr.h"
#include "sql/query/node_query_with.h"
#include "sql/query/view_query.h"
#include "sql/prepare_at_run.h"
#include "sql/sql_environment.h"
#include "sql/statement_runs.h"
#include "sql/statement_scope.h"
#include "storage/tables/table_or_alias.h"

namespace orx::zsql {

smart_ptr<I_Node> Node_TableRef::Clone() { return smart_ptr<I_Node>(new Node_TableRef(*this)); }

Node_Table_NonJoin::Node_Table_NonJoin(String name, String alias) : mName(std::move(name)), mAlias(std::move(alias)) {}

Node_Table_NonJoin::Node_Table_NonJoin(smart_ptr<Node_QueryExpr> query, String alias)
    : mAlias(std::move(alias)), mQuery(std::move(query)) {}

Node_Table_NonJoin::Node_Table_NonJoin(Node_Table_NonJoin const& other)
    : Node_TableRef(other),
      mName(other.mName),
      mAlias(other.mAlias),
      mJoinColumnIndex(other.mJoinColumnIndex),
      mWith(other.mWith) {
    // A view's query is compiled again by the copy's own preparation.
    if (!other.mView) {
        mQuery = CopyNode(other.mQuery.get());
        mPreparedRows = other.mPreparedRows;
    }
}

Node_Table_NonJoin::~Node_Table_NonJoin() {
    // A cursor of the statement's last run may outlive it: the copy goes with that cursor.
    I_SqlDatabaseEx* readers = mQueryEnv ? mQueryEnv->get_SqlDatabase() : nullptr;
    if (mQueryEnv) mQueryEnv->mCursor = nullptr;
    delete mQueryEnv;
    if (mQuery) DropMaterial(readers);
}

void Node_Table_NonJoin::DropMaterial(I_SqlDatabase* readers) {
    if (mPreparedRows && mTable && mPreparedRows->table == mTable) mPreparedRows->table = nullptr;
    DropResultTable(mTable, readers);
}

smart_ptr<I_Node> Node_Table_NonJoin::Clone() { return smart_ptr<I_Node>(new Node_Table_NonJoin(*this)); }

void Node_Table_NonJoin::Dump(I_OStream& stream) {
    if (mQuery && !mView) {
        print(stream, "Table_NonJoin - Query");
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(mQuery.get()));
    } else {
        print(stream, "Table_NonJoin - Table");
        stream.IndentRight();
        print(stream, mName);
    }
    print(stream, mAlias);
    stream.IndentLeft();
}

void Node_Table_NonJoin::PreprocessSql(SqlEnvironment& env) {
    if (mWith) {
        mWith = nullptr;
        mTable = nullptr;
    }
    if (mView) {
        mView = nullptr;
        mQuery = nullptr;
        DropMaterial();
    }
    if (!mQuery) PreprocessSql_Table(env);
    if (mQuery) PreprocessSql_Query(env);
}

void Node_Table_NonJoin::Register(SqlEnvironment& env) {
    smart_ptr<TableOrAlias> entry(new TableOrAlias(mTable, mQuery && !mView ? mAlias : get_VisibleName()));
    for (std::uint16_t i = 1; mTable && i <= mTable->get_FieldCount(); ++i)
        if (ColumnIsOfNoType(i)) entry->AddColumnOfNoType(mTable->get_FieldEx(i));
    env.get_Tables()->AddItem(entry);
    mJoinColumnIndex = env.get_Tables()->get_Count();
}

void Node_Table_NonJoin::PreprocessSql_Table(SqlEnvironment& env) {
    // A named query of the statement hides a table or view of its name.
    if (Node_QueryWith* with = Node_QueryWith::Find(env, mName)) {
        mTable = with->Prepare();
        mWith = with->get_Link();
        Register(env);
        return;
    }
    I_TableEx* table = nullptr;
    I_View* view = nullptr;
    GetTableOrView(env, mName, &table, &view);
    if (table) {
        mTable = smart_ptr<I_TableEx>(table);
        Register(env);
        return;
    }
    if (!view) throw xTableError(0x70503, mName);
    ResetQueryEnvironment();
    PreparedView prepared = PrepareView(env, *view);
    mView = view;
    mQuery = prepared.query;
    mViewColumns = std::move(prepared.columns);
    mQueryEnv = prepared.env.release();
}

void Node_Table_NonJoin::ResetQueryEnvironment() {
    if (mQueryEnv) mQueryEnv->mCursor = nullptr;
    delete mQueryEnv;
    mQueryEnv = nullptr;
}

void Node_Table_NonJoin::PreprocessSql_Query(SqlEnvironment& env) {
    // A view's query comes prepared in its own environment.
    if (!mView) {
        ResetQueryEnvironment();
        mQueryEnv = OwnEnvironment(env).release();
        mQuery->PreprocessSql(*mQueryEnv);
        // A derived table that reads an enclosing query's row makes the
        // query over it read that row: a subquery over it runs again for
        // each row.
        if (mQueryEnv->get_QualifiedParamFlag()) env.put_QualifiedParamFlag(1);
    }
    SqlEnvironment* own = mQueryEnv;
    // A procedure runs once a run of the statement, at its place in the run.
    bool const calls = dynamic_cast<Node_QueryCallProcedure*>(mQuery.get()) != nullptr;
    if (PrepareAtRun::Allowed() && calls) throw PrepareAtRun::Postponed{};
    // The call's changes, and the table its rows are copied to, are the
    // statement's own.
    std::optional<StPreparedCall> call;
    smart_ptr<I_TableEx> rows;
    // Rows this preparation read already, through this item or a copy of it.
    bool const taken = !mView && mPreparedRows && mPreparedRows->table && mPreparedRows->at.StandsInItsPreparation();
    if (taken) rows = mPreparedRows->table;
    if (!taken) {
        if (calls) {
            StStatementScope::NoteCall(env.get_Database());
            call.emplace(env.get_Database());
        }
        StPreparationRun preparing;
        mQuery->ExecuteSql(*own, nullptr);
        rows = own->mCursor ? own->mCursor->get_Table() : nullptr;
    }
    if (!rows) throw xFeatureError(0xA000, "Derived table without a result");
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xTableError(0x70503, mName);
    bool const ownRows = rows == mTable;
    // The columns may differ from an earlier preparation's (the schema changed).
    if (!ownRows) {
        DropMaterial();
        mTable = CreateResultTable(*db, *rows);
    }
    if (mView && !mViewColumns.empty()) {
        std::uint16_t const count = mTable->get_FieldCount();
        if (mViewColumns.size() > count) throw xViewError(0x88504, mName);
        if (mViewColumns.size() < count) throw xViewError(0x88505, mName);
        for (std::uint16_t i = 1; i <= count; ++i) mTable->get_FieldEx(i)->put_Name(mViewColumns[i - 1u]);
    }
    if (!ownRows) CopyTableData(*rows, *mTable);
    mOfNoType = mQuery->ColumnsOfNoType(mTable->get_FieldCount());
    own->mCursor = nullptr;
    call.reset();
    // Rows read before an enclosing row was given serve no run.
    mFreshFromPreparation = !own->get_QualifiedParamFlag();
    mPreparedAt = ReadAheadStamp::Take(db);
    // The item that read them holds them: a copy's go with the copy.
    if (!mView && !taken && mFreshFromPreparation) {
        if (!mPreparedRows) mPreparedRows = std::make_shared<PreparedRows>();
        *mPreparedRows = PreparedRows{mTable, mPreparedAt};
    }
    Register(env);
}

bool Node_Table_NonJoin::ColumnIsOfNoType(std::uint16_t column) const {
    if (mQuery) return column < mOfNoType.size() && mOfNoType[column];
    return mWith && mWith->with && mWith->with->get_ColumnIsOfNoType(column);
}

bool Node_Table_NonJoin::get_HoldsBareNull(I_FieldEx const& field) const {
    if (!mTable) return false;
    for (std::uint16_t i = 1; i <= mTable->get_FieldCount(); ++i)
        if (AreBrothers(mTable->get_FieldEx(i), &field)) return ColumnIsOfNoType(i);
    return false;
}

void Node_Table_NonJoin::Materialise(Node_Explain* explain) {
    if (!mQuery || !mQueryEnv || !mTable) return;
    // A view's rows are one timed step; its query's own steps stand beside it.
    Node_Explain* step = ViewStep(explain);
    if (dynamic_cast<Node_QueryCallProcedure*>(mQuery.get())) StStatementScope::NoteCall(mQueryEnv->get_Database());
    mQuery->ExecuteSql(*mQueryEnv, explain);
    CopyResultRows(*mQueryEnv, *mTable);
    EndViewStep(step);
}

Node_Explain* Node_Table_NonJoin::ViewStep(Node_Explain* explain) const {
    Node_Explain* step = mView && explain ? explain->MakeNewChild() : nullptr;
    if (step) step->put_StartTime(GetMiliseconds());
    return step;
}

void Node_Table_NonJoin::EndViewStep(Node_Explain* step) const {
    if (step) Node_QueryExpr::EndStep(step, "METERIALIZE VIEW INTO TMP TABLE", *mTable);
}

void Node_Table_NonJoin::ExecuteSql(SqlEnvironment&, Node_Explain* explain) {
    if (mWith) {
        // Once the statement has gone, nothing runs it again.
        if (mWith->with) mWith->with->Refresh(explain);
        return;
    }
    // The rows copied at preparation serve the first run where it follows
    // the preparation; later runs copy afresh. A run inside the
    // preparation (of a query over this one) reads them and leaves them
    // for that first run.
    if (mFreshFromPreparation && StatementRuns::InPreparation() && mPreparedAt.StandsNow()) {
        EndViewStep(ViewStep(explain));
        return;
    }
    bool const fresh = mFreshFromPreparation && mPreparedAt.ServesTheRun();
    mFreshFromPreparation = false;
    if (fresh) {
        EndViewStep(ViewStep(explain));
        return;
    }
    Materialise(explain);
}

void Node_Table_NonJoin::CleanUpSql() {
    if (mQuery) mQuery->CleanUpSql();
}

}  // namespace orx::zsql
