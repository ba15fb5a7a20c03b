// The array field (type 39) and the variant field (type 38) over the
// external binary base: they fix the kind of value a record holds and refuse
// any other before it is stored. An array field's items are of one
// fixed-width type and their count is fixed; changing either converts every
// stored array through a field of the new shape, and the old files go only
// once that has finished.
#pragma once

#include "fields/blob/binary_ex_field.h"
#include "fields/i_fld_array.h"
#include "kernel/objects/database_serial.h"

namespace orx {

// xTypeError 0x96501 for an item type arrays do not take; xFeatureError
// 0xA000 for a count they do not take.
void CheckSuportedArrayTypes(std::uint32_t type);
void CheckSuportedArraySize(std::uint32_t type, long long count);

class FldArray_Imp : public FldBinaryEx_Imp, public I_FldArray {
public:
    static constexpr std::uint32_t kDefaultItemsType = 8;
    static constexpr std::uint32_t kDefaultDimSize = 20;

    FldArray_Imp(String name, std::uint32_t itemsType = kDefaultItemsType, std::uint32_t dimSize = kDefaultDimSize)
        : FldBinaryEx_Imp(std::move(name)), mItemsType(itemsType), mDimSize(dimSize) {}

    void* QueryInterface(unsigned int iid) const override;
    void InitCloned(I_FieldEx* source, I_TableEx* table) override;
    std::uint32_t get_Type() const override { return kTypeArray; }
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    void put_DefaultValue(I_Value const* value) override;
    void CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) override;
    void Check_AllFlags_Presented_In_Schema() override;
    void WriteProperties() override;

    bool get_Compressed() const override { return GetCompressed(); }
    void put_Compressed(bool on) override { PutCompressed(on); }
    std::uint32_t get_DimSize() const override { return mDimSize; }
    void put_DimSize(std::uint32_t count) override;
    std::uint32_t get_ItemsType() const override { return mItemsType; }
    void put_ItemsType(std::uint32_t type) override;

    // An array of the field's shape only.
    void CheckBeforeDoWriteValue(I_Value const& value) const override;

protected:
    void MakeValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const* props) override;
    void ReadDefaultValueProperty() override;
    void WriteDefaultValueProperty() override;

private:
    void ChangeShape_(std::uint32_t type, std::uint32_t count, SysItemKind kind);
    void ConvertDataInStorage(std::uint32_t type, std::uint32_t count);

    std::uint32_t mItemsType;
    std::uint32_t mDimSize;
};

class FldVariant_Imp : public FldBinaryEx_Imp, public I_FldVariant {
public:
    explicit FldVariant_Imp(String name) : FldBinaryEx_Imp(std::move(name)) {}

    void* QueryInterface(unsigned int iid) const override;
    std::uint32_t get_Type() const override { return kTypeVariant; }
    bool get_Compressed() const override { return GetCompressed(); }
    void put_Compressed(bool on) override { PutCompressed(on); }
    void CheckBeforeDoWriteValue(I_Value const& value) const override;

protected:
    void MakeValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const* props) override;
};

// The concrete classes: the reference count over the faces of their bases.
template <class Base>
class RefCountedField : public Base {
public:
    using Base::Base;
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
};

using ZArray = RefCountedField<FldArray_Imp>;
using ZVariant = RefCountedField<FldVariant_Imp>;

}  // namespace orx
