// Tree rules: a query as a value, (SELECT ...) standing for the one value
// of its one row. The predicates over a query are with the predicates.

scalar_subquery returns [ENodeRef r]
{ QueryExprRef q; }
    : q=query_expression { r = AsENode(make_enode_qexpr(q)); }
    ;
