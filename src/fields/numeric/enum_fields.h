// The enumeration fields: ZEnum8 (type 33) and ZEnum16 (type 34) keep, per
// record, the number of one identifier of their enumeration type (from 1;
// 0 for none) in a 1- or 2-byte cell, and otherwise are small unsigned
// integer fields. ZEnum_imp binds a field to its type: at creation from the
// "EnumType" property, at cloning from the source, at opening from the
// stored TypeID; the field registers with its type as one of its users for
// as long as it lives. Search values and ranges are cast into the type.
#pragma once

#include "fields/numeric/numeric_fields.h"
#include "schema/i_type.h"

namespace orx {

class ZEnum_imp : public ZField_Numeric_imp {
public:
    ZEnum_imp(String name, bool twoBytes) : ZField_Numeric_imp(std::move(name)), mTwoBytes(twoBytes) {}
    ~ZEnum_imp() override;

    void InitCloned(I_FieldEx* source, I_TableEx* table) override;
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    void CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) override;
    void WriteProperties() override;
    smart_ptr<I_Value const> CastValueType(smart_ptr<I_Value const> value) const override;
    smart_ptr<Range const> CastRangeType(smart_ptr<Range const> range) const override;

    smart_ptr<I_Type_Enumerated> get_EnumType() const { return mpEnumType; }
    void RegisterType(smart_ptr<I_Type_Enumerated> type);
    void UnRegisterType();

protected:
    void MakeValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const* props) override;

    smart_ptr<I_Type_Enumerated> mpEnumType;
    bool mTwoBytes;
};

class ZEnum8 : public ZEnum_imp {
public:
    explicit ZEnum8(String name) : ZEnum_imp(std::move(name), false) {}
};

class ZEnum16 : public ZEnum_imp {
public:
    explicit ZEnum16(String name) : ZEnum_imp(std::move(name), true) {}
};

// The enumeration type of a property container ("EnumType"), or null.
smart_ptr<I_Type_Enumerated> EnumTypeOf(I_PropertyContainer const* props);

}  // namespace orx
