/*
 * Holds the records of array and variant fields to one kind of value, and keeps an array's item
 * type and count the same in the members, the working values, the stored records and the schema.
 * MakeValue takes the shape from the properties, and ChangeShape_ is the path for later changes:
 * it checks the new shape, converts the stored records, and only then alters the values, the
 * members and the schema. CheckBeforeDoWriteValue is asked by the base class before it stores a
 * record. An array's default value travels to and from the schema as the hexadecimal text of its
 * bytes.
 */
#include "fields/array/array_variant_fields.h"

#include <vector>

#include "database/i_schema.h"
#include "fields/convert_data.h"
#include "fields/field_factory.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"
#include "values/value_array.h"
#include "zshared/values/convert_value.h"
#include "zshared/strings/hex_table.h"
#include "zshared/values/i_value_array.h"
#include "zshared/values/i_value_variant.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_variant.h"

namespace orx {

namespace {

String DataToHexString(char const* bytes, std::uint32_t n) {
    String s;
    for (std::uint32_t i = 0; i < n; ++i) {
        // The cast to an unsigned byte keeps the index between 0 and 255; a plain char of 0xF0 may
        // be negative.
        auto const& pair = sHex[static_cast<std::uint8_t>(bytes[i])];
        char16_t two[2] = {static_cast<char16_t>(pair[0]), static_cast<char16_t>(pair[1])};
        s << String(two, 2);
    }
    return s;
}

// False for a text that is no even run of hexadecimal digits.
bool DataFromHexString(String const& text, std::vector<std::uint8_t>& out) {
    auto digit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        return -1;
    };
    int n = text.length();
    if (n % 2 != 0) return false;
    out.clear();
    for (int i = 0; i < n; i += 2) {
        int hi = digit(text.c_str()[i]), lo = digit(text.c_str()[i + 1]);
        // On a bad digit `out` keeps the bytes read so far, so a caller may use it only when the
        // result is true.
        if (hi < 0 || lo < 0) return false;
        // The first digit is the high half: "1F" gives 1 * 16 + 15 = 31. An empty text never gets
        // here and counts as valid, with no bytes.
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

long long LongProperty(I_PropertyContainer const* props, char const* name, long long fallback) {
    if (!props) return fallback;
    smart_ptr<I_Property> p = props->get_Property(String(name));
    return p ? p->get_LongValue() : fallback;
}

}  // namespace

void CheckSuportedArrayTypes(std::uint32_t type) {
    if (!IsSupportedArrayItemType(type))
        throw xTypeError(0x96501, String("arrays of type ") << type << " are not supported");
}

void CheckSuportedArraySize(std::uint32_t type, long long count) {
    if (!IsSupportedArrayCount(type, count))
        throw xFeatureError(0xA000, String("Array item count ") << count << " is not supported");
}

// ---- FldArray_Imp --------------------------------------------------------------------

void* FldArray_Imp::QueryInterface(unsigned int iid) const {
    // The cast to I_FldArray has to come before the pointer becomes a void*: the class has two
    // bases, and their parts lie at different addresses.
    if (iid == I_FldArray::kIID) return static_cast<I_FldArray*>(const_cast<FldArray_Imp*>(this));
    return FieldQueryInterface(this, iid);
}

void FldArray_Imp::MakeValue(std::uint32_t, std::uint16_t flags, I_PropertyContainer const* props) {
    // A property that is missing falls back to the member, which holds the constructor's shape or
    // the one copied by InitCloned.
    long long type = LongProperty(props, "arrayitemtype", mItemsType);
    long long count = LongProperty(props, "arrayitemcount", mDimSize);
    CheckSuportedArrayTypes(static_cast<std::uint32_t>(type));
    // The count is checked while still 64 bits wide, so one too large for the 32-bit member is not
    // cut down to a valid-looking number first. The members change only after both checks.
    CheckSuportedArraySize(static_cast<std::uint32_t>(type), count);
    mItemsType = static_cast<std::uint32_t>(type);
    mDimSize = static_cast<std::uint32_t>(count);
    mpValue = new Value_Array(mItemsType, mDimSize, (flags & kFieldNullable) != 0);
    mpPrevValue = mpValue->Clone(false);
}

void FldArray_Imp::InitCloned(I_FieldEx* source, I_TableEx* table) {
    FldBinaryEx_Imp::InitCloned(source, table);
    // A source that is no array field leaves this field's own shape in place.
    if (auto* src = dynamic_cast<FldArray_Imp*>(source)) {
        mItemsType = src->mItemsType;
        mDimSize = src->mDimSize;
    }
}

smart_ptr<I_PropertyContainer> FldArray_Imp::get_Properties() const {
    smart_ptr<I_PropertyContainer> c = FldBinaryEx_Imp::get_Properties();
    c->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(mItemsType)));
    c->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(mDimSize)));
    return c;
}

void FldArray_Imp::CheckBeforeDoWriteValue(I_Value const& value) const {
    auto* array = static_cast<I_ValueArray*>(value.QueryInterface(IID_I_ValueArray));
    if (!array) throw xFeatureError(0xA000, "Writing Array-field with not Array-type value ");
    // Another shape would not read back as the field's arrays.
    if (array->get_ItemsType() != mItemsType || array->get_DimSize() != mDimSize)
        throw xFeatureError(0xA000, "Writing Array-field with an array of another shape ");
}

void FldArray_Imp::put_DimSize(std::uint32_t count) {
    mGone.Check();
    ChangeShape_(mItemsType, count, kProp_ItemCount);
}

void FldArray_Imp::put_ItemsType(std::uint32_t type) {
    mGone.Check();
    ChangeShape_(type, mDimSize, kProp_ItemType);
}

void FldArray_Imp::ChangeShape_(std::uint32_t type, std::uint32_t count, SysItemKind kind) {
    CheckSchemaNotReadOnly_();
    CheckSuportedArrayTypes(type);
    CheckSuportedArraySize(type, count);
    I_TableEx* table = get_TableEx();
    // The conversion reads the records through this field, so it has to run while the members and
    // values still have the old shape. If it throws, nothing below has happened and the field is
    // as it was. A table without records has nothing to convert.
    if (table && table->get_RecordCount() != 0) ConvertDataInStorage(type, count);
    auto* array = static_cast<I_ValueArray*>(mpValue->QueryInterface(IID_I_ValueArray));
    array->put_DimSize(count);
    array->put_ItemsType(type);
    mpPrevValue = mpValue->Clone(false);
    mItemsType = type;
    mDimSize = count;
    // The index is rebuilt only now, when the stored arrays and the members agree on the new
    // shape.
    Reindex();
    WriteLongProperty_(kind, kind == kProp_ItemCount ? count : type);
}

void FldArray_Imp::ConvertDataInStorage(std::uint32_t type, std::uint32_t count) {
    I_TableEx* table = get_TableEx();
    smart_ptr<I_FieldEx> fresh = MakeNewField(mName, kTypeArray);
    auto* target = dynamic_cast<FldArray_Imp*>(fresh.get());
    if (!target || !mpStorage) throw xFieldError(0x80511, mName);
    smart_ptr<I_PropertyContainer> props = get_Properties();
    // get_Properties reports the old shape, so its two entries are taken out before the new ones
    // go in; the other properties pass on unchanged.
    props->Remove(String("arrayitemtype"));
    props->Remove(String("arrayitemcount"));
    props->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(type)));
    props->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(count)));
    // The index flag is left out, so the temporary field takes on no index; ChangeShape_ reindexes
    // the real field afterwards.
    target->FinishConvert(table, kTypeArray, static_cast<std::uint16_t>(mpStorage->get_FlagWord() & ~kFieldIndexed),
                          props);
    FldStorage* storage = target->get_FldStorage();
    storage->Create();
    // Set before any record is copied, so the new files are written with the same encryption as
    // the old ones.
    target->SetEncryptionAttributes(get_Encryptor(), get_Decryptor());
    try {
        Convert_Data(target, this);
    } catch (...) {
        // The field keeps its files; the half-filled ones go.
        storage->ThrowOut();
        throw;
    }
    // Reached only when every record has been converted. Until here the old files are untouched,
    // which is what lets the handler above simply discard the new ones.
    mpStorage->OnDropField();
    mpStorage->put_ConvertedFiles(storage);
}

void FldArray_Imp::put_DefaultValue(I_Value const* value) {
    mGone.Check();
    if (!value || value->get_IsNull()) {
        Field_Imp::put_DefaultValue(value);
        return;
    }
    auto* array = static_cast<I_ValueArray*>(value->QueryInterface(IID_I_ValueArray));
    // Item types may differ as long as their bytes have the same form, since the value can then be
    // taken without conversion. A value that is no array gives a null pointer and goes on to the
    // conversion.
    if (array && array->get_DimSize() == mDimSize &&
        IsSameArrayBinaryRepresentationFor(array->get_ItemsType(), mItemsType)) {
        Field_Imp::put_DefaultValue(value);
        return;
    }
    // Anything else is converted into an array of the field's shape.
    smart_ptr<I_Value> copy = mpValue->Clone(false);
    // A value that cannot be converted is dropped, and the base gets a null pointer in place of a
    // half-filled array.
    if (!ConvertValue(*value, *copy)) copy = nullptr;
    Field_Imp::put_DefaultValue(copy.get());
}

// Three cases are kept apart: no default writes an empty text, a default of length 0 writes
// "NULL", and others write their bytes in hexadecimal. "NULL" cannot be mistaken for bytes, as N,
// U and L are no hexadecimal digits.
void FldArray_Imp::WriteDefaultValueProperty() {
    if (!mSchema) return;
    String text;
    if (mpDefaultValue)
        text = mpDefaultValue->get_Length() == 0 ? String("NULL")
                                                 : DataToHexString(mpDefaultValue->begin(), mpDefaultValue->get_Length());
    SetTextProperty_(kProp_DefaultValue, text);
}

void FldArray_Imp::ReadDefaultValueProperty() {
    if (!mSchema) return;
    String text = ReadTextProperty_(kProp_DefaultValue);
    if (text.isEmpty()) return;
    if (!mpDefaultValue) mpDefaultValue = mpValue->Clone(false);
    if (text == String("NULL")) {
        mpDefaultValue->put_IsNull(true);
        return;
    }
    std::vector<std::uint8_t> bytes;
    // A text that is no image of the field's arrays leaves no default.
    auto* binary = static_cast<I_ValueBinary*>(mpDefaultValue->QueryInterface(IID_I_ValueBinary));
    // The bytes must fill the array exactly; an image left from another shape has a different size
    // and is refused here, before put_Data.
    if (!DataFromHexString(text, bytes) || !binary || bytes.size() != mpDefaultValue->get_Allocated()) {
        mpDefaultValue = nullptr;
        return;
    }
    binary->put_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// The shape is read from the schema and not from the members, so mSchema must be set when this is
// called.
void FldArray_Imp::CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) {
    FldBinaryEx_Imp::CollectProperties(flags, container);
    container.Add(smart_ptr<I_Property>(new Prop_ArrayItemType(mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_ItemType))));
    container.Add(
        smart_ptr<I_Property>(new Prop_ArrayItemCount(mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_ItemCount))));
}

// The reverse check to WriteProperties: the schema must hold the shape the field works with, and
// the error names the property that differs.
void FldArray_Imp::Check_AllFlags_Presented_In_Schema() {
    FldBinaryEx_Imp::Check_AllFlags_Presented_In_Schema();
    if (mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_ItemType) != get_ItemsType())
        throw xFieldError(0x8050F, mName, String("ItemType"));
    if (mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_ItemCount) != get_DimSize())
        throw xFieldError(0x8050F, mName, String("ItemCount"));
}

void FldArray_Imp::WriteProperties() {
    if (!mSchema) return;
    // For a temporary table the change is only noted and no property goes to the schema.
    if (IsTableTemporary_()) {
        NoteTemporaryChange_();
        return;
    }
    FldBinaryEx_Imp::WriteProperties();
    mSchema->SetProperty(mSchemaObjectID, kProp_ItemType, static_cast<long long>(mItemsType), true);
    mSchema->SetProperty(mSchemaObjectID, kProp_ItemCount, static_cast<long long>(mDimSize), true);
}

// ---- FldVariant_Imp ------------------------------------------------------------------

void* FldVariant_Imp::QueryInterface(unsigned int iid) const {
    if (iid == I_FldVariant::kIID) return static_cast<I_FldVariant*>(const_cast<FldVariant_Imp*>(this));
    return FieldQueryInterface(this, iid);
}

// A variant has no shape to fix, so the type, the flags and the properties are not looked at.
void FldVariant_Imp::MakeValue(std::uint32_t, std::uint16_t, I_PropertyContainer const*) {
    mpValue = new Value_Variant();
    mpPrevValue = mpValue->Clone(false);
}

void FldVariant_Imp::CheckBeforeDoWriteValue(I_Value const& value) const {
    // Any variant passes, whatever type it holds; a bare value has to be wrapped in one first.
    if (!value.QueryInterface(IID_I_ValueVariant))
        throw xFeatureError(0xA000, "Writing Variant-field with not Variant-type value ");
}

}  // namespace orx
