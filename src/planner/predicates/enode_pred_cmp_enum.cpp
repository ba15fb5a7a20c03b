#include "planner/predicates/enode_pred_cmp_enum.h"

namespace orx {

smart_ptr<I_Type_Enumerated> EnumTypeOf(I_ENode* left, I_ENode* right) {
    smart_ptr<I_Type> type = left ? left->get_CustomType() : nullptr;
    if (!type && right) type = right->get_CustomType();
    if (!type) return nullptr;
    return smart_ptr<I_Type_Enumerated>(static_cast<I_Type_Enumerated*>(type->QueryInterface(IID_I_Type_Enumerated)));
}

}  // namespace orx
