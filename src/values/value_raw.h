// The raw (binary) value classes: Value_Raw_T over a byte type and a type
// code (fixed-length binary 21, variable-length binary 22, picture 25), and
// its nullable form Value_Raw_Null_T. The byte store is Value_Raw_imp; these
// add the reference count, the interface table, the type facts and cloning.
#pragma once

#include <cstdint>

#include "zshared/values/field_types.h"
#include "zshared/strings/type_names.h"
#include "zshared/values/value_raw_imp.h"

namespace orx {

template <class ByteT, std::uint32_t kTypeCode>
class Value_Raw_T : public Value_Raw_imp {
    using Self = Value_Raw_T;

public:
    Value_Raw_T() = default;
    explicit Value_Raw_T(std::uint32_t inAllocated, std::uint32_t inExtraStorage = 0)
        : Value_Raw_imp(inAllocated, inExtraStorage) {}
    Value_Raw_T(Value_Raw_T const& other) : Value_Raw_imp(other) {}
    ~Value_Raw_T() override = default;

    ORX_IMPLEMENT_REFCOUNT
    void* QueryInterface(unsigned int iid) const override {
        static InterfaceEntry const table[] = {
            {IID_I_Value, InterfaceOffset<Self, I_Value>()},
            {IID_I_ValueBinary, InterfaceOffset<Self, I_ValueBinary>()},
            {IID_I_Serializable, InterfaceOffset<Self, I_Serializable>()},
            {0, 0}};
        return InterfaceTableQueryInterface(this, table, iid);
    }

    // Without data the copy keeps the allocated size but holds no bytes.
    smart_ptr<I_Value> Clone(bool inCopyData = true) const override {
        Self* copy = inCopyData ? new Self(*this) : new Self(get_Allocated(), get_ExtraStorage());
        smart_ptr<I_Value> result(copy);
        if (!inCopyData) copy->put_IsNull(true);
        copy->put_IsRemote(get_IsRemote());
        return result;
    }

    std::uint32_t get_Type() const override { return kTypeCode; }
    String get_TypeString(char const* inLocale = "en_US") const override {
        return TypeCode2String(kTypeCode, inLocale);
    }
    COMPARE_TYPE get_CompareType() const override { return kCompareOwn; }
    void put_CompareType(COMPARE_TYPE) override {}
};

// The nullable form: made empty and NULL.
template <class ByteT, std::uint32_t kTypeCode>
class Value_Raw_Null_T : public Value_Raw_T<ByteT, kTypeCode> {
    using Base = Value_Raw_T<ByteT, kTypeCode>;
    using Self = Value_Raw_Null_T;

public:
    Value_Raw_Null_T() { MakeNullable(); }
    explicit Value_Raw_Null_T(std::uint32_t inAllocated, std::uint32_t inExtraStorage = 0)
        : Base(inAllocated, inExtraStorage) {
        MakeNullable();
    }
    Value_Raw_Null_T(Value_Raw_Null_T const& other) : Base(other) {}
    ~Value_Raw_Null_T() override = default;

    smart_ptr<I_Value> Clone(bool inCopyData = true) const override {
        Self* copy = inCopyData ? new Self(*this) : new Self(this->get_Allocated(), this->get_ExtraStorage());
        smart_ptr<I_Value> result(copy);
        copy->put_IsNullable(true);
        if (!inCopyData) copy->put_IsNull(true);
        copy->put_IsRemote(this->get_IsRemote());
        return result;
    }

private:
    void MakeNullable() {
        this->put_IsNullable(true);
        this->put_IsNull(true);
    }
};

using Value_fixedbinary = Value_Raw_T<std::uint8_t, kTypeFixedBinary>;
using Value_varbinary = Value_Raw_T<std::uint8_t, kTypeVarBinary>;
using Value_picture = Value_Raw_T<std::uint8_t, kTypePicture>;
using Value_fixedbinary_null = Value_Raw_Null_T<std::uint8_t, kTypeFixedBinary>;

}  // namespace orx
