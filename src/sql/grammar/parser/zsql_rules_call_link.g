// Rules of the statements share: CALL, TRUNCATE, and the linking and
// unlinking of records through a link of the schema.

call_statement
    : "call"^ proc_name LEFT_PAREN! ( call_arg ( COMMA! call_arg )* )? RIGHT_PAREN!
    ;

zext_truncate_statement
    : "truncate"^ ( "table"! )? table_name
    ;

zext_link_records
    : "link"^ ( "records"! | "record"! ) zext_link_list_of_records "of"! table_name
      "with"! ( "each" )? ( "records"! | "record"! ) zext_link_list_of_records "of"! table_name
      ( "using" link_name )?
      ( "if"! "not"! "exists" )?
    ;

// Without the second list the records of the first are unlinked from all
// records of the second table.
zext_unlink_records
    : "unlink"^ ( "records"! | "record"! ) zext_link_list_of_records "of"! table_name
      "from"! ( "each" )? ( "records"! | "record"! ) ( zext_link_list_of_records )? "of"! table_name
      ( "using" link_name )?
      ( "if"! "exists" )?
    ;

// A "(" followed by a name is always a list of values: record values are
// never bare names, so the first name after the list is the table's.
zext_link_list_of_records
    : LEFT_PAREN! zext_link_value ( COMMA! zext_link_value )* RIGHT_PAREN!
    | subquery
    ;

zext_link_value
    : UINT
    | "last"
    | column_reference
    | dynamic_parameter_specification
    ;
