#include "sql/query/node_query_select.h"

#include "expressions/dump_helpers.h"
#include "kernel/exceptions.h"
#include "sql/query/copy_node.h"

namespace orx::zsql {

Node_QuerySelect::Node_QuerySelect(bool all, smart_ptr<Node_SelectList> selectList,
                                   smart_ptr<Node_TableExpr> tableExpression, smart_ptr<I_XNode> xnode,
                                   smart_ptr<VariableName_List> into)
    : mAll(all),
      mSelectList(std::move(selectList)),
      mTableExpr(std::move(tableExpression)),
      mXNode(std::move(xnode)),
      mInto(std::move(into)) {}

Node_QuerySelect::Node_QuerySelect(Node_QuerySelect const& other)
    : Node_QueryExpr(other),
      mAll(other.mAll),
      mSelectList(CopyNode(other.mSelectList.get())),
      mTableExpr(CopyNode(other.mTableExpr.get())),
      mInto(CopyNode(other.mInto.get())) {}

Node_QuerySelect::~Node_QuerySelect() = default;

smart_ptr<I_Node> Node_QuerySelect::Clone() { return smart_ptr<I_Node>(new Node_QuerySelect(*this)); }

void Node_QuerySelect::CleanUpSql() {
    if (mTableExpr) mTableExpr->CleanUpSql();
}

std::uint32_t Node_QuerySelect::get_ColumnCount() const { return mSelectList ? mSelectList->get_Count() : 0; }

void Node_QuerySelect::DoDump(I_OStream& stream) {
    print(stream, "QuerySelect");
    stream.IndentRight();
    if (mAll) print(stream, 1, "mAll");
    print(stream, smart_ptr<I_Node>(mSelectList.get()));
    print(stream, smart_ptr<I_Node>(mTableExpr.get()));
    print(stream, smart_ptr<I_Node>(mInto.get()));
    stream.IndentLeft();
}

void Node_QuerySelect::DoPreprocessSql(SqlEnvironment&) { throw xFeatureError(0xA000, "SELECT"); }
void Node_QuerySelect::DoExecuteSql(SqlEnvironment&, Node_Explain*) { throw xFeatureError(0xA000, "SELECT"); }
void Node_QuerySelect::DoDistinct(Table_Indirect&, Node_Explain*) {}
bool Node_QuerySelect::get_IsLatePrepared() const { return mTableExpr && mTableExpr->get_IsSingleDerivedSource(); }
void Node_QuerySelect::Execute_Select(SqlEnvironment&) {}
void Node_QuerySelect::FetchInto(SqlEnvironment&) {}

}  // namespace orx::zsql
