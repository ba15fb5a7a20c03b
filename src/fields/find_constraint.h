// The constraint of a table that covers one field alone.
#pragma once

#include "schema/i_constraint.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_TableEx;
class I_FieldEx;
class I_Constrainable;

// The table's side that holds constraints; null for a table without one.
I_Constrainable* ConstrainableOf(I_TableEx const* table);

// The first constraint of the kind, in list order, that is not compound and
// depends on the field; null when there is none.
smart_ptr<I_Constraint> FindConstraint(I_TableEx const* table, EConstraintKind kind, I_FieldEx const* field);

}  // namespace orx
