// The hook through which fields and tables make constraints. Constraints
// are schema objects, above both layers, so the constraint factory
// registers itself here when the library is loaded.
#pragma once

#include "schema/i_constraint.h"
#include "zshared/system/i_property_container.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_TableEx;

// Makes the constraint of the kind from the properties and appends it to
// the table's list (not yet added for good); null for a kind it does not make.
using ConstraintMakerFn = smart_ptr<I_Constraint> (*)(I_TableEx* table, String const& name, EConstraintKind kind,
                                                       EConstraintLevel level, bool temporary,
                                                       smart_ptr<I_PropertyContainer const> properties);

// Setting null unregisters the maker.
void put_ConstraintMaker(ConstraintMakerFn maker);
ConstraintMakerFn get_ConstraintMaker();

// The constraint, through the registered maker; null without one.
smart_ptr<I_Constraint> MakeConstraintThroughHook(I_TableEx* table, String const& name, EConstraintKind kind,
                                                  EConstraintLevel level, bool temporary,
                                                  smart_ptr<I_PropertyContainer const> properties);

}  // namespace orx
