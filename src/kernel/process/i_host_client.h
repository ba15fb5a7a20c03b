// The host server's per-client object, as the kernel sees it.
//
// A database server that runs the kernel puts one of these into the client
// context of each thread that works for a client. An application without a
// server leaves it null, and the kernel then uses its process-wide settings.
// The server answers the per-client settings below; how it does so is its
// own business.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/containers/smart_ptr.h"
#include "zshared/values/dump_sort_order.h"

namespace orx {

class String;
class I_Unknown;
class I_Encryptable;
class I_Database;
struct DTFormat;
class Notification;
namespace zsql {
class I_Server;
}

class I_ClientHandler {
public:
    virtual ~I_ClientHandler() = default;

    // The client's language of error messages: its id in the language list,
    // and its name.
    virtual std::uint32_t get_LanguageID() const = 0;
    virtual String get_Language() const = 0;
    virtual void put_Language(String const& name) = 0;

    // The client's order of schema objects in dumps.
    virtual EDumpSortOrder get_DumpSortOrder() const = 0;
    virtual void put_DumpSortOrder(EDumpSortOrder order) = 0;

    // Whether views, procedures and triggers are compiled at first use.
    virtual bool get_LazySQLCompilation() const = 0;
    virtual void put_LazySQLCompilation(bool lazy) = 0;

    // The client's number, part of the stored names of local temporary tables.
    virtual std::uint32_t get_ClientNumber() const = 0;

    // Decides whether the client may use an object that requires an
    // encryption key; throws the encryption error when it may not.
    virtual void CheckEncryptionKey(I_Encryptable const* object) = 0;

    // True while the server runs as a slave (read-only replica).
    virtual bool get_IsSlaveMode() const = 0;

    // The name of the user the client connected as.
    virtual String get_UserName() const;

    // The server's administration object, for a client that may
    // administer the server; null for any other client.
    virtual zsql::I_Server* get_Server() { return nullptr; }

    // Whether this client may subscribe to notification channels, and the
    // delivery of one notification to it (the server's to carry).
    virtual bool get_NotificationsAllowed() const { return false; }
    virtual void SendNotification(smart_ptr<Notification> notification);

    // Privileges given to or taken from users on an object of a kind
    // (EZGranteeObjectType); an empty name is every object of the kind.
    // The server decides whether the client may change them.
    virtual void GrantPrivileges(std::uint32_t objectKind, String const& objectName, std::uint32_t privileges,
                                 std::vector<String> const& users);
    virtual void RevokePrivileges(std::uint32_t objectKind, String const& objectName, std::uint32_t privileges,
                                  std::vector<String> const& users);

    // The client's own date and time format for that database; null when
    // the client uses the database's.
    virtual DTFormat* get_DateTimeFormat(I_Database const* /*database*/) { return nullptr; }

    // The server's access-control text of a database, by name; a server
    // that keeps none answers an empty text and refuses a change.
    virtual String get_DatabaseACL(String const& /*database*/) const { return String(); }
    virtual void put_DatabaseACL(String const& database, String const& text);
};

}  // namespace orx
