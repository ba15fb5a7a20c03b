// ConvertValue: sets one value from another of any class through the
// I_Value accessors, converting between numbers, text and bytes.
#pragma once

#include "zshared/values/i_value.h"

namespace orx {

// Fills `target` from `source`. A NULL source makes the target NULL. Numbers
// go to a numeric target through the widest accessor of the source's kind;
// bytes go to a binary target unchanged; everything else goes as text.
// Answers false (and leaves the target as the failed step left it) when an
// accessor raised an exception.
bool ConvertValue(I_Value const& source, I_Value& target);

// What a value's Assign does: takes NULL from a NULL source, else clears
// NULL and converts. Never throws: a target whose conversion failed keeps
// what the failed step left.
void AssignValue(I_Value const& source, I_Value& target) noexcept;

// The Assign of a value bound to a column (I_Value::put_Column): converts
// as AssignValue does, but a failed step, the column's refusal among them,
// reaches the caller, and the target keeps the NULL state it had.
void AssignBoundValue(I_Value const& source, I_Value& target);

}  // namespace orx
