// The positions of a set that LIMIT and OFFSET leave.
#pragma once

#include <cstdint>

namespace orx {

struct RecordRange {
    // 1-based and inclusive; first 0 keeps nothing.
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    // False when the whole set stays (nothing to cut).
    bool restricted = false;
};

// Of `total` positions, those from offset + 1 on, at most `limit` of them.
// The sum of offset and limit is taken in 64 bits, so a limit near 2^32
// with an offset still keeps the tail rather than wrapping to nothing.
RecordRange GetRecordRange(std::uint64_t total, std::uint32_t limit, std::uint32_t offset);

}  // namespace orx
