/*
 * Wraps each form of CREATE, DROP and ALTER TYPE in its node. An ALTER TYPE is made in two steps:
 * a factory builds the action, then make_alter_type puts it under the type's name. New enum values
 * begin with the default list, and the locale functions then add further lists to that same
 * action.
 */
#include "sql/nodes/type_factories.h"

namespace orx::zsql {

using Idents = Node_Alter_Type_AddValues::Idents;

smart_ptr<Node_Type_Create> make_type_create(String const& name, bool orReplace, bool ifNotExists) {
    return new Node_Type_Create(name, orReplace, ifNotExists);
}

smart_ptr<Node_Type_Drop> make_type_drop(String const& name, bool ifExists, EDropBehavior behavior) {
    return new Node_Type_Drop(name, ifExists, behavior);
}

smart_ptr<Node_Alter_Type> make_alter_type(String const& name, smart_ptr<Node_Alter_Type_Action> action) {
    return new Node_Alter_Type(name, std::move(action));
}

smart_ptr<Node_Alter_Type_Action> make_alter_type_rename(String const& newName) {
    return new Node_Alter_Type_Rename(newName);
}

// A single value travels as a list of one, so the node has one form for both ways of adding: "red"
// gives the list ("red").
smart_ptr<Node_Alter_Type_AddValues> make_alter_type_enum_add_value(String const& ident) {
    smart_ptr<Idents> list(new Idents(10, kOwnItems));
    // The list owns its items, hence a new String and not the caller's.
    list->AddItem(new String(ident));
    return new Node_Alter_Type_AddValues(list);
}

// Changes the action in place and answers nothing; the action must not be null.
void alter_type_enum_add_value_with_locale(smart_ptr<Node_Alter_Type_AddValues> action, String const& locale,
                                           String const& ident) {
    smart_ptr<Idents> list(new Idents(10, kOwnItems));
    list->AddItem(new String(ident));
    action->AddLocaleList(locale, list);
}

smart_ptr<Node_Alter_Type_AddValues> make_alter_type_enum_add_values(smart_ptr<Idents> list) {
    return new Node_Alter_Type_AddValues(std::move(list));
}

void alter_type_enum_add_values_with_locale(smart_ptr<Node_Alter_Type_AddValues> action, String const& locale,
                                            smart_ptr<Idents> list) {
    action->AddLocaleList(locale, std::move(list));
}

smart_ptr<Node_Alter_Type_Action> make_alter_type_enum_change_value(String const& locale, String const& oldIdent,
                                                                   String const& newIdent) {
    return new Node_Alter_Type_Change(locale, oldIdent, newIdent);
}

smart_ptr<Node_Alter_Type_Action> make_alter_type_enum_drop_locale(String const& locale) {
    return new Node_Alter_Type_Drop_Locale(locale);
}

}  // namespace orx::zsql
