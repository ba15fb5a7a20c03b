// A stand-in for the host server's per-client object, and for the server's
// administration object behind it: both keep what they were asked, in
// order, as lines of text, and fail when told to.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "kernel/process/client_context.h"
#include "kernel/process/i_host_client.h"
#include "sql/admin/i_server.h"
#include "zshared/system/notifications.h"
#include "zshared/strings/string.h"

namespace orx::test {

class FakeServer : public zsql::I_Server {
public:
    std::vector<std::string> mCalls;
    // The call whose name this is fails with xConnectionError 0x82500.
    std::string mFailing;

    void RegisterDb(String const& name, String const& path) override { Call("RegisterDb", {name, path}); }
    void RegisterProject(String const& name, String const& path) override { Call("RegisterProject", {name, path}); }
    void UnRegisterDb(String const& name) override { Call("UnRegisterDb", {name}); }
    void UnRegisterProject(String const& name) override { Call("UnRegisterProject", {name}); }
    void DropDbConnections(String const& name) override { Call("DropDbConnections", {name}); }
    void CreateUser(String const& name, String const& password, bool administrator) override {
        Call("CreateUser", {name, password, String(administrator ? "admin" : "user")});
    }
    void DropUser(String const& name) override { Call("DropUser", {name}); }

    void Call(char const* what, std::vector<String> const& args) {
        std::string line = what;
        for (String const& a : args) line += " " + a.toUtf8();
        if (!mFailing.empty() && line.rfind(mFailing, 0) == 0) throw xConnectionError(0x82500, String::fromUtf8(line));
        mCalls.push_back(line);
    }
};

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
    // "channel: text" of each notification delivered, "!" in front of a
    // system one.
    std::vector<std::string> mNotifications;

    std::uint32_t get_LanguageID() const override { return mLanguageID; }
    String get_Language() const override { return mLanguage; }
    void put_Language(String const& name) override { mLanguage = name; }
    EDumpSortOrder get_DumpSortOrder() const override { return mDumpSortOrder; }
    void put_DumpSortOrder(EDumpSortOrder order) override { mDumpSortOrder = order; }
    bool get_LazySQLCompilation() const override { return mLazy; }
    void put_LazySQLCompilation(bool lazy) override { mLazy = lazy; }
    std::uint32_t get_ClientNumber() const override { return mClientNumber; }
    void CheckEncryptionKey(I_Encryptable const*) override { ++mKeyChecks; }
    bool get_IsSlaveMode() const override { return mSlave; }
    zsql::I_Server* get_Server() override { return mServer; }
    bool get_NotificationsAllowed() const override { return mNotificationsAllowed; }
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

private:
    void Privileges(char const* what, std::uint32_t kind, String const& object, std::uint32_t privileges,
                    std::vector<String> const& users) {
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
    explicit ClientScope(I_ClientHandler* handler) : mWas(GetClientContext()->mClientHandler) {
        GetClientContext()->mClientHandler = handler;
    }
    ~ClientScope() { GetClientContext()->mClientHandler = mWas; }
    ClientScope(ClientScope const&) = delete;
    ClientScope& operator=(ClientScope const&) = delete;

private:
    I_ClientHandler* mWas;
};

}  // namespace orx::test
