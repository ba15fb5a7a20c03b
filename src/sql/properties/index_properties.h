// The index and index style scopes of the property statements: OF INDEX
// name (an index of any table of the database, letter case ignored) and
// OF INDEX STYLE name. Their built-in properties are read-only; neither
// keeps custom properties, so a custom name is refused.
#pragma once

#include "indexes/i_index.h"
#include "zshared/system/i_index_style.h"
#include "sql/properties/property_scope.h"
#include "zshared/containers/smart_ptr.h"


namespace orx::zsql {

class IndexPropertyScope final : public PropertyScope {
public:
    explicit IndexPropertyScope(String name) : mName(std::move(name)) {}
    ~IndexPropertyScope() override;

    std::unique_ptr<PropertyScope> CopyUnresolved() const override;
    void DumpOn(I_OStream& stream) const override;
    void DumpShow(I_OStream& stream) const override;
    // No index of the name: xIndexError 0x83507.
    void Resolve(SqlEnvironment& env) override;
    int SetCode(String const& name) const override;
    int GetCode(String const& name) const override;
    PropertyValue Read(int code, SqlEnvironment& env) override;
    void AddRows(PropertyRows& rows, SqlEnvironment& env) override;

private:
    String mName;
    smart_ptr<I_Index> mIndex;
};

class IndexStylePropertyScope final : public PropertyScope {
public:
    explicit IndexStylePropertyScope(String name) : mName(std::move(name)) {}
    ~IndexStylePropertyScope() override;

    std::unique_ptr<PropertyScope> CopyUnresolved() const override;
    void DumpOn(I_OStream& stream) const override;
    void DumpShow(I_OStream& stream) const override;
    // No index style of the name: xIndexStyleError 0x83507.
    void Resolve(SqlEnvironment& env) override;
    int SetCode(String const& name) const override;
    int GetCode(String const& name) const override;
    PropertyValue Read(int code, SqlEnvironment& env) override;
    void AddRows(PropertyRows& rows, SqlEnvironment& env) override;

private:
    String mName;
    smart_ptr<I_IndexStyle> mStyle;
};

}  // namespace orx::zsql
