// What a BLOB or picture column takes from an expression: its bytes
// (expressions/node_bytes.h). The field's own value is the number of its
// chain, which no expression gives, so these columns are written through
// their BLOB face instead.
#pragma once

#include "expressions/i_enode.h"
#include "fields/i_field_ex.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/i_value.h"

namespace orx::zsql {

bool TakesBytes(I_FieldEx const& field);
// The node's bytes for the current record as a binary value, NULL for NULL
// (and for no node).
smart_ptr<I_Value> BytesOf(I_ENode* node);
// A value's bytes: a binary value's own, any other's text in UTF-8.
smart_ptr<I_Value> BytesOf(I_Value const& value);
// Writes the bytes, or NULL, as the new value of the field's record.
void WriteBytes(I_FieldEx& field, I_Value const& bytes);

}  // namespace orx::zsql
