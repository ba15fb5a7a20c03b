#include "fields/fld_date_time_imp.h"

namespace orx {

smart_ptr<I_Value const> FldDateTime_Imp::Convert_(I_Value const& value) const {
    smart_ptr<I_Value> copy = mpValue->Clone(true);
    if (value.get_Category() == vcStringType) {
        String text = value.get_String(-1);
        copy->put_String(text.c_str(), static_cast<char16_t const*>(nullptr));
    } else {
        copy->Assign(value);
    }
    return copy;
}

smart_ptr<I_Value const> FldDateTime_Imp::CastValueType(smart_ptr<I_Value const> value) const {
    if (!value || value->get_Type() == mpValue->get_Type()) return value;
    return Convert_(*value);
}

smart_ptr<Range const> FldDateTime_Imp::CastRangeType(smart_ptr<Range const> range) const {
    if (!range || range->get_Type() == get_Type()) return range;
    smart_ptr<I_Value const> left = range->get_Left() ? Convert_(*range->get_Left()) : nullptr;
    smart_ptr<I_Value const> right = range->get_Right() ? Convert_(*range->get_Right()) : nullptr;
    return smart_ptr<Range const>(new Range(range->get_LeftIncluded(), left, right, range->get_RightIncluded()));
}

}  // namespace orx
