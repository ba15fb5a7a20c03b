#include "sql/query/node_query_expr.h"

#include "expressions/dump_helpers.h"
#include "kernel/exceptions.h"
#include "sql/query/copy_node.h"
#include "tables/table_indirect.h"

namespace orx::zsql {

Node_QueryExpr::Node_QueryExpr(Node_QueryExpr const& other)
    : SqlNode(other),
      mOrderBy(CopyNodeList(other.mOrderBy.get())),
      mLimit(other.mLimit),
      mOffset(other.mOffset),
      mHasLimit(other.mHasLimit),
      mOrderByAtExecution(other.mOrderByAtExecution) {}

Node_QueryExpr::~Node_QueryExpr() = default;

void Node_QueryExpr::SetLimit(std::uint32_t limit, std::uint32_t offset) {
    mLimit = limit;
    mOffset = offset;
    mHasLimit = true;
}

void Node_QueryExpr::PreprocessSql(SqlEnvironment&) { throw xFeatureError(0xA000, "SELECT"); }
void Node_QueryExpr::ExecuteSql(SqlEnvironment&, Node_Explain*) { throw xFeatureError(0xA000, "SELECT"); }
void Node_QueryExpr::DoDistinct(Table_Indirect&, Node_Explain*) {}
void Node_QueryExpr::DoOrderByLimit(Table_Indirect&, Node_Explain*) {}
smart_ptr<Table_Indirect> Node_QueryExpr::ResultTableOf(SqlEnvironment&) { return nullptr; }

void Node_QueryExpr::Dump(I_OStream& stream) {
    print(stream, "Query");
    stream.IndentRight();
    DoDump(stream);
    if (mOrderBy)
        for (std::uint32_t i = 1; i <= mOrderBy->get_Count(); ++i) print(stream, smart_ptr<I_Node>(mOrderBy->get_ItemAt(i).get()));
    if (mHasLimit) print(stream, static_cast<int>(mLimit), "LimitRows");
    if (mOffset != 0) print(stream, static_cast<int>(mOffset), "LimitOffset");
    stream.IndentLeft();
}

}  // namespace orx::zsql
