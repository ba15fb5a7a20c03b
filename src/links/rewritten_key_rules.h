// The rules that follow a rule's rewrite of pointer fields that are keys
// too: a UNIQUE column that refers to one table and is referred to by
// another takes a cascaded or defaulted value as an update of its record
// would, so the records that refer to it meet their own update rules
// (cascade, set null, set default) or refuse the change, level after level.
#pragma once

#include <vector>

#include "zshared/containers/set.h"
#include "zshared/values/i_value.h"

namespace orx {

class I_FieldEx;
class I_Link;
class I_TableEx;

// Asks, then applies, the update rules of every link (other than `by`)
// whose key holds one of `fields` of `table`, as if each record of
// `records` took `values` (one a field) there; called before the rewrite
// itself, while the records still hold their old keys. `keyTable` is the
// table whose change `by` passes on: its buffer holds that change, so a
// table linked to itself runs no rules here and refuses (xLinkError
// 0x81521) a rewrite of a record another row names by its old key. A cascade that comes back
// to a table whose buffer holds a change still under way is refused
// (xLinkError 0x81521): it would write over that change, and a cycle of
// cascades would not end.
void ApplyRulesOfRewrittenKeys(I_Link const& by, I_TableEx const* keyTable, I_TableEx* table,
                               std::vector<I_FieldEx*> const& fields, std::vector<I_Value const*> const& values, Set const& records);

}  // namespace orx
