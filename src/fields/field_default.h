// What a field's DEFAULT gives. The schema keeps a default as a value or as
// an expression (a function call, and also an empty text, which as a plain
// value would read back as no default), so a caller asking whether a field
// has a default, or what it is, must look at both.
#pragma once

#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_FieldEx;
class I_Value;

// True when the field has a default value or a default expression.
bool HasDefault(I_FieldEx& field);

// The field's default now: the kept value, or its expression evaluated for
// this use; null when the field has no default.
smart_ptr<I_Value> DefaultOf(I_FieldEx& field);

}  // namespace orx
