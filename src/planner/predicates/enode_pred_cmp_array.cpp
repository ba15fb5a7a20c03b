#include "planner/predicates/enode_pred_cmp_array.h"

#include "expressions/enode_array.h"

namespace orx {

namespace {

// The operand's array for the record; false when there is none or it is NULL.
bool ReadArray(I_ENode* operand, RecID id, smart_ptr<I_ENode>& array, bool& isNull) {
    array = operand->array_val(id);
    isNull = !array || array->is_null();
    return !isNull;
}

}  // namespace

bool ReadArrays(I_ENode* left, I_ENode* right, RecID id, smart_ptr<I_ENode>& leftArray,
                smart_ptr<I_ENode>& rightArray, bool& isNull) {
    return ReadArray(left, id, leftArray, isNull) && ReadArray(right, id, rightArray, isNull);
}

std::uint32_t CompareArrayItems(RecID id, std::uint32_t itemType, I_ENode* leftArray, I_ENode* rightArray,
                                std::uint32_t position) {
    auto* l = dynamic_cast<ENode_Array*>(leftArray);
    auto* r = dynamic_cast<ENode_Array*>(rightArray);
    // An array operand that is no array node has no items to compare.
    if (!l || !r) return kCmpNotComparable;
    smart_ptr<I_ENode> a = l->get_ItemAt(position);
    smart_ptr<I_ENode> b = r->get_ItemAt(position);
    if (!a || !b) return kCmpNotComparable;
    return cmp_val(id, itemType, a.get(), b.get());
}

}  // namespace orx
