/*
 * Lets a call node stand as a query: preparation and execution are handed to the wrapped call, and
 * the cursor it leaves in the environment becomes the query's own. ExecuteSql of the base class
 * then applies ORDER BY and LIMIT to that cursor's table.
 */
#include "sql/query/node_query_call.h"

#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "sql/query/copy_node.h"
#include "planner/plan/i_node_explain.h"
#include "sql/sql_environment.h"

namespace orx::zsql {

Node_QueryCallProcedure::Node_QueryCallProcedure(smart_ptr<SqlNode> call) : mCall(std::move(call)) {}

Node_QueryCallProcedure::Node_QueryCallProcedure(Node_QueryCallProcedure const& other)
    : Node_QueryExpr(other), mCall(other.mCall ? CopyNode(other.mCall.get()) : nullptr) {}

Node_QueryCallProcedure::~Node_QueryCallProcedure() = default;

smart_ptr<I_Node> Node_QueryCallProcedure::Clone() { return smart_ptr<I_Node>(new Node_QueryCallProcedure(*this)); }

void Node_QueryCallProcedure::DoDump(I_OStream& stream) {
    print(stream, "CALL PROC");
    stream.IndentRight();
    if (mCall) mCall->Dump(stream);
    stream.IndentLeft();
}

void Node_QueryCallProcedure::DoPreprocessSql(SqlEnvironment& env) {
    if (!mCall) throw xSyntaxOrAccessSQLError(0x42000);
    mCall->PreprocessSql(env);
}

void Node_QueryCallProcedure::DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    if (!mCall) throw xSyntaxOrAccessSQLError(0x42000);
    Node_Explain* step = explain ? explain->MakeNewChild() : nullptr;
    if (step) step->put_StartTime(GetMiliseconds());
    // Cleared first, so that a call that opens no cursor yields no result instead of an earlier
    // statement's rows.
    env.mCursor = nullptr;
    mCall->ExecuteSql(env, explain);
    mCursor = env.mCursor.get();
    if (!step) return;
    step->put_EndTime(GetMiliseconds());
    step->put_Action(String("Select from SP"));
    // Counted before the base class orders or limits the result: with LIMIT 2 over 10 rows this
    // step still shows 10.
    smart_ptr<I_TableEx> rows = mCursor ? mCursor->get_Table() : nullptr;
    step->put_Rows(rows ? static_cast<std::uint32_t>(rows->get_RecordCount()) : 0u, true);
}

smart_ptr<Node_QueryExpr> make_query_expr_call_proc(smart_ptr<SqlNode> call) {
    return smart_ptr<Node_QueryExpr>(new Node_QueryCallProcedure(std::move(call)));
}

}  // namespace orx::zsql
