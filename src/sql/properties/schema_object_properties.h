// The scopes of the property statements over schema objects with few
// built-in facts of their own: OF SEQUENCE name ("ID", "Temporary") and
// OF TYPE name ("ID", "Name", "Internal", "Category"). The facts are
// read-only; every other name is a custom property.
#pragma once

#include "schema/i_sequence.h"
#include "schema/i_type.h"
#include "sql/properties/property_scope.h"
#include "zshared/containers/smart_ptr.h"

namespace orx::zsql {

class SequencePropertyScope final : public PropertyScope {
public:
    explicit SequencePropertyScope(String name) : mName(std::move(name)) {}

    std::unique_ptr<PropertyScope> CopyUnresolved() const override;
    void DumpOn(I_OStream& stream) const override;
    void DumpShow(I_OStream& stream) const override;
    // No sequence of the name: xSequenceError 0x52501.
    void Resolve(SqlEnvironment& env) override;
    int SetCode(String const& name) const override;
    int GetCode(String const& name) const override;
    PropertyValue Read(int code, SqlEnvironment& env) override;
    void AddRows(PropertyRows& rows, SqlEnvironment& env) override;

private:
    String mName;
    smart_ptr<I_Sequence> mSequence;
};

class TypePropertyScope final : public PropertyScope {
public:
    explicit TypePropertyScope(String name) : mName(std::move(name)) {}

    std::unique_ptr<PropertyScope> CopyUnresolved() const override;
    void DumpOn(I_OStream& stream) const override;
    void DumpShow(I_OStream& stream) const override;
    // No type of the name: xTypeError 0x96501.
    void Resolve(SqlEnvironment& env) override;
    int SetCode(String const& name) const override;
    int GetCode(String const& name) const override;
    PropertyValue Read(int code, SqlEnvironment& env) override;
    void AddRows(PropertyRows& rows, SqlEnvironment& env) override;

private:
    String mName;
    smart_ptr<I_Type> mType;
};

}  // namespace orx::zsql
