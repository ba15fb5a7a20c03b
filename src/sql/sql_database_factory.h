// The SQL engine's functions that start-up places in the foundation
// library: making an SQL database, and the engine's part of shutdown.
#pragma once

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/storage_type.h"
#include "zshared/system/sql_database_hooks.h"

namespace orx::zsql {

// An SQL database of the storage type as the foundation library's hook
// answers it: its I_Unknown face (QueryInterface 1905 gives the SQL face).
smart_ptr<I_Unknown> CreateSqlDatabaseObject(EStorageType storage, bool ownCaches);

// Tells the in-process SQL connection that the kernel stops.
void ZSQL_OnZephrineShutDown();

}  // namespace orx::zsql
