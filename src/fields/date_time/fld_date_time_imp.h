// FldDateTime_Imp: the base of date, time and date-time fields. A search
// value of another type is carried into a copy of the field's current value,
// so text is parsed with the field's own kind and settings: the date-time
// format of its database, or ISO 8601.
#pragma once

#include "fields/field_imp.h"

namespace orx {

struct DTFormat;

class FldDateTime_Imp : public Field_Imp {
public:
    using Field_Imp::Field_Imp;
    smart_ptr<I_Value const> CastValueType(smart_ptr<I_Value const> value) const override;
    smart_ptr<Range const> CastRangeType(smart_ptr<Range const> range) const override;

    // The format of the field's database (the process's without one).
    DTFormat const& get_DTFormat() const;
    // The text read by that format, or as ISO 8601, into a value of the
    // field's kind; false when it reads as neither.
    bool ReadText(String const& text, I_Value& into) const;

private:
    smart_ptr<I_Value const> Convert_(I_Value const& value) const;
};

}  // namespace orx
