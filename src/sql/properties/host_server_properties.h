// The scopes of the property statements that the host server answers:
//
// OF SERVER: the server's settings, by their upper-case names, handed to
// and read from the server's administration object as text. Three
// read-only names are the kernel's own ("OS", "OS_ARCH", "zKernel_TYPE");
// seven more are the server's read-only counters and version. SET needs a
// client that may administer the server (xConnectionError 0x82519
// "ADMIN"); GET gives no row without a host server and NULL for the
// server's names without the right; SHOW lists nothing without a host
// server and only the kernel's three rows without the right.
//
// OF CONNECTION: fifteen read-only "Connection_" facts of the caller's
// connection, from the server's record of it (NULL, and 0 for
// "Connection_SSL", without a host server); every other name is a
// process-wide user variable, which SET makes or assigns (NULL included)
// and GET reads as text (an empty text when there is none).
#pragma once

#include "kernel/process/client_info.h"
#include "sql/properties/property_scope.h"

namespace orx::zsql {

class ServerPropertyScope final : public PropertyScope {
public:
    std::unique_ptr<PropertyScope> CopyUnresolved() const override;
    void DumpOn(I_OStream& stream) const override;
    void DumpShow(I_OStream& stream) const override;
    void Resolve(SqlEnvironment&) override {}
    // A name the scope does not know, or a read-only one of the server:
    // xDataSQLError 0x22023.
    int SetCode(String const& name) const override;
    void Apply(int code, PropertyValue const& value, SqlEnvironment& env) override;
    PropertyValue Current(int code, SqlEnvironment& env) override;
    int GetCode(String const& name) const override;
    bool get_HasRow() const override;
    PropertyValue Read(int code, SqlEnvironment& env) override;
    void AddRows(PropertyRows& rows, SqlEnvironment& env) override;
};

class ConnectionPropertyScope final : public PropertyScope {
public:
    explicit ConnectionPropertyScope(std::uint32_t connection) : mConnection(connection) {}

    std::unique_ptr<PropertyScope> CopyUnresolved() const override;
    void DumpOn(I_OStream& stream) const override;
    void DumpShow(I_OStream& stream) const override;
    void Resolve(SqlEnvironment&) override {}
    int SetCode(String const& name) const override;
    int GetCode(String const& name) const override;
    void BeginRead(SqlEnvironment& env) override;
    PropertyValue Read(int code, SqlEnvironment& env) override;
    void AddRows(PropertyRows&, SqlEnvironment&) override {}

    bool get_OwnsCustom() const override { return true; }
    PropertyValue ReadOwnCustom(String const& name, SqlEnvironment& env) override;
    void ApplyOwnCustom(String const& name, PropertyValue const& value, SqlEnvironment& env) override;
    void AddOwnCustomRows(PropertyRows& rows, SqlEnvironment& env) override;

private:
    std::uint32_t mConnection;
    bool mHasClient = false;
    ConnectionInfo mInfo;
};

}  // namespace orx::zsql
