// The aggregate kinds the aggregate factories are asked for. GROUP_CONCAT
// and STDDEV_POP have factories of their own.
#pragma once

#include <cstdint>

namespace orx {

enum ENode_Agr : std::uint32_t {
    kAgrCountStar = 0,
    kAgrCount = 1,
    kAgrAvg = 2,
    kAgrMax = 3,
    kAgrMin = 4,
    kAgrSum = 5,
    kAgrStdDev = 6,  // STD and STDDEV (sample)
    kAgrCorr = 7,
    kAgrCovar = 8,
    kAgrBitAnd = 9,
    kAgrBitOr = 10,
    kAgrBitXor = 11,
    kAgrFirst = 12,
    kAgrLast = 13,
};

// The aggregate's SQL name ("COUNT(*)", "AVG" ...), empty for no kind.
char const* AggregateName(std::uint32_t kind);

}  // namespace orx
