// Rules of the SHOW statements: "show" and the word of the listing, then
// its names. SHOW is a query primary, so it may stand wherever a query may;
// its optional parts are left out only before what may end it.
// Names: the database part is ( FROM | OF ) db_name, the table part
// ( OF | FROM ) table_name; both keywords are dropped.

zext_show_statement
    : "show"!
      ( ( "server"! )? "log"^ UINT show_log_options
      | ( "columns"! | "fields"! ) show_table_part show_db_part
        { ## = #(#[SHOW_COLUMNS, "SHOW_COLUMNS"], ##); }
      | "index"! "styles"^ show_db_part
      | "tables"^ show_db_part
      | "links"! from_obj_db { ## = #(#[SHOW_LINKS, "SHOW_LINKS"], ##); }
      | "databases"
      | "projects"
      | "types"^ show_db_part
      | "sequences"^ show_db_part
      | "keyvalues"^ from_obj_db
      | "events"! show_db_part { ## = #(#[EVENT_SHOW, "EVENT_SHOW"], ##); }
      | "zerrors"
      | "zidents"^ show_db_part
      | "checks"^ show_table_part show_db_part
      | "constraints"^ show_table_part show_db_part
      | "indexes"^ show_table_part show_db_part
      | "logs"
      | "zkeywords"
      | "procedures"^ show_procedures_all show_db_part
      | zext_show_properties
      | "triggers"^ from_obj_db
      | "grants"^ show_grantor_part
      | ( "status"! | "statistic"! ) show_status_part
        { ## = #(#[SHOW_STATUS, "SHOW_STATUS"], ##); }
      | "channels"
      | "connections"
      | "users"
      | "variables"
      )
    ;

show_db_part
    : ( options { generateAmbigWarnings = false; } :
        ( "from"! | "of"! ) db_name
      | { RequireNext(IsShowStatementEnd(LA(1))); }
      )
    ;

show_table_part
    : ( "of"! | "from"! ) table_name
    ;

// [ "," UINT ] [ FROM ( END | START ) ] [ FOR 'log name' ]: FOR followed by
// anything but a string is left to the caller (SHOW LOG 10 FOR XML).
show_log_options
    : ( options { generateAmbigWarnings = false; } :
        COMMA! UINT
      | { RequireNext(LA(1) == LITERAL_from || IsShowStatementEnd(LA(1))); }
      )
      ( options { generateAmbigWarnings = false; } :
        "from"! ( "end"! | "start" )
      | { RequireNext(IsShowStatementEnd(LA(1))); }
      )
      ( options { generateAmbigWarnings = false; } :
        { LA(1) == LITERAL_for && LA(2) == STRING_LITERAL }? "for"! log_name
      |
      )
    ;

show_procedures_all
    : ( options { generateAmbigWarnings = false; } :
        "all"
      | { RequireNext(LA(1) == LITERAL_from || LA(1) == LITERAL_of || IsShowStatementEnd(LA(1))); }
      )
    ;

// FOR or OF a user; FOR followed by anything else is left to the caller.
show_grantor_part
    : ( options { generateAmbigWarnings = false; } :
        { (LA(1) == LITERAL_for || LA(1) == LITERAL_of)
          && (LA(2) == STRING_LITERAL || LA(2) == LITERAL_current_user) }?
        ( "for"! | "of"! ) grantor
      | { RequireNext(IsShowStatementEnd(LA(1)) && LA(1) != LITERAL_of); }
      )
    ;

grantor
    : character_string_literal
    | "current_user"
    ;

// FOR or OF the object whose counters are shown; the kind word stays.
show_status_part
    : ( options { generateAmbigWarnings = false; } :
        { (LA(1) == LITERAL_for || LA(1) == LITERAL_of) && IsStatusTargetWord(LA(2)) }?
        ( "for"! | "of"! ) show_status_target
      | { RequireNext(IsShowStatementEnd(LA(1))); }
      )
    ;

show_status_target
    : ( "table" | "link" | "index" ) IDENTIFIER
    | ( "column" | "field" ) table_dot_column
    | "database"
      ( options { generateAmbigWarnings = false; } :
        { LA(1) == IDENTIFIER && IsShowStatementEnd(LA(2)) }? IDENTIFIER
      | { RequireNext(IsShowStatementEnd(LA(1))); }
      )
    | "server"
    ;

// The owner and database names of SHOW LINKS, KEYVALUES and TRIGGERS: none,
// one (the database) or two (the owner, then its database).
from_obj_db
    : ( options { generateAmbigWarnings = false; } :
        ( ( "from" | "of" ) identifier ( "of" | "from" ) ) =>
        ( "from"! | "of"! ) identifier ( "of"! | "from"! ) identifier
      | { LA(2) == IDENTIFIER || LA(2) == DELIMITED }? ( "from"! | "of"! ) identifier
      | { RequireNext(IsShowStatementEnd(LA(1))); }
      )
    ;
