// The rules that follow a rule's rewrite of pointer fields that are keys
// too: a UNIQUE column that refers to one table and is referred to by
// another takes a cascaded or defaulted value as an update of its record
// would, so the records that refer to it meet their own update rules
// (cascade, set null, set default) or refuse the change, level after level.
#pragma once

#include <functional>
#include <vector>

#include "zshared/containers/set.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"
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
// cascades would not end. Inside a deletion that waits for its end to
// judge (DefaultsToJudge::get_TakesLeft), a RESTRICT (NO ACTION) rule of
// another table is judged there: each row that named the old key must be
// gone by then, name a key, or hold a NULL part.
void ApplyRulesOfRewrittenKeys(I_Link const& by, I_TableEx const* keyTable, I_TableEx* table,
                               std::vector<I_FieldEx*> const& fields, std::vector<I_Value const*> const& values, Set const& records);

// A rule of `by` rewriting `fields` of each record of `records` to `values`
// (`write` stores them, for the records of the set it is given): the rules
// above first, then the write. A table with row triggers of UPDATE takes
// the rewrite as an update of those fields, record by record as SQLite
// makes it: the BEFORE UPDATE trigger (OLD the record as stored, NEW with
// the rule's values), the rules of the keys over the fields, the write,
// the AFTER UPDATE trigger; the table's buffer is kept round them, as it
// may hold the change under way. Its FOR EACH STATEMENT UPDATE triggers
// fire once for the change whose rules rewrite it
// (StCascadedStatementTriggers), or round the rewrite where no change
// opened a scope. A trigger's failure fails the change.
// Under an update of the key, the key's record is still to be written
// while those triggers run: a statement of their bodies that changes the
// key's table, or a table an outer cascade came through, is refused
// (0xA000, StChangesHeldOff), as it would be written over.
// The refusal of a key change the update rule of the link holds
// (RESTRICT, NO ACTION): 0x23506.
[[noreturn]] void RefuseChangeOfLinked(String const& linkName);

void RewriteByRule(I_Link const& by, I_TableEx const* keyTable, I_TableEx* table, std::vector<I_FieldEx*> const& fields,
                   std::vector<I_Value const*> const& values, smart_ptr<Set> const& records,
                   std::function<void(smart_ptr<Set> const&)> const& write);

}  // namespace orx
