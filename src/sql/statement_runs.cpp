/*
 * Decides whether rows read ahead while a statement was prepared may still serve its run. A stamp
 * records the thread's statement count, the database's change tally and the process's rollback
 * count; later checks compare these with the current values, less what calls in the stamp's own
 * preparation added. Such a call adds its share to thread-local totals only when it is destroyed,
 * so it must end while its preparation is still the open one.
 */
#include "sql/statement_runs.h"

#include "database/i_database_ex.h"
#include "storage/i_database_storage.h"
#include "zshared/streams/file.h"

namespace orx::zsql {

namespace {

std::shared_ptr<std::atomic<std::uint64_t>> TallyOf(I_DatabaseEx* db) {
    I_DatabaseStorage* storage = db ? db->get_Storage() : nullptr;
    return storage ? storage->get_ChangeTally() : nullptr;
}

std::atomic<std::uint64_t> gThreads{0};

}  // namespace

std::uint64_t StatementRuns::Thread() noexcept {
    // Numbers start at 1, so a default stamp, whose mThread is 0, matches no thread.
    thread_local std::uint64_t const tThread = ++gThreads;
    return tThread;
}

ReadAheadStamp ReadAheadStamp::Take(I_DatabaseEx* db) {
    ReadAheadStamp stamp;
    stamp.mStarted = StatementRuns::Now();
    stamp.mThread = StatementRuns::Thread();
    stamp.mTally = TallyOf(db);
    if (stamp.mTally) stamp.mChanges = stamp.mTally->load(std::memory_order_relaxed);
    stamp.mRollbacks = File::get_RollbacksInProcess();
    stamp.mPreparation = StStatementPreparation::tOpen;
    stamp.mCallChanges = StStatementPreparation::tOpenChanges;
    stamp.mCallStarts = StStatementPreparation::tOpenStarts;
    return stamp;
}

ReadAheadStamp::Made ReadAheadStamp::OwnCalls() const noexcept {
    using P = StStatementPreparation;
    if (mPreparation == 0) return {};
    if (mPreparation == P::tOpen) return {P::tOpenChanges - mCallChanges, P::tOpenStarts - mCallStarts};
    if (mPreparation == P::tEnded) return {P::tEndedChanges - mCallChanges, P::tEndedStarts - mCallStarts};
    return {};
}

bool ReadAheadStamp::StandsInItsPreparation() const noexcept {
    return mPreparation != 0 && mPreparation == StStatementPreparation::tOpen && StandsNow();
}

// With mStarted 10 and two statements begun by own calls, the run's start makes the count 13: 13 -
// 2 == 10 + 1, so `since` 1 holds.
bool ReadAheadStamp::StartsAsRun(std::uint64_t since) const noexcept {
    // Another thread's statements are not counted with the stamp's.
    return mThread == StatementRuns::Thread() && StatementRuns::Now() - OwnCalls().starts == mStarted + since;
}

bool ReadAheadStamp::Unchanged() const noexcept {
    // Any change but those of the calls of the rows' own preparation makes
    // the counts differ.
    return mTally && File::get_RollbacksInProcess() == mRollbacks &&
           mTally->load(std::memory_order_relaxed) - mChanges == OwnCalls().changes;
}

StStatementPreparation::StStatementPreparation() noexcept
    : mEarlier(tOpen), mEarlierChanges(tOpenChanges), mEarlierStarts(tOpenStarts) {
    tOpen = ++sMade;
    tOpenChanges = 0;
    tOpenStarts = 0;
    // From here a stamp of the preparation that ended last gets no allowance for its calls.
    tEnded = 0;
}

StStatementPreparation::~StStatementPreparation() {
    // Copy the totals before the enclosing ones overwrite them. They are not added to the
    // enclosing preparation, which counts them only if a StPreparedCall of its own spans them.
    tEnded = tOpen;
    tEndedChanges = tOpenChanges;
    tEndedStarts = tOpenStarts;
    tOpen = mEarlier;
    tOpenChanges = mEarlierChanges;
    tOpenStarts = mEarlierStarts;
}

StPreparedCall::StPreparedCall(I_DatabaseEx* db)
    : mTally(TallyOf(db)), mStartsBefore(StatementRuns::Now()), mPreparation(StStatementPreparation::tOpen) {
    if (mTally) mBefore = mTally->load(std::memory_order_relaxed);
}

StPreparedCall::~StPreparedCall() {
    // A call whose preparation ended meanwhile counts for none.
    if (!mTally || mPreparation == 0 || StStatementPreparation::tOpen != mPreparation) return;
    StStatementPreparation::tOpenChanges += mTally->load(std::memory_order_relaxed) - mBefore;
    StStatementPreparation::tOpenStarts += StatementRuns::Now() - mStartsBefore;
}

}  // namespace orx::zsql
