// The query of a view, compiled from the view's stored text
// ("CREATE [OR REPLACE] VIEW name [(columns)] AS query"): the query node
// of the text after AS, and the column names written before it (empty when
// none are). A text whose query does not compile is refused with the
// parser's coded error, one without AS or whose statement is no query with 0xA000.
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

// The parts of a stored view text, found outside quotes and parentheses:
// the query text after the AS that follows the view's name and columns,
// and the column names. False when there is no such AS.
bool SplitViewText(String const& text, String& query, std::vector<String>& columns);

}  // namespace orx::zsql
