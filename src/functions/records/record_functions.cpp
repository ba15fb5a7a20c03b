// Record and database functions.
#include "functions/records/record_functions.h"

#include "database/lifecycle/database_file_info.h"
#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"

namespace orx {
namespace {

// Answers questions about a database from inside an expression. Preprocess finds the database and
// keeps it in the node, though LAST_RECID resolves a given name at each read instead; llong_val
// then asks it and sets mIsNull along with the number. NamedDatabase throws for a name it cannot
// resolve, while DatabaseOf can return null, which the readers turn into NULL or a table error.
// The client key needs no database.
smart_ptr<I_DatabaseEx> ExOf(I_Unknown* database) {
    if (!database) return nullptr;
    return smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kIID)));
}

// The environment's database, else the process's current one.
smart_ptr<I_DatabaseEx> DatabaseOf(Environment* env) {
    if (env && env->get_Database()) return smart_ptr<I_DatabaseEx>(env->get_Database());
    return ExOf(GetCurrentDb());
}

// The open database of that name as I_DatabaseEx; xDBError 0x51504 when
// there is none (no argument for a NULL name).
smart_ptr<I_DatabaseEx> NamedDatabase(std::unique_ptr<String> const& name) {
    // Tested before the name is dereferenced; the word NULL stands in the error where the name
    // would.
    if (!name) throw xDBError(0x51504, "NULL");
    smart_ptr<I_Database> found = get_Database(*name);
    smart_ptr<I_DatabaseEx> ex = ExOf(found.get());
    // Reached when no database has the name, and also when the one found does not offer
    // I_DatabaseEx.
    if (!ex) throw xDBError(0x51504, *name);
    return ex;
}

RecID LastOf(smart_ptr<I_DatabaseEx> const& database) { return database ? database->get_LastInserted_RecID() : 0; }

}  // namespace

// ---- LAST_RECID ---------------------------------------------------------------------

ENode_Func_LastRecID::ENode_Func_LastRecID() {
    put_Name("Last_RecID");
    put_ArgLimits(0, 1);
    put_Descriptions("dbName = currentDb",
                     "Returns the last RecID inserted in the database. If dbName is specified then returns the last "
                     "RecID for the specified database. Otherwise for the current database.");
    put_Volatility(kVolatile);
}

smart_ptr<I_ENode> ENode_Func_LastRecID::Preprocess(Environment* env) {
    ENode_Func_Int::Preprocess(env);
    mDatabase = DatabaseOf(env);
    return nullptr;
}

long long ENode_Func_LastRecID::llong_val(RecID id) {
    if (get_ChildCount() >= 1) {
        // Dropped first because NamedDatabase may throw: the node then holds nothing, not the
        // database of an earlier record.
        mDatabase = nullptr;
        mDatabase = NamedDatabase(Arg(1)->str_val(id, -1));
    }
    mIsNull = !mDatabase;
    return static_cast<long long>(LastOf(mDatabase));
}

// ---- LAST_RECID_OF_TABLE ------------------------------------------------------------

ENode_Func_LastRecID_Of_Table::ENode_Func_LastRecID_Of_Table() {
    put_Name("Last_RecID_Of_Table");
    put_ArgLimits(1, 2);
    put_Descriptions("[db_name = current_db], table_name",
                     "Returns the last RecID inserted in the particular table. If dbName is specified then table is "
                     "seeking in that database, otherwise in the current database.");
    put_Volatility(kVolatile);
}

// A false known means the name itself was NULL. A failed lookup leaves mTable null, so the next
// read searches again, and mTableName changes only once a table is found.
void ENode_Func_LastRecID_Of_Table::FindTable(String const& name, bool known) {
    mTable = known && mDatabase ? mDatabase->get_Table(name) : nullptr;
    if (!mTable) {
        if (known) throw xTableError(0x70503, name);
        throw xTableError(0x70503, "NULL");
    }
    mTableName = name;
}

smart_ptr<I_ENode> ENode_Func_LastRecID_Of_Table::Preprocess(Environment* env) {
    ENode_Func_Int::Preprocess(env);
    // Cleared before the database lookup, which may throw, so preparing again cannot leave a table
    // of the earlier database.
    mTable = nullptr;
    // With two arguments the first names the database and the last the table; a single argument is
    // the table.
    mDatabase = get_ChildCount() == 2 ? NamedDatabase(Arg(1)->str_val(0, -1)) : DatabaseOf(env);
    if (TableNameArg()->is_const()) {
        std::unique_ptr<String> name = TableNameArg()->str_val(0, -1);
        FindTable(name ? *name : String(), name != nullptr);
    }
    return nullptr;
}

long long ENode_Func_LastRecID_Of_Table::llong_val(RecID id) {
    if (!TableNameArg()->is_const() || !mTable) {
        std::unique_ptr<String> name = TableNameArg()->str_val(id, -1);
        // Searches only on a change: for records naming T1, T1, T2 the first and third look up,
        // the second reuses mTable. A NULL name goes to FindTable too, which throws.
        if (!name || !mTable || name->compare(mTableName) != 0) FindTable(name ? *name : String(), name != nullptr);
    }
    // FindTable either sets mTable or throws, so a table is present here.
    mIsNull = false;
    return static_cast<long long>(mTable->get_LastInserted_RecID());
}

// ---- CURRENT_USER_ID ----------------------------------------------------------------

ENode_Func_Current_UserID::ENode_Func_Current_UserID() {
    put_Name("Current_UserID");
    put_ArgLimits(0, 0);
    put_Descriptions("", "Returns current UserID.");
    put_Volatility(kStable);
}

long long ENode_Func_Current_UserID::llong_val(RecID) {
    std::uintptr_t key = GetClientContext()->mClientKey;
    mIsNull = key == 0;
    return static_cast<long long>(key);
}

// ---- DIAGNOSE_DB --------------------------------------------------------------------

ENode_Diagnose::ENode_Diagnose() {
    put_Name("Diagnose_db");
    put_ArgLimits(0, 1);
    put_Descriptions("[db_name = current_db]", "Returns 1 if db is ok 0 otherwise.");
    put_Volatility(kVolatile);
}

smart_ptr<I_ENode> ENode_Diagnose::Preprocess(Environment* env) {
    ENode_Func_Int::Preprocess(env);
    // The name is read at record 0 only, so one that varies by record does not switch databases.
    smart_ptr<I_DatabaseEx> ex = get_ChildCount() == 1 ? NamedDatabase(Arg(1)->str_val(0, -1)) : DatabaseOf(env);
    mDatabase = ex ? smart_ptr<I_Database>(static_cast<I_Database*>(ex->QueryInterface(I_Database::kIID))) : nullptr;
    return nullptr;
}

long long ENode_Diagnose::llong_val(RecID) {
    mIsNull = !mDatabase;
    // Returns before the call through mDatabase, which is null when, for instance, neither the
    // environment nor the process has a database.
    if (mIsNull) return 0;
    return mDatabase->Diagnose(nullptr, kVerbose_None) ? 1 : 0;
}

namespace {

template <class T>
ENode_Func* Make() {
    return new T;
}

}  // namespace

ORX_REGISTER_FUNC("last_recid", Make<ENode_Func_LastRecID>);
ORX_REGISTER_FUNC("last_recid_of_table", Make<ENode_Func_LastRecID_Of_Table>);
ORX_REGISTER_FUNC("current_user_id", Make<ENode_Func_Current_UserID>);
ORX_REGISTER_FUNC("diagnose_db", Make<ENode_Diagnose>);

}  // namespace orx
