// The in-process SQL connection.
#include "sql/local_connection.h"

#include <algorithm>
#include <condition_variable>
#include <utility>
#include <vector>

#include "database/i_database.h"
#include "kernel/process/notification_center.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/query_result.h"
#include "sql/sql_database.h"
#include "sql/sql_database_factory.h"
#include "sql/sql_parser_pool.h"
#include "sql/sqlite/sqlite_library.h"
#include "zshared/streams/disk_location.h"
#include "zshared/system/foreign_plugin.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/streams/string_stream.h"

namespace orx::zsql {

namespace {

// The active database a run chose on this thread (StDatabaseChanger, and
// USE inside it); absent outside runs.
struct ThreadChoice {
    // While this is true, db counts even when it is null: the run then has no database, and the
    // host's choice is not consulted.
    bool active = false;
    smart_ptr<I_SqlDatabase> db;
};
thread_local ThreadChoice tlsChoice;

// Accepts null, so callers can pass an active database that may not exist.
smart_ptr<I_Database> BaseOf(I_SqlDatabase* db) { return db ? db->get_BaseDatabase() : nullptr; }

// Forwards SQL calls to the active database, which is the calling thread's choice during a run and
// the host's choice otherwise. It keeps plain pointers to databases, so a database must be
// reported to OnDatabaseDestroy before it goes away.
class LocalConnection final : public I_SqlConnection, public I_SqlConnectionEx, public ForeignPlugin_imp,
                              noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    LocalConnection() : mStream(new String_Stream) {}

    // Each case casts to the exact interface asked for, because the bases lie at different
    // addresses and the void pointer carries no type. No reference is added, so the caller must
    // hold the connection for as long as it uses the result.
    void* QueryInterface(unsigned int iid) const override {
        auto* self = const_cast<LocalConnection*>(this);
        switch (iid) {
            case 1:
            case I_Connection::kIID:
            case I_SqlConnection::kIID: return static_cast<I_SqlConnection*>(self);
            case I_SqlConnectionEx::kIID: return static_cast<I_SqlConnectionEx*>(self);
            case IID_I_ForeignPlugin: return static_cast<I_ForeignPlugin*>(self);
            default: return nullptr;
        }
    }

    // ---- I_Connection: fixed answers of a connection without a network ----
    std::uint32_t Open() override { return 0; }
    void Close() override {}
    I_Unknown* GetNotificationCenter() override { return orx::GetNotificationCenter().get(); }
    I_Unknown* GetNotificationQueue() override { return &GetLocalNotificationQueue(); }
    void UseSSL(bool) override {}
    void UseNotifications(bool) override {}
    void ForceUseNotificationPort(std::uint16_t) override {}
    std::uint32_t get_Encoding() const override { return 0; }
    bool get_IsSingleByte() const override { return false; }
    // Input and output are the same string stream, so what is written to one is what the other
    // reads.
    smart_ptr<I_IStream> get_IStream() override { return smart_ptr<I_IStream>(mStream.get()); }
    smart_ptr<I_OStream> get_OStream() override { return smart_ptr<I_OStream>(mStream.get()); }
    bool get_IsConnected() const override { return false; }
    bool get_Is64bitConnection() const override { return false; }
    String get_HostName() const override { return String(); }
    String get_UserName() const override { return String(); }
    String get_Password() const override { return String(); }
    std::uint32_t get_Port() const override { return 0; }
    std::uint32_t get_ID() const override { return 0; }
    std::uint32_t get_RemoteID() const override { return 0; }
    std::uint32_t get_HighestProtocolServerSupport() const override { return 0; }
    void put_HighestProtocolServerSupport(std::uint32_t) override {}
    std::uint32_t get_HighestCommonProtocol() const override { return 0; }
    std::uint32_t get_ResponseTimeout() const override { return 0; }
    void put_ResponseTimeout(std::uint32_t) override {}
    void HandleError() override {}
    void VerifyResponse() override {}
    String get_ErrorDescription() const override { return String(); }
    String get_FinalMessage() const override { return String(); }
    std::uint32_t get_StateVariable() const override { return 1; }
    void put_StateVariable(std::uint32_t) override {}
    I_Unknown* get_ClientStubRegistry() override { return nullptr; }
    I_Unknown* get_Compressor() override { return nullptr; }
    // Hands out a mutex of its own, not mMutex, so a caller that holds it can still use the
    // methods here that lock mMutex.
    std::mutex& get_Lock() override { return mUsersLock; }

    // ---- I_SqlConnection ----
    smart_ptr<I_Cursor> SqlSelect(String const& text, ECursorLocation location, ELockType lock,
                                  ECursorDirection direction, smart_ptr<BindValues> bindings) override {
        // The pointer returned by Target lives until the call ends, so the database stays
        // referenced even if another thread changes the active one meanwhile.
        return Target()->SqlSelect(text, location, lock, direction, std::move(bindings));
    }
    std::uint32_t SqlExecute(String const& text, smart_ptr<BindValues> bindings) override {
        return Target()->SqlExecute(text, std::move(bindings));
    }
    smart_ptr<QueryResult> SqlQuery(String const& text, ECursorLocation location, ELockType lock,
                                    ECursorDirection direction, smart_ptr<BindValues> bindings) override {
        return Target()->SqlQuery(text, location, lock, direction, std::move(bindings));
    }
    smart_ptr<QueryResult> SqlQueryEx(String const& text, std::uint16_t flags, ECursorLocation location,
                                      ELockType lock, ECursorDirection direction,
                                      smart_ptr<BindValues> bindings) override {
        return Target()->SqlQueryEx(text, flags, location, lock, direction, std::move(bindings));
    }

    void put_ActiveDatabase(I_SqlDatabase* db) override {
        // Inside a run the change reaches this thread only and ends with the run's
        // StDatabaseChanger; the host's choice in mActive stays as it was.
        if (tlsChoice.active) {
            tlsChoice.db = db;
            return;
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mActive = db;
    }
    smart_ptr<I_SqlDatabase> get_ActiveDatabase() const override {
        if (tlsChoice.active) return tlsChoice.db;
        std::lock_guard<std::mutex> lock(mMutex);
        // The reference is taken under the lock, so OnDatabaseDestroy cannot clear mActive between
        // the read and the copy.
        return smart_ptr<I_SqlDatabase>(mActive);
    }

    String get_SqliteLibVersion() const override { return String(GetSqliteLibVersion()); }
    std::uint16_t get_SqliteDatabaseCount() const override { return 0; }
    String get_SqliteDatabaseName(std::uint16_t) const override { return String(); }
    std::uint32_t get_CurrentStatus(int op) const override { return GetSqliteCurrentStatus(op); }
    std::uint32_t get_HighestStatus(int op) const override { return GetSqliteHighestStatus(op); }

    // ---- I_SqlConnectionEx ----
    void OnDatabaseDestroy(I_SqlDatabase* db) override {
        if (!db) return;
        // Only the calling thread's choice can be reached from here; a choice made on another
        // thread holds its own reference.
        if (tlsChoice.active && tlsChoice.db.get() == db) tlsChoice.db = nullptr;
        // The base is fetched before the lock, so no database code runs under mMutex. A null base
        // is harmless below, as RegisterAffectedDb never lists null.
        smart_ptr<I_Database> base = BaseOf(db);
        std::lock_guard<std::mutex> lock(mMutex);
        if (mActive == db) mActive = nullptr;
        if (mPlaceholder == db) mPlaceholder = nullptr;
        RemoveAffected(base.get());
    }
    void OnZephrineShutDown() override {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // A database chosen by the host stays active; only the placeholder is dropped, before
            // the pointer to it is forgotten.
            if (mActive == mPlaceholder) mActive = nullptr;
            mPlaceholder = nullptr;
            mAffected.clear();
        }
        SqlParserPool::Cleanup();
    }
    void RegisterAffectedDb(I_Database* db) override {
        if (!db) return;
        std::lock_guard<std::mutex> lock(mMutex);
        // Listed once however often it is registered, so one removal is enough and Flush reaches
        // it once.
        if (std::find(mAffected.begin(), mAffected.end(), db) == mAffected.end()) mAffected.push_back(db);
    }
    void UnRegisterAffectedDb(I_Database* db) override {
        std::lock_guard<std::mutex> lock(mMutex);
        RemoveAffected(db);
    }
    void Flush() override {
        // Must come before the lock below: get_ActiveDatabase may take mMutex itself, and a
        // std::mutex cannot be locked twice by one thread.
        smart_ptr<I_SqlDatabase> active = get_ActiveDatabase();
        smart_ptr<I_Database> activeBase = BaseOf(active.get());
        std::vector<smart_ptr<I_Database>> affected;
        {
            // The list is copied with references and emptied under the lock, and the flushing
            // happens outside it. A database registered during the flush thus waits for the next
            // Flush.
            std::lock_guard<std::mutex> lock(mMutex);
            for (I_Database* db : mAffected) affected.emplace_back(db);
            mAffected.clear();
        }
        // The active database is flushed first, whether listed or not, and skipped in the loop:
        // with A active and A and B listed, A is flushed once, then B.
        if (activeBase) activeBase->Flush();
        for (auto const& db : affected)
            if (db != activeBase) db->Flush();
    }

private:
    // The active database, the placeholder made first when there is none.
    smart_ptr<I_SqlDatabase> Target() {
        // The result is asked for again after the placeholder is made, because put_ActiveDatabase
        // stores it either for this thread or for the connection.
        if (smart_ptr<I_SqlDatabase> db = get_ActiveDatabase()) return db;
        UseDumbDatabase();
        return get_ActiveDatabase();
    }

    void UseDumbDatabase() {
        // Held for the whole making, so two threads that find no database do not create two
        // placeholders; the second one finds the first one's. mMutex is taken only briefly inside,
        // for the pointer itself.
        std::lock_guard<std::mutex> made(mPlaceholderMaking);
        smart_ptr<I_SqlDatabase> placeholder;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            placeholder = mPlaceholder;
        }
        if (!placeholder) {
            placeholder = CreateSqlDatabase(kStorage_RAM, false);
            smart_ptr<I_Database> base = placeholder->get_BaseDatabase();
            base->put_Location(smart_ptr<I_Location>(CreateDiskLocation(String("system_dumb.zdb")).get()));
            // Creating registers it with the database manager, which keeps it alive.
            base->Create();
            // This lock ends with the block, before put_ActiveDatabase, which may lock mMutex
            // again.
            std::lock_guard<std::mutex> lock(mMutex);
            mPlaceholder = placeholder.get();
        }
        put_ActiveDatabase(placeholder.get());
    }

    // The caller must hold mMutex. A pointer that is not listed, null included, changes nothing.
    void RemoveAffected(I_Database* db) {
        auto it = std::find(mAffected.begin(), mAffected.end(), db);
        if (it != mAffected.end()) mAffected.erase(it);
    }

    mutable std::mutex mMutex;  // the pointers and the affected list
    // Taken before mMutex and never while mMutex is held; keep that order to avoid a deadlock.
    std::mutex mPlaceholderMaking;
    // Not a reference: cleared by OnDatabaseDestroy, or at shutdown if it is the placeholder.
    I_SqlDatabase* mActive = nullptr;
    I_SqlDatabase* mPlaceholder = nullptr;
    std::vector<I_Database*> mAffected;
    std::mutex mUsersLock;
    std::condition_variable mUsersCondition;
    smart_ptr<String_Stream> mStream;
};

std::mutex sLocalConnectionSingletonMutex;
smart_ptr<I_SqlConnection> sLocalConnection;

}  // namespace

// Makes the connection at the first call, under the lock, so all threads share one. The static
// pointer keeps its reference after callers drop theirs.
smart_ptr<I_SqlConnection> GetLocalConnection() {
    std::lock_guard<std::mutex> lock(sLocalConnectionSingletonMutex);
    if (!sLocalConnection) sLocalConnection = new LocalConnection;
    return sLocalConnection;
}

void ZSQL_OnZephrineShutDown() {
    // Makes the connection if there was none yet, so the parser pool is cleaned up in that case
    // too. The local reference keeps the object alive for the raw interface pointer.
    smart_ptr<I_SqlConnection> c = GetLocalConnection();
    if (auto* ex = static_cast<I_SqlConnectionEx*>(c->QueryInterface(I_SqlConnectionEx::kIID))) ex->OnZephrineShutDown();
}

// A run's choice is its thread's alone: the connection (whose lock and
// references every statement would take) is asked only for the host's
// choice, where no database is given and no run chose one.
StDatabaseChanger::StDatabaseChanger(I_SqlDatabase* db) {
    ThreadChoice& choice = tlsChoice;
    mHadOverride = choice.active;
    // The host's choice must be read before active is set, or get_ActiveDatabase would return this
    // thread's still empty choice. If the host has A, a changer with null gives A, a nested one
    // with B gives B, and the end of the nested one brings back A. With a database given and no
    // outer run, mPrevious stays empty and is not needed later.
    if (mHadOverride)
        mPrevious = choice.db;
    else if (!db)
        mPrevious = GetLocalConnection()->get_ActiveDatabase();
    choice.active = true;
    choice.db = db ? smart_ptr<I_SqlDatabase>(db) : mPrevious;
    mRestore = true;
}

StDatabaseChanger::~StDatabaseChanger() {
    if (!mRestore) return;
    ThreadChoice& choice = tlsChoice;
    // A nested changer puts back the outer run's database, which also undoes a USE made meanwhile.
    // Changers must therefore end in reverse order, on the thread that made them.
    if (mHadOverride) {
        choice.db = std::move(mPrevious);
    } else {
        choice.active = false;
        // Drops the reference, so a thread between runs does not keep a database alive.
        choice.db = nullptr;
    }
}

}  // namespace orx::zsql
