// Constants from values and type definitions.
#include "expressions/make_enode_const.h"

#include <cstring>

#include "expressions/constants/enode_date_time.h"
#include "expressions/constants/enode_enum.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/enode_array.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "values/value_enum.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_array.h"
#include "zshared/values/i_value_variant.h"
#include "zshared/strings/type_names.h"

namespace orx {
namespace {

// The value's first bytes as a T (0 when it has fewer).
template <class T>
T Data(I_Value const* value) {
    T v{};
    if (value == nullptr) return v;
    char const* b = value->begin();
    char const* e = value->end();
    if (b != nullptr && e - b >= static_cast<std::ptrdiff_t>(sizeof(T))) std::memcpy(&v, b, sizeof(T));
    return v;
}

[[noreturn]] void Refuse(char const* what, std::uint32_t code) {
    String text(what);
    text << TypeCode2String(code) << " type";
    throw xFeatureError(kErrFeatureNotSupported, text);
}

smart_ptr<I_Type> EnumTypeOfValue(I_Value const* value) {
    smart_ptr<I_Type_Enumerated> type = value ? EnumerationOfValue(*value) : nullptr;
    return type ? smart_ptr<I_Type>(static_cast<I_Type*>(type->QueryInterface(IID_I_Type))) : nullptr;
}

smart_ptr<I_ENode> MakeArray(smart_ptr<I_Value const> const& value, smart_ptr<ENode_TypeDef> const& typeDef) {
    smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ArgumentList>(new ArgumentList(10, kOwnItems))));
    if (!value) {
        std::uint32_t count = typeDef ? typeDef->mArrayItemsCount : 0;
        for (std::uint32_t i = 1; i <= count; ++i) {
            smart_ptr<I_ENode> item = make_enode_const_helper(typeDef->mDataType, nullptr, typeDef, nullptr);
            if (!item) continue;
            item->put_IsNull(true);
            array->AppendItem(item);
        }
        return array;
    }
    auto* items = static_cast<I_ValueArray*>(value->QueryInterface(IID_I_ValueArray));
    if (value->get_IsNull() || items == nullptr) {
        array->put_IsNull(true);
        return array;
    }
    std::uint32_t n = items->get_DimSize();
    std::uint32_t t = items->get_ItemsType();
    for (std::uint32_t i = 1; i <= n; ++i) {
        smart_ptr<I_Value> item = items->get_ItemValue(i);
        smart_ptr<I_ENode> node = make_enode_const_helper(t, item, typeDef, nullptr);
        if (!node) continue;
        if (!item || item->get_IsNull()) node->put_IsNull(true);
        array->AppendItem(node);
    }
    return array;
}

}  // namespace

smart_ptr<I_ENode> make_enode_const(smart_ptr<I_Value const> value) {
    if (!value) return nullptr;
    std::uint32_t code = value->get_Type();
    smart_ptr<I_Type> type;
    if (code == kTypeEnum8 || code == kTypeEnum16) type = EnumTypeOfValue(value.get());
    return make_enode_const_helper(code, value, nullptr, type);
}

smart_ptr<I_ENode> make_enode_const(smart_ptr<ENode_TypeDef> typeDef) {
    if (!typeDef) return nullptr;
    return make_enode_const_helper(typeDef->get_TypeCode(), nullptr, typeDef, nullptr);
}

smart_ptr<I_ENode> make_enode_const_helper(std::uint32_t code, smart_ptr<I_Value const> value,
                                           smart_ptr<ENode_TypeDef> typeDef, smart_ptr<I_Type> type) {
    I_Value const* v = value.get();
    smart_ptr<I_ENode> node;
    switch (code) {
        case kTypeBoolean: node = new ENode_Bool(Data<std::uint8_t>(v) != 0); break;
        case kTypeByte: node = new ENode_Byte(Data<std::uint8_t>(v)); break;
        case kTypeShort: node = new ENode_Short(Data<std::int16_t>(v)); break;
        case kTypeUShort: node = new ENode_UShort(Data<std::uint16_t>(v)); break;
        case kTypeMedium: node = new ENode_Medium(Data<std::int32_t>(v)); break;
        case kTypeUMedium: node = new ENode_UMedium(Data<std::uint32_t>(v)); break;
        case kTypeLong: node = new ENode_Long(Data<std::int32_t>(v)); break;
        case kTypeULong: node = new ENode_ULong(Data<std::uint32_t>(v)); break;
        case kTypeLLong: node = new ENode_LLong(Data<long long>(v)); break;
        case kTypeULLong: node = new ENode_ULLong(Data<unsigned long long>(v)); break;
        case kTypeFloat: node = new ENode_Double(static_cast<double>(Data<float>(v))); break;
        case kTypeDouble:
        case kTypeDouble2: node = new ENode_Double(Data<double>(v)); break;
        case 14: return nullptr;
        case kTypeDate: node = v ? new ENode_Date(value) : new ENode_Date(String(), nullptr); break;
        case kTypeTime: node = v ? new ENode_Time(value) : new ENode_Time(String(), nullptr); break;
        case kTypeDateTime: node = v ? new ENode_DateTime(value) : new ENode_DateTime(String(), nullptr); break;
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
            if (v) node = new ENode_Str(v->get_String(-1));
            else node = new ENode_Str(static_cast<int>(typeDef ? typeDef->mLength : 0));
            break;
        case kTypeRecID:
        case kTypeObjectPtr: node = new ENode_Int(static_cast<long long>(Data<std::uint32_t>(v))); break;
        case kTypeOID:
        case 31: node = new ENode_Int(Data<long long>(v)); break;
        case 32:
            node = new ENode_DateTime(v ? v->get_String(-1) : String(), nullptr);
            break;
        case kTypeEnum8:
        case kTypeEnum16: {
            if (!type && typeDef) type = typeDef->get_CustomType();
            if (!type) type = EnumTypeOfValue(v);
            if (!type) Refuse("Getting type info from value of ", code);
            smart_ptr<I_Type_Enumerated> enumerated(
                static_cast<I_Type_Enumerated*>(type->QueryInterface(IID_I_Type_Enumerated)));
            if (!enumerated) Refuse("Getting type info from value of ", code);
            node = new ENode_Enum(enumerated, v && !v->get_IsNull() ? v->get_ULong() : 0);
            break;
        }
        case kTypeMoney: node = new ENode_Double(v ? v->get_Double() : 0.0); break;
        case kTypeVariant: {
            auto* variant = v ? static_cast<I_ValueVariant*>(v->QueryInterface(IID_I_ValueVariant)) : nullptr;
            node = new ENode_Variant(smart_ptr<I_ValueVariant>(variant));
            break;
        }
        case kTypeArray: return MakeArray(value, typeDef);
        default: Refuse("Getting expression from value of ", code);
    }
    if (v && v->get_IsNull() && node) node->put_IsNull(true);
    return node;
}

}  // namespace orx
