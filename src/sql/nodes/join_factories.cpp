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

// The type a step joins by: a group's head, the group's.
EJoinType StepType(Node_JoinSpec const& spec) { return spec.get_GroupSize() ? spec.get_GroupType() : spec.get_Type(); }

// The type of the step with its two sides exchanged.
EJoinType Mirrored(EJoinType type) {
    if (type == kJoin_LeftOuter) return kJoin_RightOuter;
    if (type == kJoin_RightOuter) return kJoin_LeftOuter;
    return type;
}

// Whether each step of the join keeps the rows of the tables before it
// that it pairs (INNER, LEFT, CROSS): such a join can be a group.
bool HasOnlyKeepingSteps(Node_Table_Join const& join) {
    for (std::uint32_t i = 1; i < join.get_OperandCount(); ++i) {
        EJoinType const t = StepType(*join.get_Spec(i));
        if (t != kJoin_Inner && t != kJoin_LeftOuter && t != kJoin_Cross) return false;
    }
    return true;
}

// The group's tables after the base's, the first joined by the ON (type
// INNER or LEFT); groupWrittenFirst: the statement wrote the group before
// the base, which SELECT * keeps.
// head: the group's ON (USING, NATURAL, or nothing for CROSS JOIN);
// apart: the group is built on its own, then joined whole.
smart_ptr<Node_TableRef> AppendAsGroup(smart_ptr<Node_Table_Join> base, smart_ptr<Node_Table_Join> group,
                                       smart_ptr<Node_JoinSpec> head, EJoinType type, bool groupWrittenFirst,
                                       bool apart = false) {
    std::uint32_t const before = base->get_OperandCount();
    std::uint32_t const count = group->get_OperandCount();
    head->put_Type(kJoin_Inner);
    head->put_Group(type, count, apart);
    auto orderOf = [](Node_Table_Join const& join, std::uint32_t from) {
        std::vector<std::uint32_t> order;
        std::vector<std::uint32_t> const& written = join.get_WrittenOrder();
        for (std::uint32_t i = 0; i < join.get_OperandCount(); ++i)
            order.push_back(from + (written.size() == join.get_OperandCount() ? written[i] : i));
        return order;
    };
    std::vector<std::uint32_t> order = orderOf(groupWrittenFirst ? *group : *base, groupWrittenFirst ? before : 0);
    std::vector<std::uint32_t> const second = orderOf(groupWrittenFirst ? *base : *group, groupWrittenFirst ? 0 : before);
    order.insert(order.end(), second.begin(), second.end());
    bool const reordered =
        groupWrittenFirst || !base->get_WrittenOrder().empty() || !group->get_WrittenOrder().empty();
    base->put_WrittenOrder({});
    base->Append(smart_ptr<Node_Table_NonJoin>(group->get_Operand(1)), head);
    for (std::uint32_t i = 2; i <= count; ++i)
        base->Append(smart_ptr<Node_Table_NonJoin>(group->get_Operand(i)), smart_ptr<Node_JoinSpec>(group->get_Spec(i - 1)));
    if (reordered) base->put_WrittenOrder(std::move(order));
    return smart_ptr<Node_TableRef>(base.get());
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

namespace {

bool HasOnlyInnerSteps(Node_Table_Join const& join) {
    for (std::uint32_t i = 1; i < join.get_OperandCount(); ++i)
        if (!IsInnerStep(StepType(*join.get_Spec(i)))) return false;
    return true;
}

// A USING or NATURAL step inside compares the nested join's own tables
// alone: its tables cannot join the items before it one by one.
bool SharesNamesInside(Node_Table_Join const& join) {
    for (std::uint32_t i = 1; i < join.get_OperandCount(); ++i) {
        Node_JoinSpec::EForm const form = join.get_Spec(i)->get_Form();
        if (form == Node_JoinSpec::kUsing || form == Node_JoinSpec::kNatural) return true;
    }
    return false;
}

bool IsCrossWithNothingWritten(Node_JoinSpec const& spec) {
    return spec.get_Form() == Node_JoinSpec::kNothingWritten && spec.get_Type() == kJoin_Cross;
}

}  // namespace

bool JoinsByOnTableByTable(Node_Table_Join const& nested) {
    std::uint32_t const count = nested.get_OperandCount();
    if (count < 2) return false;
    Node_JoinSpec const& last = *nested.get_Spec(count - 1);
    return HasOnlyInnerSteps(nested) && !SharesNamesInside(nested) &&
           (last.get_Form() == Node_JoinSpec::kOnCondition || IsCrossWithNothingWritten(last));
}

smart_ptr<Node_TableRef> make_table_join_apart(smart_ptr<Node_TableRef> left, smart_ptr<Node_TableRef> nested,
                                               smart_ptr<Node_JoinSpec> spec) {
    smart_ptr<Node_Table_Join> inner(dynamic_cast<Node_Table_Join*>(nested.get()));
    if (!inner || inner->get_OperandCount() < 2 || !spec) throw xZSQL_Semantic(0x55000);
    return AppendAsGroup(JoinToExtend(left), inner, spec, kJoin_Inner, false, true);
}

smart_ptr<Node_TableRef> make_table_join_nested(smart_ptr<Node_TableRef> left, smart_ptr<Node_TableRef> nested,
                                                smart_ptr<Node_JoinSpec> spec, EJoinType type, bool natural) {
    if (natural && spec) throw xZSQL_Semantic(0x55000);
    auto* inner = dynamic_cast<Node_Table_Join*>(nested.get());
    if (!inner || inner->get_OperandCount() < 2) throw xZSQL_Semantic(0x55000);
    std::uint32_t const count = inner->get_OperandCount();
    bool const innerSteps = IsInnerStep(type) && HasOnlyInnerSteps(*inner);
    smart_ptr<Node_JoinSpec> last(inner->get_Spec(count - 1));
    bool const onCondition = spec && spec->get_Form() == Node_JoinSpec::kOnCondition;
    bool const lastIsCross = IsCrossWithNothingWritten(*last);
    bool const sharesInside = SharesNamesInside(*inner);
    bool const fits = !natural && (onCondition ? IsInnerStep(type) && JoinsByOnTableByTable(*inner)
                                               : innerSteps && !sharesInside && !spec && type == kJoin_Cross);
    if (!fits) {
        // One FROM item before it: the nested join comes first and the item
        // joins it from the other side (LEFT becomes RIGHT), the same rows;
        // SELECT * keeps the order written.
        // ON a link names both tables, whichever side each stands on.
        // USING and NATURAL name a column of the nested join by the first of
        // its tables that has it and the steps inside that share it (a FULL
        // step its first side with a row); a RIGHT step inside makes another
        // table the one read.
        auto* single = dynamic_cast<Node_Table_NonJoin*>(left.get());
        // After several items: one of the two joins' tables follow the
        // other's as a group (the nested join's; for RIGHT the items', the
        // step LEFT from the other side), the group's first table joined
        // by the ON, the ON judged with the group's last table; a LEFT group
        // keeps the rows before it that lose all of theirs. A RIGHT or FULL
        // step inside the group would keep rows of it without those before
        // it, and FULL keeps both sides: refused below.
        auto* several = dynamic_cast<Node_Table_Join*>(left.get());
        if (!single && several && !natural && onCondition) {
            if ((type == kJoin_Inner || type == kJoin_LeftOuter) && HasOnlyKeepingSteps(*inner))
                return AppendAsGroup(smart_ptr<Node_Table_Join>(several), inner, spec, type, false);
            if (type == kJoin_RightOuter && HasOnlyKeepingSteps(*several))
                return AppendAsGroup(smart_ptr<Node_Table_Join>(inner), smart_ptr<Node_Table_Join>(several), spec,
                                     kJoin_LeftOuter, true);
        }
        bool const onLink = spec && spec->get_Form() == Node_JoinSpec::kOnLink;
        bool const byColumns = natural || (spec && spec->get_Form() == Node_JoinSpec::kUsing);
        bool firstGivesColumns = true;
        for (std::uint32_t i = 1; i < count; ++i)
            firstGivesColumns = firstGivesColumns && StepType(*inner->get_Spec(i)) != kJoin_RightOuter;
        // Any other join of it after several items, or by USING or NATURAL
        // over a RIGHT step after one: the nested join's rows are made on
        // their own, then met by the items' rows.
        // So is one with a USING or NATURAL step inside joined by ON or
        // CROSS JOIN after one item: its tables keep the order written, so
        // that the names it shares read as its own (a later join in
        // parentheses over them reads them one by one, as SQLite does).
        if ((!single && several && (onCondition || onLink || byColumns || (!spec && type == kJoin_Cross))) ||
            (single && byColumns && !firstGivesColumns) ||
            (single && sharesInside && (onCondition || (!spec && type == kJoin_Cross)))) {
            if (!spec)
                spec = smart_ptr<Node_JoinSpec>(
                    new Node_JoinSpec(type, natural ? Node_JoinSpec::kNatural : Node_JoinSpec::kNothingWritten));
            return AppendAsGroup(JoinToExtend(left), inner, spec, type == kJoin_Cross ? kJoin_Inner : type, false,
                                 true);
        }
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
    smart_ptr<Node_JoinSpec> first(new Node_JoinSpec(kJoin_Cross, Node_JoinSpec::kNothingWritten));
    // The ON's equalities with the first table pair its rows with the rows
    // before it; the last table's step judges the ON whole.
    if (onCondition) first->put_LaterOn(spec->get_Condition());
    join->Append(smart_ptr<Node_Table_NonJoin>(inner->get_Operand(1)), first);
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
