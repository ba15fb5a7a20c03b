// value_type_str.
#include "functions/strings/value_type_str.h"

#include "fields/convert_data.h"
#include "zshared/strings/type_names.h"

namespace orx {

ENode_Func_Type_Str::ENode_Func_Type_Str() {
    put_Name("TYPE_STR");
    put_ArgLimits(1, 1);
    put_Descriptions("X", "Returns type of the field as a string.");
}

// Sets mIsNull on each call, so both getters call it before they use the flag or the name. The
// child count is tested first, so Arg(1) is not asked for when there is no operand.
String ENode_Func_Type_Str::TypeName(RecID id) {
    I_FieldEx* field = get_ChildCount() > 0 ? Arg(1)->GetSingleField() : nullptr;
    mIsNull = field == nullptr;
    if (mIsNull) return String();
    return TypeCode2String(GetValueType(field, id));
}

char16_t* ENode_Func_Type_Str::str_val(RecID id, char16_t* buffer, int length) {
    String name = TypeName(id);
    // For NULL the name is empty, so a text of length 0 is copied and mIsNull alone tells it from
    // a real value.
    return CopyTextToBuffer(name.c_str(), static_cast<std::uint32_t>(name.length()), buffer, length);
}

std::unique_ptr<String> ENode_Func_Type_Str::str_val(RecID id, int limit) {
    String name = TypeName(id);
    if (mIsNull) return nullptr;
    // A negative limit keeps the whole name; a limit of 0 gives an empty text, not NULL.
    if (limit >= 0 && name.length() > limit) name.truncate(limit);
    return std::make_unique<String>(std::move(name));
}

namespace {
ENode_Func* make_type_str() { return new ENode_Func_Type_Str; }
}  // namespace

ORX_REGISTER_FUNC("value_type_str", make_type_str);

}  // namespace orx
