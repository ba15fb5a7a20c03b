/*
 * Helpers that read parts of a property statement's tree: they build a target from a scope and a
 * UTF-8 name, take a node as a table.field reference, and tell whether a value is DEFAULT.
 */
#include "sql/grammar/tree_property_support.h"

#include "expressions/enode_field_desc.h"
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
    // A null node fails the cast as well and gets the same error.
    auto* reference = dynamic_cast<ENode_Field_Desc*>(node.get());
    if (!reference) throw xFeatureError(0xA000, String("OF FIELD with a reference that is no table.field"));
    return smart_ptr<ENode_Field_Desc>(reference);
}

bool IsDefaultValue(ENodeRef const& node) { return dynamic_cast<ENode_Default*>(node.get()) != nullptr; }

}  // namespace orx::zsql
