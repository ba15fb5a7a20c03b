// The SQL engine's start-up hooks.
#include "sql/sql_database_factory.h"

#include "sql/sql_database.h"

namespace orx::zsql {

smart_ptr<I_Unknown> CreateSqlDatabaseObject(EStorageType storage, bool ownCaches) {
    smart_ptr<I_SqlDatabase> db = CreateSqlDatabase(storage, ownCaches);
    return smart_ptr<I_Unknown>(db.get());
}

}  // namespace orx::zsql
