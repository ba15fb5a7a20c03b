// The database scope of the property statements: OF DATABASE [name], the
// statement's own database. A name other than that database's is refused
// rather than read or set on the wrong database.
#pragma once

#include "sql/properties/property_scope.h"

namespace orx {
class Database_imp;
}

namespace orx::zsql {

class DatabasePropertyScope final : public PropertyScope {
public:
    explicit DatabasePropertyScope(String name) : mName(std::move(name)) {}

    std::unique_ptr<PropertyScope> CopyUnresolved() const override;
    void DumpOn(I_OStream& stream) const override;
    void DumpShow(I_OStream& stream) const override;
    void Resolve(SqlEnvironment& env) override;
    std::uint8_t get_Groups() const override { return kLocalizableNames | kEncryptionInSet | kEncryptionInGet; }

    int SetCode(String const& name) const override;
    EValueForm SetForm(int code) const override;
    void CheckValue(int code, PropertyValue const& value) const override;
    void Apply(int code, PropertyValue const& value, SqlEnvironment& env) override;
    int GetCode(String const& name) const override;
    PropertyValue Read(int code, SqlEnvironment& env) override;
    void AddRows(PropertyRows& rows, SqlEnvironment& env) override;

private:
    // 0x55502 "Assignment" when the value would change a setting the open
    // database cannot take any more.
    void RefuseChangeWhileOpen(bool changes) const;
    String mName;
    Database_imp* mDatabase = nullptr;  // the environment's, alive while the statement runs
};

}  // namespace orx::zsql
