// JoinNameProbes: how many tables the search of a column name among the
// tables of a join looked at on this thread. Tests hold a join's
// preparation to grow with its tables by it, where a search of every
// earlier table at each step grows with their square.
#pragma once

#include <cstdint>

namespace orx {

struct JoinNameProbes {
    static inline thread_local std::uint64_t tCount = 0;
    static void Note(std::uint64_t tables = 1) { tCount += tables; }
};

}  // namespace orx
