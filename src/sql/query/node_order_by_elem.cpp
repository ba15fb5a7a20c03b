#include "sql/query/node_order_by_elem.h"

#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "kernel/exceptions.h"
#include "sql/query/copy_node.h"

namespace orx::zsql {

Node_Select_OrderBy_Elem::Node_Select_OrderBy_Elem(smart_ptr<ENode_Field_Desc> item, EOrder order, EOrderNulls nulls)
    : mItem(std::move(item)), mOrder(order), mNulls(nulls) {}

Node_Select_OrderBy_Elem::Node_Select_OrderBy_Elem(Node_Select_OrderBy_Elem const& other)
    : SqlNode(other), mOrder(other.mOrder), mNulls(other.mNulls) {
    smart_ptr<I_ENode> copy = CopyChild(other.mItem.get());
    mItem = smart_ptr<ENode_Field_Desc>(dynamic_cast<ENode_Field_Desc*>(copy.get()));
}

smart_ptr<I_Node> Node_Select_OrderBy_Elem::Clone() { return smart_ptr<I_Node>(new Node_Select_OrderBy_Elem(*this)); }

void Node_Select_OrderBy_Elem::Dump(I_OStream& stream) {
    print(stream, "OrderBy_Elem");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mItem.get()));
    print(stream, static_cast<int>(mOrder), "Asc or Desc");
    print(stream, static_cast<int>(mNulls), "Nulls First or Last");
    stream.IndentLeft();
}

void Node_Select_OrderBy_Elem::PreprocessSql(SqlEnvironment&) { throw xFeatureError(0xA000, "ORDER BY"); }

String Node_Select_OrderBy_Elem::get_ColumnName(std::uint32_t& number) const {
    String const& name = mItem->get_FieldName();
    if (name.isEmpty()) number = mItem->get_ColumnPosition();
    return name;
}

String const& Node_Select_OrderBy_Elem::get_TableAliasName() const { return mItem->get_TableName(); }

smart_ptr<SortOrder> CheckSemanticOrderBy_BuildSortOrder(SqlEnvironment&, Node_SelectList*, OrderByList&) {
    throw xFeatureError(0xA000, "ORDER BY");
}

std::uint32_t PostPrepare_SortOrder(Table_Indirect&, SortOrder&) { throw xFeatureError(0xA000, "ORDER BY"); }

}  // namespace orx::zsql
