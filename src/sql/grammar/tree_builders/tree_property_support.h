// What the tree rules of the property statements share: the object after
// OF as the factories take it.
#pragma once

#include <string>

#include "sql/grammar/tree_builders/tree_parser_types.h"
#include "sql/properties/property_factories.h"

namespace orx::zsql {

// A scope with its name (UTF-8, as the tree holds it; empty when none).
PropertyTarget NamedTarget(EPropertyScope kind, std::string const& name);
// The column reference after OF FIELD; a reference of another kind (OLD or
// NEW of a trigger) is refused: xFeatureError 0xA000.
smart_ptr<ENode_Field_Desc> FieldReferenceOf(ENodeRef const& node);
// Whether one of the values is DEFAULT.
bool HoldsDefaultValue(ExprListRef const& values);

}  // namespace orx::zsql
