/*
 * Carries search values and ranges into the field's own date or time type. CastValueType and
 * CastRangeType hand anything of another type to Convert_, which gives text first to ReadText,
 * with the database's format, and assigns other values directly. The field's current value serves
 * only as a pattern to clone and is not changed.
 */
#include "fields/date_time/fld_date_time_imp.h"

#include "database/i_database_ex.h"
#include "kernel/locale/date_time_convert.h"
#include "tables/i_table_ex.h"
#include "zshared/values/dt_format.h"
#include "zshared/values/value_category.h"

namespace orx {

DTFormat const& FldDateTime_Imp::get_DTFormat() const {
    I_TableEx* table = get_TableEx();
    I_DatabaseEx* database = table ? table->get_DatabaseEx() : nullptr;
    // Initialised once, on the first call for any field, so a later change of the process's format
    // is not seen here.
    static DTFormat const sDefault = GetCurrentDateTimeFormat();
    return database ? database->get_DTFormat() : sDefault;
}

bool FldDateTime_Imp::ReadText(String const& text, I_Value& into) const {
    std::u16string_view const view(text.c_str(), static_cast<std::size_t>(text.length()));
    DTFormat const& format = get_DTFormat();
    // The category of the target, not of the field, picks the parser and the integer setter. The
    // target is written only after a successful parse, so on false it is unchanged and the caller
    // can try another reading.
    switch (into.get_Category()) {
        case vcDateType: {
            std::uint32_t d = 0;
            if (!ConvertTextToDate(view, format, d, true)) return false;
            into.put_Long(static_cast<int>(d));
            return true;
        }
        case vcTimeType: {
            std::uint32_t t = 0;
            if (!ConvertTextToTime(view, format, t, true)) return false;
            into.put_ULong(t);
            return true;
        }
        case vcDateTimeType: {
            std::int64_t dt = 0;
            if (!ConvertTextToDateTime(view, format, dt, true)) return false;
            into.put_LLong(dt);
            return true;
        }
        default: return false;
    }
}

smart_ptr<I_Value const> FldDateTime_Imp::Convert_(I_Value const& value) const {
    smart_ptr<I_Value> copy = mpValue->Clone(true);
    if (value.get_Category() == vcStringType) {
        String text = value.get_String(-1);
        // The database's format or ISO 8601, as SQL reads the text; any
        // other text the value's own loose reading takes.
        if (ReadText(text, *copy))
            copy->put_IsNull(false);
        else
            copy->put_String(text.c_str(), static_cast<char16_t const*>(nullptr));
    } else {
        copy->Assign(value);
    }
    return copy;
}

smart_ptr<I_Value const> FldDateTime_Imp::CastValueType(smart_ptr<I_Value const> value) const {
    // Null or a value already of the field's type is returned as the same object, without a copy.
    if (!value || value->get_Type() == mpValue->get_Type()) return value;
    return Convert_(*value);
}

smart_ptr<Range const> FldDateTime_Imp::CastRangeType(smart_ptr<Range const> range) const {
    if (!range || range->get_Type() == get_Type()) return range;
    // A missing end stays missing, so a range open on one side remains open there; the included
    // flags are carried over unchanged.
    smart_ptr<I_Value const> left = range->get_Left() ? Convert_(*range->get_Left()) : nullptr;
    smart_ptr<I_Value const> right = range->get_Right() ? Convert_(*range->get_Right()) : nullptr;
    return smart_ptr<Range const>(new Range(range->get_LeftIncluded(), left, right, range->get_RightIncluded()));
}

}  // namespace orx
