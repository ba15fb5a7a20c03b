// The table scope of the property statements: OF TABLE name, a table or,
// when no table has the name, a view. A view has four names of its own
// and custom properties only.
#pragma once

#include "database/i_view.h"
#include "tables/i_table_ex.h"
#include "sql/properties/property_scope.h"
#include "zshared/containers/smart_ptr.h"


namespace orx::zsql {

class TablePropertyScope final : public PropertyScope {
public:
    explicit TablePropertyScope(String name) : mName(std::move(name)) {}
    ~TablePropertyScope() override;

    std::unique_ptr<PropertyScope> CopyUnresolved() const override;
    void DumpOn(I_OStream& stream) const override;
    void DumpShow(I_OStream& stream) const override;
    // Neither a table nor a view of the name: xTableError 0x70503, with no
    // warning logged.
    void Resolve(SqlEnvironment& env) override;
    std::uint8_t get_Groups() const override;

    int SetCode(String const& name) const override;
    EValueForm SetForm(int) const override { return EValueForm::kTruth; }
    void Apply(int code, PropertyValue const& value, SqlEnvironment& env) override;
    int GetCode(String const& name) const override;
    PropertyValue Read(int code, SqlEnvironment& env) override;
    void AddRows(PropertyRows& rows, SqlEnvironment& env) override;

private:
    String mName;
    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_View> mView;
};

}  // namespace orx::zsql
