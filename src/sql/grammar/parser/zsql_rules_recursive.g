// Rules of the recursive query: a walk over a link of a table with itself
// from start records, downwards, upwards or sideways, to a level or on one,
// over a link by its name or over an equality of two fields of the table,
// with the start records themselves and the LEVEL and IS_LEAF columns when
// asked. The direction keyword is the root; "of", "using", "with", the
// keyword "level" of the level clause, "as" and the commas are dropped.

zext_recursive_tbl_result
    : ( "descendants"^ | "ascendants"^ | "ancestors"^ | "brothers"^ )
      "of"! zext_root_object
      ( ( "to" | "on" ) ( "level"! uint_or_var | "last" "level"! ) )?
      "using"!
      // A lone name is a link's name, a condition has more after its first name.
      ( { (LA(1) == IDENTIFIER || LA(1) == DELIMITED) && IsRecursiveQueryFollow(LA(2)) }? link_name
      | search_condition
      )
      ( options { greedy = true; } :
        { LA(1) == LITERAL_with && (LA(2) == LITERAL_root || LA(2) == LITERAL_roots) }?
        "with"! ( "root" | "roots" )
      )?
      ( options { greedy = true; } :
        { LA(1) == LITERAL_with && (LA(2) == LITERAL_column || LA(2) == LITERAL_columns) }?
        "with"! ( "column" | "columns" ) zext_pseudo_column ( options { greedy = true; } : COMMA! zext_pseudo_column )*
      )?
    ;

// A record id, a variable holding one, or a condition in parentheses.
zext_root_object
    : UINT
    | variable_name
    | LEFT_PAREN! search_condition RIGHT_PAREN!
    ;

zext_pseudo_column
    : ( "level" | "is_leaf" )
      ( options { greedy = true; } :
        ( "as"! )? { LA(1) == IDENTIFIER || LA(1) == DELIMITED }? identifier
      )?
    ;
