// LocalConnection: the one SQL connection of a host that runs the engine in
// its own process (GetLocalConnection). It keeps the active database, the
// database on which SQL without an explicit database runs: the host's
// choice, or for the length of a run the database the run was called on
// (StDatabaseChanger) and the one its USE statements choose. A run's choice
// belongs to its thread, so two threads running SQL side by side never see
// each other's; the host's choice is shared. It remembers the databases SQL
// worked in since the last Flush, so that one Flush writes them all.
//
// The connection's state is guarded by a mutex of its own; it holds no
// reference on a database, which reports its end (OnDatabaseDestroy).
#pragma once

#include "sql/i_sql_connection.h"

namespace orx::zsql {

// The process's connection, made on first use; every call gives a new reference.
smart_ptr<I_SqlConnection> GetLocalConnection();


// For its scope the database is the calling thread's active database; the
// previous one comes back at the end, whatever happened. A null database
// leaves the active one as it is (and still restores it).
class StDatabaseChanger {
public:
    explicit StDatabaseChanger(I_SqlDatabase* db);
    ~StDatabaseChanger();
    StDatabaseChanger(StDatabaseChanger const&) = delete;
    StDatabaseChanger& operator=(StDatabaseChanger const&) = delete;

private:
    smart_ptr<I_SqlDatabase> mPrevious;
    bool mHadOverride = false;
    bool mRestore = false;
};

}  // namespace orx::zsql
