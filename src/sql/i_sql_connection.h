// The SQL connection of a host: I_Connection (302) is the client
// connection's face, whose network operations an in-process connection
// answers with fixed values; I_SqlConnection (1906) runs SQL on the
// connection's active database; I_SqlConnectionEx (1956) is what SQL
// databases and the library tell the connection.
#pragma once

#include <cstdint>
#include <mutex>

#include "sql/sql_enums.h"
#include "zshared/streams/i_stream.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {
class I_Database;
}

namespace orx::zsql {

class I_Cursor;
class I_SqlDatabase;
class QueryResult;

class I_Connection : public I_Unknown {
public:
    static constexpr unsigned int kIID = 302;

    virtual std::uint32_t Open() = 0;
    virtual void Close() = 0;
    // The notification centre and queue of the process; null while the
    // process has none.
    virtual I_Unknown* GetNotificationCenter() = 0;
    virtual I_Unknown* GetNotificationQueue() = 0;
    virtual void UseSSL(bool) = 0;
    virtual void UseNotifications(bool) = 0;
    virtual void ForceUseNotificationPort(std::uint16_t) = 0;
    virtual std::uint32_t get_Encoding() const = 0;
    virtual bool get_IsSingleByte() const = 0;
    virtual smart_ptr<I_IStream> get_IStream() = 0;
    virtual smart_ptr<I_OStream> get_OStream() = 0;
    virtual bool get_IsConnected() const = 0;
    virtual bool get_Is64bitConnection() const = 0;
    virtual String get_HostName() const = 0;
    virtual String get_UserName() const = 0;
    virtual String get_Password() const = 0;
    virtual std::uint32_t get_Port() const = 0;
    virtual std::uint32_t get_ID() const = 0;
    virtual std::uint32_t get_RemoteID() const = 0;
    virtual std::uint32_t get_HighestProtocolServerSupport() const = 0;
    virtual void put_HighestProtocolServerSupport(std::uint32_t) = 0;
    virtual std::uint32_t get_HighestCommonProtocol() const = 0;
    virtual std::uint32_t get_ResponseTimeout() const = 0;
    virtual void put_ResponseTimeout(std::uint32_t) = 0;
    virtual void HandleError() = 0;
    virtual void VerifyResponse() = 0;
    virtual String get_ErrorDescription() const = 0;
    virtual String get_FinalMessage() const = 0;
    virtual std::uint32_t get_StateVariable() const = 0;
    virtual void put_StateVariable(std::uint32_t) = 0;
    virtual I_Unknown* get_ClientStubRegistry() = 0;
    virtual I_Unknown* get_Compressor() = 0;
    // The connection's mutex, for its users; the connection never takes it.
    virtual std::mutex& get_Lock() = 0;
};

class I_SqlConnection : public I_Connection {
public:
    static constexpr unsigned int kIID = 1906;

    // Each runs on the active database (the in-memory placeholder database
    // when none was chosen).
    virtual smart_ptr<I_Cursor> SqlSelect(String const& text, ECursorLocation location = kServerSide,
                                          ELockType lock = kNoLocks, ECursorDirection direction = kForwardOnly,
                                          smart_ptr<BindValues> bindings = nullptr) = 0;
    virtual std::uint32_t SqlExecute(String const& text, smart_ptr<BindValues> bindings = nullptr) = 0;
    virtual smart_ptr<QueryResult> SqlQuery(String const& text, ECursorLocation location = kServerSide,
                                            ELockType lock = kNoLocks, ECursorDirection direction = kForwardOnly,
                                            smart_ptr<BindValues> bindings = nullptr) = 0;
    virtual smart_ptr<QueryResult> SqlQueryEx(String const& text, std::uint16_t flags,
                                              ECursorLocation location = kServerSide, ELockType lock = kNoLocks,
                                              ECursorDirection direction = kForwardOnly,
                                              smart_ptr<BindValues> bindings = nullptr) = 0;
    // Holds no reference: a database tells the connection when it goes.
    virtual void put_ActiveDatabase(I_SqlDatabase* db) = 0;
    virtual smart_ptr<I_SqlDatabase> get_ActiveDatabase() const = 0;
    virtual String get_SqliteLibVersion() const = 0;
    virtual std::uint16_t get_SqliteDatabaseCount() const = 0;
    virtual String get_SqliteDatabaseName(std::uint16_t) const = 0;
    // SQLite's process-wide status counters; xSqliteError 0x68502 on failure.
    virtual std::uint32_t get_CurrentStatus(int op) const = 0;
    virtual std::uint32_t get_HighestStatus(int op) const = 0;
};

class I_SqlConnectionEx : public I_Unknown {
public:
    static constexpr unsigned int kIID = 1956;

    virtual void OnDatabaseDestroy(I_SqlDatabase* db) = 0;
    virtual void OnZephrineShutDown() = 0;
    virtual void RegisterAffectedDb(I_Database* db) = 0;
    virtual void UnRegisterAffectedDb(I_Database* db) = 0;
    // Flushes the active database, then every other database SQL worked in
    // since the last Flush, each once.
    virtual void Flush() = 0;
};

}  // namespace orx::zsql
