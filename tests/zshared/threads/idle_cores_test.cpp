#include "zshared/threads/idle_cores.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace orx {
namespace {

// The runnable threads of /proc/loadavg's fourth field, the calling one
// not counted, taken from the cores (their share of them where the process
// runs on some of the cores online); every core where the text does not
// say, at least one.
TEST(IdleCores, AreTheCoresLessTheOtherRunnableThreads) {
    struct Case {
        std::size_t cores;
        char const* text;
        std::size_t idle;
        std::size_t online = 0;  // 0: as many as the cores
    } const cases[] = {
        {15, "0.10 0.20 0.30 1/356 999", 15},    // the calling thread alone
        {15, "9.30 6.25 5.36 17/377 11192", 1},  // more others than cores
        {15, "4.00 3.00 2.00 5/300 17", 11},
        {15, "14.0 14.0 14.0 15/300 17", 1},      // every other core held
        {15, "13.0 13.0 13.0 14/300 17", 2},
        {1, "0.00 0.00 0.00 1/10 1", 1},
        {0, "0.00 0.00 0.00 1/10 1", 1},         // no count of cores: one
        {8, "", 8},                               // nothing to read
        {8, "0.1 0.2", 8},
        {8, "0.1 0.2 0.3 x/10 1", 8},
        {8, "0.1 0.2 0.3 0/10 1", 8},             // not a count the kernel writes
        {8, "0.1 0.2 0.3 4 1", 8},                // no total after it
        {8, "0.1  0.2   0.3  3/10 1", 6},         // more than one space between fields
        {8, "0.1 0.2 0.3 99999999999999999999999/10 1", 1},
        // Four of 64 cores: 40 others hold 2.5 of them.
        {4, "40.0 40.0 40.0 41/900 1", 2, 64},
        {4, "4.0 4.0 4.0 5/900 1", 4, 64},
        {4, "99.0 99.0 99.0 100/900 1", 1, 64},
        {8, "4.0 4.0 4.0 5/900 1", 4, 2},  // fewer online than allowed: as many
    };
    for (Case const& c : cases)
        EXPECT_EQ(IdleCoresOf(c.cores, c.online, c.text), c.idle)
            << c.cores << " of " << c.online << " cores, \"" << c.text << "\"";
    EXPECT_EQ(IdleCoresOf(8, 8, nullptr), 8u);
    EXPECT_GE(IdleCores(), 1u);
}

}  // namespace
}  // namespace orx
