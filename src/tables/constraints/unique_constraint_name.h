// The name a constraint without one is given: a prefix by kind ("PK_",
// "U_", "CK_", "FK_", "I_"), the table's name and "_" and the name of each
// field the constraint uses (every field of the table when it uses none),
// with 1, 2, ... appended until no constraint of the table has it.
#pragma once

#include "schema/i_constraint.h"
#include "zshared/strings/string.h"

namespace orx {

// The owner is the table (or a field, standing for its table); anything
// else, or a kind outside 0..4, is xMethodError 0x9050B.
String MakeUniqueConstraintName(I_Unknown const& owner, I_Constraint const& constraint);

}  // namespace orx
