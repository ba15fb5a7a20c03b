// What the database asks of the schema objects above it: the makers of
// types, sequences, stored procedures and custom properties, reached through
// hooks that the schema layer sets while the library loads. Null hooks make
// the database refuse (xFeatureError 0xA000) rather than fake the object.
#pragma once

#include <cstdint>

#include "expressions/i_node.h"
#include "schema/i_sequence.h"
#include "schema/i_stored_procedure.h"
#include "schema/i_type.h"
#include "zshared/system/i_property_container.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_DatabaseEx;
class I_SchemaStorable;

// A type of the category's class; refuses a category without one.
using CreateTypeInstanceFn = smart_ptr<I_Type> (*)(std::int32_t id, I_DatabaseEx* database, TYPE_CATEGORY category);
// A sequence with its settings as given (checked by the caller).
using CreateSequenceFn = smart_ptr<I_Sequence> (*)(I_DatabaseEx* database, bool autoDropped, String const& name,
                                                   std::int32_t id, bool temporary, long long minimum,
                                                   long long maximum, long long increment, bool cycled,
                                                   long long start);
// An empty sequence that reading its item fills.
using CreateStoredSequenceFn = smart_ptr<I_Sequence> (*)(I_DatabaseEx* database, String const& name);
// A stored procedure; ID 0, an empty text and no body make the form that
// reading its item fills.
using CreateStoredProcedureFn = smart_ptr<I_StoredProcedure> (*)(I_DatabaseEx* database, std::int32_t id,
                                                                 String const& name, String const& text,
                                                                 smart_ptr<I_Node> body);
// A custom property of that name (empty: one reading its item fills).
using CreateStoredPropertyFn = smart_ptr<I_Property> (*)(String const& name);
// Gives the object a custom property of that name and text (or replaces
// its text), written at once when the object has its item.
using SetCustomPropertyFn = void (*)(I_SchemaStorable& owner, String const& name, String const& text);

extern CreateTypeInstanceFn pCreateTypeInstance;
extern CreateSequenceFn pCreateSequence;
extern CreateStoredSequenceFn pCreateStoredSequence;
extern CreateStoredProcedureFn pCreateStoredProcedure;
extern CreateStoredPropertyFn pCreateStoredProperty;
extern SetCustomPropertyFn pSetCustomProperty;

}  // namespace orx
