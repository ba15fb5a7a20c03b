// A unique compound index that links on values are keyed on: the index is
// what keeps their keys unique together, and refuses its drop while they
// stand.
#pragma once

#include "zshared/strings/string.h"

namespace orx {

class I_Index;

// The names, joined by ", ", of the links on values of the index's table
// whose key fields are the unique index's fields and no others, in any
// order: the index is what keeps their keys unique together. Empty for
// none, or for an index that is not unique.
String LinksKeyedOn(I_Index const& index);

// Refuses the drop of the index (named `name`, the index's or its
// constraint's) while links on values are keyed on it: 0x2350F with the
// name, the table's name and the links' names. Nothing otherwise.
void RefuseDropOfAKeyLinksNeed(I_Index const& index, String const& name);

}  // namespace orx
