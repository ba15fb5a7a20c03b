// FldDateTime_Imp: the base of date, time and date-time fields. A search
// value of another type is carried into a copy of the field's current value,
// so text is parsed with the field's own kind and settings.
#pragma once

#include "fields/field_imp.h"

namespace orx {

class FldDateTime_Imp : public Field_Imp {
public:
    using Field_Imp::Field_Imp;
    smart_ptr<I_Value const> CastValueType(smart_ptr<I_Value const> value) const override;
    smart_ptr<Range const> CastRangeType(smart_ptr<Range const> range) const override;

private:
    smart_ptr<I_Value const> Convert_(I_Value const& value) const;
};

}  // namespace orx
