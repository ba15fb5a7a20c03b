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
    // Whether rows read ahead when the count was `prepared` still serve the
    // run under way: the only statement started since is that run's.
    static bool NoneBetween(std::uint64_t prepared) noexcept { return tStarted == prepared + 1; }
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
    bool ServesTheRun() const noexcept { return Unchanged() && StatementRuns::NoneBetween(mStarted); }
    // Whether nothing began and nothing changed since (a run inside the
    // same preparation).
    bool StandsNow() const noexcept { return Unchanged() && StatementRuns::Now() == mStarted; }

private:
    bool Unchanged() const noexcept;

    std::uint64_t mStarted = 0;
    std::shared_ptr<std::atomic<std::uint64_t>> mTally;
    std::uint64_t mChanges = 0;
    std::uint64_t mRollbacks = 0;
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
