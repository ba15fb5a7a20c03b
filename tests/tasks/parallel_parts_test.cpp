// How many parts a piece of work is split into: a part a worker and the
// calling thread's, no fewer items a part than asked, and no more parts
// than the cores idle, so that on a busy machine the parts do not wait
// for cores other processes hold.
#include <gtest/gtest.h>

#include <thread>

#include "tasks/idle_cores_scope.h"
#include "tasks/parallel_parts.h"
#include "tasks/task_fixtures.h"

namespace orx::test {
namespace {

TEST(ParallelParts, AreAsManyAsTheItemsTheWorkersAndTheIdleCoresAllow) {
    struct Case {
        std::size_t items, perPart, workers, idle, parts;
    } const cases[] = {
        {1'000'000, 1000, 0, 16, 1},     // no workers: the calling thread alone
        {1'000'000, 0, 8, 16, 1},        // no part size
        {1999, 1000, 8, 16, 1},          // below two parts' worth
        {2000, 1000, 8, 16, 2},
        {5500, 1000, 8, 16, 5},
        {1'000'000, 1000, 8, 16, 9},     // a part a worker and the caller's
        {1'000'000, 1000, 15, 15, 15},   // a quiet machine: a part a core
        {1'000'000, 1000, 15, 4, 4},     // a busy one: the idle cores
        {1'000'000, 1000, 15, 2, 2},
        {1'000'000, 1000, 15, 1, 1},     // none idle but the caller's
        {1'000'000, 1000, 15, 0, 1},
        {3000, 1000, 15, 2, 2},
        {~std::size_t(0), 1, 31, 1024, 32},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ParallelPartsOf(c.items, c.perPart, c.workers, c.idle), c.parts)
            << c.items << " items, " << c.perPart << " a part, " << c.workers << " workers, " << c.idle
            << " cores idle";
}

TEST(ParallelParts, TakeTheIdleCoresSetByHandOrThoseIdleNow) {
    for (std::uint32_t threads : {1u, 2u, 15u, 32u}) {
        ManagerScope manager(threads);
        std::size_t const most = ParallelWorkers() + 1;
        for (std::size_t idle : {1u, 2u, 4u, 1024u}) {
            IdleCoresScope set(idle);
            EXPECT_EQ(ParallelPartsFor(1'000'000, 1000), std::min(most, std::max<std::size_t>(idle, 1)))
                << threads << " threads, " << idle << " cores idle";
        }
        // Whatever the machine's load, between one part and a part a thread.
        IdleCoresScope now(0);
        EXPECT_GE(ParallelPartsFor(1'000'000, 1000), 1u);
        EXPECT_LE(ParallelPartsFor(1'000'000, 1000), most);
    }
}

}  // namespace
}  // namespace orx::test
