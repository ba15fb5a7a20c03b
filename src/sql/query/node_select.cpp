#include "sql/query/node_select.h"

#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "planner/plan/i_node_explain.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"

namespace orx::zsql {

Node_Select::Node_Select(smart_ptr<Node_QueryExpr> query) : mQuery(std::move(query)) {}

Node_Select::Node_Select(Node_Select const& other)
    : SqlNode(other),
      mQuery(CopyNode(other.mQuery.get())),
      mXmlMode(other.mXmlMode),
      mForJson(other.mForJson),
      mElements(other.mElements),
      mUseCData(other.mUseCData) {}

Node_Select::~Node_Select() = default;

smart_ptr<I_Node> Node_Select::Clone() { return smart_ptr<I_Node>(new Node_Select(*this)); }

void Node_Select::Dump(I_OStream& stream) {
    print(stream, "Select");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mQuery.get()));
    stream.IndentLeft();
}

void Node_Select::PreprocessSql(SqlEnvironment& env) {
    if (mForJson && mXmlMode != kForXmlNone) throw xFeatureError(0xA000, "'FOR JSON' can not be mixed with 'FOR XML'");
    // The XML and JSON table writers are not in the system yet.
    if (mXmlMode != kForXmlNone) throw xFeatureError(0xA000, "FOR XML");
    if (mForJson) throw xFeatureError(0xA000, "FOR JSON");
    if (mQuery) mQuery->PreprocessSql(env);
}

void Node_Select::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Node_Explain* step = explain ? explain->MakeNewChild() : nullptr;
    if (step) step->put_StartTime(GetMiliseconds());
    // A cursor of an earlier run goes before this run makes its own.
    env.mCursor = nullptr;
    if (mQuery) mQuery->ExecuteSql(env, step);
    if (step) {
        step->put_EndTime(GetMiliseconds());
        step->put_Action(String("SELECT"));
        step->put_Rows(env.mCursor ? static_cast<std::uint32_t>(env.mCursor->get_RecordCount()) : 0u, true);
    }
}

void Node_Select::CleanUpSql() {
    if (mQuery) mQuery->CleanUpSql();
}

}  // namespace orx::zsql
