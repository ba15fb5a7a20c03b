// I_Server: the host database server's administration object, which a
// client that may administer the server reaches through its client handler
// (get_Server). The server is outside this system; the administration
// statements call these operations and rely on nothing else. Each throws
// when it fails, and the failure reaches the statement's caller unchanged.
#pragma once

#include <optional>

#include "zshared/strings/string.h"

namespace orx::zsql {

class I_Server {
public:
    virtual ~I_Server() = default;

    virtual void RegisterDb(String const& name, String const& path) = 0;
    virtual void RegisterProject(String const& name, String const& path) = 0;
    virtual void UnRegisterDb(String const& name) = 0;
    virtual void UnRegisterProject(String const& name) = 0;
    virtual void DropDbConnections(String const& name) = 0;
    // The password comes as a salted hash (kernel/encryption/password_hash.h:
    // VerifyPassword checks a login against it); empty for a user without one.
    virtual void CreateUser(String const& name, String const& passwordHash, bool administrator) = 0;
    virtual void DropUser(String const& name) = 0;

    // The server's settings, by their upper-case names; values travel as
    // text both ways, and no value (SQL NULL) clears a setting.
    virtual String get_Property(String const& name) = 0;
    virtual void put_Property(String const& name, std::optional<String> const& value) = 0;
};

}  // namespace orx::zsql
