// The exported factories of database objects.
#pragma once

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "kernel/process/startup.h"

namespace orx {

// A new database object of the storage type (0 and 1 on disk, 2 in memory),
// neither created nor opened; ownCaches gives it page caches of its own.
ORX_EXPORT smart_ptr<I_DatabaseEx> CreateDatabaseEx(EStorageType storage = kStorage_Default,
                                                    bool ownCaches = false);
ORX_EXPORT smart_ptr<I_Database> CreateDatabase(EStorageType storage = kStorage_Default, bool ownCaches = false);

}  // namespace orx
