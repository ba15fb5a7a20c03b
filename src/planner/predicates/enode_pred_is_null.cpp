#include "planner/predicates/enode_pred_is_null.h"

#include "expressions/constants/enode_numbers.h"
#include "expressions/node_builders.h"
#include "zshared/values/i_value_variant.h"

namespace orx {

ENode_Pred_IsNull::ENode_Pred_IsNull(smart_ptr<I_ENode> tested, bool negated)
    : ENode_Pred_CmpOp(std::move(tested)), mNot(negated) {
    // The node's name says which test it is ("IS NOT NUL" as it stands).
    put_Name(negated ? "IS NOT NUL" : "IS NULL");
    put_ArgLimits(1, 2);
    put_Descriptions("arg1 [, arg2]", nullptr);
}

bool IsNullInItsKind(I_ENode& node, RecID id) {
    switch (node.get_ResultType()) {
        case I_ENode::kString: return !node.str_val(id, -1) || node.is_null();
        case I_ENode::kArray: return !node.array_val(id) || node.is_null();
        // A variant gives no number: it is NULL where it holds no value.
        case I_ENode::kVariant: return !node.variant_val(id) || node.is_null();
        case I_ENode::kDouble:
        case I_ENode::kMoney: node.double_val(id); return node.is_null();
        default: node.llong_val(id); return node.is_null();
    }
}

int ENode_Pred_IsNull::long_val(RecID id) {
    bool const isNull = IsNullInItsKind(*Arg(1), id);
    mIsNull = false;
    return isNull != mNot ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_IsNull::OptimiseSelf() {
    if (!IsFieldWithoutNulls(Arg(1))) return nullptr;
    return smart_ptr<I_ENode>(new ENode_Int(mNot ? 1 : 0));
}

namespace {

ENode* MakeIsNull(smart_ptr<I_ENode> e, bool negated) { return new ENode_Pred_IsNull(std::move(e), negated); }

// The builders make IS NULL for make_enode_pred_isnull.
struct IsNullRegistrar {
    IsNullRegistrar() {
        PredicateMakers makers = get_PredicateMakers();
        makers.mIsNull = MakeIsNull;
        put_PredicateMakers(makers);
    }
} sIsNullRegistrar;

}  // namespace

}  // namespace orx
