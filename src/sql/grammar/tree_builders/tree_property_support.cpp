/*
 * Prepares the operands of property statements for their factories: a scope with its name, the
 * field after OF FIELD, and a check of a value list for DEFAULT. The functions are independent and
 * keep no state.
 */
#include "sql/grammar/tree_builders/tree_property_support.h"

#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/constants/enode_markers.h"
#include "kernel/errors/exceptions.h"

namespace orx::zsql {

PropertyTarget NamedTarget(EPropertyScope kind, std::string const& name) {
    PropertyTarget target;
    target.kind = kind;
    target.name = String::fromUtf8(name);
    return target;
}

smart_ptr<ENode_Field_Desc> FieldReferenceOf(ENodeRef const& node) {
    // A null node fails the cast as well, so it is refused with the same error.
    auto* reference = dynamic_cast<ENode_Field_Desc*>(node.get());
    if (!reference) throw xFeatureError(0xA000, String("OF FIELD with a reference that is no table.field"));
    return smart_ptr<ENode_Field_Desc>(reference);
}

bool HoldsDefaultValue(ExprListRef const& values) {
    // Items are counted from 1, so the last index is get_Count() itself; an empty list answers
    // false.
    for (std::uint32_t i = 1; i <= values->get_Count(); ++i)
        if (dynamic_cast<ENode_Default*>(values->get_ItemAt(i).get())) return true;
    return false;
}

}  // namespace orx::zsql
