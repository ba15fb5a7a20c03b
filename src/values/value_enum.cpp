// The two enumeration value classes are compiled once here.
#include "values/value_enum.h"

namespace orx {

// These match the extern template lines in the header; dropping one can leave users of that width
// without a definition at link time.
template class Value_enum<kTypeByte>;
template class Value_enum<kTypeUShort>;

// A nullable value starts as NULL, the plain one at the type's default identifier or 0.
smart_ptr<I_Value> CreateEnumValue(smart_ptr<I_Type_Enumerated> type, bool twoBytes, bool nullable) {
    if (twoBytes) {
        if (nullable) return smart_ptr<I_Value>(new Value_enum_null<kTypeUShort>(std::move(type)));
        return smart_ptr<I_Value>(new Value_enum16(std::move(type)));
    }
    if (nullable) return smart_ptr<I_Value>(new Value_enum_null<kTypeByte>(std::move(type)));
    return smart_ptr<I_Value>(new Value_enum8(std::move(type)));
}

smart_ptr<I_Type_Enumerated> EnumerationOfValue(I_Value const& value) {
    // The nullable classes derive from these two, so two casts cover all four.
    if (auto* v = dynamic_cast<Value_enum<kTypeUShort> const*>(&value)) return v->get_EnumType();
    if (auto* v = dynamic_cast<Value_enum<kTypeByte> const*>(&value)) return v->get_EnumType();
    return nullptr;
}

}  // namespace orx
