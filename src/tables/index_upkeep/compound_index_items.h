// The stored list of a compound index's fields: each field name followed
// by "," ("a,b," for the fields a and b), read back by taking every name a
// comma ends.
#pragma once

#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_FieldEx;
class I_Index;
class I_TableEx;

// Appends the names of the index's fields in key order: each followed by
// "," or, quoted, each in double quotes and separated by ",".
void FieldsToList(I_Index const& index, String& out, bool quoted);
// The table's fields named by each piece a "," ends; a piece after the last
// "," is ignored. A name the table lacks is xFieldError 0x8050B with it.
smart_ptr<ArrayOfPtrs<I_FieldEx*>> FieldsFromList(I_TableEx const& table, String const& list);

}  // namespace orx
