// Rules of procedural SQL: the statements of a block (declarations, RAISE,
// the control statements, OPEN, FETCH, CLOSE and EXECUTE), the handlers of
// its EXCEPTION part, and CREATE and DROP of procedures and functions.

// IF, CASE and the loops end with their closing words, a nested block with
// END: none takes a ";" here. Each of them, like a block, holds a nesting
// guard: they nest in one another without bound in the text.
statement_in_cs
    : ( options { generateAmbigWarnings = false; } :
        ( label_name COLON )=> labelled_statement
      | control_statement
      | local_declaration SEMICOLON!
      | raising_error SEMICOLON!
      | { LA(1) == LITERAL_begin && IsBlockStart(LA(2), LA(3)) }? compound_statement
      | routine_statement SEMICOLON!
      )
    ;

// "name:" before a loop or a BEGIN ... END block labels it; the same name
// may follow its END again (a name followed by ":" begins the next
// labelled statement instead). Tree: ^( ":" label statement [label] ).
labelled_statement
    : label_name COLON^
      ( while_statement
      | repeat_statement
      | loop_statement
      | compound_statement
      )
      ( options { generateAmbigWarnings = false; } :
        { (LA(1) == IDENTIFIER || LA(1) == DELIMITED) && LA(2) != COLON }? label_name
      )?
    ;

local_declaration
    : ( "declare" identifier "cursor" )=> declare_cursor
    | { LA(3) == IDENTIFIER && IsWord(LT(3)->getText(), "condition") && LA(4) == LITERAL_for }? declare_condition
    | variable_declaration
    ;

// DECLARE name CONDITION FOR code: a name for an error code, which the
// handlers and RAISE statements of the block and of the blocks inside it
// may use in its place. Tree: ^( "declare" name code ).
declare_condition
    : "declare"^ identifier IDENTIFIER! "for"! exception_error_code
    ;

// A single name before ";" is the variable that holds the query's text.
declare_cursor
    : "declare"! cursor_name "cursor"! "for"!
      ( ( identifier SEMICOLON )=> variable_name
      | direct_select_statement_multiple_rows
      )
      { ## = #(#[DECLARE_CURSOR, "DECLARE_CURSOR"], ##); }
    ;

// The type first, then the default, the names last.
variable_declaration
    : "declare"! n:variable_name_list! t:data_type! ( d:default_clause! )?
      { ## = #(#[DECLARE_VARIABLE, "DECLARE_VARIABLE"], #t, #d, #n); }
    ;

raising_error
    : ( "raise"! | "raiseerror"! ) ( exception_error_code ( COMMA! exception_error_msg_expr )? )?
      { ## = #(#[RAISE_ERROR, "RAISE_ERROR"], ##); }
    ;

// The code as written: digits, a float form, an SQLSTATE or a plain name.
exception_error_code
    : ( a:IDENTIFIER! { ## = #[EXCEPTION_ERRORCODE, a->getText()]; }
      | b:UINT! { ## = #[EXCEPTION_ERRORCODE, b->getText()]; }
      | c:NUM_FLOAT! { ## = #[EXCEPTION_ERRORCODE, c->getText()]; }
      | e:SQLSTATE! { ## = #[EXCEPTION_ERRORCODE, e->getText()]; }
      )
    ;

exception_error_msg_expr : expr ;

exception_part
    : "when" exception_error_code ( options { greedy = true; } : ( COMMA! | "or"! ) exception_error_code )*
      "then"! statement_list
    ;

control_statement
    : return_statement SEMICOLON!
    | flow_control_statement
    ;

flow_control_statement
    : if_statement
    | case_statement
    | while_statement
    | repeat_statement
    | loop_statement
    | iterate_statement
    | leave_statement
    ;

return_statement
    : "return" ( expr )?
    ;

if_statement
    { NestingGuard nesting(*this); }
    : "if"^ search_condition "then"! statement_list
      ( "elseif" search_condition "then"! statement_list )*
      ( "else" statement_list )?
      "end"! "if"!
    ;

case_statement
    { NestingGuard nesting(*this); }
    : "case"!
      ( { LA(1) == LITERAL_when }?
          ( "when" search_condition "then"! statement_list )+
          ( "else" statement_list )? "end"! "case"!
          { ## = #(#[CASE_SEARCHED, "CASE_SEARCHED"], ##); }
      | case_operand
          ( "when" when_operand "then"! statement_list )+
          ( "else" statement_list )? "end"! "case"!
          { ## = #(#[CASE_SIMPLE, "CASE_SIMPLE"], ##); }
      )
    ;

while_statement
    { NestingGuard nesting(*this); }
    : "while"^ search_condition "do"! statement_list "end"! "while"!
    ;

repeat_statement
    { NestingGuard nesting(*this); }
    : "repeat"^ statement_list "until"! search_condition "end"! "repeat"!
    ;

loop_statement
    { NestingGuard nesting(*this); }
    : "loop"^ statement_list "end"! "loop"!
    ;

// A name is a label only where a statement or the end of a list follows it.
iterate_statement
    : "iterate"^ ( { IsLabelFollower(LA(2)) }? label_name )?
    ;

leave_statement
    : "leave"^ ( { IsLabelFollower(LA(2)) }? label_name )?
    ;

routine_statement
    : cursor_open
    | cursor_fetch
    | cursor_close
    | exec_statement
    | sql_statement_std
    ;

cursor_open : "open"^ cursor_name ;

cursor_close : "close"^ cursor_name ;

cursor_fetch
    : "fetch"^ ( fetch_direction )? ( "from"! )? cursor_name "into"! variable_name_list
    ;

fetch_direction
    : "next" | "prior" | "first" | "last"
    | "absolute" count
    | "relative" count
    | "forward" | "backward"
    ;

exec_statement
    : "execute"^ variable_name ( bind_params )?
    ;

bind_params
    : "using"^ variable_name_list
    ;

// A procedure's parameters are required, written "()" when there are none.
procedure_definition
    : "create"! ( "or"! "replace" )? "procedure"! proc_name sql_parameter_declaration_list compound_statement
      { ## = #(#[CREATE_PROCEDURE, "CREATE_PROCEDURE"], ##); }
    ;

function_definition
    : "create"! ( "or"! "replace" )? "function"! proc_name sql_func_parameter_declaration_list
      "returns" data_type compound_statement
      { ## = #(#[CREATE_FUNC, "CREATE_FUNC"], ##); }
    ;

drop_procedure_statement
{ bool function = false; }
    : "drop"! ( "function"! { function = true; } | "procedure"! ) ( "if"! "exists" )? proc_name
      { if (function) { ## = #(#[DROP_FUNCTION, "DROP_FUNCTION"], ##); }
        else { ## = #(#[DROP_PROCEDURE, "DROP_PROCEDURE"], ##); } }
    ;

sql_parameter_declaration_list
    : LEFT_PAREN! ( sql_proc_parameter_declaration ( COMMA! sql_proc_parameter_declaration )* )? RIGHT_PAREN!
    ;

sql_proc_parameter_declaration
    : ( sql_parameter_mode )? param_name data_type ( EQUALS_OP! default_option )?
    ;

sql_parameter_mode : "in" | "out" | "inout" ;

sql_func_parameter_declaration_list
    : LEFT_PAREN! ( sql_func_parameter_declaration ( COMMA! sql_func_parameter_declaration )* )? RIGHT_PAREN!
    ;

sql_func_parameter_declaration
    : param_name data_type ( EQUALS_OP! default_option )?
    ;
