// The factories through which the tree builder makes the property
// statements: one per statement and scope, and one per statement that
// picks the scope from what followed OF. Scopes without their properties
// yet are refused (xFeatureError 0xA000 naming the statement and scope).
#pragma once

#include <cstdint>

#include "sql/properties/node_property_statements.h"

namespace orx {
// The declaration is enough to name the type in the smart pointers below; the factories' source
// file includes the full class.
class ENode_Field_Desc;
}

namespace orx::zsql {

// What follows OF.
enum class EPropertyScope : std::uint8_t {
    kGlobal,  // no OF: the process's settings
    kServer,
    // Chosen by the number in PropertyTarget::connection, not by a name.
    kConnection,
    kDatabase,
    kTable,
    kField,
    kLink,
    kIndex,
    kIndexStyle,
    // Needs two names, the table's and the constraint's own.
    kConstraint,
    kSequence,
    kType,
    kProcedure,
    kTrigger,
};

// Carries what was parsed after OF to the general factories. Only the fields that belong to kind
// are read; the others may stay at their defaults. For a constraint both name and second count,
// for a table only name.
struct PropertyTarget {
    // The default makes an untouched target mean a statement without OF.
    EPropertyScope kind = EPropertyScope::kGlobal;
    String name;    // the object's (a constraint's table)
    String second;  // a constraint's own name
    // Read for kField only, and null for targets that are made from a name.
    smart_ptr<ENode_Field_Desc> field;
    // Read for kConnection only.
    std::uint32_t connection = 0;
};

// These three accept every kind. Server, connection, constraint and trigger scopes have no
// shorthand below, so their statements are made here from a filled PropertyTarget.
smart_ptr<Node_SetProperty> make_set_property(PropertyTarget const& target);
smart_ptr<Node_GetProperty> make_get_property(PropertyTarget const& target);
smart_ptr<Node_ShowProperty> make_show_property(PropertyTarget const& target);

// Same as passing a default PropertyTarget to the general factories.
smart_ptr<Node_SetProperty> make_set_property_for_global();
smart_ptr<Node_GetProperty> make_get_property_for_global();
smart_ptr<Node_ShowProperty> make_show_property_for_global();

// Shorthands that set the kind themselves. The name is stored as given; the object is looked up
// when the statement is prepared, so a wrong name does not show here.
smart_ptr<Node_SetProperty> make_set_property_for_database(String const& name);
smart_ptr<Node_SetProperty> make_set_property_for_table(String const& name);
// Takes the field's node, which ends up in PropertyTarget::field.
smart_ptr<Node_SetProperty> make_set_property_for_field(smart_ptr<ENode_Field_Desc> field);
smart_ptr<Node_SetProperty> make_set_property_for_link(String const& name);
smart_ptr<Node_SetProperty> make_set_property_for_index(String const& name);
smart_ptr<Node_SetProperty> make_set_property_for_indexStyle(String const& name);

smart_ptr<Node_GetProperty> make_get_property_for_database(String const& name);
smart_ptr<Node_GetProperty> make_get_property_for_table(String const& name);
smart_ptr<Node_GetProperty> make_get_property_for_field(smart_ptr<ENode_Field_Desc> field);
smart_ptr<Node_GetProperty> make_get_property_for_link(String const& name);
smart_ptr<Node_GetProperty> make_get_property_for_index(String const& name);
smart_ptr<Node_GetProperty> make_get_property_for_indexStyle(String const& name);

smart_ptr<Node_ShowProperty> make_show_property_for_database(String const& name);
smart_ptr<Node_ShowProperty> make_show_property_for_table(String const& name);
smart_ptr<Node_ShowProperty> make_show_property_for_field(smart_ptr<ENode_Field_Desc> field);
smart_ptr<Node_ShowProperty> make_show_property_for_link(String const& name);
smart_ptr<Node_ShowProperty> make_show_property_for_index(String const& name);
smart_ptr<Node_ShowProperty> make_show_property_for_indexStyle(String const& name);

// Like the named shorthands above, these are defined by the macro in the source file; a new scope
// found by name needs its three declarations here and one macro line there.
smart_ptr<Node_SetProperty> make_set_property_for_sequence(String const& name);
smart_ptr<Node_GetProperty> make_get_property_for_sequence(String const& name);
smart_ptr<Node_ShowProperty> make_show_property_for_sequence(String const& name);
smart_ptr<Node_SetProperty> make_set_property_for_type(String const& name);
smart_ptr<Node_GetProperty> make_get_property_for_type(String const& name);
smart_ptr<Node_ShowProperty> make_show_property_for_type(String const& name);
smart_ptr<Node_SetProperty> make_set_property_for_procedure(String const& name);
smart_ptr<Node_GetProperty> make_get_property_for_procedure(String const& name);
smart_ptr<Node_ShowProperty> make_show_property_for_procedure(String const& name);

}  // namespace orx::zsql
