#include "sql/nodes/join_factories.h"

#include "kernel/errors/exceptions.h"
#include "sql/nodes/query_factories.h"

namespace orx::zsql {

smart_ptr<Node_JoinSpec> make_join_spec(Node_JoinSpec::EForm form) {
    return smart_ptr<Node_JoinSpec>(new Node_JoinSpec(kJoin_Inner, form));
}

smart_ptr<Node_TableRef> make_table_join(smart_ptr<Node_TableRef> left, smart_ptr<Node_Table_NonJoin> right,
                                         smart_ptr<Node_JoinSpec> spec, EJoinType type, bool natural) {
    if (natural && spec) throw xZSQL_Semantic(0x55000);
    if (!spec) spec = smart_ptr<Node_JoinSpec>(
                   new Node_JoinSpec(type, natural ? Node_JoinSpec::kNatural : Node_JoinSpec::kNothingWritten));
    spec->put_Type(type);
    smart_ptr<Node_Table_Join> join(dynamic_cast<Node_Table_Join*>(left.get()));
    if (!join) {
        join = smart_ptr<Node_Table_Join>(new Node_Table_Join);
        auto* first = dynamic_cast<Node_Table_NonJoin*>(left.get());
        if (!first && dynamic_cast<Node_Table_Pivot*>(left.get()))
            throw xFeatureError(0xA000, "Such nesting for the pivot statement");
        if (!first) throw xZSQL_Semantic(0x55000);
        join->Append(smart_ptr<Node_Table_NonJoin>(first), nullptr);
    }
    join->Append(std::move(right), std::move(spec));
    return smart_ptr<Node_TableRef>(join.get());
}

smart_ptr<Node_QueryExpr> make_query_treference(smart_ptr<Node_TableRef> item) {
    if (auto* single = dynamic_cast<Node_Table_NonJoin*>(item.get()))
        return smart_ptr<Node_QueryExpr>(single->get_Query());
    if (!dynamic_cast<Node_Table_Join*>(item.get())) return nullptr;
    smart_ptr<SelectList> elements = make_selectlist_elemlist();
    elements->AddItem(make_selectlist_elem_star());
    smart_ptr<TableRefList> from = make_node_tablereflist();
    from->AddItem(item);
    return smart_ptr<Node_QueryExpr>(
        make_query_select(make_selectlist(elements), make_table_expr(from, false, nullptr, nullptr, nullptr), true,
                          nullptr, nullptr)
            .get());
}

}  // namespace orx::zsql
