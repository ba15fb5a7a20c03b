// Checks on user types and sequences shared by the database, the type
// objects and the statements on types: built-in categories, the name of a
// type's value category, the refusal of changes to a type in use, the
// cascading drop of derived types, and the bounds of a sequence.
#pragma once

#include "database/i_database_ex.h"
#include "schema/i_type.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

// True for the built-in categories 1 to 8 and 12, and any above 13.
bool CheckTypeIsInternal(TYPE_CATEGORY category);
// "vcIntegerType" ... "vcEnumeratedType8"; xTypeError 0x96504 for a
// category without a name.
String GetTypeCategoryName(smart_ptr<I_Type> type);
// The category of such a name (each enumeration name gives the one
// enumeration category); tcUnknownType for any other text.
TYPE_CATEGORY String2TypeCategory(String const& name);
// xTypeError 0x96509 (type name, first consumer's description) when another
// object uses the type.
void CheckTypeIsInUse(smart_ptr<I_Type> type);
// True when every type derived from the type, at any depth, may go; else
// `blocker` names the first user found (deepest first).
bool CheckDropDerivedTypesCascade(smart_ptr<I_DatabaseEx> db, smart_ptr<I_Type> type, String& blocker);
// Drops every type derived from the type, deepest first; the type stays.
void DropDerivedTypesCascade(smart_ptr<I_DatabaseEx> db, smart_ptr<I_Type> type);
// In this order: increment 0 (0x52507), minimum above maximum (0x52505),
// start outside the bounds (0x52506); xSequenceError, the name first.
void CheckSequenceParams(String const& name, long long minimum, long long maximum, long long increment,
                         long long start);

}  // namespace orx
