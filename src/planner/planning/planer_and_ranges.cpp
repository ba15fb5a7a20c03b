// The ranges of one field under an AND searched at once: x > 1 AND x < 5
// is one range search of x, not two searches and their intersection. Only
// the comparisons a range search answers exactly take part (see
// FieldRangeOf), only on a field of this table, and only where every bound
// is of one type, so that the intersection compares like with like. An
// empty intersection finds nothing: each record is false or unknown.
#include "planner/predicates/enode_pred.h"
#include "planner/predicates/enode_pred_between.h"
#include "planner/planning/planer.h"
#include "planner/plan/pnode_field.h"

namespace orx {

namespace {

// NOT BETWEEN is the complement of its range, which cannot join an
// intersection.
bool IsNotBetween(ENode_Pred const& p) {
    auto* between = dynamic_cast<ENode_Pred_Between const*>(&p);
    return between && between->get_Not();
}

// The one type of the range's bounds; 0 when its two bounds differ.
std::uint32_t BoundType(Range const& r) {
    std::uint32_t left = r.get_Left() ? r.get_Left()->get_Type() : 0;
    std::uint32_t right = r.get_Right() ? r.get_Right()->get_Type() : 0;
    return left && right && left != right ? 0 : (left ? left : right);
}

}  // namespace

smart_ptr<PNode> Planer::FoldFieldRanges(std::vector<smart_ptr<I_ENode>>& operands) {
    struct Member {
        std::size_t at;
        smart_ptr<Range const> range;
    };
    for (std::size_t i = 0; i < operands.size(); ++i) {
        auto* first = dynamic_cast<ENode_Pred*>(operands[i].get());
        I_FieldEx* f = nullptr;
        smart_ptr<Range const> range = first && !IsNotBetween(*first) ? FieldRangeOf(first, f) : nullptr;
        if (!range || first->get_Child(1)->get_Type() != I_ENode::kNodeField || !BoundType(*range)) continue;
        std::vector<Member> group{{i, range}};
        for (std::size_t j = i + 1; j < operands.size(); ++j) {
            auto* other = dynamic_cast<ENode_Pred*>(operands[j].get());
            I_FieldEx* g = nullptr;
            smart_ptr<Range const> r = other && !IsNotBetween(*other) ? FieldRangeOf(other, g) : nullptr;
            if (r && g == f && other->get_Child(1)->get_Type() == I_ENode::kNodeField && BoundType(*r) == BoundType(*range))
                group.push_back({j, r});
        }
        if (group.size() < 2) continue;
        smart_ptr<Range const> folded = range;
        for (std::size_t k = 1; k < group.size() && folded; ++k) folded = DoIntersection(*folded, *group[k].range);
        for (std::size_t k = group.size(); k-- > 0;)
            operands.erase(operands.begin() + static_cast<std::ptrdiff_t>(group[k].at));
        if (!folded) return smart_ptr<PNode>(new PNode_Select_None(mPlan));
        return smart_ptr<PNode>(new PNode_Field_Range(mPlan, smart_ptr<I_FieldEx>(f), folded));
    }
    return nullptr;
}

}  // namespace orx
