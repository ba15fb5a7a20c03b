#include "sql/query/node_select.h"

#include "expressions/dump_helpers.h"
#include "kernel/exceptions.h"
#include "sql/query/copy_node.h"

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

void Node_Select::PreprocessSql(SqlEnvironment&) { throw xFeatureError(0xA000, "SELECT"); }
void Node_Select::ExecuteSql(SqlEnvironment&, Node_Explain*) { throw xFeatureError(0xA000, "SELECT"); }

void Node_Select::CleanUpSql() {
    if (mQuery) mQuery->CleanUpSql();
}

}  // namespace orx::zsql
