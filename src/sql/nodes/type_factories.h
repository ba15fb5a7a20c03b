// The factories of the user type statements: CREATE TYPE, DROP TYPE and
// ALTER TYPE with its actions. Each answers a smart pointer to the new node
// and passes its arguments on unchanged.
#pragma once

#include "sql/definition/definition_enums.h"
#include "sql/definition/node_alter_type.h"
#include "sql/definition/node_type_def.h"

namespace orx::zsql {

smart_ptr<Node_Type_Create> make_type_create(String const& name, bool orReplace, bool ifNotExists);
smart_ptr<Node_Type_Drop> make_type_drop(String const& name, bool ifExists, EDropBehavior behavior);

smart_ptr<Node_Alter_Type> make_alter_type(String const& name, smart_ptr<Node_Alter_Type_Action> action);
smart_ptr<Node_Alter_Type_Action> make_alter_type_rename(String const& newName);
// One new value of the default list; its text per locale follows.
smart_ptr<Node_Alter_Type_AddValues> make_alter_type_enum_add_value(String const& ident);
void alter_type_enum_add_value_with_locale(smart_ptr<Node_Alter_Type_AddValues> action, String const& locale,
                                           String const& ident);
// The new values of the default list (null: none); a list per locale follows.
smart_ptr<Node_Alter_Type_AddValues> make_alter_type_enum_add_values(smart_ptr<Node_Alter_Type_AddValues::Idents> list);
void alter_type_enum_add_values_with_locale(smart_ptr<Node_Alter_Type_AddValues> action, String const& locale,
                                            smart_ptr<Node_Alter_Type_AddValues::Idents> list);
// The locale is empty for the default list.
smart_ptr<Node_Alter_Type_Action> make_alter_type_enum_change_value(String const& locale, String const& oldIdent,
                                                                   String const& newIdent);
smart_ptr<Node_Alter_Type_Action> make_alter_type_enum_drop_locale(String const& locale);

}  // namespace orx::zsql
