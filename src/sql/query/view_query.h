// The query of a view: a fresh copy of the query the view keeps, and the
// column names of its definition (empty when it lists none). A view that
// keeps no query (read from the schema, or reset by a change of what it
// reads) compiles its stored text ("CREATE [OR REPLACE] VIEW name
// [(columns)] AS query") first and keeps the result. A text whose query
// does not compile is refused with the parser's coded error, one without AS
// or whose statement is no query with 0xA000.
#pragma once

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

// Makes the view a consumer of every schema object the environment's
// preparation used: a change of one resets the view's query, and a drop
// with RESTRICT sees the view among what reads it.
void SetViewDependency(SqlEnvironment& env, I_View& view);

// The parts of a stored view text, found outside quotes and parentheses:
// the query text after the AS that follows the view's name and columns,
// and the column names. False when there is no such AS.
bool SplitViewText(String const& text, String& query, std::vector<String>& columns);

}  // namespace orx::zsql
