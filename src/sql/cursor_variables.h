// Moving a cursor's row into variables (SELECT ... INTO, cursor assignment
// and FETCH ... INTO of procedural SQL).
#pragma once

#include "expressions/i_enode.h"
#include "sql/i_cursor.h"
#include "values/array_forms.h"

namespace orx::zsql {

using VariableList = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

// xCardinalitySQLError 0x21501 when the cursor has more fields than there
// are variables, 0x21502 when it has fewer, or when singleRow is set and it
// has two records or more.
void CheckCursorForVariable(I_Cursor& cursor, VariableList const& variables, bool singleRow);

// Each variable takes field i of the cursor's current record (NULL for a
// NULL value, every variable NULL when the cursor has no records).
void FetchCursorRowToVariables(I_Cursor& cursor, VariableList const& variables);

}  // namespace orx::zsql
