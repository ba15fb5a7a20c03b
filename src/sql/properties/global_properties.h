// The process-wide scope of the property statements: no OF clause. The log
// modes, the ObjectPtr switch, the language of messages, the order of
// objects in dumps, lazy SQL compilation and the logs folder. Under a host
// server the language, the dump order and lazy compilation are the
// client's own, the logs folder is the server's (no name here), and the
// settings every client shares need the administration right.
#pragma once

#include "sql/properties/property_scope.h"

namespace orx::zsql {

class GlobalPropertyScope final : public PropertyScope {
public:
    std::unique_ptr<PropertyScope> CopyUnresolved() const override;
    void DumpOn(I_OStream& stream) const override;
    void DumpShow(I_OStream& stream) const override;
    void Resolve(SqlEnvironment&) override {}

    // Any other name: xDataSQLError 0x22023 (there is no object to keep a
    // custom property).
    int SetCode(String const& name) const override;
    EValueForm SetForm(int code) const override;
    // A setting shared by every client, changed under a host server by a
    // client without the administration right: xConnectionError 0x82519
    // "ADMIN". A dump order that names none: 0x22023.
    void CheckValue(int code, PropertyValue const& value) const override;
    void Apply(int code, PropertyValue const& value, SqlEnvironment& env) override;
    PropertyValue Current(int code, SqlEnvironment& env) override;
    int GetCode(String const& name) const override { return SetCode(name); }
    PropertyValue Read(int code, SqlEnvironment& env) override;
    void AddRows(PropertyRows& rows, SqlEnvironment& env) override;
};

}  // namespace orx::zsql
