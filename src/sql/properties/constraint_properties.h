// The constraint scope of the property statements: OF CONSTRAINT table
// name. A constraint has no built-in property here: every name, "ID" and
// "PropertyCount" included, is a custom property kept with the constraint
// in the schema; SHOW lists only the custom rows.
#pragma once

#include "schema/i_constraint.h"
#include "sql/properties/property_scope.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/smart_ptr.h"

namespace orx::zsql {

class ConstraintPropertyScope final : public PropertyScope {
public:
    ConstraintPropertyScope(String table, String name) : mTableName(std::move(table)), mName(std::move(name)) {}

    std::unique_ptr<PropertyScope> CopyUnresolved() const override;
    // "Constraint", the table's name and the constraint's, a line each.
    void DumpOn(I_OStream& stream) const override;
    void DumpShow(I_OStream& stream) const override;
    // The table (0x70503), then its constraint (xConstraintError 0x2350C
    // with both names); either may be given through a variable that holds
    // it. A constraint that keeps no properties: xFeatureError 0xA000.
    void Resolve(SqlEnvironment& env) override;
    int SetCode(String const&) const override { return kCustomProperty; }
    int GetCode(String const&) const override { return kCustomProperty; }
    PropertyValue Read(int, SqlEnvironment&) override { return PropertyValue(); }
    void AddRows(PropertyRows&, SqlEnvironment&) override {}

private:
    String mTableName;
    String mName;
    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_Constraint> mConstraint;
};

}  // namespace orx::zsql
