// The field scope of the property statements: OF FIELD table.field. A
// field's own attributes are read-only; its locale settings (string and
// text fields) and custom properties can be set.
#pragma once

#include "sql/properties/property_scope.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {
class ENode_Field_Desc;
class I_FieldEx;
class I_FldApproximate;
class I_FldBlob;
class I_FldString;
class I_Link;
}  // namespace orx

namespace orx::zsql {

class FieldPropertyScope final : public PropertyScope {
public:
    explicit FieldPropertyScope(smart_ptr<ENode_Field_Desc> reference);
    ~FieldPropertyScope() override;

    std::unique_ptr<PropertyScope> CopyUnresolved() const override;
    void DumpOn(I_OStream& stream) const override;
    void DumpShow(I_OStream& stream) const override;
    // A reference that names no field of a table: xDBError 0x51500 with the
    // name written, or xFieldError 0x8050B when the table has no such field.
    void Resolve(SqlEnvironment& env) override;
    std::uint8_t get_Groups() const override { return kLocalizableNames | kEncryptionInSet | kEncryptionInGet; }

    int SetCode(String const& name) const override;
    // A name the field's kind does not have: xZSQL_Semantic 0x55502 with
    // the name.
    int GetCode(String const& name) const override;
    PropertyValue Read(int code, SqlEnvironment& env) override;
    void AddRows(PropertyRows& rows, SqlEnvironment& env) override;

private:
    smart_ptr<ENode_Field_Desc> mReference;
    I_FieldEx* mField = nullptr;  // its table holds it
    smart_ptr<I_Unknown> mTable;
    I_FldString* mString = nullptr;
    I_FldBlob* mBlob = nullptr;
    I_FldApproximate* mApproximate = nullptr;
    I_Link* mLink = nullptr;
};

}  // namespace orx::zsql
