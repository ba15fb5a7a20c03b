// Tree rules: joins of a FROM clause. A join's tree holds its left side
// (a table or the join so far), its right table, then its specification,
// NATURAL and its type, each optional; each JOIN extends the join so far
// by one table. The chain of joins is walked in a loop from its first
// table (TableReferenceChain), each step by join_step.

join_table_reference returns [TableRefRef r]
    : { r = TableReferenceChain(_t); } "join"
    ;

// One JOIN over the table reference before it, from the node after that.
join_step [TableRefRef left] returns [TableRefRef r]
{
    TableItemRef right;
    TableRefRef nested;
    JoinSpecRef spec;
    bool natural = false;
    EJoinType type = kJoin_Inner;
}
    : ( { IsParenthesisedJoin(_t) }? nested=parenthesised_join | right=non_join_table )
      ( spec=join_specification )?
      ( "natural" { natural = true; } )?
      ( type=join_type )?
      { RefuseLeftover(_t); }
      {
          r = nested ? make_table_join_nested(left, nested, spec, type, natural)
                     : make_table_join(left, right, spec, type, natural);
      }
    ;

// A join in parentheses (IsParenthesisedJoin): the join itself. On the
// left of a JOIN it is the join that JOIN extends, as without the
// parentheses; on the right, see make_table_join_nested.
parenthesised_join returns [TableRefRef r]
    : #(NON_JOIN_TABLE #(QUERY_EXPRESSION r=join_table_reference))
    ;

// ON a condition, ON a link name with the way a link of a table with
// itself is followed, or USING a list of columns.
join_specification returns [JoinSpecRef r]
{ PredRef p; std::string name; std::int32_t direction = 0; FieldListRef columns; }
    : #("on"
        ( p=search_condition
          {
              r = make_join_spec(Node_JoinSpec::kOnCondition);
              r->put_Condition(p);
          }
        | name=identifier_text ( "ParentDirection" { direction = 1; } | "ChildDirection" { direction = -1; } )?
          {
              r = make_join_spec(Node_JoinSpec::kOnLink);
              r->put_Link(String::fromUtf8(name), direction);
          }
        )
        { RefuseLeftover(_t); } )
    | #("using" { columns = make_enode_fields(); } column_field_list[columns] { RefuseLeftover(_t); })
      {
          r = make_join_spec(Node_JoinSpec::kUsing);
          r->put_Columns(FieldNamesOf(*columns));
      }
    ;

join_type returns [EJoinType type = kJoin_Inner]
    : "left" { type = kJoin_LeftOuter; }
    | "right" { type = kJoin_RightOuter; }
    | "full" { type = kJoin_FullOuter; }
    | "inner" { type = kJoin_Inner; }
    | "cross" { type = kJoin_Cross; }
    ;
