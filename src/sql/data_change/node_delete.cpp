#include "sql/data_change/node_delete.h"

#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "sql/data_change/data_change_frame.h"
#include "sql/data_change/instead_of_target.h"
#include "sql/data_change/node_update.h"
#include "sql/query/copy_node.h"
#include "sql/query/subquery.h"
#include "tables/changes/change_log.h"
#include "tables/changes/statement_change.h"
#include "tables/changes/statement_pointers.h"

namespace orx::zsql {

namespace {

void DumpTarget(I_OStream& stream, char const* header, String const& name, I_ENode* where, bool withWhere) {
    print(stream, header);
    stream.IndentRight();
    print(stream, name);
    if (withWhere) print(stream, Shown(where));
    stream.IndentLeft();
}

// Runs the removal in one change-log scope, once the Delete right is
// granted (refused with the statement's name); the count is set after it.
// The rows naming a key it deletes under NO ACTION are judged where it
// ends: its triggers and cascades may point them elsewhere or take them.
template <class F>
void RunRemoval(SqlEnvironment& env, I_TableEx& table, InsteadOfTarget* view, Node_Explain* explain,
                char const* statement, char const* action, F&& remove) {
    StExplainStep step(explain);
    CheckRight(env, kPrivilegeDelete, statement);
    std::uint32_t count = 0;
    {
        StChangeScope scope(table.get_DatabaseEx());
        InsteadOfTarget::StRun run(view, env);
        StStatementChange change(&table, nullptr);
        StStatementKeysWait keys;
        count = remove();
        scope.Keep();
    }
    env.mAffectedCount = count;
    step.End(action, env.mAffectedCount);
}

}  // namespace

// ---- DELETE ... WHERE

Node_DeleteSearched::Node_DeleteSearched(String tableName, smart_ptr<I_ENode> where)
    : mTableName(std::move(tableName)), mWhere(std::move(where)) {}

Node_DeleteSearched::Node_DeleteSearched(Node_DeleteSearched const& other)
    : SqlNode(other), mTableName(other.mTableName), mWhere(CopyChild(other.mWhere.get())) {}

smart_ptr<I_Node> Node_DeleteSearched::Clone() { return smart_ptr<I_Node>(new Node_DeleteSearched(*this)); }

void Node_DeleteSearched::Dump(I_OStream& stream) { DumpTarget(stream, "DeleteSearched", mTableName, mWhere.get(), true); }

void Node_DeleteSearched::PreprocessSql(SqlEnvironment& env) {
    mTable = ResolveTargetOrView(env, mTableName, kTriggerDelete, &mInsteadOf);
    // A view's material table is in the environment's tables already.
    if (!mInsteadOf) AddTargetReference(env, mTable);
    if (mWhere && mWhere->get_IsAggregative()) throw xSyntaxOrAccessSQLError(0x42510);
    mWhere = PreparedNode(mWhere, env);
    mWhereMayHoldSubquery = MayHoldSubquery(mWhere.get());
}

void Node_DeleteSearched::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    if (!mTable) throw xTableError(0x70503, mTableName);
    RunRemoval(env, *mTable, mInsteadOf.get(), explain, "DELETE ", "Delete searched", [&]() -> std::uint32_t {
        // The search adds no step of its own.
        smart_ptr<BitSet> records = mSearch.Select(*mTable, mWhere.get(), nullptr, mWhereMayHoldSubquery);
        RecID const count = records->get_Count();
        // An empty set too: the statement's triggers fire for no rows.
        mTable->DeleteAllRecords(smart_ptr<Set>(records.get()));
        return count;
    });
}

// ---- DELETE without WHERE

smart_ptr<I_Node> Node_Delete::Clone() { return smart_ptr<I_Node>(new Node_Delete(*this)); }

void Node_Delete::Dump(I_OStream& stream) { DumpTarget(stream, "Delete", mTableName, nullptr, false); }

void Node_Delete::PreprocessSql(SqlEnvironment& env) {
    mTable = ResolveTargetOrView(env, mTableName, kTriggerDelete, &mInsteadOf);
}

void Node_Delete::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    if (!mTable) throw xTableError(0x70503, mTableName);
    RunRemoval(env, *mTable, mInsteadOf.get(), explain, "DELETE", "Delete simple", [&]() -> std::uint32_t {
        RecID const count = mTable->get_RecordCount();
        mTable->DeleteAllRecords(nullptr);
        return count;
    });
}

// ---- TRUNCATE

smart_ptr<I_Node> Node_Truncate::Clone() { return smart_ptr<I_Node>(new Node_Truncate(*this)); }

void Node_Truncate::Dump(I_OStream& stream) { DumpTarget(stream, "Truncate", mTableName, nullptr, false); }

void Node_Truncate::PreprocessSql(SqlEnvironment& env) {
    I_TableEx* table = nullptr;
    I_View* view = nullptr;
    GetTableOrView(env, mTableName, &table, &view);
    if (view) throw xFeatureError(0xA000, "Truncate for view");
    if (!table) throw xTableError(0x70503, mTableName);
    mTable = table;
}

void Node_Truncate::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    if (!mTable) throw xTableError(0x70503, mTableName);
    RunRemoval(env, *mTable, nullptr, explain, "DELETE", "Truncate", [&]() -> std::uint32_t {
        RecID const count = mTable->get_RecordCount();
        mTable->Truncate();
        return count;
    });
}

}  // namespace orx::zsql
