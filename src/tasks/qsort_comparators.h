// Orders of the record-pair sorts: a pair holds a sort ordinal (first) and
// a record id (second), both compared as unsigned 32-bit numbers. Only the
// named member takes part, so pairs equal in it may end in any order.
#pragma once

#include <cstdint>
#include <utility>

namespace orx {

using RecordPair = std::pair<std::uint32_t, std::uint32_t>;

// Ascending by first member.
struct PairLessByFirst {
    bool operator()(RecordPair const& a, RecordPair const& b) const { return a.first < b.first; }
};

// Descending by first member.
struct PairGreaterByFirst {
    bool operator()(RecordPair const& a, RecordPair const& b) const { return a.first > b.first; }
};

// Ascending by second member (the record id).
struct PairLessBySecond {
    bool operator()(RecordPair const& a, RecordPair const& b) const { return a.second < b.second; }
};

}  // namespace orx
