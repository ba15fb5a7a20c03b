// The stored procedure scope of the property statements: OF PROCEDURE
// name. "ID", "Text" and "UDF" are read-only; every other name is a custom
// property. The text is shown without the passwords it may spell out.
#pragma once

#include "schema/i_stored_procedure.h"
#include "sql/properties/property_scope.h"
#include "sql/secret_texts.h"
#include "zshared/containers/smart_ptr.h"

namespace orx::zsql {

class ProcedurePropertyScope final : public PropertyScope {
public:
    explicit ProcedurePropertyScope(String name) : mName(std::move(name)) {}

    std::unique_ptr<PropertyScope> CopyUnresolved() const override;
    void DumpOn(I_OStream& stream) const override;
    void DumpShow(I_OStream& stream) const override;
    // No procedure of the name: xStoredProcedureError 0x92501.
    void Resolve(SqlEnvironment& env) override;
    int SetCode(String const& name) const override;
    int GetCode(String const& name) const override;
    PropertyValue Read(int code, SqlEnvironment& env) override;
    void AddRows(PropertyRows& rows, SqlEnvironment& env) override;

private:
    String mName;
    smart_ptr<I_StoredProcedure> mProcedure;
};

}  // namespace orx::zsql
