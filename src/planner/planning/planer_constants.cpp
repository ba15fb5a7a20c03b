#include "planner/planning/planer_constants.h"

#include <limits>

#include "fields/date_time/fld_date_time_imp.h"
#include "fields/i_fld_string.h"
#include "kernel/locale/date_time_convert.h"
#include "zshared/strings/i_localizable.h"
#include "values/exact_number.h"
#include "zshared/values/convert_value.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_category.h"

namespace orx {

smart_ptr<I_Value> ConstantValue(I_ENode& e) {
    if (!e.is_const()) return nullptr;
    smart_ptr<I_Value> v = e.toValue();
    if (!v || v->get_IsNull()) return nullptr;
    return v;
}

namespace {

// A text against a date, time or date-time field stands for the date-time
// a comparison reads it as (refused when it is none, as the comparison
// refuses it); it survives when the field's kind holds that date-time.
bool TextSurvivesDateTimeField(FldDateTime_Imp const& f, I_Value& inField, I_Value const& v) {
    String const text = v.get_String(-1);
    std::int64_t const compared =
        ReadComparedDateTime(std::u16string_view(text.c_str(), static_cast<std::size_t>(text.length())),
                             f.get_DTFormat());
    if (!f.ReadText(text, inField)) return false;
    switch (inField.get_Category()) {
        case vcDateType:
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(inField.get_ULong()) << 32) == compared;
        case vcTimeType: return static_cast<std::int64_t>(inField.get_ULong()) == compared;
        default: return inField.get_LLong() == compared;
    }
}

}  // namespace

bool SurvivesFieldType(I_FieldEx& f, I_Value const& v) {
    // A variant compares with no value (the comparison holds for no
    // record), where a search would meet the values it holds.
    if (f.get_Type() == kTypeVariant) return false;
    // Nor does a NaN, where a search would meet the NaNs the field holds
    // (its order keeps them together, past infinity).
    if (EqualsNothing(v)) return false;
    smart_ptr<I_Value> own = f.get_Value();
    if (!own) return false;
    if (own->get_Type() == v.get_Type()) return true;
    // A text field compared with a number, a date or any value not a text
    // reads its texts as that kind: ' 12 ', '12.0' and '012' all equal 12,
    // which no search for the one text '12' finds.
    if (IsStringField(f) && v.get_Category() != vcStringType) return false;
    smart_ptr<I_Value> inField = own->Clone(false);
    if (auto const* dated = dynamic_cast<FldDateTime_Imp const*>(&f); dated && v.get_Category() == vcStringType)
        return TextSurvivesDateTimeField(*dated, *inField, v);
    if (!ConvertValue(v, *inField) || inField->get_IsNull()) return false;
    // Numbers by exact value: a conversion that saturates (the real 2^63
    // into a signed 64-bit field) or rounds (2^53 + 1 into a double) is
    // no trip there and back, even when the texts agree.
    ExactNumber given{}, kept{};
    if (ExactNumber::Of(v, given) && ExactNumber::Of(*inField, kept)) return CompareExact(given, kept) == 0;
    smart_ptr<I_Value> back = v.Clone(false);
    if (!ConvertValue(*inField, *back)) return false;
    return back->get_String() == v.get_String();
}

smart_ptr<I_Value> FieldSearchValue(I_FieldEx& f, I_ENode& constant) {
    smart_ptr<I_Value> v = ConstantValue(constant);
    return v && SurvivesFieldType(f, *v) ? v : nullptr;
}

bool IsStringField(I_FieldEx& f) { return f.QueryInterface(I_FldString::kIID) != nullptr; }

bool HasCollation(I_FieldEx& f) {
    auto* language = static_cast<I_Localizable*>(f.QueryInterface(IID_I_Localizable));
    return language && language->get_Collator();
}

smart_ptr<I_Value> FieldValueWithText(I_FieldEx& f, String const& text) {
    smart_ptr<I_Value> own = f.get_Value();
    if (!own) return nullptr;
    smart_ptr<I_Value> v = own->Clone(true);
    v->put_String(text);
    return v;
}

namespace {

// Positive infinity as a value of the real field's own type.
smart_ptr<I_Value const> RealInfinity(I_Value const& own) {
    smart_ptr<I_Value> top = own.Clone(false);
    top->put_Double(std::numeric_limits<double>::infinity());
    top->put_IsNull(false);
    return smart_ptr<I_Value const>(top.get());
}

}  // namespace

smart_ptr<Range const> RangeOfRealAbove(I_FieldEx& f, smart_ptr<Range const> const& range) {
    if (!range || range->get_Right() || !range->get_Left() || !IsRealFieldType(f.get_Type())) return range;
    smart_ptr<I_Value> own = f.get_Value();
    if (!own) return nullptr;
    // Both ends in the field's type: a range of two types compares otherwise.
    smart_ptr<I_Value const> low = range->get_Left();
    if (low->get_Type() != own->get_Type()) {
        smart_ptr<I_Value> converted = own->Clone(false);
        if (!ConvertValue(*low, *converted)) return nullptr;
        low = smart_ptr<I_Value const>(converted.get());
    }
    return smart_ptr<Range const>(new Range(range->get_LeftIncluded(), low, RealInfinity(*own), true));
}

smart_ptr<Range const> RangeOfRealNaNs(I_FieldEx& f) {
    if (!IsRealFieldType(f.get_Type())) return nullptr;
    smart_ptr<I_Value> own = f.get_Value();
    if (!own) return nullptr;
    return smart_ptr<Range const>(new Range(false, RealInfinity(*own), nullptr, false));
}

}  // namespace orx
