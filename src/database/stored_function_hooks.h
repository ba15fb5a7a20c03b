// What a database asks of the layers above it when it has read its schema:
// its stored SQL functions made callable. The expression engine and the SQL
// layer set these hooks while the library loads; without them the functions
// stay unregistered.
#pragma once

#include <atomic>

#include "zshared/strings/string.h"

namespace orx {

class I_DatabaseEx;
class I_StoredProcedure;

// Registers the name of a stored SQL function in the database's own function
// map, as a function of unknown result type.
using UDF_DeclareFn = void (*)(I_DatabaseEx* db, String const& name);
// Prepares a stored procedure of the database (when it has read its schema).
using UDF_PrepareFn = void (*)(I_DatabaseEx* db, I_StoredProcedure* procedure);

// Atomic: any thread may make an SQL database (which sets them) while
// another opens one.
extern std::atomic<UDF_DeclareFn> pUDF_Declare;
extern std::atomic<UDF_PrepareFn> pUDF_Prepare;

}  // namespace orx
