#include "planner/planning/planer_constants.h"

#include "fields/i_fld_string.h"
#include "zshared/strings/i_localizable.h"
#include "values/exact_number.h"
#include "zshared/values/convert_value.h"

namespace orx {

smart_ptr<I_Value> ConstantValue(I_ENode& e) {
    if (!e.is_const()) return nullptr;
    smart_ptr<I_Value> v = e.toValue();
    if (!v || v->get_IsNull()) return nullptr;
    return v;
}

bool SurvivesFieldType(I_FieldEx& f, I_Value const& v) {
    smart_ptr<I_Value> own = f.get_Value();
    if (!own) return false;
    if (own->get_Type() == v.get_Type()) return true;
    smart_ptr<I_Value> inField = own->Clone(false);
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

}  // namespace orx
