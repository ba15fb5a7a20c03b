// The floating-point fields ZFloat and ZDouble and their base
// FldApproximate_Imp: numeric fields whose value carries a precision and a
// scale, kept in the schema only while they differ from the class defaults.
#pragma once

#include "fields/i_fld_approximate.h"
#include "fields/numeric/numeric_fields.h"
#include "kernel/objects/database_serial.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_approximate.h"

namespace orx {

class FldApproximate_Imp : public ZField_Numeric_imp, public I_FldApproximate {
public:
    using ZField_Numeric_imp::ZField_Numeric_imp;

    smart_ptr<I_PropertyContainer> get_Properties() const override;

    std::uint16_t get_Precision() const override;
    std::uint16_t put_Precision(std::uint16_t precision) override;
    std::uint16_t get_Scale() const override;
    std::uint16_t put_Scale(std::uint16_t scale) override;
    virtual std::uint16_t get_DefaultPrecision() const { return 0; }
    virtual std::uint16_t get_DefaultScale() const { return 0; }

    // Whether the schema holds this field's precision and scale.
    void Check_AllFlags_Presented_In_Schema() override;

protected:
    void CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) override;
    void WriteProperties_Flags() override;
    void InitClonedValues(I_FieldEx* source, I_TableEx* table) override;

    // Makes the current value of `type` with the precision and scale of the
    // creation properties (the class defaults when they give none).
    void MakeApproximateValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const* props);
    void RefreshApproximate_();

    I_ValueApproximate* mpApproximate = nullptr;

private:
    // One setting (Precision or Scale) changed and written through.
    std::uint16_t PutSetting_(std::uint16_t value, bool precision);
    void WriteSetting_(SysItemKind kind, std::uint16_t value, std::uint16_t byDefault);
};

// The interfaces of every field, and I_FldApproximate.
#define ORX_APPROXIMATE_FIELD_UNKNOWN                                                            \
public:                                                                                          \
    std::uint32_t AddRef() const override { return mApproxRefCount.Increment(); }                \
    std::uint32_t Release() const override {                                                     \
        std::uint32_t n = mApproxRefCount.Decrement();                                           \
        if (n == 0) ::orx::DeleteInTurn(this);                                                   \
        return n;                                                                                \
    }                                                                                            \
    void* QueryInterface(unsigned int iid) const override {                                      \
        if (iid == I_FldApproximate::kIID)                                                       \
            return static_cast<I_FldApproximate*>(const_cast<FldApproximate_Imp*>(               \
                static_cast<FldApproximate_Imp const*>(this)));                                  \
        return ::orx::FieldQueryInterface(this, iid);                                            \
    }                                                                                            \
                                                                                                 \
private:                                                                                         \
    ::orx::RefCount mApproxRefCount;                                                             \
                                                                                                 \
public:

class ZFloat : public FldApproximate_Imp {
    ORX_APPROXIMATE_FIELD_UNKNOWN
    using FldApproximate_Imp::FldApproximate_Imp;
    std::uint16_t get_DefaultPrecision() const override { return gFloatDefaultPrecision; }
    std::uint16_t get_DefaultScale() const override { return gFloatDefaultScale; }

protected:
    void MakeValue(std::uint32_t, std::uint16_t flags, I_PropertyContainer const* props) override {
        MakeApproximateValue(kTypeFloat, flags, props);
    }
};

// Also made for type code 15, whose values are doubles of code 13.
class ZDouble : public FldApproximate_Imp {
    ORX_APPROXIMATE_FIELD_UNKNOWN
    using FldApproximate_Imp::FldApproximate_Imp;
    std::uint16_t get_DefaultPrecision() const override { return gDoubleDefaultPrecision; }
    std::uint16_t get_DefaultScale() const override { return gDoubleDefaultScale; }

protected:
    void MakeValue(std::uint32_t, std::uint16_t flags, I_PropertyContainer const* props) override {
        MakeApproximateValue(kTypeDouble, flags, props);
    }
};

}  // namespace orx
