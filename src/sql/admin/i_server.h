// I_Server: the host database server's administration object, which a
// client that may administer the server reaches through its client handler
// (get_Server). The server is outside this system; the administration
// statements call these operations and rely on nothing else. Each throws
// when it fails, and the failure reaches the statement's caller unchanged.
#pragma once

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
    virtual void CreateUser(String const& name, String const& password, bool administrator) = 0;
    virtual void DropUser(String const& name) = 0;
};

}  // namespace orx::zsql
