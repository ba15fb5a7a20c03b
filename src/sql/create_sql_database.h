// The exported factory of SQL databases: a database object that also runs
// SQL text (I_SqlDatabase: statements, prepared statements and cursors);
// its kernel face, get_BaseDatabase, is created or opened as any database.
#pragma once

#include "database/i_database.h"
#include "kernel/process/startup.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"

namespace orx::zsql {

// A new SQL database of the storage type, neither created nor opened.
ORX_EXPORT smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage, bool ownCaches);

}  // namespace orx::zsql
