#include "sql/query/node_table_ref.h"

#include "expressions/dump_helpers.h"
#include "kernel/exceptions.h"
#include "sql/query/copy_node.h"
#include "sql/query/node_query_expr.h"
#include "sql/sql_environment.h"

namespace orx::zsql {

smart_ptr<I_Node> Node_TableRef::Clone() { return smart_ptr<I_Node>(new Node_TableRef(*this)); }

Node_Table_NonJoin::Node_Table_NonJoin(String name, String alias) : mName(std::move(name)), mAlias(std::move(alias)) {}

Node_Table_NonJoin::Node_Table_NonJoin(smart_ptr<Node_QueryExpr> query, String alias)
    : mAlias(std::move(alias)), mQuery(std::move(query)) {}

Node_Table_NonJoin::Node_Table_NonJoin(Node_Table_NonJoin const& other)
    : Node_TableRef(other),
      mName(other.mName),
      mAlias(other.mAlias),
      mJoinColumnIndex(other.mJoinColumnIndex) {
    // A view's query is compiled again by the copy's own preparation.
    if (!other.mView) mQuery = CopyNode(other.mQuery.get());
}

Node_Table_NonJoin::~Node_Table_NonJoin() { delete mQueryEnv; }

smart_ptr<I_Node> Node_Table_NonJoin::Clone() { return smart_ptr<I_Node>(new Node_Table_NonJoin(*this)); }

void Node_Table_NonJoin::Dump(I_OStream& stream) {
    if (mQuery && !mView) {
        print(stream, "Table_NonJoin - Query");
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(mQuery.get()));
    } else {
        print(stream, "Table_NonJoin - Table");
        stream.IndentRight();
        print(stream, mName);
    }
    print(stream, mAlias);
    stream.IndentLeft();
}

void Node_Table_NonJoin::PreprocessSql(SqlEnvironment&) { throw xFeatureError(0xA000, "FROM"); }
void Node_Table_NonJoin::ExecuteSql(SqlEnvironment&, Node_Explain*) { throw xFeatureError(0xA000, "FROM"); }
void Node_Table_NonJoin::CleanUpSql() {}
void Node_Table_NonJoin::PreprocessSql_Table(SqlEnvironment&) {}
void Node_Table_NonJoin::PreprocessSql_Query(SqlEnvironment&) {}

}  // namespace orx::zsql
