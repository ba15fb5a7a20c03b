#include "sql/udf_hooks.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/enode.h"
#include "expressions/enode_indirect.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_stored_procedure.h"
#include "sql/i_sql_database.h"
#include "sql/prepare_sp.h"
#include "sql/procedural/node_procedure.h"
#include "sql/sql_environment.h"

namespace orx {
namespace {

zsql::I_SqlDatabaseEx* MakeCurrent(I_DatabaseEx* db) {
    if (!db) return nullptr;
    SetCurrentDb(static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)));
    return static_cast<zsql::I_SqlDatabaseEx*>(db->QueryInterface(zsql::I_SqlDatabaseEx::kIID));
}

}  // namespace

void UDF_Prepare(I_DatabaseEx* db, I_StoredProcedure* procedure) {
    zsql::I_SqlDatabaseEx* sql = MakeCurrent(db);
    if (!sql || !procedure) return;
    zsql::SqlEnvironment env(sql, String(), nullptr);
    zsql::PrepareSP(env, smart_ptr<I_StoredProcedure>(procedure), false, nullptr);
}

smart_ptr<I_ENode> UDF_Execute(I_DatabaseEx* db, String& name, smart_ptr<UDFArguments> args) {
    zsql::I_SqlDatabaseEx* sql = MakeCurrent(db);
    // Without the SQL face there is no procedure to find.
    if (!sql) throw xStoredProcedureError(0x92501, name);
    zsql::StCallDepth depth(name);
    zsql::SqlEnvironment env(sql, String(), nullptr);
    smart_ptr<zsql::I_SqlNode> body = zsql::PrepareSP(env, name, std::move(args));
    try {
        body->ExecuteSql(env, nullptr);
    } catch (smart_ptr<ENode> const& value) {
        // RETURN with a value ends the body; its value is taken now, while
        // the body and its parameters stand: an expression handed out would
        // run the body's calls later, outside the call's depth count (a
        // function calling itself would then never stop).
        return value ? EvaluateToConstant(*value) : nullptr;
    } catch (zsql::xReturnIssued const&) {
        throw zsql::xZSQL_Semantic(0x55502, String("RETURN no-value"));
    }
    return nullptr;
}

void InstallUDFHooks() {
    pUDF_Execute = &UDF_Execute;
    pUDF_Prepare = &UDF_Prepare;
}

}  // namespace orx
