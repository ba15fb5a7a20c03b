/*
 * Builds the SET, GET and SHOW PROPERTY nodes for whatever a statement names after OF. The
 * factories for a single scope pack their argument into a PropertyTarget and call the general
 * factory of their statement, which has ScopeOf choose the PropertyScope class and hands the new
 * scope to the node. All scope choices thus meet in one switch. The nodes come back without names
 * or values, which are set on them afterwards.
 */
#include "sql/properties/property_factories.h"

#include "expressions/field_nodes/enode_field_desc.h"
#include "kernel/errors/exceptions.h"
#include "sql/properties/constraint_properties.h"
#include "sql/properties/database_properties.h"
#include "sql/properties/field_properties.h"
#include "sql/properties/global_properties.h"
#include "sql/properties/host_server_properties.h"
#include "sql/properties/index_properties.h"
#include "sql/properties/link_properties.h"
#include "sql/properties/procedure_properties.h"
#include "sql/properties/schema_object_properties.h"
#include "sql/properties/table_properties.h"
#include "sql/properties/trigger_properties.h"

namespace orx::zsql {

namespace {

// The words start with a space because they are appended directly to the statement, as in "SET
// PROPERTY" and " OF TABLE". A global statement has no OF and so adds nothing.
char const* ScopeWords(EPropertyScope kind) {
    switch (kind) {
        case EPropertyScope::kGlobal: return "";
        case EPropertyScope::kServer: return " OF SERVER";
        case EPropertyScope::kConnection: return " OF CONNECTION";
        case EPropertyScope::kDatabase: return " OF DATABASE";
        case EPropertyScope::kTable: return " OF TABLE";
        case EPropertyScope::kField: return " OF FIELD";
        case EPropertyScope::kLink: return " OF LINK";
        case EPropertyScope::kIndex: return " OF INDEX";
        case EPropertyScope::kIndexStyle: return " OF INDEX STYLE";
        case EPropertyScope::kConstraint: return " OF CONSTRAINT";
        case EPropertyScope::kSequence: return " OF SEQUENCE";
        case EPropertyScope::kType: return " OF TYPE";
        case EPropertyScope::kProcedure: return " OF PROCEDURE";
        case EPropertyScope::kTrigger: return " OF TRIGGER";
    }
    return "";
}

// The kind decides which fields of the target are read: mostly name, but field for a field,
// connection for a connection, name and second for a constraint, and none for the global and
// server scopes. A kind without a case reaches the throw, so a new enumerator needs its case here
// and its words in ScopeWords. The statement text serves only that error.
std::unique_ptr<PropertyScope> ScopeOf(PropertyTarget const& target, char const* statement) {
    switch (target.kind) {
        case EPropertyScope::kGlobal: return std::make_unique<GlobalPropertyScope>();
        case EPropertyScope::kDatabase: return std::make_unique<DatabasePropertyScope>(target.name);
        case EPropertyScope::kTable: return std::make_unique<TablePropertyScope>(target.name);
        case EPropertyScope::kField: return std::make_unique<FieldPropertyScope>(target.field);
        case EPropertyScope::kLink: return std::make_unique<LinkPropertyScope>(target.name);
        case EPropertyScope::kIndex: return std::make_unique<IndexPropertyScope>(target.name);
        case EPropertyScope::kIndexStyle: return std::make_unique<IndexStylePropertyScope>(target.name);
        case EPropertyScope::kSequence: return std::make_unique<SequencePropertyScope>(target.name);
        case EPropertyScope::kType: return std::make_unique<TypePropertyScope>(target.name);
        case EPropertyScope::kProcedure: return std::make_unique<ProcedurePropertyScope>(target.name);
        case EPropertyScope::kServer: return std::make_unique<ServerPropertyScope>();
        case EPropertyScope::kConnection: return std::make_unique<ConnectionPropertyScope>(target.connection);
        case EPropertyScope::kConstraint: return std::make_unique<ConstraintPropertyScope>(target.name, target.second);
        case EPropertyScope::kTrigger: return std::make_unique<TriggerPropertyScope>(target.name);
    }
    throw xFeatureError(0xA000, String(statement) << ScopeWords(target.kind));
}

// Fills in kind and name and leaves the rest at its defaults, so it suits only scopes that are
// found by one name.
PropertyTarget Named(EPropertyScope kind, String const& name) {
    PropertyTarget target;
    target.kind = kind;
    target.name = name;
    return target;
}

// A field is identified by its node and not by a string, so name stays empty.
PropertyTarget OfField(smart_ptr<ENode_Field_Desc> field) {
    PropertyTarget target;
    target.kind = EPropertyScope::kField;
    target.field = std::move(field);
    return target;
}

}  // namespace

// The node takes ownership of the scope. If ScopeOf throws, no node is constructed.
smart_ptr<Node_SetProperty> make_set_property(PropertyTarget const& target) {
    return smart_ptr<Node_SetProperty>(new Node_SetProperty(ScopeOf(target, "SET PROPERTY")));
}

smart_ptr<Node_GetProperty> make_get_property(PropertyTarget const& target) {
    return smart_ptr<Node_GetProperty>(new Node_GetProperty(ScopeOf(target, "GET PROPERTY")));
}

smart_ptr<Node_ShowProperty> make_show_property(PropertyTarget const& target) {
    return smart_ptr<Node_ShowProperty>(new Node_ShowProperty(ScopeOf(target, "SHOW PROPERTIES")));
}

// Defines the three factories of one scope that is found by name. Suffix is pasted into the
// function names and Kind is looked up in EPropertyScope, so (table, kTable) gives
// make_set_property_for_table, make_get_property_for_table and make_show_property_for_table.
// Suffix must be spelled as in the header's declarations, capitals included.
#define ORX_PROPERTY_FACTORIES(Suffix, Kind)                                                 \
    smart_ptr<Node_SetProperty> make_set_property_for_##Suffix(String const& name) {         \
        return make_set_property(Named(EPropertyScope::Kind, name));                         \
    }                                                                                        \
    smart_ptr<Node_GetProperty> make_get_property_for_##Suffix(String const& name) {         \
        return make_get_property(Named(EPropertyScope::Kind, name));                         \
    }                                                                                        \
    smart_ptr<Node_ShowProperty> make_show_property_for_##Suffix(String const& name) {       \
        return make_show_property(Named(EPropertyScope::Kind, name));                        \
    }

// Eight scopes make 24 functions. Fields are not among them, because their factories take a node
// instead of a string.
ORX_PROPERTY_FACTORIES(database, kDatabase)
ORX_PROPERTY_FACTORIES(table, kTable)
ORX_PROPERTY_FACTORIES(link, kLink)
ORX_PROPERTY_FACTORIES(index, kIndex)
ORX_PROPERTY_FACTORIES(indexStyle, kIndexStyle)
ORX_PROPERTY_FACTORIES(sequence, kSequence)
ORX_PROPERTY_FACTORIES(type, kType)
ORX_PROPERTY_FACTORIES(procedure, kProcedure)

#undef ORX_PROPERTY_FACTORIES

smart_ptr<Node_SetProperty> make_set_property_for_global() { return make_set_property(PropertyTarget()); }
// A default PropertyTarget already has the kind kGlobal, so nothing needs to be filled in.
smart_ptr<Node_GetProperty> make_get_property_for_global() { return make_get_property(PropertyTarget()); }
smart_ptr<Node_ShowProperty> make_show_property_for_global() { return make_show_property(PropertyTarget()); }

// The pointer is taken by value and moved into the target, which spares a further shared
// reference.
smart_ptr<Node_SetProperty> make_set_property_for_field(smart_ptr<ENode_Field_Desc> field) {
    return make_set_property(OfField(std::move(field)));
}

smart_ptr<Node_GetProperty> make_get_property_for_field(smart_ptr<ENode_Field_Desc> field) {
    return make_get_property(OfField(std::move(field)));
}

smart_ptr<Node_ShowProperty> make_show_property_for_field(smart_ptr<ENode_Field_Desc> field) {
    return make_show_property(OfField(std::move(field)));
}

}  // namespace orx::zsql
