// The list in which a table keeps its constraints, and the walks over it.
// The list is sorted by kind (primary key, unique, check, foreign key,
// index); constraints of one kind keep the order in which they came.
// Positions count from 1, so a position set names constraints by number.
#pragma once

#include <cstdint>
#include <vector>

#include "schema/i_constraint.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

using ConstraintList = std::vector<smart_ptr<I_Constraint>>;

// The first constraint whose name equals `name` without regard to case,
// and its position (written only when found and `position` is given).
smart_ptr<I_Constraint> FindConstraintByName(ConstraintList const& list, String const& name,
                                             std::uint16_t* position = nullptr);
// Inserts after the last constraint whose kind is not greater; first when
// every kind in the list is greater. Answers the position taken.
std::uint16_t AddConstraintSorted(ConstraintList& list, smart_ptr<I_Constraint> constraint);

// Check_OnUpdateRecord(id) of each listed constraint, in ascending position.
void CheckOnUpdateConstraints(RecID id, BitSet const& positions, ConstraintList const& list);
// Check_OnUpdateAllRecords(records) of each listed constraint.
void CheckOnUpdateAllConstraints(BitSet const& records, BitSet const& positions, ConstraintList const& list);
// OnUpdateRecord(id) of each listed constraint.
void UpdateConstraints(RecID id, BitSet const& positions, ConstraintList const& list);
// Keeps only the positions of primary keys and unique constraints.
void ToLeaveForUpdate(BitSet& positions, ConstraintList const& list);

}  // namespace orx
