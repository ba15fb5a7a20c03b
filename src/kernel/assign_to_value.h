// AssignToValue: an expression's result for one record stored into an
// existing value, converted to the value's own kind. The data goes in
// first and the null flag last, so a NULL result always leaves the value
// marked null.
#pragma once

#include "expressions/i_enode.h"
#include "zshared/i_value.h"
#include "zshared/smart_ptr.h"

namespace orx {

// resize lets a string or binary value grow to the node's maximum length;
// without it the value keeps its allocation and cuts the data. No node
// marks the value null. Variant and array values are left as they are: no
// node answers them yet.
void AssignToValue(I_Value* value, I_ENode* node, RecID id, bool resize);

}  // namespace orx
