/*
 * Turns a limit and an offset into the span of positions that stay, by arithmetic alone.
 */
#include "kernel/objects/record_range.h"

#include <algorithm>

namespace orx {

RecordRange GetRecordRange(std::uint64_t total, std::uint32_t limit, std::uint32_t offset) {
    RecordRange range;
    if (total == 0) return range;
    std::uint64_t end = static_cast<std::uint64_t>(offset) + limit;
    if (offset == 0 && end >= total) return range;
    range.restricted = true;
    if (limit == 0) return range;
    std::uint64_t first = static_cast<std::uint64_t>(offset) + 1;
    if (first > total) return range;
    range.first = first;
    // Total 10, offset 8 and limit 4 give end 12, cut to 10, so positions 9 and 10 stay.
    range.last = std::min(end, total);
    return range;
}

}  // namespace orx
