// StatementRuns: counts the statements that began to run on the calling
// thread. Rows a preparation read ahead (a view's, a derived table's, a
// named query's) serve the statement's first run only while no statement
// ran between but that run's own: a statement of a block or of a kept
// text is prepared with those before it, which may change the rows (or the
// variables the rows read) before it runs. Nor may any change of the
// tables have come between, from this thread or another (ReadAheadStamp).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace orx {
class I_DatabaseEx;
}

namespace orx::zsql {

class StatementRuns {
public:
    static void NoteStart() noexcept { ++tStarted; }
    static std::uint64_t Now() noexcept { return tStarted; }
    // The calling thread, as no other thread of the process is: its counts
    // say nothing of another's.
    static std::uint64_t Thread() noexcept;
    // Whether the query runs inside a preparation (for a derived table's
    // rows, a scalar subquery's type): rows read ahead by the preparation
    // serve it and still serve the statement's first run after.
    static bool InPreparation() noexcept { return tPreparationRuns > 0; }

private:
    friend class StPreparationRun;
    inline static thread_local std::uint64_t tStarted = 0;
    inline static thread_local std::uint32_t tPreparationRuns = 0;
};

// What rows read ahead at a preparation rest on: the statements begun on
// the thread (a statement of the same block or text may change the rows or
// the variables they read), the changes of the database's tables, which
// any thread's statement and the host's own writes through the tables move
// alike, and the process's rollbacks. Taken when the rows are read, under
// the database's serialisation, so nothing changes between.
class ReadAheadStamp {
public:
    // Now, for rows read from `db`'s tables; without a database (or a
    // count of its changes) the rows serve no later run.
    static ReadAheadStamp Take(I_DatabaseEx* db);
    // Whether rows read at the stamp serve the run under way: the only
    // statement begun since is that run's, and no table changed.
    bool ServesTheRun() const noexcept { return Unchanged() && StartsAsRun(1); }
    // Whether nothing began and nothing changed since (a run inside the
    // same preparation).
    bool StandsNow() const noexcept { return Unchanged() && StartsAsRun(0); }
    // The same, and the preparation the rows were read in is still open.
    bool StandsInItsPreparation() const noexcept;

private:
    // What the calls of the rows' own preparation changed and began since.
    struct Made {
        std::uint64_t changes = 0;
        std::uint64_t starts = 0;
    };
    Made OwnCalls() const noexcept;
    bool Unchanged() const noexcept;
    // Whether the thread began `since` statements since the stamp, besides
    // those the calls of its preparation began.
    bool StartsAsRun(std::uint64_t since) const noexcept;

    std::uint64_t mStarted = 0;
    std::uint64_t mThread = 0;  // whose count mStarted is
    std::shared_ptr<std::atomic<std::uint64_t>> mTally;
    std::uint64_t mChanges = 0;
    std::uint64_t mRollbacks = 0;
    // The statement preparation the rows were read in, and the changes its
    // calls had made by then.
    std::uint64_t mPreparation = 0;
    std::uint64_t mCallChanges = 0;
    std::uint64_t mCallStarts = 0;
};

// A statement's preparation, for its lifetime: the changes the procedures
// called for its derived tables make (StPreparedCall) are the statement's
// own, made at their places in its run, so they leave the rows read ahead
// by the same preparation serving its first run. Without that, a second
// call made every earlier one's rows stale, and the first run called each
// again. Rows of another preparation, or of one since followed by another,
// see such changes as any others.
class StStatementPreparation {
public:
    StStatementPreparation() noexcept;
    ~StStatementPreparation();
    StStatementPreparation(StStatementPreparation const&) = delete;
    StStatementPreparation& operator=(StStatementPreparation const&) = delete;

private:
    friend class ReadAheadStamp;
    friend class StPreparedCall;
    std::uint64_t mEarlier;
    std::uint64_t mEarlierChanges;
    std::uint64_t mEarlierStarts;
    // Numbered across the process: a stamp taken on one thread names no
    // preparation of another.
    inline static std::atomic<std::uint64_t> sMade{0};
    // The preparation open on the thread (0: none), its calls' changes and
    // the statements they began.
    inline static thread_local std::uint64_t tOpen = 0;
    inline static thread_local std::uint64_t tOpenChanges = 0;
    inline static thread_local std::uint64_t tOpenStarts = 0;
    // The last to end, while none began since, and the same of it.
    inline static thread_local std::uint64_t tEnded = 0;
    inline static thread_local std::uint64_t tEndedChanges = 0;
    inline static thread_local std::uint64_t tEndedStarts = 0;
};

// A procedure called for a derived table at a preparation, for its
// lifetime: counts the changes of `db`'s tables it made as the open
// preparation's own.
class StPreparedCall {
public:
    explicit StPreparedCall(I_DatabaseEx* db);
    ~StPreparedCall();
    StPreparedCall(StPreparedCall const&) = delete;
    StPreparedCall& operator=(StPreparedCall const&) = delete;

private:
    std::shared_ptr<std::atomic<std::uint64_t>> mTally;
    std::uint64_t mBefore = 0;
    std::uint64_t mStartsBefore = 0;
    std::uint64_t mPreparation = 0;
};

// Marks a run a preparation makes for its lifetime.
class StPreparationRun {
public:
    StPreparationRun() noexcept { ++StatementRuns::tPreparationRuns; }
    ~StPreparationRun() { --StatementRuns::tPreparationRuns; }
    StPreparationRun(StPreparationRun const&) = delete;
    StPreparationRun& operator=(StPreparationRun const&) = delete;
};

}  // namespace orx::zsql
