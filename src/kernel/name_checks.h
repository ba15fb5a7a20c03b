// Name rules of schema objects: a well-formed name, and a field name not yet
// used in its table.
#pragma once

#include "zshared/string.h"

namespace orx {

class I_TableEx;
class I_DatabaseEx;

// 1 to 128 UTF-16 units, beginning with a letter or "_" (or "#" when allowed).
bool isWellFormedName(String const& name, bool allowHash);
// xFieldError 0x80501 with the name when the table has a field of that name.
void CheckFieldNameIsUnique(I_TableEx* table, String const& name);
// xTableError 0x70506 with the name when the database has a table of it.
void CheckTableNameIsUnique(I_DatabaseEx* db, String const& name);

}  // namespace orx
