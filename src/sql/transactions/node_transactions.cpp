/*
 * Runs the transaction statements by going from the environment's SQL database to the kernel
 * database under it and calling one method there. BEGIN, COMMIT and ROLLBACK go through
 * DatabaseOf, which throws when that database can't be reached, while SET TRANSACTION does its own
 * look-up and passes over that case silently. The nodes hold only what the statement said, not the
 * state of a transaction.
 */
#include "sql/transactions/node_transactions.h"

#include "database/database_imp.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "sql/i_sql_database.h"
#include "sql/sql_environment.h"

namespace orx::zsql {

namespace {

// The kernel database of the environment; xDBError 0x51505 without one.
Database_imp& DatabaseOf(SqlEnvironment& env) {
    I_SqlDatabaseEx* sql = env.get_SqlDatabase();
    smart_ptr<I_DatabaseEx> base = sql ? sql->get_BaseDatabaseEx() : nullptr;
    // The cast of a null pointer is null, so a missing SQL database, a missing base and a base of
    // another class all end in the same error.
    auto* db = dynamic_cast<Database_imp*>(base.get());
    if (!db) throw xDBError(0x51505);
    return *db;
}

}  // namespace

// ---- SET TRANSACTION

void Node_Transaction::Dump(I_OStream& stream) {
    print(stream, "Transaction");
    stream.IndentRight();
    print(stream, static_cast<int>(mIsolationLevel), "IsolationLevel");
    // Written as 1 for READ WRITE and 0 for READ ONLY.
    print(stream, mAccessMode ? 1 : 0, "AccessMode");
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_Transaction::Clone() { return smart_ptr<I_Node>(new Node_Transaction(*this)); }

void Node_Transaction::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_SqlDatabaseEx* sql = env.get_SqlDatabase();
    smart_ptr<I_DatabaseEx> base = sql ? sql->get_BaseDatabaseEx() : nullptr;
    // The flag changes sense here: READ ONLY is stored as false and passes true. A node whose
    // access mode was never set keeps the default true and so passes false.
    if (auto* db = dynamic_cast<Database_imp*>(base.get())) db->put_TransactionReadOnly(!mAccessMode);
}

// ---- BEGIN TRANSACTION

void Node_Begin_Transaction::Dump(I_OStream& stream) {
    print(stream, "Begin Transaction ");
    // The name's line is written also when the name is empty.
    print(stream, mName.c_str() ? mName.c_str() : u"");
}

smart_ptr<I_Node> Node_Begin_Transaction::Clone() { return smart_ptr<I_Node>(new Node_Begin_Transaction(*this)); }

// The name plays no part in the run: StartTransaction is called without it.
void Node_Begin_Transaction::ExecuteSql(SqlEnvironment& env, Node_Explain*) { DatabaseOf(env).StartTransaction(); }

// ---- COMMIT and ROLLBACK

void Node_Commit::Dump(I_OStream& stream) { print(stream, "Commit"); }

smart_ptr<I_Node> Node_Commit::Clone() { return smart_ptr<I_Node>(new Node_Commit(*this)); }

void Node_Commit::ExecuteSql(SqlEnvironment& env, Node_Explain*) { DatabaseOf(env).Commit(); }

void Node_Rollback::Dump(I_OStream& stream) { print(stream, "Rollback"); }

smart_ptr<I_Node> Node_Rollback::Clone() { return smart_ptr<I_Node>(new Node_Rollback(*this)); }

void Node_Rollback::ExecuteSql(SqlEnvironment& env, Node_Explain*) { DatabaseOf(env).Cancel(); }

// ---- factories

smart_ptr<Node_Begin_Transaction> make_transaction_start(String const& name) {
    return smart_ptr<Node_Begin_Transaction>(new Node_Begin_Transaction(name));
}

smart_ptr<Node_Transaction> make_node_transaction() { return smart_ptr<Node_Transaction>(new Node_Transaction); }

smart_ptr<Node_Commit> make_node_commit() { return smart_ptr<Node_Commit>(new Node_Commit); }

smart_ptr<Node_Rollback> make_node_rollback() { return smart_ptr<Node_Rollback>(new Node_Rollback); }

}  // namespace orx::zsql
