// The SQL layer's seams in the foundation library: the function that makes
// SQL databases and the one that runs at kernel shutdown. Start-up installs
// the kernel's functions; without them, making a database is refused.
#pragma once

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/storage_type.h"

namespace orx::zsql {

// Answers the new database's I_Unknown face; its SQL face (I_SqlDatabase,
// interface id 1905) is the SQL engine's and is reached by QueryInterface.
using CreateDatabaseFn = smart_ptr<I_Unknown> (*)(EStorageType storage, bool flag);
using OnZephrineShutDownFn = void (*)();

void SetCreateDatabaseFunction(CreateDatabaseFn fn);
CreateDatabaseFn GetCreateDatabaseFunction();
void SetOnZephrineShutDownFunction(OnZephrineShutDownFn fn);

// Makes an SQL database through the installed function; without one,
// xException 0x0A000 (the feature is not available).
smart_ptr<I_Unknown> CreateDatabase(EStorageType storage, bool flag);

// Runs the installed shutdown function, if any.
void OnZephrineShutDown();

}  // namespace orx::zsql
