// Rules of the statements share: MERGE, its join specification and its
// WHEN clauses.

// No root: the "using" node tells the target's alias from the source's.
// Without a join specification the tables meet over the link between them.
merge_statement
    : "merge" ( "into"! )? table_name ( ( "as"! )? table_alias )?
      "using" table_name ( ( "as"! )? table_alias )?
      ( join_specification )? merge_operation_spec
    ;

// A lone name after ON is the name of a link, never a one-column condition;
// a name before "(" calls a function (ON ABS(a.k) = b.k).
join_specification
    : "on"^
      (   ( link_name { LA(1) != LEFT_PAREN }? )=> link_name ( "to"! ( "ChildDirection" | "ParentDirection" ) )?
      |   search_condition
      )
    | "using"^ LEFT_PAREN! column_name_list RIGHT_PAREN!
    ;

merge_operation_spec
    : ( merge_when_clause )+
    ;

merge_when_clause
    : "when"!
      (   "matched" "then"! merge_matched
      |   "not" "matched"!
          (   "by"! ( "source" "then"! merge_matched | "target"! "then"! merge_not_matched )
          |   "then"! merge_not_matched
          )
      )
    ;

merge_matched
    : "delete"
    | "update" "set"! set_clause_list
    ;

// The row takes what a row of INSERT ... VALUES takes (expressions over the
// source's columns, subqueries, NULL, DEFAULT), each element a sibling.
merge_not_matched
    : "insert" ( LEFT_PAREN! column_name_list RIGHT_PAREN! )?
      (   "values"! LEFT_PAREN! contextually_typed_row_value_constructor_element_list RIGHT_PAREN!
      |   "default" "values"!
      )
    ;
