// Orders of the record-pair sorts: a pair holds a sort ordinal (first) and
// a record id (second), both compared as unsigned 32-bit numbers. Only the
// named member takes part, so pairs equal in it may end in any order. The
// orders take any pair type with members `first` and `second`.
#pragma once

#include <cstdint>
#include <utility>

namespace orx {

using RecordPair = std::pair<std::uint32_t, std::uint32_t>;

// Ascending by first member.
struct PairLessByFirst {
    template <class P>
    bool operator()(P const& a, P const& b) const {
        return static_cast<std::uint32_t>(a.first) < static_cast<std::uint32_t>(b.first);
    }
};

// Descending by first member.
struct PairGreaterByFirst {
    template <class P>
    bool operator()(P const& a, P const& b) const {
        return static_cast<std::uint32_t>(a.first) > static_cast<std::uint32_t>(b.first);
    }
};

// Ascending by second member (the record id).
struct PairLessBySecond {
    template <class P>
    bool operator()(P const& a, P const& b) const {
        return static_cast<std::uint32_t>(a.second) < static_cast<std::uint32_t>(b.second);
    }
};

}  // namespace orx
