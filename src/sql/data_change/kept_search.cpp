#include "sql/data_change/kept_search.h"

#include <utility>

#include "database/database_imp.h"
#include "planner/planning/query.h"
#include "sql/data_change/node_update.h"
#include "sql/query/subquery.h"

namespace orx::zsql {

namespace {

std::uint64_t SchemaStampOf(I_TableEx& table) {
    Database_imp* db = ImpOf(table.get_DatabaseEx());
    return db ? db->get_SchemaChangesCounter(true) : 0;
}

// Clears the mark of a run when it ends, thrown or not.
class StRunning {
public:
    explicit StRunning(bool& running) : mRunning(running) { mRunning = true; }
    ~StRunning() { mRunning = false; }
    StRunning(StRunning const&) = delete;
    StRunning& operator=(StRunning const&) = delete;

private:
    bool& mRunning;
};

}  // namespace

smart_ptr<BitSet> KeptSearch::Select(I_TableEx& table, I_ENode* where, Node_Explain* explain, bool mayHoldSubquery) {
    if (!where) return SelectRecords(table, nullptr, explain, false);
    // Each run reads the tables as they are now (a trigger's body runs again
    // for each record).
    if (mayHoldSubquery) ForgetSubqueryResults(where);
    // A run inside a run of this statement plans for itself: the outer run
    // keeps the plan it is in.
    if (mRunning) return SelectRecords(table, where, explain, false);
    StRunning running(mRunning);
    std::uint64_t const stamp = SchemaStampOf(table);
    smart_ptr<I_ENode> const condition(where);
    if (!mQuery || mTable != &table || mStamp != stamp) {
        mQuery = smart_ptr<I_Query>(new Query(smart_ptr<I_TableEx>(&table), condition, false));
        mTable = &table;
        mStamp = stamp;
    } else if (!mQuery->RenewFor(condition)) {
        mQuery->Assign(condition);
    } else if (RecID record = 0; !explain && mQuery->FindSingle(record)) {
        smart_ptr<BitSet> one = BitSet::MakeSparse(record ? record : 1);
        if (record) one->Include(record);
        return one;
    }
    smart_ptr<BitSet> found = mQuery->Execute(explain);
    // No set is no matching record.
    return found ? found : smart_ptr<BitSet>(new BitSet(0));
}

}  // namespace orx::zsql
