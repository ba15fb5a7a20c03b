// What the planner asks of the constants and fields of a comparison before
// it turns the comparison into a field search.
#pragma once

#include "expressions/i_enode.h"
#include "fields/i_field_ex.h"
#include "zshared/values/i_value.h"

namespace orx {

inline bool IsFieldRef(I_ENode const& e) { return e.get_Type() == I_ENode::kNodeField; }

// The constant's value; null when it is NULL (a comparison with NULL is
// unknown, while a field search for a NULL value finds the NULLs).
smart_ptr<I_Value> ConstantValue(I_ENode& e);

// Whether the field's search for the value asks what the comparison asks:
// the field converts the value into its own type first, so a value that
// does not survive the trip there and back (2.5 for an integer field)
// would be searched as another value.
bool SurvivesFieldType(I_FieldEx& f, I_Value const& v);

bool IsStringField(I_FieldEx& f);

// Whether the text field compares by a collation of its own rather than by
// units.
bool HasCollation(I_FieldEx& f);

// The constant's value when the field's search for it asks what a
// comparison of the field with it asks; null otherwise.
smart_ptr<I_Value> FieldSearchValue(I_FieldEx& f, I_ENode& constant);

// A value of the field's own type holding the text.
smart_ptr<I_Value> FieldValueWithText(I_FieldEx& f, String const& text);

// The range of a comparison of the field: one with no upper end over a
// real field ends at infinity, included, since a NaN orders after every
// number in the field's order yet is greater than none (a range that has
// an upper end, or a field of another type, as it is). Null where the
// lower end does not convert to the field's type exactly.
smart_ptr<Range const> RangeOfRealAbove(I_FieldEx& f, smart_ptr<Range const> const& range);

// The range of the NaNs a real field holds: past infinity in the field's
// order. Null for a field of another type.
smart_ptr<Range const> RangeOfRealNaNs(I_FieldEx& f);

}  // namespace orx
