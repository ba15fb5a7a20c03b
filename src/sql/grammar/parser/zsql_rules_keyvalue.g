// Rules of the statements share: the actions on a key-value store (insert,
// update, upsert, delete and get of key-value pairs).

zext_keyvalue_action
    : "keyvalue"^ keyvalue_name
      ( "of"! ( "link" link_name | "table" table_name ) )?
      (   ( "insert" | "update" | "upsert" ) LEFT_PAREN! zext_keyvalue_list RIGHT_PAREN!
          ( "for"! ( "record"! )? ( zext_link_list_of_recids | UINT ) )?
      |   "delete" ( "like" | "rlike" )? LEFT_PAREN! zext_key_list RIGHT_PAREN!
      |   "get" ( "like" | "rlike" )? LEFT_PAREN! zext_key_list RIGHT_PAREN! ( zext_select_limit )?
      )
    ;

zext_keyvalue_list
    : zext_keyvalue ( COMMA! zext_keyvalue )*
    ;

zext_key_list
    : "all"
    | zext_key ( COMMA! zext_key )*
    ;

zext_link_list_of_recids
    : zext_link_list_of_records
      { ## = #(#[KV_LIST_KV, "KV_LIST_KV"], ##); }
    ;

// A pair reaches the tree as two siblings, the key's node and the value's.
zext_keyvalue
    : zext_key COLON! zext_value
    ;

zext_key
    : dynamic_parameter_specification
    | character_string_literal
    | variable_name
    ;

zext_value
    : variable_name
    | literal
    | "true"! { ## = #[CONST_UINT, "1"]; }
    | "false"! { ## = #[CONST_UINT, "0"]; }
    | "null"
    | dynamic_parameter_specification
    ;
