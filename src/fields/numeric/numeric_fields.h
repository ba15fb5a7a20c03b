// The integer field classes: Field_Imp with a reference count and the field
// interface table. Their value type comes from the type code; they differ
// in the flags they refuse and in the index kind of ZByte.
#pragma once

#include "fields/field_imp.h"

namespace orx {

class ZField_Numeric_imp : public Field_Imp {
    ORX_FIELD_UNKNOWN
public:
    using Field_Imp::Field_Imp;
};

// Identity is allowed on these; the hash index never is.
template <int kTag>
class ZNumericIdentity : public ZField_Numeric_imp {
public:
    using ZField_Numeric_imp::ZField_Numeric_imp;
    std::uint16_t get_FlagsAlwaysOFF() const override { return 0x0200; }
};

class ZByte : public ZField_Numeric_imp {
public:
    using ZField_Numeric_imp::ZField_Numeric_imp;
    // The byte index, unless the values must be unique.
    std::uint32_t DefineIndexType(bool flag) const override { return flag ? 1 : (get_Unique() ? 2 : 1); }
};

using ZMedium = ZNumericIdentity<6>;
using ZUMedium = ZNumericIdentity<7>;
using ZLong = ZNumericIdentity<8>;
using ZULong = ZNumericIdentity<9>;
using ZLLong = ZNumericIdentity<10>;
using ZULLong = ZNumericIdentity<11>;
using ZMoney = ZNumericIdentity<37>;

// The field classes whose own behaviour comes later; for now they are
// Field_Imp over their value type (floating point, dates, ObjectPtr, enums).
class ZPlainField : public ZField_Numeric_imp {
public:
    using ZField_Numeric_imp::ZField_Numeric_imp;
};

}  // namespace orx
