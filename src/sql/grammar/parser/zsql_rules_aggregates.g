// Rules of the expression share: the aggregates. COUNT, AVG, MAX, MIN, SUM,
// STD, STDDEV, STDDEV_POP, CORR and COVAR end with an EXPR_RANGE node that
// holds where the aggregate stands in the text, so that grouping can read
// its source back.

set_function_specification
    : aggregate_function
    | grouping_operation
    ;

// COUNT(*) is told from COUNT(expression) by a trial of its first three
// tokens. A FILTER clause follows as siblings of the aggregate's tree,
// after COUNT(*) as well, so that the tree walk refuses what it cannot
// apply rather than count every row.
aggregate_function
    { std::uint32_t start = RangeStart(); }
    : general_statistic_function
    | additional_set_function
    | xml_aggregate
    | ( "count" LEFT_PAREN ASTERISK )=> "count" LEFT_PAREN! ASTERISK RIGHT_PAREN! ( filter_clause )?
      { ## = RootOver(##, 1, #[EXPR_RANGE, GetExprRangeStr(start)]); }
    | general_set_function ( filter_clause )?
    ;

general_set_function
    { std::uint32_t start = RangeStart(); }
    : set_function_type LEFT_PAREN! ( set_quantifier )? call_arg RIGHT_PAREN!
      { ## = RootOver(##, -1, #[EXPR_RANGE, GetExprRangeStr(start)]); }
    ;

set_function_type : "count" | "avg" | "max" | "min" | "sum" ;

set_quantifier : "distinct" | "all" ;

general_statistic_function
    { std::uint32_t start = RangeStart(); }
    : ( set_std_funcs LEFT_PAREN! ( set_quantifier )? call_arg RIGHT_PAREN!
      | set_corr_funcs LEFT_PAREN! call_arg COMMA! call_arg RIGHT_PAREN!
      )
      { ## = RootOver(##, -1, #[EXPR_RANGE, GetExprRangeStr(start)]); }
    ;

set_std_funcs : "std" | "stddev" | "stddev_pop" ;

set_corr_funcs : "corr" | "covar" ;

// The options of GROUP_CONCAT come in this order: ORDER BY, SEPARATOR,
// MAX_LENGTH; the words go, their values stay.
additional_set_function
    : ( "last"^ | "first"^ ) LEFT_PAREN! call_arg ( order_by_clause )? RIGHT_PAREN!
    | "group_concat"^ LEFT_PAREN! ( set_quantifier )? call_arg ( order_by_clause )?
      ( "separator"! character_string_literal )? ( "max_length"! UINT )? RIGHT_PAREN!
    ;

// No root: "xmlagg", the value, then "order" "by" and the sort list.
xml_aggregate
    : "xmlagg" LEFT_PAREN! xml_value_expression ( "order" "by" sort_specification_list )? RIGHT_PAREN!
    ;

filter_clause : "filter" LEFT_PAREN! "where" search_condition RIGHT_PAREN! ;

grouping_operation
    : "grouping"^ LEFT_PAREN! column_reference ( COMMA column_reference )* RIGHT_PAREN!
    ;
