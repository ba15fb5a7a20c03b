// Vertical loading: reading a table column by column, every value of one
// field for every record of a set, then the next field, so that the field
// files are read through in record order. The values are not kept.
#pragma once

#include "zshared/containers/set.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_TableEx;
class I_FieldEx;

void LoadVertical_Table(smart_ptr<I_TableEx> table);
void LoadVertical_Table_Normal(smart_ptr<I_TableEx> table);
// Only a result over a join reads anything: each joined table's fields over
// the records of that table that take part in the join.
void LoadVertical_Table_Indirect(smart_ptr<I_TableEx> table);
void alg_LoadVertical_Table(I_TableEx& table, Set const& records);
void alg_LoadVertical_Field(I_FieldEx& field, Set const& records);

}  // namespace orx
