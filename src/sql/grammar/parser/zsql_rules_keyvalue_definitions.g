// Rules of the definition share: CREATE and DROP KEYVALUE, CREATE and DROP
// SEQUENCE. The trees, for the tree builder:
//   CREATE_KEYVALUE("replace"? "temporary"? "ram"? "compressed"? "exists"?
//     name ("table" name | "link" name | "tables" | "key" PREDEFINED_TYPE+)?)
//     each PREDEFINED_TYPE has one child, a node whose type is the key
//     part's field type code and whose text is "TypeValue"
//   DROP_KEYVALUE("exists"? name ("link" name | "table" name)?)
//   CREATE_SEQUENCE("temporary"? name ("increment" n)? ("minvalue" n)?
//     ("maxvalue" n)? ("start" n)? "no"? "cycle"? "auto"?)
//     n is CONST_UINT or CONST_NEG_UINT
//   DROP_SEQUENCE(name)
// Keywords that carry nothing leave no node; NO MINVALUE and NO MAXVALUE
// leave none at all. CREATE names a store's owner after FOR, DROP after OF.

zext_keyvalue_definition
    : "create"! ( "or"! "replace" )? ( "temporary" )? ( "ram" )? ( "compressed" )? "keyvalue"!
      ( "if"! "not"! "exists" )? keyvalue_name
      ( "for"! ( "table" table_name | "link" link_name | "tables" )
      | ( "with" "key" ) => "with"! "key" LEFT_PAREN! zext_key_parts RIGHT_PAREN!
      )?
      { ## = #(#[CREATE_KEYVALUE, "CREATE_KEYVALUE"], ##); }
    ;

zext_key_parts
    : zext_key_part ( COMMA! zext_key_part )*
    ;

// The keyword's node gives way to the type tree of the part.
zext_key_part
{ int code = 0; }
    : ( "byte"! { code = 3; }
      | "short"! { code = 4; }
      | "ushort"! { code = 5; }
      | "long"! { code = 8; }
      | "ulong"! { code = 9; }
      | "llong"! { code = 10; }
      | "ullong"! { code = 11; }
      | "varchar"! { code = 20; }
      | "varbinary"! { code = 22; }
      )
      { ## = TypeTree(code); }
    ;

zext_drop_keyvalue_statement
    : "drop"! "keyvalue"! ( "if"! "exists" )? keyvalue_name
      ( "of"! ( "link" link_name | "table" table_name ) )?
      { ## = #(#[DROP_KEYVALUE, "DROP_KEYVALUE"], ##); }
    ;

// The options come in this order only.
sequence_definition
    : "create"! ( "temporary" )? "sequence"! secuence_name
      ( "increment" ( "by"! )? signed_integer_literal )?
      ( "minvalue" signed_integer_literal | ( "no" "minvalue" ) => "no"! "minvalue"! )?
      ( "maxvalue" signed_integer_literal | ( "no" "maxvalue" ) => "no"! "maxvalue"! )?
      ( "start" ( "with"! )? signed_integer_literal )?
      ( ( "no" )? "cycle" )?
      ( ( "with" "auto" ) => "with"! "auto" "drop"! )?
      { ## = #(#[CREATE_SEQUENCE, "CREATE_SEQUENCE"], ##); }
    ;

drop_sequence
    : "drop"! "sequence"! secuence_name
      { ## = #(#[DROP_SEQUENCE, "DROP_SEQUENCE"], ##); }
    ;
