// KeptSearch: the records an UPDATE's or a DELETE's condition selects, its
// plan kept with the prepared statement between runs. A plan of one search
// of a field by a value (id = ?) reads its value again at each run; a
// unique field's search answers its one record without a set of the
// table's size. Any other plan is made again at each run, as the tables
// may have changed what it chose. A plan rests on the schema it was made
// for: a change of it (an index added or dropped, a field altered) since
// the plan was made drops the plan before the run.
//
// One run at a time; a run that comes back into the same statement (a row
// trigger's body) takes a plan of its own.
#pragma once

#include <cstdint>

#include "expressions/i_enode.h"
#include "planner/planning/i_query.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"

namespace orx::zsql {

class KeptSearch {
public:
    KeptSearch() = default;
    // A copy of the statement plans for itself.
    KeptSearch(KeptSearch const&) {}
    KeptSearch& operator=(KeptSearch const&) = delete;

    // The records of the table the condition selects (every record without
    // one), never null. The results of the condition's subqueries go first
    // unless `mayHoldSubquery` is false.
    smart_ptr<BitSet> Select(I_TableEx& table, I_ENode* where, Node_Explain* explain, bool mayHoldSubquery);

private:
    smart_ptr<I_Query> mQuery;
    I_TableEx* mTable = nullptr;  // not owned: the query's
    std::uint64_t mStamp = 0;
    bool mRunning = false;
};

}  // namespace orx::zsql
