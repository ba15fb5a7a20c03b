// The elements of a query's select list, as the expression rules of the
// tree builder hand them on: the values inside an XMLELEMENT or XMLFOREST
// call become columns of the query's select list.
#pragma once

#include "expressions/i_enode.h"
#include "sql/sql_node.h"
#include "values/array_forms.h"
#include "zshared/string.h"

namespace orx::zsql {

class SelectList_Elem : public SqlNode {
public:
    SelectList_Elem() = default;
    SelectList_Elem(SelectList_Elem const& other) = default;
};

// One value of the select list and the column name it is given (empty:
// none written).
class SelectList_Elem_Expr : public SelectList_Elem {
public:
    SelectList_Elem_Expr(smart_ptr<I_ENode> value, String alias);
    SelectList_Elem_Expr(SelectList_Elem_Expr const& other) = default;

    smart_ptr<I_ENode> const& get_Value() const { return mValue; }
    String const& get_Alias() const { return mAlias; }

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;

private:
    smart_ptr<I_ENode> mValue;
    String mAlias;
};

using SelectList = ArrayOfSmartPtrs<smart_ptr<SelectList_Elem>>;

smart_ptr<SelectList_Elem_Expr> make_selectlist_elem_expr(smart_ptr<I_ENode> value, String const& alias);

}  // namespace orx::zsql
