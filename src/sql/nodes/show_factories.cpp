/*
 * Passes the arguments of each SHOW statement to the constructor of its node class and returns the
 * new node under the common query type. The factories share no state and can be called in any
 * order. The one computation is ChunkSizeOf, which brings a written number into the 32-bit range
 * that make_show_log takes.
 */
#include "sql/nodes/show_factories.h"

#include <cstdlib>

#include "sql/show/node_show_columns.h"
#include "sql/show/node_show_database_objects.h"
#include "sql/show/node_show_databases.h"
#include "sql/show/node_show_engine.h"
#include "sql/show/node_show_server.h"
#include "sql/show/node_show_table_objects.h"
#include "sql/show/node_show_tables.h"

namespace orx::zsql {

// The new node goes straight into the smart pointer, so no caller ever holds a raw pointer it
// would have to delete.
smart_ptr<Node_QueryExpr> make_show_tables(String const& databaseName) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Tables(databaseName));
}

// Both names have the same type, so exchanging them would still compile. The factories here that
// take an object and a database name all put the object first.
smart_ptr<Node_QueryExpr> make_show_columns(String const& tableName, String const& databaseName) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Columns(tableName, databaseName));
}

smart_ptr<Node_QueryExpr> make_show_constraints(String const& tableName, String const& databaseName) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Constraints(tableName, databaseName));
}

smart_ptr<Node_QueryExpr> make_show_checks(String const& tableName, String const& databaseName) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Checks(tableName, databaseName));
}

smart_ptr<Node_QueryExpr> make_show_indexes(String const& tableName, String const& databaseName) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Indexes(tableName, databaseName));
}

smart_ptr<Node_QueryExpr> make_show_sequences(String const& databaseName) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Sequences(databaseName));
}

smart_ptr<Node_QueryExpr> make_show_keyvalues(String const& objectName, String const& databaseName) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_KeyValues(objectName, databaseName));
}

smart_ptr<Node_QueryExpr> make_show_links(String const& tableName, String const& databaseName) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Links(tableName, databaseName));
}

smart_ptr<Node_QueryExpr> make_show_triggers(String const& tableName, String const& databaseName) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Triggers(tableName, databaseName));
}

smart_ptr<Node_QueryExpr> make_show_variables() { return smart_ptr<Node_QueryExpr>(new Node_Show_Variables()); }

// The name array is passed on as a bare pointer and its length is not measured here, so tokenCount
// must not exceed the entries it really has.
smart_ptr<Node_QueryExpr> make_show_keywords(unsigned int tokenCount, char const* const* tokenNames) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Keywords(tokenCount, tokenNames));
}

smart_ptr<Node_QueryExpr> make_show_idents(String const& databaseName) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Idents(databaseName));
}

smart_ptr<Node_QueryExpr> make_show_types(String const& databaseName) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Types(databaseName));
}

smart_ptr<Node_QueryExpr> make_show_procedures(String const& databaseName, bool all) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Procedures(databaseName, all));
}

smart_ptr<Node_QueryExpr> make_show_zerrors() { return smart_ptr<Node_QueryExpr>(new Node_Show_ZErrors()); }

// The cast changes only the type of the number, so the values of EZObjectType and the kinds the
// callers pass have to stay in step.
smart_ptr<Node_QueryExpr> make_show_status(std::uint32_t kind, String const& name) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Statistics(static_cast<EZObjectType>(kind), name));
}

// Builds the same node class as make_show_status; the third argument selects the constructor for a
// field, with the table's name before the field's.
smart_ptr<Node_QueryExpr> make_show_status_field(std::uint32_t kind, String const& table, String const& field) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Statistics(static_cast<EZObjectType>(kind), table, field));
}

// Reading stops at the first character that is no digit, and an empty text gives 0. A number too
// big even for strtoull comes back as its largest value, which the limit below catches as well.
std::uint32_t ChunkSizeOf(std::string const& digits) {
    unsigned long long const value = std::strtoull(digits.c_str(), nullptr, 10);
    // The comparison is made on the wide value, before the cast: 4294967296 becomes 4294967295,
    // where a cast alone would wrap it to 0. 65536 passes unchanged.
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

smart_ptr<Node_QueryExpr> make_show_logs() { return smart_ptr<Node_QueryExpr>(new Node_Show_Logs()); }

// The offset stays 64 bits wide, so one beyond 4294967295 reaches the node whole, unlike the chunk
// size.
smart_ptr<Node_QueryExpr> make_show_log(String const& logName, std::uint32_t chunkSize, std::uint64_t offset,
                                        bool fromEnd) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Log(logName, chunkSize, offset, fromEnd));
}

smart_ptr<Node_QueryExpr> make_show_connections() { return smart_ptr<Node_QueryExpr>(new Node_Show_Connections()); }

smart_ptr<Node_QueryExpr> make_show_channels() { return smart_ptr<Node_QueryExpr>(new Node_Show_Channels()); }

smart_ptr<Node_QueryExpr> make_show_users() { return smart_ptr<Node_QueryExpr>(new Node_Show_Users()); }

// A null user is passed along as it is; the node gives it its meaning.
smart_ptr<Node_QueryExpr> make_show_grants(smart_ptr<ENode_Const> user) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_User_Privileges(std::move(user)));
}

smart_ptr<Node_QueryExpr> make_show_databases() { return smart_ptr<Node_QueryExpr>(new Node_Show_Databases()); }

smart_ptr<Node_QueryExpr> make_show_projects() { return smart_ptr<Node_QueryExpr>(new Node_Show_Projects()); }

}  // namespace orx::zsql
