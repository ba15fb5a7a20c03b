// The SQL engine's start-up hooks.
#include "sql/sql_database_factory.h"

#include "kernel/error_codes.h"
#include "kernel/exceptions.h"

namespace orx::zsql {

smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType, bool) {
    throw xFeatureError(kErrFeatureNotSupported, "SQL database");
}

void ZSQL_OnZephrineShutDown() {}

}  // namespace orx::zsql
