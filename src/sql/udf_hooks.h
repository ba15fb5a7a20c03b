// The SQL layer's side of user-defined SQL functions: the two routines the
// expression engine reaches through pUDF_Execute, pUDF_PrepareCall and pUDF_Prepare (set by
// every SQL database's constructor), which run and prepare a database's
// function through PrepareSP.
#pragma once

#include "expressions/functions/enode_func_udf.h"

namespace orx {

// Prepares the procedure (function or not) once, when its database has
// read its schema: parses its text and caches its body. Nothing for a
// database without the SQL face. Errors pass to the caller.
void UDF_Prepare(I_DatabaseEx* db, I_StoredProcedure* procedure);

// Runs the function of the name over the argument nodes and answers its
// RETURN expression, or none when the body ends without RETURN. A RETURN
// without a value is refused with xZSQL_Semantic 0x55502 "RETURN no-value";
// a name the database does not know with xStoredProcedureError 0x92501.
smart_ptr<I_ENode> UDF_Execute(I_DatabaseEx* db, String& name, smart_ptr<UDFArguments> args);

// A body of the function kept for one call node (pUDF_PrepareCall); none
// without a database. The body is prepared at the first call.
std::unique_ptr<UDF_PreparedCall> UDF_PrepareCall(I_DatabaseEx* db, String const& name);

// Sets the three hooks (the SQL database does it when it is made).
void InstallUDFHooks();

}  // namespace orx
