// A stand-in for the host server's per-client object, and for the server's
// administration object behind it: both keep what they were asked, in
// order, as lines of text, and fail when told to.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "kernel/process/client_context.h"
#include "kernel/process/i_host_client.h"
#include "database/i_database.h"
#include "sql/admin/i_server.h"
#include "sql/create_sql_database.h"
#include "sql/i_sql_database.h"
#include "zshared/streams/disk_location.h"
#include "database/lifecycle/database_file_info.h"
#include "zshared/system/notifications.h"
#include "zshared/strings/string.h"

namespace orx::test {

// Two fakes take the place of the host: FakeServer for administration and FakeClientHandler for
// one client, which hands out the server when mServer is set. Tests fill the public fields with
// the answers they want, run the code, and then read the recorded lines. ClientScope puts a
// handler into the thread's context, where the code being tested looks for it, and takes it out
// again. The fakes do not share their lists, so a database registered with the server does not
// appear among the handler's registered ones.
class FakeServer : public zsql::I_Server {
public:
    // One line per call, the name and then its arguments, split by spaces. A call made to fail is
    // not listed.
    std::vector<std::string> mCalls;
    // The call whose name this is fails with xConnectionError 0x82500.
    std::string mFailing;

    void RegisterDb(String const& name, String const& path) override { Call("RegisterDb", {name, path}); }
    void RegisterProject(String const& name, String const& path) override { Call("RegisterProject", {name, path}); }
    void UnRegisterDb(String const& name) override { Call("UnRegisterDb", {name}); }
    void UnRegisterProject(String const& name) override { Call("UnRegisterProject", {name}); }
    void DropDbConnections(String const& name) override { Call("DropDbConnections", {name}); }
    // The password hashes by user; a call shows "***" for one.
    std::map<std::string, String> mPasswordHashes;
    // The hash is stored only after Call has returned, so a call told to fail leaves the map as it
    // was. An empty hash shows as an empty word: "CreateUser ann *** admin" with one, "CreateUser
    // ann  user" without.
    void CreateUser(String const& name, String const& passwordHash, bool administrator) override {
        Call("CreateUser", {name, String(passwordHash.isEmpty() ? "" : "***"), String(administrator ? "admin" : "user")});
        mPasswordHashes[name.toUtf8()] = passwordHash;
    }
    void DropUser(String const& name) override { Call("DropUser", {name}); }
    // The settings the server keeps, by name; a name it does not keep
    // reads as an empty text.
    std::map<std::string, std::string> mProperties;
    // Reading is recorded like any other call, and so it can be made to fail too.
    String get_Property(String const& name) override {
        Call("get_Property", {name});
        auto at = mProperties.find(name.toUtf8());
        return at == mProperties.end() ? String() : String::fromUtf8(at->second);
    }
    // No value removes the setting, while an empty text is kept as a value. The recorded line
    // shows a missing value as NULL; to tell it from the text "NULL", look in mProperties.
    void put_Property(String const& name, std::optional<String> const& value) override {
        Call("put_Property", {name, value ? *value : String("NULL")});
        if (value)
            mProperties[name.toUtf8()] = value->toUtf8();
        else
            mProperties.erase(name.toUtf8());
    }

    void Call(char const* what, std::vector<String> const& args) {
        std::string line = what;
        for (String const& a : args) line += " " + a.toUtf8();
        // Compares the start of the whole line, arguments included. "DropUser ann" fails for that
        // user, and also for "anna"; "UnRegister" fails for databases and projects alike. An empty
        // mFailing is ruled out first, since it would match every line.
        if (!mFailing.empty() && line.rfind(mFailing, 0) == 0) throw xConnectionError(0x82500, String::fromUtf8(line));
        mCalls.push_back(line);
    }
};

// Most getters just return a field. Methods that act on databases, projects or logs also add a
// line to mCalls, while rights and notifications have lists of their own. The server pointer is
// not owned, so the test must keep that object alive.
class FakeClientHandler : public I_ClientHandler {
public:
    std::uint32_t mLanguageID = 1;
    String mLanguage{u"en"};
    EDumpSortOrder mDumpSortOrder = kDumpSortOrder_Creation;
    bool mLazy = false;
    std::uint32_t mClientNumber = 0;
    bool mSlave = false;
    int mKeyChecks = 0;
    // The server this client may administer; null for a client that may not.
    FakeServer* mServer = nullptr;
    std::vector<std::string> mCalls;
    bool mNotificationsAllowed = true;
    bool mMailAllowed = true;
    // "channel: text" of each notification delivered, "!" in front of a
    // system one.
    std::vector<std::string> mNotifications;
    // The server's databases folder, and what it has registered (paths)
    // and knows of beyond them (names), for databases and for projects.
    String mDatabasesFolder;
    // These lists are set by the test; no method here adds to them or removes from them.
    std::vector<String> mRegisteredDatabases, mRegisteredProjects;
    std::vector<String> mUnregisteredDatabases, mUnregisteredProjects;
    // The keys are "DB name" for a database and "P name" for a project, so the two may share a
    // name.
    std::map<std::string, std::string> mACL;
    // The logs by name, in order, with their texts; DropLog of the name in
    // mFailingLog fails with xConnectionError 0x82501.
    std::vector<std::pair<std::string, std::string>> mLogs;
    std::string mFailingLog;
    std::vector<ClientInfo> mClients;
    bool mHasClients = true;
    ConnectionInfo mConnection;
    // The server's databases: a database it keeps (mKeepsDatabases) is made
    // at mDatabasesFolder/name; those that exist, those it holds open and
    // those this client may use, by name; and its backup folder.
    bool mKeepsDatabases = true;
    // Creating a database adds its name to the first two lists, opening one adds it to the second,
    // and dropping one removes it from both. The usable list changes only when a test changes it.
    std::vector<std::string> mExistingDatabases, mOpenDatabases, mUsableDatabases;
    String mBackupFolder;
    // The report projects the server has open; OpenProjectFile of "name.zsp"
    // opens "name".
    std::vector<std::string> mOpenProjects;
    // The rights this client holds on every database (bits as GRANT gives
    // them; all unless a test takes some), and each right asked for, in
    // order, as "database right".
    std::uint32_t mRights = 0xFFFFFFFF;
    std::vector<std::string> mRightsAsked;

    std::uint32_t get_LanguageID() const override { return mLanguageID; }
    String get_Language() const override { return mLanguage; }
    // Sets the name alone; mLanguageID keeps its value, so a test that needs both must set both.
    void put_Language(String const& name) override { mLanguage = name; }
    EDumpSortOrder get_DumpSortOrder() const override { return mDumpSortOrder; }
    void put_DumpSortOrder(EDumpSortOrder order) override { mDumpSortOrder = order; }
    bool get_LazySQLCompilation() const override { return mLazy; }
    void put_LazySQLCompilation(bool lazy) override { mLazy = lazy; }
    std::uint32_t get_ClientNumber() const override { return mClientNumber; }
    // Counts the checks and accepts each key, because returning without an exception is all it
    // does.
    void CheckEncryptionKey(I_Encryptable const*) override { ++mKeyChecks; }
    bool get_IsSlaveMode() const override { return mSlave; }
    // Several bits may be asked for at once, and all of them must be held: with mRights 5, asking
    // for 4 succeeds and asking for 6 fails. The question is recorded whatever the answer, with
    // "?" for a null database.
    bool get_HasRight(I_Database const* database, std::uint32_t right) override {
        mRightsAsked.push_back((database ? database->get_Name().toUtf8() : std::string("?")) + " " +
                               std::to_string(right));
        return (mRights & right) == right;
    }
    zsql::I_Server* get_Server() override { return mServer; }
    bool get_NotificationsAllowed() const override { return mNotificationsAllowed; }
    bool get_MailAllowed() const override { return mMailAllowed; }
    // Only the text form is kept, such as "news: ready", or "!news: ready" for a system one.
    void SendNotification(smart_ptr<Notification> n) override {
        mNotifications.push_back((n->get_IsSystem() ? "!" : "") + n->get_Channel().toUtf8() + ": " +
                                 n->get_Text().toUtf8());
    }
    void GrantPrivileges(std::uint32_t kind, String const& object, std::uint32_t privileges,
                         std::vector<String> const& users) override {
        Privileges("GrantPrivileges", kind, object, privileges, users);
    }
    void RevokePrivileges(std::uint32_t kind, String const& object, std::uint32_t privileges,
                          std::vector<String> const& users) override {
        Privileges("RevokePrivileges", kind, object, privileges, users);
    }

    String get_DatabasesFolder() const override { return mDatabasesFolder; }
    String get_DatabaseACL(String const& name) const override { return ACL("DB " + name.toUtf8()); }
    String get_ProjectACL(String const& name) const override { return ACL("P " + name.toUtf8()); }
    std::uint16_t get_RegisteredDatabaseCount() const override {
        return static_cast<std::uint16_t>(mRegisteredDatabases.size());
    }
    // Positions count from 1. Position 0 wraps to a huge index, so at() throws std::out_of_range
    // for it just as it does past the end.
    String get_RegisteredDatabase(std::uint16_t i) const override { return mRegisteredDatabases.at(i - 1u); }
    bool get_RegisteredDatabaseExists(String const& name) const override { return Exists(mRegisteredDatabases, name); }
    std::vector<String> get_UnregisteredDatabases(std::vector<String> const& listed) const override {
        return Beyond(mUnregisteredDatabases, listed);
    }
    std::uint16_t get_RegisteredProjectCount() const override {
        return static_cast<std::uint16_t>(mRegisteredProjects.size());
    }
    String get_RegisteredProject(std::uint16_t i) const override { return mRegisteredProjects.at(i - 1u); }
    bool get_RegisteredProjectExists(String const& name) const override { return Exists(mRegisteredProjects, name); }
    std::vector<String> get_UnregisteredProjects(std::vector<String> const& listed) const override {
        return Beyond(mUnregisteredProjects, listed);
    }
    void NotifyUnRegister() override { mCalls.push_back("NotifyUnRegister"); }
    String get_BackupFolder() const override { return mBackupFolder; }
    bool get_DatabaseExists(String const& name) const override { return Has(mExistingDatabases, name); }
    bool get_IsDatabaseOpen(String const& name) const override { return Has(mOpenDatabases, name); }
    bool get_CanUseDatabase(String const& name) const override { return Has(mUsableDatabases, name); }
    smart_ptr<zsql::I_SqlDatabase> get_ServerSqlDatabase(String const& name) override {
        // With the switch off the base class answers and nothing is recorded here.
        if (!mKeepsDatabases) return I_ClientHandler::get_ServerSqlDatabase(name);
        mCalls.push_back("get_ServerSqlDatabase " + name.toUtf8());
        // A database that get_Database already knows is returned through its SQL interface, so no
        // second object is made for the same name.
        if (smart_ptr<I_Database> open = get_Database(name))
            return smart_ptr<zsql::I_SqlDatabase>(
                static_cast<zsql::I_SqlDatabase*>(open->QueryInterface(zsql::I_SqlDatabase::kIID)));
        // The new object only has its location set. It is neither created nor opened here; that is
        // left to CreateDatabaseOnServer and OpenDatabaseOnServer.
        smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk, false);
        made->get_BaseDatabase()->put_Location(
            CreateDiskLocation(String::fromUtf8(mDatabasesFolder.toUtf8() + "/" + name.toUtf8())));
        return made;
    }
    // The line is recorded before Create runs. If Create throws, the call is on record but the
    // name joins neither list.
    void CreateDatabaseOnServer(I_Database* database, String const& name) override {
        if (!mKeepsDatabases) return I_ClientHandler::CreateDatabaseOnServer(database, name);
        mCalls.push_back("CreateDatabaseOnServer " + name.toUtf8());
        database->Create();
        mExistingDatabases.push_back(name.toUtf8());
        mOpenDatabases.push_back(name.toUtf8());
    }
    // Does not ask whether the name is among the existing ones. Opening twice lists the name
    // twice, and a drop takes out both.
    void OpenDatabaseOnServer(I_Database* database, String const& name) override {
        mCalls.push_back("OpenDatabaseOnServer " + name.toUtf8());
        database->Open();
        mOpenDatabases.push_back(name.toUtf8());
    }
    // The pointer may be null. The word "open" in the record means that an object was passed,
    // whether or not it is open at that moment.
    void DropDatabaseOnServer(I_Database* database, String const& name) override {
        mCalls.push_back("DropDatabaseOnServer " + name.toUtf8() + (database ? " open" : " closed"));
        // Closed before the file goes, so that the database is not left working on a removed file.
        if (database && database->get_IsOpen()) database->Close();
        // This is the one-argument remove of <cstdio>, which deletes a file. Its result is not
        // looked at, so a database without a file can be dropped too.
        std::remove((mDatabasesFolder.toUtf8() + "/" + name.toUtf8()).c_str());
        Forget(mExistingDatabases, name);
        Forget(mOpenDatabases, name);
    }
    bool IsProjectOpen(String const& name) const override {
        return std::find(mOpenProjects.begin(), mOpenProjects.end(), name.toUtf8()) != mOpenProjects.end();
    }
    void OpenProjectFile(String const& file) override {
        std::string const path = file.toUtf8();
        mCalls.push_back("OpenProjectFile " + path);
        // "sales.zsp" opens "sales". A bare ".zsp", another ending or ".ZSP" is recorded but opens
        // nothing. A folder in the path stays part of the name.
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".zsp") == 0)
            mOpenProjects.push_back(path.substr(0, path.size() - 4));
    }

    // The sizes may be null when only names are wanted. Otherwise they are appended in step with
    // the names, in bytes of UTF-8, and what the vector held before stays in it.
    std::vector<String> get_Logs(std::vector<std::uint64_t>* sizes) override {
        mCalls.push_back(sizes ? "get_Logs sizes" : "get_Logs");
        std::vector<String> names;
        for (auto const& [name, text] : mLogs) {
            names.push_back(String::fromUtf8(name));
            if (sizes) sizes->push_back(text.size());
        }
        return names;
    }
    // A chunk is the text from the offset on; ReadLog counts the offset from
    // the log's end, ReadLogFromStart from its start. Both move the offset
    // past the chunk and set the log's size.
    String ReadLog(String const& name, std::uint64_t& chunk, std::uint64_t& offset, std::uint64_t& size) override {
        return Read("ReadLog", name, chunk, offset, size, true);
    }
    String ReadLogFromStart(String const& name, std::uint64_t& chunk, std::uint64_t& offset,
                            std::uint64_t& size) override {
        return Read("ReadLogFromStart", name, chunk, offset, size, false);
    }
    void DropLog(String const& name) override {
        // Tested before the search, so the chosen name fails with this code even when no such log
        // exists. Neither failure adds a line to mCalls.
        if (name.toUtf8() == mFailingLog) throw xConnectionError(0x82501, name);
        for (auto at = mLogs.begin(); at != mLogs.end(); ++at)
            if (at->first == name.toUtf8()) {
                // Erasing makes the loop's iterator invalid, so the method must return and not go
                // round again.
                mLogs.erase(at);
                mCalls.push_back("DropLog " + name.toUtf8());
                return;
            }
        throw xConnectionError(0x82502, name);
    }
    std::vector<ClientInfo> get_ClientInfos() override {
        mCalls.push_back("get_ClientInfos");
        // With mHasClients off the answer is empty whatever mClients holds; the question is
        // recorded either way.
        return mHasClients ? mClients : std::vector<ClientInfo>{};
    }
    ConnectionInfo get_ConnectionInfo() override {
        mCalls.push_back("get_ConnectionInfo");
        return mConnection;
    }

private:
    // Compares the UTF-8 bytes, so upper and lower case count as different.
    static bool Has(std::vector<std::string> const& names, String const& name) {
        return std::find(names.begin(), names.end(), name.toUtf8()) != names.end();
    }
    // Removes every copy of the name, not just the first, and does nothing if it is absent.
    static void Forget(std::vector<std::string>& names, String const& name) {
        names.erase(std::remove(names.begin(), names.end(), name.toUtf8()), names.end());
    }
    String ACL(std::string const& key) const {
        auto at = mACL.find(key);
        return at == mACL.end() ? String() : String::fromUtf8(at->second);
    }
    static bool Exists(std::vector<String> const& registered, String const& name) {
        for (String const& r : registered)
            if (r == name) return true;
        return false;
    }
    // Keeps the names in known that are not in listed, in the order of known.
    static std::vector<String> Beyond(std::vector<String> const& known, std::vector<String> const& listed) {
        std::vector<String> out;
        for (String const& k : known)
            if (!Exists(listed, k)) out.push_back(k);
        return out;
    }
    // Take a log of 10 bytes, "abcdefghij". From the end with offset 3 and chunk 100, reading
    // starts at 7, gives "hij", and sets chunk to 3 and offset to 10. From the start with offset 4
    // and chunk 3 it gives "efg" and sets offset to 7. In both forms the offset handed back counts
    // from the start of the log.
    String Read(char const* what, String const& name, std::uint64_t& chunk, std::uint64_t& offset,
                std::uint64_t& size, bool fromEnd) {
        // Written first, because chunk and offset are overwritten below and the record must show
        // what the caller asked for.
        mCalls.push_back(std::string(what) + " " + name.toUtf8() + " " + std::to_string(chunk) + " " +
                         std::to_string(offset));
        for (auto const& [log, text] : mLogs) {
            if (log != name.toUtf8()) continue;
            size = text.size();
            // Both branches keep the start within the text, since substr throws for a start past
            // the end. An offset as large as the log reads all of it when counted from the end,
            // and nothing when counted from the start.
            std::uint64_t const start = fromEnd ? (offset >= size ? 0 : size - offset) : std::min(offset, size);
            std::string const part = text.substr(start, chunk);
            chunk = part.size();
            offset = start + part.size();
            return String::fromUtf8(part);
        }
        // No log has the name. The caller's chunk, offset and size are still as passed, but the
        // call is already on record.
        throw xConnectionError(0x82502, name);
    }
    // Gives lines such as "GrantPrivileges 2 'Orders' 1F ann bob": the kind in decimal, the mask
    // in hex without a prefix. The quotes make an empty object name visible as ''.
    void Privileges(char const* what, std::uint32_t kind, String const& object, std::uint32_t privileges,
                    std::vector<String> const& users) {
        // A 32-bit mask takes at most eight hex digits and the closing zero, so it fits.
        char mask[16];
        std::snprintf(mask, sizeof mask, "%X", privileges);
        std::string line = std::string(what) + " " + std::to_string(kind) + " '" + object.toUtf8() + "' " + mask;
        for (String const& u : users) line += " " + u.toUtf8();
        mCalls.push_back(line);
    }
};

// Puts a client handler into this thread's context for the scope.
class ClientScope {
public:
    // The old handler is saved by the initializer before the body replaces it. The new one is not
    // owned and must outlive the scope.
    explicit ClientScope(I_ClientHandler* handler) : mWas(GetClientContext()->mClientHandler) {
        GetClientContext()->mClientHandler = handler;
    }
    // Puts back what was there, null included, also when an exception leaves the scope. Nested
    // scopes unwind from the inside out, so each restores the handler of the one around it.
    ~ClientScope() { GetClientContext()->mClientHandler = mWas; }
    // A copy would restore the old handler a second time, perhaps after another scope has begun.
    ClientScope(ClientScope const&) = delete;
    ClientScope& operator=(ClientScope const&) = delete;

private:
    I_ClientHandler* mWas;
};

}  // namespace orx::test
