#include "sql/query/node_query_with.h"

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "planner/plan/i_node_explain.h"
#include "sql/query/copy_node.h"
#include "sql/i_sql_database.h"
#include "sql/query/material_table.h"
#include "sql/query/node_query_call.h"
#include "sql/prepare_at_run.h"
#include "sql/sql_environment.h"
#include "sql/statement_runs.h"

namespace orx::zsql {

Node_QueryWith::Node_QueryWith(smart_ptr<ColumnName_List> columns, String name, smart_ptr<Node_QueryExpr> query,
                               smart_ptr<SqlNode> body)
    : mColumns(std::move(columns)),
      mQuery(std::move(query)),
      mName(std::move(name)),
      mBody(std::move(body)),
      mLink(std::make_shared<WithReaderLink>()) {
    mLink->with = this;
}

Node_QueryWith::Node_QueryWith(Node_QueryWith const& other)
    : SqlNode(other),
      mColumns(CopyNode(other.mColumns.get())),
      mQuery(CopyNode(other.mQuery.get())),
      mName(other.mName),
      mBody(CopyNode(other.mBody.get())),
      mLink(std::make_shared<WithReaderLink>()) {
    mLink->with = this;
}

WithReaderLink::~WithReaderLink() { DropResultTable(orphan); }

Node_QueryWith::~Node_QueryWith() {
    // The body's results read the material result: they go first.
    mBody = nullptr;
    mQuery = nullptr;
    mLink->with = nullptr;
    // Items still alive read the rows as the last run left them.
    if (mLink.use_count() > 1) {
        mLink->orphan = mTable;
        mTable = nullptr;
    }
    try {
        DropResult();
    } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor must not throw; the database drops it on close
    }
}

smart_ptr<I_Node> Node_QueryWith::Clone() { return smart_ptr<I_Node>(new Node_QueryWith(*this)); }

void Node_QueryWith::Dump(I_OStream& stream) {
    print(stream, "With");
    stream.IndentRight();
    print(stream, mName);
    if (mColumns && mColumns->get_Count() > 0) print(stream, smart_ptr<I_Node>(mColumns.get()));
    print(stream, smart_ptr<I_Node>(mQuery.get()));
    print(stream, smart_ptr<I_Node>(mBody.get()));
    stream.IndentLeft();
}

void Node_QueryWith::DropResult() {
    if (mQueryEnv) mQueryEnv->mCursor = nullptr;
    delete mQueryEnv;
    mQueryEnv = nullptr;
    DropResultTable(mTable, mReaders);
    mFilled = false;
}

namespace {

// The named query is recorded in the environment only while its body is
// prepared or runs (re-preparation at execution resolves names too), so
// that no environment keeps a pointer to a node that may go first.
class RecordedWith {
public:
    RecordedWith(SqlEnvironment& env, Node_QueryWith* with) : mEnv(env), mBefore(env.mWithQuery) {
        env.mWithQuery = with;
    }
    ~RecordedWith() { mEnv.mWithQuery = mBefore; }
    RecordedWith(RecordedWith const&) = delete;
    RecordedWith& operator=(RecordedWith const&) = delete;

private:
    SqlEnvironment& mEnv;
    Node_QueryWith* mBefore;
};

}  // namespace

void Node_QueryWith::PreprocessSql(SqlEnvironment& env) {
    DropResult();
    mInUse = false;
    mRun = 0;
    mFilledRun = 0;
    mStatementEnv = &env;
    mOuter = env.mWithQuery;
    mFreshFromPreparation = true;
    mPreparedAt = ReadAheadStamp::Take(env.get_Database());
    RecordedWith recorded(env, this);
    if (mBody) mBody->PreprocessSql(env);
}

void Node_QueryWith::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    // What the preparation filled serves the first run where it follows
    // the preparation.
    if (!mFreshFromPreparation || !mPreparedAt.ServesTheRun()) ++mRun;
    mFreshFromPreparation = false;
    mStatementEnv = &env;
    mOuter = env.mWithQuery;
    env.mCursor = nullptr;
    RecordedWith recorded(env, this);
    if (mBody) mBody->ExecuteSql(env, explain);
}

void Node_QueryWith::CleanUpSql() {
    if (mQuery) mQuery->CleanUpSql();
    if (mBody) mBody->CleanUpSql();
}

Node_QueryWith* Node_QueryWith::Find(SqlEnvironment& env, String const& name) {
    for (Environment* at = &env; at; at = at->get_Parent()) {
        auto* sql = dynamic_cast<SqlEnvironment*>(at);
        if (!sql || !sql->mWithQuery) continue;
        bool const caseSensitive = env.get_Database() && env.get_Database()->get_IdentsCaseSensitive();
        for (Node_QueryWith* with = sql->mWithQuery; with; with = with->mOuter)
            if (caseSensitive ? with->mName == name : with->mName.caseCompare(name) == 0) return with;
        // The nearest chain is the whole scope: a named query does not see the ones after it.
        return nullptr;
    }
    return nullptr;
}

smart_ptr<I_TableEx> const& Node_QueryWith::Prepare() {
    if (mInUse) throw xFeatureError(0xA000, "Recursive With");
    if (mTable) return mTable;
    if (!mStatementEnv || !mQuery) throw xFeatureError(0xA000, "Derived table without a result");
    SqlEnvironment& env = *mStatementEnv;
    SqlEnvironment* own = OwnEnvironment(env).release();
    mQueryEnv = own;
    // The query sees itself (refused) and the named queries before it.
    own->mWithQuery = this;
    mInUse = true;
    try {
        // A procedure runs once a run of the statement, at its place in the run.
        if (PrepareAtRun::Allowed() && dynamic_cast<Node_QueryCallProcedure*>(mQuery.get()))
            throw PrepareAtRun::Postponed{};
        mQuery->PreprocessSql(*own);
        StPreparationRun preparing;
        mQuery->ExecuteSql(*own, nullptr);
    } catch (...) {
        mInUse = false;
        throw;
    }
    mInUse = false;
    smart_ptr<I_TableEx> rows = own->mCursor ? own->mCursor->get_Table() : nullptr;
    if (!rows) throw xFeatureError(0xA000, "Derived table without a result");
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xTableError(0x70503, mName);
    smart_ptr<I_TableEx> table = CreateResultTable(*db, *rows);
    if (mColumns && mColumns->get_Count() > 0) {
        std::uint16_t const count = table->get_FieldCount();
        if (mColumns->get_Count() > count || mColumns->get_Count() < count) {
            DropResultTable(table);
            throw xViewError(mColumns->get_Count() > count ? 0x88504 : 0x88505, mName);
        }
        for (std::uint16_t i = 1; i <= count; ++i)
            if (String const* column = mColumns->get_Name(i)) table->get_FieldEx(i)->put_Name(*column);
    }
    CopyTableData(*rows, *table);
    mOfNoType = mQuery->ColumnsOfNoType(table->get_FieldCount());
    own->mCursor = nullptr;
    mTable = table;
    mReaders = env.get_SqlDatabase();
    mFilled = true;
    mFilledRun = mRun;
    // The rows are as the statements run so far (a call's among them) left them.
    mPreparedAt = ReadAheadStamp::Take(db);
    return mTable;
}

void Node_QueryWith::Fill(Node_Explain* explain) {
    mFilled = false;
    mInUse = true;
    try {
        mQuery->ExecuteSql(*mQueryEnv, explain);
    } catch (...) {
        mInUse = false;
        mQueryEnv->mCursor = nullptr;
        mTable->Truncate();
        throw;
    }
    mInUse = false;
    CopyResultRows(*mQueryEnv, *mTable);
    mFilled = true;
    mFilledRun = mRun;
}

void Node_QueryWith::Refresh(Node_Explain* explain) {
    if (!mTable || !mQueryEnv) return;
    Node_Explain* step = explain ? explain->MakeNewChild() : nullptr;
    if (step) step->put_StartTime(GetMiliseconds());
    if (!mFilled || mFilledRun != mRun) Fill(step);
    if (step) {
        step->put_EndTime(GetMiliseconds());
        step->put_Action(String("Select WITH"));
        step->put_Rows(static_cast<std::uint32_t>(mTable->get_RecordCount()), true);
    }
}

}  // namespace orx::zsql
