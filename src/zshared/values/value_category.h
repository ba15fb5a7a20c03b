// The categories a value answers from get_Category, and the compare types a
// value is asked to compare by. Fields, links and expressions branch on these
// numbers, so they are fixed.
#pragma once

#include <cstdint>

namespace orx {

enum VALUE_CATEGORY : std::uint32_t {
    vcUnknownType = 0,
    vcIntegerType = 1,    // signed integers (boolean excluded)
    vcUIntegerType = 2,   // unsigned integers, boolean, ObjectPtr
    vcRealType = 3,
    vcStringType = 4,
    vcDateType = 5,
    vcTimeType = 6,
    vcDateTimeType = 7,
    vcBinaryType = 8,     // raw bytes
    vcEnumType = 9,       // enumeration values
    vcCompoundType = 10,  // values of several parts (compound index keys)
    vcMoneyType = 11,     // handled like real
    vcVariantType = 12,
    vcArrayType = 13,
};

// Values of these categories are numbers of a fixed width (integers, reals,
// dates, times, enumeration identifiers).
inline bool IsFixedCategory(std::uint32_t c) {
    switch (c) {
        case vcIntegerType:
        case vcUIntegerType:
        case vcRealType:
        case vcDateType:
        case vcTimeType:
        case vcDateTimeType:
        case vcEnumType:
        case vcMoneyType: return true;
        default: return false;
    }
}

// How a comparison is asked for. 0 is the plain comparison callers use by
// default; value classes that store their own setting answer 1.
enum COMPARE_TYPE : std::uint32_t {
    kCompareDefault = 0,
    kCompareOwn = 1,
};

}  // namespace orx
