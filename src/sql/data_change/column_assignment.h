// The one place an SQL statement hands a value to a column: the VALUES
// rows and the query rows of INSERT (MERGE's INSERT among them), UPDATE's
// SET (row by row, in bulk, by key, an item of an array), and the
// assignments of the upsert and of MERGE's UPDATE. The column's type says
// what fits (kernel/objects/value_fit.h):
// - an integer column takes a number within its type's range; a real is
//   rounded half away from zero first, and a text is read as a number;
// - a real column takes a number, or a text that reads as one; a FLOAT
//   column no finite real beyond its range;
// - a CHAR or VARCHAR column takes a text of at most its length, a longer
//   one cut to it only when what is cut is spaces;
// - a DATE, TIME or DATETIME column takes a text read by the date-time
//   format of the column's database, or as ISO 8601 (the form date values
//   write, so a database reads back its own output);
// - every other column takes the value as the value converts it.
// What does not fit is refused with the data exception of its kind
// (0x22003 numeric value out of range, 0x22001 string data right
// truncation, 0x22018 invalid character value for cast, 0x22007 invalid
// date-time format, with the forms expected) naming the column and the
// value, and the statement's change scope undoes the rows it made
// before. The host API's field writes do not come here: the field's
// record buffer refuses with the same exceptions what it would wrap or
// cut (zshared/values/i_value_column.h), and converts the rest as the
// values do.
#pragma once

#include "expressions/i_enode.h"
#include "fields/i_field_ex.h"
#include "zshared/values/i_value.h"

namespace orx::zsql {

// Stores the node's value for the current record into `target` (the
// column's value, a copy of it, or the value of an item of an array
// column), evaluating the node once; a NULL leaves the target NULL.
void AssignToColumn(I_Value& target, I_ENode& node, I_FieldEx const& column);
// The same from a value (a query's row); the source is not NULL.
void AssignToColumn(I_Value& target, I_Value const& source, I_FieldEx const& column);

}  // namespace orx::zsql
