#include "sql/nodes/join_factories.h"

#include "kernel/errors/exceptions.h"
#include "sql/nodes/query_factories.h"

namespace orx::zsql {

smart_ptr<Node_JoinSpec> make_join_spec(Node_JoinSpec::EForm form) {
    return smart_ptr<Node_JoinSpec>(new Node_JoinSpec(kJoin_Inner, form));
}

namespace {

// The join that a JOIN with left before it extends: left itself when it is
// a join (also one written in parentheses), else a join of left alone.
smart_ptr<Node_Table_Join> JoinToExtend(smart_ptr<Node_TableRef> const& left) {
    smart_ptr<Node_Table_Join> join(dynamic_cast<Node_Table_Join*>(left.get()));
    if (join) return join;
    join = smart_ptr<Node_Table_Join>(new Node_Table_Join);
    auto* first = dynamic_cast<Node_Table_NonJoin*>(left.get());
    if (!first && dynamic_cast<Node_Table_Pivot*>(left.get()))
        throw xFeatureError(0xA000, "Such nesting for the pivot statement");
    if (!first) throw xZSQL_Semantic(0x55000);
    join->Append(smart_ptr<Node_Table_NonJoin>(first), nullptr);
    return join;
}

bool IsInnerStep(EJoinType type) { return type == kJoin_Inner || type == kJoin_Cross; }

// The type of the step with its two sides exchanged.
EJoinType Mirrored(EJoinType type) {
    if (type == kJoin_LeftOuter) return kJoin_RightOuter;
    if (type == kJoin_RightOuter) return kJoin_LeftOuter;
    return type;
}

}  // namespace

smart_ptr<Node_TableRef> make_table_join(smart_ptr<Node_TableRef> left, smart_ptr<Node_Table_NonJoin> right,
                                         smart_ptr<Node_JoinSpec> spec, EJoinType type, bool natural) {
    if (natural && spec) throw xZSQL_Semantic(0x55000);
    if (!spec) spec = smart_ptr<Node_JoinSpec>(
                   new Node_JoinSpec(type, natural ? Node_JoinSpec::kNatural : Node_JoinSpec::kNothingWritten));
    spec->put_Type(type);
    smart_ptr<Node_Table_Join> join = JoinToExtend(left);
    join->Append(std::move(right), std::move(spec));
    return smart_ptr<Node_TableRef>(join.get());
}

smart_ptr<Node_TableRef> make_table_join_nested(smart_ptr<Node_TableRef> left, smart_ptr<Node_TableRef> nested,
                                                smart_ptr<Node_JoinSpec> spec, EJoinType type, bool natural) {
    if (natural && spec) throw xZSQL_Semantic(0x55000);
    auto* inner = dynamic_cast<Node_Table_Join*>(nested.get());
    if (!inner || inner->get_OperandCount() < 2) throw xZSQL_Semantic(0x55000);
    std::uint32_t const count = inner->get_OperandCount();
    bool innerSteps = IsInnerStep(type);
    for (std::uint32_t i = 1; i < count; ++i) innerSteps = innerSteps && IsInnerStep(inner->get_Spec(i)->get_Type());
    smart_ptr<Node_JoinSpec> last(inner->get_Spec(count - 1));
    bool const onCondition = spec && spec->get_Form() == Node_JoinSpec::kOnCondition;
    bool const lastIsCross = last->get_Form() == Node_JoinSpec::kNothingWritten && last->get_Type() == kJoin_Cross;
    bool const fits = innerSteps && !natural && (onCondition || (!spec && type == kJoin_Cross)) &&
                      (!onCondition || last->get_Form() == Node_JoinSpec::kOnCondition || lastIsCross);
    if (!fits) {
        // One FROM item before it: the nested join comes first and the item
        // joins it from the other side (LEFT becomes RIGHT), the same rows;
        // SELECT * keeps the order written.
        // ON a link names both tables, whichever side each stands on.
        // USING and NATURAL name a column of the nested join by the first of
        // its tables that has it, which a RIGHT or FULL step inside would
        // not give.
        auto* single = dynamic_cast<Node_Table_NonJoin*>(left.get());
        if (!single && dynamic_cast<Node_Table_Join*>(left.get()) && !natural && onCondition &&
            (type == kJoin_Inner || type == kJoin_LeftOuter)) {
            // After several items: the nested join's tables follow them as a
            // group, its first table joined by the ON, the ON judged with the
            // group's last table; a LEFT group keeps the rows before it that
            // lose all of theirs. A RIGHT or FULL step inside would keep
            // rows of the group without those before it: refused below.
            bool groupable = true;
            for (std::uint32_t i = 1; i < count; ++i)
                groupable = groupable && (inner->get_Spec(i)->get_Type() == kJoin_Inner ||
                                          inner->get_Spec(i)->get_Type() == kJoin_LeftOuter ||
                                          inner->get_Spec(i)->get_Type() == kJoin_Cross);
            if (groupable) {
                smart_ptr<Node_JoinSpec> head(new Node_JoinSpec(kJoin_Inner, Node_JoinSpec::kOnCondition));
                head->put_Condition(spec->get_Condition());
                head->put_Group(type, count);
                smart_ptr<Node_Table_Join> join = JoinToExtend(left);
                std::uint32_t const before = join->get_OperandCount();
                // SELECT * keeps the order written, the nested join's own too.
                std::vector<std::uint32_t> order = join->get_WrittenOrder();
                bool const reordered = !order.empty();
                if (order.empty())
                    for (std::uint32_t i = 0; i < before; ++i) order.push_back(i);
                std::vector<std::uint32_t> const& nestedOrder = inner->get_WrittenOrder();
                for (std::uint32_t i = 0; i < count; ++i)
                    order.push_back(before + (nestedOrder.size() == count ? nestedOrder[i] : i));
                join->put_WrittenOrder({});
                join->Append(smart_ptr<Node_Table_NonJoin>(inner->get_Operand(1)), head);
                for (std::uint32_t i = 2; i <= count; ++i)
                    join->Append(smart_ptr<Node_Table_NonJoin>(inner->get_Operand(i)),
                                 smart_ptr<Node_JoinSpec>(inner->get_Spec(i - 1)));
                if (reordered || !nestedOrder.empty()) join->put_WrittenOrder(std::move(order));
                return smart_ptr<Node_TableRef>(join.get());
            }
        }
        bool const onLink = spec && spec->get_Form() == Node_JoinSpec::kOnLink;
        bool const byColumns = natural || (spec && spec->get_Form() == Node_JoinSpec::kUsing);
        bool firstGivesColumns = true;
        for (std::uint32_t i = 1; i < count; ++i)
            firstGivesColumns = firstGivesColumns && inner->get_Spec(i)->get_Type() != kJoin_RightOuter &&
                                inner->get_Spec(i)->get_Type() != kJoin_FullOuter;
        if (!single || !(onCondition || onLink || (byColumns && firstGivesColumns) || (!spec && type == kJoin_Cross)))
            throw xFeatureError(0xA000, "Such a parenthesised join on the right of JOIN");
        if (!spec)
            spec = smart_ptr<Node_JoinSpec>(
                new Node_JoinSpec(type, natural ? Node_JoinSpec::kNatural : Node_JoinSpec::kNothingWritten));
        spec->put_Type(Mirrored(type));
        std::vector<std::uint32_t> order{count};
        std::vector<std::uint32_t> const& nestedOrder = inner->get_WrittenOrder();
        for (std::uint32_t i = 0; i < count; ++i) order.push_back(nestedOrder.size() == count ? nestedOrder[i] : i);
        smart_ptr<Node_Table_Join> joined(inner);
        joined->put_WrittenOrder({});
        joined->Append(smart_ptr<Node_Table_NonJoin>(single), spec);
        joined->put_WrittenOrder(std::move(order));
        return smart_ptr<Node_TableRef>(joined.get());
    }
    if (onCondition && lastIsCross) {
        // The last table came by CROSS JOIN: it comes by the outer ON.
        last = spec;
        last->put_Type(kJoin_Inner);
    } else if (onCondition) {
        last->put_Condition(AndOf({last->get_Condition(), spec->get_Condition()}));
    }
    smart_ptr<Node_Table_Join> join = JoinToExtend(left);
    join->Append(smart_ptr<Node_Table_NonJoin>(inner->get_Operand(1)),
                 smart_ptr<Node_JoinSpec>(new Node_JoinSpec(kJoin_Cross, Node_JoinSpec::kNothingWritten)));
    for (std::uint32_t i = 2; i <= count; ++i)
        join->Append(smart_ptr<Node_Table_NonJoin>(inner->get_Operand(i)),
                     i == count ? last : smart_ptr<Node_JoinSpec>(inner->get_Spec(i - 1)));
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
