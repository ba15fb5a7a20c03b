// Rules of the query share: the query expression, its body of set
// operations over query primaries, the query specification with its select
// list, ORDER BY, and the result forms that may follow a query statement
// (FOR XML, FOR JSON, FOR REPORT).

// An ORDER not followed by BY is left to the enclosing construct. Queries
// nest in queries: deep nesting ends in a recognition error.
query_expression
    { NestingGuard nesting(*this); }
    : query_core
      ( { LA(2) == LITERAL_by }? order_by_clause )?
      ( zext_select_limit )?
      { ## = #(#[QUERY_EXPRESSION, "QUERY_EXPRESSION"], ##); }
    ;

// UNION and EXCEPT share the loosest level, INTERSECT binds tighter; each
// operator becomes the root over what is built so far, with its ALL leaf
// between the operands.
query_core
    : query_term ( options { greedy = true; } : ( "union"^ | "except"^ ) ( "all" )? query_term )*
    ;

query_term
    : query_primary ( options { greedy = true; } : "intersect"^ ( "all" )? query_primary )*
    ;

// A parenthesised query is a table reference (its non-join table is the
// subquery); a name begins a table reference that must join or pivot.
query_primary
    : query_specification
    | table_value_constructor
    | "table"^ table_name
    | "link"^ link_name
    | call_statement
    | zext_get_property
    | zext_show_statement
    | zext_recursive_tbl_result
    | table_reference[true]
    ;

// The PIVOT_FLAG node, when FROM holds a PIVOT, comes after every clause.
query_specification
    { bool pivot = false; }
    : "select"^ ( set_quantifier )? select_list
      ( "into" variable_name_list )?
      ( options { greedy = true; } : pivot=table_expression )?
      {
          if (pivot) currentAST.root->addChild(astFactory->create(PIVOT_FLAG, "PIVOT_FLAG"));
          RequireNext(IsSelectElementFollow(LA(1)) && LA(1) != LITERAL_from);
      }
    ;

select_list
    : select_sublist ( options { greedy = true; } : COMMA! select_sublist )*
      { ## = #(#[SELECT_LIST, "SELECT_LIST"], ##); }
    ;

// t.* and t.** are told from t.col by a trial; NULL stands alone only
// before what may follow an element or its alias (NULL + 1 is a value); a
// value that goes on as a condition (a.k = 1, -3 < -2.5) is the condition.
select_sublist
    : ( ASTERISK
      | DOUBLE_ASTERISK
      | ( table_name DOT ( ASTERISK | DOUBLE_ASTERISK ) )=> table_name DOT! ( ASTERISK | DOUBLE_ASTERISK )
      | { LA(1) == LITERAL_null && (IsSelectElementFollow(LA(2)) || IsAliasStart(LA(2))) }?
        "null" ( options { greedy = true; } : { IsSelectAliasNext() }? as_clause )?
      | { ValueGoesOnAsCondition() }? boolean_value_expression
        ( options { greedy = true; } : { IsSelectAliasNext() }? as_clause )?
      | value_expression ( options { greedy = true; } : { IsSelectAliasNext() }? as_clause )?
      )
      { ## = #(#[SELECT_ELEM_LIST, "SELECT_ELEM_LIST"], ##); }
    ;

// The alias alone: a quoted string, or a name (a keyword only when quoted).
as_clause
    : ( "as"! )? ( character_string_literal | identifier )
    ;

// ORDER BY and GROUP BY take a column or a column's number, never an
// expression.
select_expr_ref
    : column_reference
    | UINT
    ;

order_by_clause : "order"^ "by"! sort_specification_list ;

sort_specification_list
    : sort_specification ( options { greedy = true; } : COMMA! sort_specification )*
    ;

// No root: the reference, then ASC or DESC, then NULLS_ORDER_FIRST.
sort_specification
    : select_expr_ref
      ( ordering_specification
      | { IsSortSpecificationFollow(LA(1)) }?
      )
      ( null_order )?
    ;

ordering_specification : "asc" | "desc" ;

// NULLS FIRST is the NULLS_ORDER_FIRST node; NULLS LAST leaves the
// "last" leaf. FIRST and LAST may come as names too, in any letter case.
null_order
    : "nulls"!
      ( "first"! { ## = #[NULLS_ORDER_FIRST, "NULLS_ORDER_FIRST"]; }
      | "last"
      | w:IDENTIFIER!
        {
            if (IsWord(w->getText(), "first")) ## = #[NULLS_ORDER_FIRST, "NULLS_ORDER_FIRST"];
            else if (IsWord(w->getText(), "last")) ## = #[LITERAL_last, "last"];
            else throw antlr::MismatchedTokenException(getTokenNames(), getNumTokens(), w, IDENTIFIER, false, getFilename());
        }
      )
    ;

// Only a CDATA marked by WITH or USE lets another FOR clause follow; a bare
// CDATA, like no CDATA, must end the statement.
zext_for_xml
    { bool marked = false; }
    : "for"! "xml" ( "auto" | "raw" ) ( COMMA! )? ( "element" | "elements" )?
      (   ( ( "with" | "use" ) "cdata" )=> ( "with"! | "use"! ) "cdata" { marked = true; }
      |   { LA(2) != LITERAL_for }? "cdata"
      )?
      {
          if (!marked && LA(1) == LITERAL_for)
              throw antlr::NoViableAltException(LT(1), getFilename());
      }
    ;

zext_for_json
    : "for"! "json"
    ;

zext_for_report
    : "for"! "report" zext_project_name DOT! zext_report_name zext_report_output
    ;
