// The makers of the numeric and raw value classes for the value factory.
#include "values/value_approximate.h"
#include "values/value_array.h"
#include "values/value_blob.h"
#include "values/value_date_time.h"
#include "values/value_numeric.h"
#include "values/value_numeric_nullable.h"
#include "values/value_raw.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"
#include "zshared/values/value_variant.h"

namespace orx::internal {

namespace {

template <class Plain, class Nullable>
smart_ptr<I_Value> MakeNumber(std::uint32_t, std::uint32_t inFlags, void*, void*) {
    if (inFlags & kValueNullable) return smart_ptr<I_Value>(new Nullable());
    return smart_ptr<I_Value>(new Plain());
}

// Raw values start with no buffer; their users size them (put_Allocated,
// CreateValue_Raw). A fixed-binary value is stored in a cell of its capacity
// plus a 2-byte length, so its storage size counts those 2 bytes.
template <std::uint32_t kCode>
smart_ptr<I_Value> MakeRaw(std::uint32_t, std::uint32_t inFlags, void*, void*) {
    constexpr std::uint32_t kExtra = (kCode == kTypeFixedBinary) ? 2 : 0;
    if (inFlags & kValueNullable)
        return smart_ptr<I_Value>(new Value_Raw_Null_T<std::uint8_t, kCode>(0, kExtra));
    return smart_ptr<I_Value>(new Value_Raw_T<std::uint8_t, kCode>(0, kExtra));
}

smart_ptr<I_Value> MakeBlob(std::uint32_t, std::uint32_t, void*, void*) { return smart_ptr<I_Value>(new Value_blob()); }

smart_ptr<I_Value> MakeText(std::uint32_t, std::uint32_t inFlags, void*, void*) {
    return CreateValue_Text(inFlags, nullptr, false);
}

smart_ptr<I_Value> MakeVariant(std::uint32_t, std::uint32_t, void*, void*) {
    return smart_ptr<I_Value>(new Value_Variant());
}

// An array of the array field's first shape: 20 signed 32-bit integers.
smart_ptr<I_Value> MakeArray(std::uint32_t, std::uint32_t inFlags, void*, void*) {
    return smart_ptr<I_Value>(new Value_Array(kTypeLong, 20, (inFlags & kValueNullable) != 0));
}

}  // namespace

void RegisterStandardValues() {
    RegisterValueMaker(kTypeBoolean, MakeNumber<Value_bool, Value_bool_null>);
    RegisterValueMaker(kTypeByte, MakeNumber<Value_byte, Value_byte_null>);
    RegisterValueMaker(kTypeShort, MakeNumber<Value_short, Value_short_null>);
    RegisterValueMaker(kTypeUShort, MakeNumber<Value_ushort, Value_ushort_null>);
    RegisterValueMaker(kTypeMedium, MakeNumber<Value_medium, Value_medium_null>);
    RegisterValueMaker(kTypeUMedium, MakeNumber<Value_umedium, Value_umedium_null>);
    RegisterValueMaker(kTypeLong, MakeNumber<Value_long, Value_long_null>);
    RegisterValueMaker(kTypeULong, MakeNumber<Value_ulong, Value_ulong_null>);
    RegisterValueMaker(kTypeLLong, MakeNumber<Value_llong, Value_llong_null>);
    RegisterValueMaker(kTypeULLong, MakeNumber<Value_ullong, Value_ullong_null>);
    RegisterValueMaker(kTypeObjectPtr, MakeNumber<Value_objectptr, Value_objectptr_null>);
    RegisterValueMaker(kTypeFixedBinary, MakeRaw<kTypeFixedBinary>);
    RegisterValueMaker(kTypeVarBinary, MakeRaw<kTypeVarBinary>);
    RegisterValueMaker(kTypePicture, MakeRaw<kTypePicture>);
    RegisterValueMaker(kTypeBLOB, MakeBlob);
    RegisterValueMaker(kTypeText, MakeText);
    RegisterValueMaker(kTypeVariant, MakeVariant);
    RegisterValueMaker(kTypeArray, MakeArray);
    RegisterApproximateValues();
    RegisterDateTimeValues();
}

}  // namespace orx::internal
