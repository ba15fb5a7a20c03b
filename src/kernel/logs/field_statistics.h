// Field_Statistics: the five counters of one field. A field is used by one
// thread at a time, so the counters are plain numbers.
#pragma once

#include <cstdint>

namespace orx {

struct Field_Statistics {
    enum : std::uint32_t { kIndexSearches = 0, kScans = 1, kNullSearches = 2, kReads = 3, kWrites = 4, kCount = 5 };
    std::uint64_t counters[kCount] = {0, 0, 0, 0, 0};
    void Increment(std::uint32_t n) {
        if (n < kCount) ++counters[n];
    }
    std::uint64_t Get(std::uint32_t n) const { return n < kCount ? counters[n] : 0; }
};

}  // namespace orx
