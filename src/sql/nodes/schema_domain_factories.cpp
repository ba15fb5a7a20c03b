/*
 * Answers null from every factory here without looking at an argument, so nothing is allocated, no
 * error is raised and no call depends on an earlier one.
 */
#include "sql/nodes/schema_domain_factories.h"

namespace orx::zsql {

SqlNodeRef make_schema_def(String const&, String const&, bool) { return nullptr; }

SqlNodeRef make_schema_alter_chowner(String const&, String const&) { return nullptr; }

SqlNodeRef make_schema_alter_rename(String const&, String const&) { return nullptr; }

SqlNodeRef make_schema_drop(String const&, EDropBehavior) { return nullptr; }

// The trees come in by value, so this call's hold on them ends when it returns.
SqlNodeRef make_domain_def(String const&, smart_ptr<ENode_TypeDef>, smart_ptr<ENode>, smart_ptr<ConstraintArray>) {
    return nullptr;
}

// Node_Alter_Domain_Action is only declared, never defined, in these two files; the four action
// factories below supply null for this pointer.
SqlNodeRef make_alter_domain(String const&, Node_Alter_Domain_Action*) { return nullptr; }

Node_Alter_Domain_Action* make_alter_domain_set_default(smart_ptr<ENode>) { return nullptr; }

Node_Alter_Domain_Action* make_alter_domain_drop_default() { return nullptr; }

Node_Alter_Domain_Action* make_alter_domain_add_constraint(smart_ptr<Node_Tbl_Constraint>) { return nullptr; }

Node_Alter_Domain_Action* make_alter_domain_drop_constraint(String const&) { return nullptr; }

SqlNodeRef make_domain_drop(String const&, EDropBehavior) { return nullptr; }

}  // namespace orx::zsql
