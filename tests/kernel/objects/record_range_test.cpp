// The positions that LIMIT and OFFSET leave of a set.
#include <gtest/gtest.h>

#include "kernel/objects/record_range.h"

namespace orx::test {
namespace {

// Runs GetRecordRange over a table of set sizes, limits and offsets and compares the resulting
// window, whose positions count from 1 with both ends included.
struct RangeCase {
    std::uint64_t total;
    std::uint32_t limit;
    std::uint32_t offset;
    bool restricted;
    std::uint64_t first;
    std::uint64_t last;
};

TEST(RecordRange, KeepsTheWindowOfTheSet) {
    // With 10 records, limit 3 and offset 8 the window starts at 9 and would end at 11, so it is
    // cut to 10. An empty window and an unrestricted set both give 0 and 0; only the restricted
    // flag tells them apart.
    RangeCase const cases[] = {
        {10, 3, 0, true, 1, 3},
        {10, 3, 8, true, 9, 10},
        {10, 3, 10, true, 0, 0},
        {10, 20, 0, false, 0, 0},
        {10, 10, 0, false, 0, 0},
        {0, 5, 5, false, 0, 0},
        {10, 0, 2, true, 0, 0},
        {10, 0, 0, true, 0, 0},
        // Sums past 32 bits keep the tail instead of wrapping.
        {10, 0xFFFFFFFFu, 1, true, 2, 10},
        {0x100000000ull, 0xFFFFFFFFu, 0xFFFFFFFFu, true, 0x100000000ull, 0x100000000ull},
        {10, 0xFFFFFFFFu, 0xFFFFFFFFu, true, 0, 0},
    };
    for (auto const& c : cases) {
        RecordRange r = GetRecordRange(c.total, c.limit, c.offset);
        EXPECT_EQ(r.restricted, c.restricted) << c.total << " " << c.limit << " " << c.offset;
        EXPECT_EQ(r.first, c.first) << c.total << " " << c.limit << " " << c.offset;
        EXPECT_EQ(r.last, c.last) << c.total << " " << c.limit << " " << c.offset;
    }
}

}  // namespace
}  // namespace orx::test
