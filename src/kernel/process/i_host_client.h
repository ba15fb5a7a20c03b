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

#include "kernel/process/client_info.h"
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
class I_SqlDatabase;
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
    // Whether the client may send mail (MAIL); a handler that does not say refuses it.
    virtual bool get_MailAllowed() const { return false; }
    virtual void SendNotification(smart_ptr<Notification> notification);

    // Privileges given to or taken from users on an object of a kind
    // (EZGranteeObjectType); an empty name is every object of the kind.
    // The server decides whether the client may change them.
    virtual void GrantPrivileges(std::uint32_t objectKind, String const& objectName, std::uint32_t privileges,
                                 std::vector<String> const& users);
    virtual void RevokePrivileges(std::uint32_t objectKind, String const& objectName, std::uint32_t privileges,
                                  std::vector<String> const& users);

    // Whether the client holds the right on the database: one of the bits
    // GRANT gives (1 read, 2 insert, 4 update, 8 delete, 16 alter schema).
    // The statements that read or change data ask before they start; a
    // server that keeps no rights allows everything.
    virtual bool get_HasRight(I_Database const* /*database*/, std::uint32_t /*right*/) { return true; }

    // The client's own date and time format for that database; null when
    // the client uses the database's.
    virtual DTFormat* get_DateTimeFormat(I_Database const* /*database*/) { return nullptr; }

    // The server's access-control text of a database, by name; a server
    // that keeps none answers an empty text and refuses a change.
    virtual String get_DatabaseACL(String const& /*database*/) const { return String(); }
    virtual void put_DatabaseACL(String const& database, String const& text);
    virtual String get_ProjectACL(String const& /*project*/) const { return String(); }
    // Whether the server has the report project of that name open, and the
    // opening of a project from its file (a name with ".zsp"). A server
    // that keeps no projects answers true, so nothing is asked of it.
    virtual bool IsProjectOpen(String const& /*project*/) const { return true; }
    virtual void OpenProjectFile(String const& /*file*/) {}

    // The folder under which the server keeps its databases (a disk path);
    // empty when it keeps them nowhere in particular.
    virtual String get_DatabasesFolder() const { return String(); }
    // The folder the server keeps backups in (a disk path); empty for none.
    virtual String get_BackupFolder() const { return String(); }

    // The server's databases by name: whether one exists, whether the
    // server holds it open, whether this client may use it.
    virtual bool get_DatabaseExists(String const& /*name*/) const { return false; }
    virtual bool get_IsDatabaseOpen(String const& /*name*/) const { return false; }
    virtual bool get_CanUseDatabase(String const& /*name*/) const { return false; }
    // The server's SQL database object for the name, existing or new (not
    // created on disk yet); the server creates, opens or closes and removes
    // it. A server that keeps no databases refuses them (0xA000).
    virtual smart_ptr<zsql::I_SqlDatabase> get_ServerSqlDatabase(String const& name);
    virtual void CreateDatabaseOnServer(I_Database* database, String const& name);
    virtual void OpenDatabaseOnServer(I_Database* database, String const& name);
    virtual void DropDatabaseOnServer(I_Database* database, String const& name);

    // The databases and report projects registered with the server: their
    // count, each one's path by position from 1, whether one exists (by
    // name or path), and the further names the server knows of beyond
    // those already listed.
    virtual std::uint16_t get_RegisteredDatabaseCount() const { return 0; }
    virtual String get_RegisteredDatabase(std::uint16_t /*index*/) const { return String(); }
    virtual bool get_RegisteredDatabaseExists(String const& /*nameOrPath*/) const { return false; }
    virtual std::vector<String> get_UnregisteredDatabases(std::vector<String> const& /*listed*/) const { return {}; }
    virtual std::uint16_t get_RegisteredProjectCount() const { return 0; }
    virtual String get_RegisteredProject(std::uint16_t /*index*/) const { return String(); }
    virtual bool get_RegisteredProjectExists(String const& /*nameOrPath*/) const { return false; }
    virtual std::vector<String> get_UnregisteredProjects(std::vector<String> const& /*listed*/) const { return {}; }
    // Told after a database or a project was unregistered.
    virtual void NotifyUnRegister() {}

    // The server's log files: their names, and when asked their sizes in
    // the same order. A chunk of one log is read from where the offset says
    // (ReadLog: the server's own reading, ReadLogFromStart: counted from the
    // log's start); the server updates the chunk size, the offset and the
    // log's size. A server that keeps no logs lists none and refuses the
    // rest.
    virtual std::vector<String> get_Logs(std::vector<std::uint64_t>* /*sizes*/) { return {}; }
    virtual String ReadLog(String const& name, std::uint64_t& chunkSize, std::uint64_t& offset,
                           std::uint64_t& logSize);
    virtual String ReadLogFromStart(String const& name, std::uint64_t& chunkSize, std::uint64_t& offset,
                                    std::uint64_t& logSize);
    virtual void DropLog(String const& name);

    // The connection records of the server's clients, and the calling
    // client's own.
    virtual std::vector<ClientInfo> get_ClientInfos() { return {}; }
    virtual ConnectionInfo get_ConnectionInfo();
};

}  // namespace orx
