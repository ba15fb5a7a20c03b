#include "sql/nodes/show_factories.h"

#include "sql/show/node_show_columns.h"
#include "sql/show/node_show_database_objects.h"
#include "sql/show/node_show_databases.h"
#include "sql/show/node_show_engine.h"
#include "sql/show/node_show_table_objects.h"
#include "sql/show/node_show_tables.h"

namespace orx::zsql {

smart_ptr<Node_QueryExpr> make_show_tables(String const& databaseName) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Tables(databaseName));
}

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

smart_ptr<Node_QueryExpr> make_show_keywords(unsigned int tokenCount, char const* const* tokenNames) {
    return smart_ptr<Node_QueryExpr>(new Node_Show_Keywords(tokenCount, tokenNames));
}

smart_ptr<Node_QueryExpr> make_show_databases() { return smart_ptr<Node_QueryExpr>(new Node_Show_Databases()); }

smart_ptr<Node_QueryExpr> make_show_projects() { return smart_ptr<Node_QueryExpr>(new Node_Show_Projects()); }

}  // namespace orx::zsql
