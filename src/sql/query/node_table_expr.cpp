#include "sql/query/node_table_expr.h"

#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "kernel/exceptions.h"
#include "sql/query/copy_node.h"

namespace orx::zsql {

namespace {

smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> CopyExprList(ArrayOfSmartPtrs<smart_ptr<I_ENode>>* source) {
    if (!source) return nullptr;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> copy(new ArrayOfSmartPtrs<smart_ptr<I_ENode>>(10, kOwnItems));
    for (std::uint32_t i = 1; i <= source->get_Count(); ++i) copy->AddItem(CopyChild(source->get_ItemAt(i).get()));
    return copy;
}

}  // namespace

Node_TableExpr::Node_TableExpr(smart_ptr<TableRefList> from, bool fromDistinct, smart_ptr<I_ENode> where,
                               smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> groupBy, smart_ptr<I_ENode> having)
    : mFrom(std::move(from)),
      mFromDistinct(fromDistinct),
      mWhere(std::move(where)),
      mGroupBy(std::move(groupBy)),
      mHaving(std::move(having)) {}

Node_TableExpr::Node_TableExpr(Node_TableExpr const& other)
    : SqlNode(other),
      mFrom(CopyNodeList(other.mFrom.get())),
      mFromDistinct(other.mFromDistinct),
      mWhere(CopyChild(other.mWhere.get())),
      mGroupBy(CopyExprList(other.mGroupBy.get())),
      mHaving(CopyChild(other.mHaving.get())) {}

Node_TableExpr::~Node_TableExpr() = default;

smart_ptr<I_Node> Node_TableExpr::Clone() { return smart_ptr<I_Node>(new Node_TableExpr(*this)); }

void Node_TableExpr::Dump(I_OStream& stream) {
    print(stream, "TableExpr");
    stream.IndentRight();
    if (mFrom && mFrom->get_Count() > 0) {
        print(stream, "FROM");
        stream.IndentRight();
        for (std::uint32_t i = 1; i <= mFrom->get_Count(); ++i) print(stream, smart_ptr<I_Node>(mFrom->get_ItemAt(i).get()));
        stream.IndentLeft();
    }
    auto section = [&stream](char const* title, I_ENode* node) {
        if (!node) return;
        print(stream, title);
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(node)));
        stream.IndentLeft();
    };
    section("WHERE", mWhere.get());
    if (mGroupBy && mGroupBy->get_Count() > 0) {
        print(stream, "GROUP BY");
        stream.IndentRight();
        for (std::uint32_t i = 1; i <= mGroupBy->get_Count(); ++i)
            print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(mGroupBy->get_ItemAt(i).get())));
        stream.IndentLeft();
    }
    section("HAVING", mHaving.get());
    stream.IndentLeft();
}

void Node_TableExpr::PreprocessSql(SqlEnvironment&) { throw xFeatureError(0xA000, "FROM"); }
void Node_TableExpr::ExecuteSql(SqlEnvironment&, Node_Explain*) { throw xFeatureError(0xA000, "FROM"); }
void Node_TableExpr::CleanUpSql() {}
void Node_TableExpr::PreprocessSql_GroupBy(SqlEnvironment&) {}
void Node_TableExpr::CheckSelectListForAggregationSemantic() {}

}  // namespace orx::zsql
