// The node factories of the SHOW statements: each makes one SHOW node from
// the names the statement wrote (an empty database name stands for the
// statement's database), answers it as a query node and checks nothing:
// the node looks its objects up when it runs.
#pragma once

#include <cstdint>
#include <string>

#include "expressions/constants/enode_const.h"
#include "sql/query/node_query_expr.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

smart_ptr<Node_QueryExpr> make_show_tables(String const& databaseName);
smart_ptr<Node_QueryExpr> make_show_columns(String const& tableName, String const& databaseName);
smart_ptr<Node_QueryExpr> make_show_constraints(String const& tableName, String const& databaseName);
smart_ptr<Node_QueryExpr> make_show_checks(String const& tableName, String const& databaseName);
smart_ptr<Node_QueryExpr> make_show_indexes(String const& tableName, String const& databaseName);
smart_ptr<Node_QueryExpr> make_show_sequences(String const& databaseName);
// The owner name of SHOW KEYVALUES is kept with the statement and restricts nothing.
smart_ptr<Node_QueryExpr> make_show_keyvalues(String const& objectName, String const& databaseName);
// A table name lists only the links it takes part in.
smart_ptr<Node_QueryExpr> make_show_links(String const& tableName, String const& databaseName);
// A table name lists only the triggers of that table or view.
smart_ptr<Node_QueryExpr> make_show_triggers(String const& tableName, String const& databaseName);
smart_ptr<Node_QueryExpr> make_show_variables();
// The tree builder's token count and names (static data, not owned).
smart_ptr<Node_QueryExpr> make_show_keywords(unsigned int tokenCount, char const* const* tokenNames);
smart_ptr<Node_QueryExpr> make_show_idents(String const& databaseName);
smart_ptr<Node_QueryExpr> make_show_types(String const& databaseName);
smart_ptr<Node_QueryExpr> make_show_procedures(String const& databaseName, bool all);
smart_ptr<Node_QueryExpr> make_show_zerrors();
// The object kind (0 database, 1 the engine, 3 link, 4 index, 5 server,
// 6 table) and its name; a field (2) by its table's and its own name.
smart_ptr<Node_QueryExpr> make_show_status(std::uint32_t kind, String const& name);
smart_ptr<Node_QueryExpr> make_show_status_field(std::uint32_t kind, String const& table, String const& field);
smart_ptr<Node_QueryExpr> make_show_logs();
// The chunk size of SHOW LOG from its digits: beyond 32 bits, the largest.
std::uint32_t ChunkSizeOf(std::string const& digits);
smart_ptr<Node_QueryExpr> make_show_log(String const& logName, std::uint32_t chunkSize, std::uint64_t offset,
                                        bool fromEnd);
smart_ptr<Node_QueryExpr> make_show_connections();
smart_ptr<Node_QueryExpr> make_show_channels();
smart_ptr<Node_QueryExpr> make_show_users();
// The user a constant (a text, or the current user); null: every user.
smart_ptr<Node_QueryExpr> make_show_grants(smart_ptr<ENode_Const> user);
smart_ptr<Node_QueryExpr> make_show_databases();
smart_ptr<Node_QueryExpr> make_show_projects();

}  // namespace orx::zsql
