#include "fields/field_factory.h"

#include "fields/numeric/approximate_fields.h"
#include "fields/array/array_variant_fields.h"
#include "fields/blob/binary_fields.h"
#include "fields/blob/blob_field.h"
#include "fields/numeric/boolean_field.h"
#include "fields/date_time/date_time_fields.h"
#include "fields/numeric/enum_fields.h"
#include "fields/numeric/numeric_fields.h"
#include "fields/blob/picture_field.h"
#include "fields/pseudo_fields.h"
#include "fields/serialised_field.h"
#include "fields/text/string_field.h"
#include "fields/text/text_field.h"
#include "fields/text/varchar_field.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "tables/i_record.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"
#include "zshared/strings/type_names.h"

namespace orx {
namespace {

[[noreturn]] void NoClass(String const& name, std::uint32_t code) {
    throw xFieldError(0x8050A, name, TypeCode2String(code, "en_US"));
}

// The name goes into the field without another copy: texts copy deeply.
// Every field takes its turn in each operation (fields/serialised_field.h).
template <class C>
smart_ptr<I_FieldEx> Make(String& name) {
    return smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(new Serialised<C>(std::move(name))));
}

}  // namespace

MakeObjectPtrFieldFn pMakeObjectPtrField = nullptr;

smart_ptr<I_FieldEx> MakeNewField(String name, std::uint32_t typeCode) {
    if (!isWellFormedName(name, false)) throw xFieldError(0x80502, name);
    switch (typeCode) {
        case kTypeBoolean: return Make<ZBoolean>(name);
        case kTypeByte: return Make<ZByte>(name);
        case kTypeShort:
        case kTypeUShort: return Make<ZField_Numeric_imp>(name);
        case kTypeMedium: return Make<ZMedium>(name);
        case kTypeUMedium: return Make<ZUMedium>(name);
        case kTypeLong: return Make<ZLong>(name);
        case kTypeULong: return Make<ZULong>(name);
        case kTypeLLong: return Make<ZLLong>(name);
        case kTypeULLong: return Make<ZULLong>(name);
        case kTypeMoney: return Make<ZMoney>(name);
        case kTypeFloat: return Make<ZFloat>(name);
        case kTypeDouble:
        case kTypeDouble2: return Make<ZDouble>(name);
        case kTypeRecID: return Make<ZRecID>(name);
        case kTypeOID: return Make<ZOID>(name);
        case kTypeObjectPtr: return pMakeObjectPtrField ? pMakeObjectPtrField(name) : Make<ZPlainField>(name);
        case kTypeDate: return Make<ZDate>(name);
        case kTypeTime: return Make<ZTime>(name);
        case kTypeDateTime: return Make<ZDateTime>(name);
        case kTypeString: return Make<ZString>(name);
        case kTypeVarChar: return Make<ZVarChar>(name);
        case kTypeText: return Make<ZText>(name);
        case kTypeFixedBinary: return Make<ZFixedBinary>(name);
        case kTypeVarBinary: return Make<ZVarBinary>(name);
        case kTypeBLOB: return Make<ZBlob>(name);
        case kTypePicture: return Make<ZPicture>(name);
        case kTypeVariant: return Make<ZVariant>(name);
        case kTypeEnum8: return Make<ZEnum8>(name);
        case kTypeEnum16: return Make<ZEnum16>(name);
        case kTypeArray: return Make<ZArray>(name);
        default:
            // The string, binary, BLOB, floating-point, boolean, enumeration,
            // variant and array classes come with their own value classes.
            NoClass(name, typeCode);
    }
}

smart_ptr<I_FieldEx> CreateFieldInstance(I_TableEx* table, String const& name, std::uint32_t typeCode,
                                         std::uint16_t flags, smart_ptr<I_PropertyContainer> props) {
    CheckFieldNameIsUnique(table, name);
    if (flags & kFieldIdentity) {
        if (typeCode < kTypeMedium || typeCode > kTypeULLong) NoClass(name, typeCode);
        if (props && (props->get_Property(property_names::MethodText()) || props->get_Property(property_names::MethodTree())))
            throw xFieldError(0x8050D, name);
        if (!props) props = smart_ptr<I_PropertyContainer>(new PropertyContainer);
        props->Add(smart_ptr<I_Property>(new Prop_MethodSql(String("RecID"))));
    }
    if (typeCode == kTypeEnum8 || typeCode == kTypeEnum16) {
        smart_ptr<I_Type_Enumerated> type = EnumTypeOf(props.get());
        if (!type) throw xTypeError(0x96501, String());
        // A type's identifiers must fit the field's numbers, and its numbers
        // the type's: one byte for up to 255 identifiers, two beyond.
        bool twoBytes = type->get_MaxIdentCount() > 255;
        if (twoBytes != (typeCode == kTypeEnum16)) NoClass(name, typeCode);
    }
    if (typeCode == kTypeArray) {
        if (!props || !props->get_Property(String("arrayitemtype"))) throw xTypeError(0x96501, String());
        if (!props->get_Property(String("arrayitemcount"))) throw xFeatureError(0xA000, "Zero ArrayItemCount");
    }
    smart_ptr<I_FieldEx> field = MakeNewField(name, typeCode);
    if (table) table->CopyEncryptorsTo(field.get());
    try {
        field->FinishCreate(table, typeCode, flags, props);
    } catch (...) {
        // A field refused part way was already in the table's record: it
        // must not stay there once it goes.
        if (I_Record* record = table ? table->get_Record() : nullptr) record->RemoveField(field.get());
        throw;
    }
    return field;
}

smart_ptr<I_FieldEx> CloneField(I_FieldEx* source, I_TableEx* table) {
    std::uint32_t code = source->get_Type();
    if (code == kTypeRecID || code == kTypeObjectPtr)
        code = kTypeULong;
    else if (code == kTypeOID)
        code = kTypeLLong;
    smart_ptr<I_FieldEx> field = MakeNewField(source->get_Name(), code);
    field->InitCloned(source, table);
    return field;
}

}  // namespace orx
