/*
 * Finds the enumeration type for a comparison, tolerating null operands and preferring the left
 * side.
 */
#include "planner/predicates/enode_pred_cmp_enum.h"

namespace orx {

smart_ptr<I_Type_Enumerated> EnumTypeOf(I_ENode* left, I_ENode* right) {
    smart_ptr<I_Type_Enumerated> type = left ? EnumerationOf(*left) : nullptr;
    if (!type && right) type = EnumerationOf(*right);
    return type;
}

}  // namespace orx
