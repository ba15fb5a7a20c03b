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

private:
    inline static thread_local std::uint64_t tStarted = 0;
};

}  // namespace orx::zsql
