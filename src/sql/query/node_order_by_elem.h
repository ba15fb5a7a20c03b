// Node_Select_OrderBy_Elem: one ORDER BY item, a column number or a column
// named by its result name, its select-list alias or a field of the
// query's tables (qualified or not); expressions are not items. The two
// functions below turn a list of items into the sort order of a result:
// once at preparation (names resolved, missing ones refused before
// anything runs) and at each execution against the concrete result table
// (items that are not result columns become hidden columns appended at the
// end, which the caller removes after the sort).
//
// NULLs sort first ascending and last descending unless the item says
// otherwise: ASC NULLS LAST and DESC NULLS FIRST put them at the other end
// (the sort key carries it), ASC NULLS FIRST and DESC NULLS LAST are the
// default order.
#pragma once

#include <cstdint>
#include <functional>

#include "expressions/field_nodes/enode_field_desc.h"
#include "sql/sql_node.h"
#include "values/array_forms.h"
#include "values/sort_order.h"

namespace orx {
class Table_Indirect;
}

namespace orx::zsql {

// kNullsUnwritten when the item says neither NULLS FIRST nor NULLS LAST.
enum EOrderNulls : std::uint32_t { kNullsFirst = 0, kNullsLast = 1, kNullsUnwritten = 2 };

class Node_QueryExpr;
class Node_SelectList;
class SqlEnvironment;

class Node_Select_OrderBy_Elem : public SqlNode {
public:
    Node_Select_OrderBy_Elem(smart_ptr<ENode_Field_Desc> item, EOrder order, EOrderNulls nulls);
    Node_Select_OrderBy_Elem(Node_Select_OrderBy_Elem const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    // Refuses a pointed field (a->b).
    void PreprocessSql(SqlEnvironment& env) override;

    // The item's field name; for a column number (empty name) the number
    // is stored in `number`.
    String get_ColumnName(std::uint32_t& number) const;
    String const& get_TableAliasName() const;
    ENode_Field_Desc* get_Item() const { return mItem.get(); }
    EOrder get_Order() const { return mOrder; }
    EOrderNulls get_Nulls() const { return mNulls; }
    // Whether NULLs go to the other end than the direction puts them
    // (ASC NULLS LAST, DESC NULLS FIRST).
    bool get_NullsOpposite() const;
    // The value a hidden key computes, where the name is no single field
    // (an unqualified column a full join shares); null otherwise. Set at
    // each preparation.
    smart_ptr<I_ENode> const& get_HiddenValue() const { return mHiddenValue; }
    void put_HiddenValue(smart_ptr<I_ENode> value) { mHiddenValue = std::move(value); }

private:
    smart_ptr<ENode_Field_Desc> mItem;
    smart_ptr<I_ENode> mHiddenValue;
    EOrder mOrder;
    EOrderNulls mNulls;
};

using OrderByList = ArrayOfSmartPtrs<smart_ptr<Node_Select_OrderBy_Elem>>;

// Of a grouped query: the grouped table's column that holds the grouping
// value the prepared item reads, null when it reads none.
using GroupedColumnOf = std::function<I_FieldEx*(I_ENode& value)>;
// The sort order of the items, resolved in the environment against the
// select list (may be null) and the environment's tables: xFieldError
// 0x8050B for a name that is neither. Over a grouped query (`grouped`
// given) a name that is not selected must read a grouping value.
smart_ptr<SortOrder> CheckSemanticOrderBy_BuildSortOrder(SqlEnvironment& env, Node_SelectList* selectList,
                                                         OrderByList& items, GroupedColumnOf const& grouped = {});
// Fits the order to the result: column numbers to its fields (0x8050B past
// the last), other items to hidden columns appended to it (a field, or the
// item's hidden value). Answers how many were appended.
std::uint32_t PostPrepare_SortOrder(Table_Indirect& result, SortOrder& order, OrderByList const& items);
// Whether an item of the order is not a result column (DISTINCT refuses it).
bool HasHiddenItems(SortOrder const& order);

}  // namespace orx::zsql
