/*
 * Keeps one client record per thread in a thread-local slot and one current database for the whole
 * process in an atomic pointer. Asking for the record makes it when the thread has none, while
 * asking only for the handler doesn't, so GetDumpSortOrder can run on a thread without a client
 * and leave no record behind. The I_ClientHandler functions at the end answer for a server that
 * offers little: the user name is empty, a notification is dropped, and requests for server work
 * throw.
 */
#include "kernel/process/client_context.h"

#include <atomic>

#include "kernel/errors/exceptions.h"
#include "zshared/system/notifications.h"

namespace orx {

namespace {
// Any thread that asks for its client makes a record, host threads that never
// ran the thread hooks included, so the record goes when its thread ends.
void DeleteClientContext(void* record) { delete static_cast<ClientContext*>(record); }
}  // namespace

// The function given here frees the slot's record at thread end, so what is put in the slot must
// be a ClientContext made with new.
TLS_Var tlsClientContext{&DeleteClientContext};
EDumpSortOrder gDumpSortOrder = kDumpSortOrder_Creation;

namespace {
// Shared by all threads and set without a lock, hence atomic.
std::atomic<I_Database*> gCurrentDb{nullptr};
}  // namespace

ClientContext* GetClientContext() {
    auto* record = static_cast<ClientContext*>(tlsClientContext.get_raw());
    if (!record) {
        record = new ClientContext();
        tlsClientContext.put_raw(record);
    }
    return record;
}

ClientContext* ClearCurrentClientContext() {
    ClientContext* record = GetClientContext();
    record->mClientKey = 0;
    record->mClientHandler = nullptr;
    return record;
}

void FreeCurrentClientContext() {
    auto* record = static_cast<ClientContext*>(tlsClientContext.get_raw());
    // Emptied before the delete so the slot never holds a freed record; a later GetClientContext
    // then makes a new one.
    tlsClientContext.put_raw(nullptr);
    delete record;
}

I_ClientHandler* GetCurrentClientHandler() {
    auto* record = static_cast<ClientContext*>(tlsClientContext.get_raw());
    return record ? record->mClientHandler : nullptr;
}

// The acquire pairs with the release in SetCurrentDb: a thread that sees the pointer also sees
// what the setting thread wrote before it.
I_Database* GetCurrentDb() { return gCurrentDb.load(std::memory_order_acquire); }

void SetCurrentDb(I_Database* db) { gCurrentDb.store(db, std::memory_order_release); }

void ForgetCurrentDb(I_Database* db) {
    // Comparing and clearing is one atomic step: if another thread has just set B, forgetting A
    // leaves B in place, which a separate load and store could wipe out.
    if (db) gCurrentDb.compare_exchange_strong(db, nullptr, std::memory_order_acq_rel);
}

EDumpSortOrder GetDumpSortOrder() {
    if (I_ClientHandler* handler = GetCurrentClientHandler()) return handler->get_DumpSortOrder();
    return gDumpSortOrder;
}

}  // namespace orx

namespace orx {

String I_ClientHandler::get_UserName() const { return String(); }

void I_ClientHandler::SendNotification(smart_ptr<Notification>) {}

// A server that keeps no privileges says so rather than take them silently.
void I_ClientHandler::GrantPrivileges(std::uint32_t, String const&, std::uint32_t, std::vector<String> const&) {
    throw xFeatureError(0xA000, String("GRANT PRIVILEGE"));
}

void I_ClientHandler::RevokePrivileges(std::uint32_t, String const&, std::uint32_t, std::vector<String> const&) {
    throw xFeatureError(0xA000, String("REVOKE PRIVILEGE"));
}

// Unlike the requests around it, this one is refused as a connection error.
void I_ClientHandler::put_DatabaseACL(String const&, String const&) { throw xConnectionError(0x82519, String("ADMIN")); }

String I_ClientHandler::ReadLog(String const&, std::uint64_t&, std::uint64_t&, std::uint64_t&) {
    throw xFeatureError(0xA000, String("SHOW LOG of this host server"));
}

String I_ClientHandler::ReadLogFromStart(String const&, std::uint64_t&, std::uint64_t&, std::uint64_t&) {
    throw xFeatureError(0xA000, String("SHOW LOG of this host server"));
}

void I_ClientHandler::DropLog(String const&) { throw xFeatureError(0xA000, String("DROP LOG of this host server")); }

smart_ptr<zsql::I_SqlDatabase> I_ClientHandler::get_ServerSqlDatabase(String const&) {
    throw xFeatureError(0xA000, String("Databases of this host server"));
}

void I_ClientHandler::CreateDatabaseOnServer(I_Database*, String const&) {
    throw xFeatureError(0xA000, String("CREATE DATABASE on this host server"));
}

void I_ClientHandler::OpenDatabaseOnServer(I_Database*, String const&) {
    throw xFeatureError(0xA000, String("Opening a database on this host server"));
}

void I_ClientHandler::DropDatabaseOnServer(I_Database*, String const&) {
    throw xFeatureError(0xA000, String("DROP DATABASE on this host server"));
}

// What the kernel knows of the client without the server's record.
ConnectionInfo I_ClientHandler::get_ConnectionInfo() {
    // The fields not set below keep their defaults, such as port 0 and ssl false.
    ConnectionInfo info;
    info.id = get_ClientNumber();
    info.login = get_UserName();
    return info;
}

}  // namespace orx
