// Expression values: the bridge between a node's typed accessors and value
// objects. GetValue makes a new value whose type follows the node's result;
// AssignToValue stores the node's result into an existing value, converted
// to the value's own kind (the data first, the null flag last, so a NULL
// result always leaves the value marked null). QuickSort and BinarySearch
// order and search arrays of value pointers by the values' own comparison.
//
// The functions keep no state. (They are implemented beside the expression
// nodes, whose array and constant classes they read.)
#pragma once

#include <cstdint>

#include "expressions/i_enode.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

struct DTFormat;

// A new value of the node's result for the record: by the node's result
// value type when that is an integer (2 to 11) or binary code, else by its
// result type; empty for a result no value holds. A NULL result gives the
// accessor's answer (0, an empty text), not a NULL value.
smart_ptr<I_Value> GetValue(I_ENode* node, RecID id);

// resize lets a string or binary value grow to the node's maximum length
// (and an array value take the node's item count); without it the value
// keeps its allocation and cuts the data. No node marks the value null.
//
// A text into a date, time or date-time value is read by `format` (the
// current database's when null) or as ISO 8601; a text that is neither is
// refused with 0x22007, naming `column` when given (the column a statement
// hands the value to).
void AssignToValue(I_Value* value, I_ENode* node, RecID id, bool resize, DTFormat const* format = nullptr,
                   String const& column = String());

// A text read as a date, time or date-time (by the value's category) into
// the value, as above; false, and the value untouched, when the value is
// of no such category.
bool AssignDateTimeText(I_Value& value, String const& text, DTFormat const& format, String const& column = String());

// Sorts [first, last] (both included) ascending by Compare; not stable.
void QuickSort(I_Value** first, I_Value** last);
// The 1-based position of an item equal to value in the sorted range
// [first, last], 0 when none.
std::uint32_t BinarySearch(I_Value** first, I_Value** last, I_Value const* value);

}  // namespace orx
