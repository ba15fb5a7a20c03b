// The SQL engine's functions that start-up places in the foundation
// library: making an SQL database, and the engine's part of shutdown.
#pragma once

#include "zshared/sql_database_hooks.h"

namespace orx::zsql {

// Makes an SQL database of the storage type. Until the SQL engine is part
// of the build this refuses with xFeatureError 0x0A000.
smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage, bool flag);

// Tells the in-process SQL connection, if there is one, that the kernel
// stops. There is none until the SQL engine is part of the build.
void ZSQL_OnZephrineShutDown();

}  // namespace orx::zsql
