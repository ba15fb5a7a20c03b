// The query of a view: a fresh copy of the query the view keeps, and the
// column names of its definition (empty when it lists none). A view that
// keeps no query (read from the schema, or reset by a change of what it
// reads) compiles its stored text ("CREATE [OR REPLACE] VIEW name
// [(columns)] AS query") first and keeps the result. A text whose query
// does not compile is refused with the parser's coded error, one without AS
// or whose statement is no query with 0xA000.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/i_view.h"
#include "sql/query/node_query_expr.h"

namespace orx::zsql {

class SqlEnvironment;

struct ViewQuery {
    smart_ptr<Node_QueryExpr> query;
    std::vector<String> columns;
};

ViewQuery CompileViewQuery(SqlEnvironment& env, I_View& view);

// The view's query as a statement uses it: a fresh copy of the view's
// query, prepared in an environment of its own (each use has its own: a
// view read twice is prepared twice), the view the consumer of what it
// read, and recorded in the view as its last prepared query
// (put_PreprocessedQuery). A table the query reads that is gone is refused
// with xViewError 0x88508 naming the view and the table; a view read while
// it is prepared (a view reading itself, or too deep) as StViewExpansion
// says.
struct PreparedView {
    smart_ptr<Node_QueryExpr> query;
    std::unique_ptr<SqlEnvironment> env;
    std::vector<String> columns;
};
PreparedView PrepareView(SqlEnvironment& env, I_View& view);

// Makes the view a consumer of every schema object the environment's
// preparation used: a change of one resets the view's query, and a drop
// with RESTRICT sees the view among what reads it.
void SetViewDependency(SqlEnvironment& env, I_View& view);

// The parts of a stored view text, found outside quotes and parentheses:
// the query text after the AS that follows the view's name and columns,
// and the column names. False when there is no such AS.
bool SplitViewText(String const& text, String& query, std::vector<String>& columns);

}  // namespace orx::zsql
