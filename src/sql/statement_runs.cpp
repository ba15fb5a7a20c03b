#include "sql/statement_runs.h"

#include "database/i_database_ex.h"
#include "storage/i_database_storage.h"
#include "zshared/streams/file.h"

namespace orx::zsql {

ReadAheadStamp ReadAheadStamp::Take(I_DatabaseEx* db) {
    ReadAheadStamp stamp;
    stamp.mStarted = StatementRuns::Now();
    I_DatabaseStorage* storage = db ? db->get_Storage() : nullptr;
    stamp.mTally = storage ? storage->get_ChangeTally() : nullptr;
    if (stamp.mTally) stamp.mChanges = stamp.mTally->load(std::memory_order_relaxed);
    stamp.mRollbacks = File::get_RollbacksInProcess();
    return stamp;
}

bool ReadAheadStamp::Unchanged() const noexcept {
    return mTally && mTally->load(std::memory_order_relaxed) == mChanges &&
           File::get_RollbacksInProcess() == mRollbacks;
}

}  // namespace orx::zsql
