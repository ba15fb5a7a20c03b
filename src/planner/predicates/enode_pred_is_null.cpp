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

int ENode_Pred_IsNull::long_val(RecID id) {
    I_ENode* tested = Arg(1);
    // Read in the expression's own kind, so that no conversion of a text
    // or an array to a number can fail on the way.
    bool isNull = false;
    switch (tested->get_ResultType()) {
        case kString: isNull = !tested->str_val(id, -1) || tested->is_null(); break;
        case kArray: isNull = !tested->array_val(id) || tested->is_null(); break;
        // A variant gives no number: it is NULL where it holds no value.
        case kVariant: isNull = !tested->variant_val(id) || tested->is_null(); break;
        case kDouble:
        case kMoney:
            tested->double_val(id);
            isNull = tested->is_null();
            break;
        default:
            tested->llong_val(id);
            isNull = tested->is_null();
            break;
    }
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
