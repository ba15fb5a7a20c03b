// The trigger scope of the property statements: OF TRIGGER name. Every
// built-in fact of a trigger is read-only here (a trigger changes through
// its own statements); SET stores custom properties only.
#pragma once

#include "kernel/objects/i_trigger.h"
#include "sql/properties/property_scope.h"
#include "zshared/containers/smart_ptr.h"

namespace orx::zsql {

class TriggerPropertyScope final : public PropertyScope {
public:
    explicit TriggerPropertyScope(String name) : mName(std::move(name)) {}

    std::unique_ptr<PropertyScope> CopyUnresolved() const override;
    void DumpOn(I_OStream& stream) const override;
    void DumpShow(I_OStream& stream) const override;
    // No trigger of the name (or of the value of a variable of that name):
    // xTriggerError 0x91501.
    void Resolve(SqlEnvironment& env) override;
    int SetCode(String const& name) const override;
    int GetCode(String const& name) const override;
    PropertyValue Read(int code, SqlEnvironment& env) override;
    void AddRows(PropertyRows& rows, SqlEnvironment& env) override;

private:
    String mName;
    smart_ptr<I_Trigger> mTrigger;
};

}  // namespace orx::zsql
