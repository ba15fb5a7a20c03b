// Rules of the link statements: CREATE BINARY LINK, ALTER LINK, DROP LINK
// and the two statements that copy pairs between links (COPY LINKS,
// CONVERT RDBLINK). LINK and UNLINK RECORDS are data changes
// (zsql_rules_call_link.g).

// The modifiers keep a node each where they say something: "replace",
// "global" / "local", "temporary", "ram" / "system", "order", "exists".
// After the link types only ON DELETE is a binary link's rule.
zext_create_binary_link
    : "create"! ( "or"! "replace" )? ( ( "global" | "local" )? "temporary" )? ( "ram" | "system" )?
      "binary"! "link"! ( "with"! "order" )? ( "if"! "not"! "exists" )?
      link_name "on"! "tables"! LEFT_PAREN! table_name COMMA! table_name RIGHT_PAREN!
      "as"! link_type "to"! link_type
      ( referential_triggered_action_for_blink )?
      ( "owner"! table_name )?
      { RequireNext(IsStatementEnd(LA(1))); ## = #(#[CREATE_BINARY_LINK, "CREATE_BINARY_LINK"], ##); }
    ;

// ONE and MANY are words here only, names elsewhere ("SELECT 1 AS one"):
// the tree builder is handed the word's own node.
link_type
    : UINT
    | w:IDENTIFIER!
      {
          if (IsWord(w->getText(), "one")) ## = #[LITERAL_one, "one"];
          else if (IsWord(w->getText(), "many")) ## = #[LITERAL_many, "many"];
          else throw antlr::NoViableAltException(w, getFilename());
      }
    ;

referential_triggered_action_for_blink : "on"! "delete"! referential_action ;

zext_alter_link_statement
    : "alter"! "link"! link_name alter_link_action
      { ## = #(#[ALTER_LINK, "ALTER_LINK"], ##); }
    ;

alter_link_action
    : "rename"^ ( "as"! | "to"! )? link_name
    | "alter"^ referential_triggered_action
    ;

zext_drop_link_statement
    : "drop"! "link"! ( "if"! "exists" )? link_name
      { ## = #(#[DROP_LINK, "DROP_LINK"], ##); }
    ;

// "to" stands between the sources and the targets.
zext_copy_links
    : "copy"! "links"^ "from"! link_name ( "and"! link_name )? "to" link_name
      ( options { greedy = true; } : "and"! link_name )?
      { RequireNext(IsStatementEnd(LA(1))); }
    ;

zext_convertRDBLink
    : "convert"! "rdblink"^ table_dot_column EQUALS_OP! table_dot_column "into"! column_reference
    ;
