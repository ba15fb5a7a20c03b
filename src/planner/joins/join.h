// Join: the entry by which the SQL layer (a FROM clause with joins, a link
// query, MERGE) joins tables. It takes the steps, the fields wanted (null:
// all), the order of the tables in the result (null: taken from the steps)
// and an EXPLAIN node, under which one "Joins" node records the run with a
// node per step. The description objects are changed by the run (see
// join_description.h). The bool argument is not read.
#pragma once

#include "kernel/process/startup.h"
#include "planner/joins/join_builder.h"

namespace orx {

// The join table, or null when there were no steps.
ORX_EXPORT smart_ptr<I_TableEx> Join(smart_ptr<JoinPairArray> pairs, bool unused, smart_ptr<JoinFieldArray> fields,
                                     smart_ptr<TableOrAliasArray> tables, Node_Explain* explain);
ORX_EXPORT smart_ptr<I_TableEx> Join(smart_ptr<JoinPair> pair, bool unused, smart_ptr<JoinFieldArray> fields,
                                     smart_ptr<TableOrAliasArray> tables, Node_Explain* explain);

}  // namespace orx
