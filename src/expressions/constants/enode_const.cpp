// The constant base and the NULL constant.
#include "expressions/constants/enode_const.h"

#include "expressions/dump_helpers.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_variant.h"
#include "zshared/values/value_factory.h"

namespace orx {

// A value that is a variant already is handed back through its variant interface instead of being
// wrapped in another. A null pointer still gets a variant, with null put as its held value.
smart_ptr<I_ValueVariant> MakeVariantOf(smart_ptr<I_Value> value) {
    if (value && value->get_Type() == kTypeVariant)
        return smart_ptr<I_ValueVariant>(static_cast<I_ValueVariant*>(value->QueryInterface(IID_I_ValueVariant)));
    smart_ptr<I_Value> holder = internal::CreateValue(kTypeVariant, internal::kValueNullable);
    if (!holder) return nullptr;
    smart_ptr<I_ValueVariant> variant(static_cast<I_ValueVariant*>(holder->QueryInterface(IID_I_ValueVariant)));
    if (variant) variant->put_HeldValue(value.get());
    return variant;
}

smart_ptr<I_ValueVariant> ENode_Const::variant_val(RecID) { return MakeVariantOf(toValue()); }

// The node is NULL from the start, and each typed read below sets the flag again. Its 0 is no
// value: a caller has to look at the flag to tell it from a real zero.
ENode_Null::ENode_Null() : ENode_Const(kNodeNone) { mIsNull = true; }

int ENode_Null::long_val(RecID) {
    mIsNull = true;
    return 0;
}

long long ENode_Null::llong_val(RecID) {
    mIsNull = true;
    return 0;
}

double ENode_Null::double_val(RecID) {
    mIsNull = true;
    return 0.0;
}

char16_t* ENode_Null::str_val(RecID, char16_t* buffer, int length) {
    mIsNull = true;
    return CopyTextToBuffer(nullptr, 0, buffer, length);
}

std::unique_ptr<String> ENode_Null::str_val(RecID, int) {
    mIsNull = true;
    return nullptr;
}

// NULL has no type of its own, so it is carried by a nullable long marked null; the result is a
// null pointer if none could be created.
smart_ptr<I_Value> ENode_Null::toValue() {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeLong, internal::kValueNullable);
    if (value) value->put_IsNull(true);
    return value;
}

void ENode_Null::DumpSelf(I_OStream& stream) { print(stream, "ENode_Null"); }

}  // namespace orx
