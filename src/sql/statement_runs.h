// StatementRuns: counts the statements that began to run on the calling
// thread. Rows a preparation read ahead (a view's, a derived table's, a
// named query's) serve the statement's first run only while no statement
// ran between but that run's own: a statement of a block or of a kept
// text is prepared with those before it, which may change the rows (or the
// variables the rows read) before it runs.
#pragma once

#include <cstdint>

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

// Marks a run a preparation makes for its lifetime.
class StPreparationRun {
public:
    StPreparationRun() noexcept { ++StatementRuns::tPreparationRuns; }
    ~StPreparationRun() { --StatementRuns::tPreparationRuns; }
    StPreparationRun(StPreparationRun const&) = delete;
    StPreparationRun& operator=(StPreparationRun const&) = delete;
};

}  // namespace orx::zsql
