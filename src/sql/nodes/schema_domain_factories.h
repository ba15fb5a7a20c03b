// The factories of the schema and domain statements. The system keeps no
// schemas and no domains, so each takes what its statement's tree gives
// and builds nothing: a null node (or action), whose place in the script
// an empty statement keeps.
#pragma once

#include "expressions/enode_type_def.h"
#include "sql/definition/definition_enums.h"
#include "sql/definition/node_tbl_constraint.h"
#include "sql/sql_node.h"

namespace orx::zsql {

using SqlNodeRef = smart_ptr<SqlNode>;
// The action of an ALTER DOMAIN; none is ever made.
class Node_Alter_Domain_Action;

SqlNodeRef make_schema_def(String const& name, String const& authorization, bool ifNotExists);
SqlNodeRef make_schema_alter_chowner(String const& name, String const& owner);
SqlNodeRef make_schema_alter_rename(String const& name, String const& newName);
SqlNodeRef make_schema_drop(String const& name, EDropBehavior behavior);
SqlNodeRef make_domain_def(String const& name, smart_ptr<ENode_TypeDef> type, smart_ptr<ENode> value,
                           smart_ptr<ConstraintArray> constraints);
SqlNodeRef make_alter_domain(String const& name, Node_Alter_Domain_Action* action);
Node_Alter_Domain_Action* make_alter_domain_set_default(smart_ptr<ENode> value);
Node_Alter_Domain_Action* make_alter_domain_drop_default();
Node_Alter_Domain_Action* make_alter_domain_add_constraint(smart_ptr<Node_Tbl_Constraint> constraint);
Node_Alter_Domain_Action* make_alter_domain_drop_constraint(String const& name);
SqlNodeRef make_domain_drop(String const& name, EDropBehavior behavior);

}  // namespace orx::zsql
