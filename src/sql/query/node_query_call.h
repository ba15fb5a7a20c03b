// Node_QueryCallProcedure: CALL procedure(arguments) as a query, a FROM
// item among them: its result is the cursor the procedure's last
// statement leaves (a query's rows), none when that statement is no
// query. The procedure runs at each run of the query, in the query's
// environment, as a CALL statement would; as a FROM item its first run is
// the statement's preparation (a derived table learns its columns from its
// rows), whose rows serve the first execution. A procedure whose query
// calls itself ends at the routines' call depth (0x55502).
#pragma once

#include "sql/query/node_query_expr.h"

namespace orx::zsql {

class Node_QueryCallProcedure : public Node_QueryExpr {
public:
    explicit Node_QueryCallProcedure(smart_ptr<SqlNode> call);
    Node_QueryCallProcedure(Node_QueryCallProcedure const& other);
    ~Node_QueryCallProcedure() override;

    smart_ptr<I_Node> Clone() override;

protected:
    // "CALL PROC", then the call.
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    smart_ptr<SqlNode> mCall;
};

smart_ptr<Node_QueryExpr> make_query_expr_call_proc(smart_ptr<SqlNode> call);

}  // namespace orx::zsql
