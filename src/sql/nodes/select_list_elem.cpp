#include "sql/nodes/select_list_elem.h"

#include <utility>

#include "expressions/dump_helpers.h"
#include "expressions/i_node.h"

namespace orx::zsql {

SelectList_Elem_Expr::SelectList_Elem_Expr(smart_ptr<I_ENode> value, String alias)
    : mValue(std::move(value)), mAlias(std::move(alias)) {}

smart_ptr<I_Node> SelectList_Elem_Expr::Clone() { return smart_ptr<I_Node>(new SelectList_Elem_Expr(*this)); }

// The value, then " AS alias" when it has one.
void SelectList_Elem_Expr::Dump(I_OStream& stream) {
    if (mValue) print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(mValue.get())));
    if (!mAlias.isEmpty()) {
        print(stream, " AS ");
        print(stream, mAlias);
    }
}

smart_ptr<SelectList_Elem_Expr> make_selectlist_elem_expr(smart_ptr<I_ENode> value, String const& alias) {
    return smart_ptr<SelectList_Elem_Expr>(new SelectList_Elem_Expr(std::move(value), alias));
}

}  // namespace orx::zsql
