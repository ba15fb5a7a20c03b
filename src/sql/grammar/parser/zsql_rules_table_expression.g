// Rules of the query share: the table expression (FROM, WHERE, GROUP BY,
// HAVING), table references with their joins and PIVOTs, and the non-join
// tables. The rules that report a PIVOT return true for it, so that the
// query specification can mark itself.

// The clauses come in this order only; HAVING may come without GROUP BY.
table_expression returns [bool pivot = false]
    : pivot=from_clause
      ( options { greedy = true; } : where_clause )?
      ( options { greedy = true; } : group_by_clause )?
      ( options { greedy = true; } : having_clause )?
      {
          RequireNext(IsTableReferenceFollow(LA(1)) && LA(1) != LITERAL_where && LA(1) != LITERAL_group &&
                      LA(1) != LITERAL_having);
      }
    ;

// The comma binds looser than JOIN: each item is a whole table reference.
from_clause returns [bool pivot = false]
    { bool p = false; }
    : "from"^ ( "distinct" )? pivot=table_reference[false]
      ( options { greedy = true; } : COMMA! p=table_reference[false] { pivot = pivot || p; } )*
    ;

where_clause : "where"^ search_condition ;

having_clause : "having"^ search_condition ;

// The ROLLUP leaf comes first, then the grouping references.
group_by_clause
    : "group"^ "by"! refs:grouping_column_reference_list!
      ( { LA(1) == LITERAL_with && LA(2) == LITERAL_rollup }? "with"! "rollup" )?
      { currentAST.root->addChild(#refs); }
    ;

grouping_column_reference_list
    : select_expr_ref ( options { greedy = true; } : COMMA! select_expr_ref )*
    ;

// Joins and PIVOTs fold to the left, each the root over everything before
// it. A join's NATURAL and type leaves follow its specification. As a
// query primary (`primary`) a lone table name is no query: it must join or
// pivot.
table_reference [bool primary] returns [bool pivot = false]
    {
        NestingGuard nesting(*this);
        bool fromSubquery = false;
        bool joined = false;
        antlr::RefAST natural;
        antlr::RefAST kind;
    }
    : fromSubquery=non_join_table
      ( options { greedy = true; } :
        { natural = antlr::nullAST; kind = antlr::nullAST; }
        ( n:"natural"! { natural = astFactory->create(n); } )?
        ( k:join_type! { kind = #k; } )?
        "join"^ non_join_table
        ( options { greedy = true; } : { IsJoinSpecificationNext() }? join_specification )?
        {
            if (natural) currentAST.root->addChild(natural);
            if (kind) currentAST.root->addChild(kind);
            joined = true;
        }
      | "pivot"^ pivot_clause "as"! table_alias { pivot = true; joined = true; }
      )*
      { if (primary && !joined && !fromSubquery) throw antlr::NoViableAltException(LT(1), getFilename()); }
    ;

// A table name or a subquery in parentheses, each with an optional alias;
// true for the subquery.
non_join_table returns [bool isSubquery = false]
    : ( table_name ( options { greedy = true; } : { IsTableAliasNext() }? ( "as"! )? table_alias )?
      | subquery ( options { greedy = true; } : { IsTableAliasNext() }? ( "as"! )? correlation_name )?
        { isSubquery = true; }
      )
      { ## = #(#[NON_JOIN_TABLE, "NON_JOIN_TABLE"], ##); }
    ;

join_type
    : ( "left" | "right" | "full" ) ( "outer"! )?
    | "inner"
    | "cross"
    ;

pivot_clause
    : LEFT_PAREN! general_set_function "for"! column_name "in"! LEFT_PAREN! reference_column_list RIGHT_PAREN!
      RIGHT_PAREN!
    ;

reference_column_list : column_name_list ;
